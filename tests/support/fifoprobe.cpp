/*
 * Replaces whatever is at a path with a FIFO and polls it from a thread until the destructor stops
 * that thread and removes the FIFO.
 */
#include "tests/support/fifoprobe.h"

#include <QFile>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary::test {

FifoProbe::FifoProbe(const QString& path) : m_path(path)
{
    // mkfifo fails on a name that exists, so a leftover goes first.
    const QByteArray native = QFile::encodeName(path);
    ::unlink(native.constData());
    m_valid = ::mkfifo(native.constData(), 0600) == 0;
    if (!m_valid)
        return;
    m_watch = std::thread([this, native] {
        while (!m_stop.load()) {
            // Opening for writing without blocking succeeds only while
            // someone has the FIFO open for reading.
            const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_opened.store(true);
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
}

FifoProbe::~FifoProbe()
{
    // Stop and join come first, as the thread uses this object's members; the wait is about one
    // pause.
    m_stop.store(true);
    if (m_watch.joinable())
        m_watch.join();
    if (m_valid)
        ::unlink(QFile::encodeName(m_path).constData());
}

}  // namespace tessary::test
