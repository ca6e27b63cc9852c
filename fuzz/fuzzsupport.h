#pragma once

// What the fuzz targets share: a quiet Qt, input cut into the pieces a
// socket or a pipe would hand over, and a loud stop when an invariant fails
// (libFuzzer then keeps the input as a crash).

#include <QByteArray>
#include <QCoreApplication>
#include <QIODevice>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tessary::fuzz {

// Log lines cost time and say nothing here.
inline void quietQt()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// Some code asks the application for its name or folders.
inline void makeApplication()
{
    static int argc = 1;
    static char name[] = "tessary-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = nullptr;
    if (!app) {
        QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Tessary"));
        app = new QCoreApplication(argc, argv);
    }
}

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

#define TESSARY_FUZZ_CHECK(cond) \
    do {                          \
        if (!(cond))              \
            ::tessary::fuzz::fail(#cond); \
    } while (0)

// The first byte of an input picks how the rest arrives: in pieces of 1 to
// 64 bytes from a small generator seeded by it (0: all at once).
class Pieces {
public:
    Pieces(const uint8_t* data, size_t size)
        : m_seed(size ? data[0] : 0), m_data(size ? data + 1 : data), m_size(size ? size - 1 : 0)
    {
    }
    QByteArray all() const { return QByteArray(reinterpret_cast<const char*>(m_data), qsizetype(m_size)); }
    template <typename Fn>
    void each(Fn&& fn) const
    {
        if (m_seed == 0) {
            fn(all());
            return;
        }
        uint32_t state = m_seed * 2654435761u + 1;
        size_t at = 0;
        while (at < m_size) {
            state = state * 1103515245u + 12345u;
            const size_t n = std::min<size_t>(m_size - at, 1 + (state >> 16) % 64);
            fn(QByteArray(reinterpret_cast<const char*>(m_data + at), qsizetype(n)));
            at += n;
        }
    }

private:
    uint32_t m_seed;
    const uint8_t* m_data;
    size_t m_size;
};

// A socket's receive side: bytes arrive with arrive() and are read in
// order, as many as asked for.
class Pipe : public QIODevice {
public:
    Pipe() { open(QIODevice::ReadOnly); }
    void arrive(const QByteArray& bytes) { m_pending += bytes; }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_pending.size() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_pending.size());
        std::memcpy(data, m_pending.constData(), size_t(n));
        m_pending.remove(0, qsizetype(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_pending;
};

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A service's answer: the first byte picks its HTTP status among the ones
// the reader tells apart, the rest is the body. False for an empty input.
template <size_t N>
bool statusAndBody(const uint8_t* data, size_t size, const int (&statuses)[N], int* status,
                   QByteArray* body)
{
    if (size < 1)
        return false;
    *status = statuses[data[0] % N];
    *body = bytes(data + 1, size - 1);
    return true;
}

}  // namespace tessary::fuzz
