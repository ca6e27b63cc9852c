#pragma once

// A FIFO put where the program expects a picture or a file, and a watch on
// it: whoever opens it for reading would block until a writer comes, so the
// watch comes as that writer, every few milliseconds. It notes that someone
// had it open (the fault a test looks for) and lets them go at once with an
// empty read, so a program that does open it never hangs the test.

#include <QString>

#include <atomic>
#include <thread>

namespace tessary::test {

class FifoProbe {
public:
    explicit FifoProbe(const QString& path);
    ~FifoProbe();
    FifoProbe(const FifoProbe&) = delete;
    FifoProbe& operator=(const FifoProbe&) = delete;

    bool isValid() const { return m_valid; }
    const QString& path() const { return m_path; }
    // Whether anyone opened the FIFO for reading so far.
    bool wasOpened() const { return m_opened.load(); }

private:
    QString m_path;
    bool m_valid = false;
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_stop{false};
    std::thread m_watch;
};

}  // namespace tessary::test
