#pragma once

// Line reading for local servers whose peers we do not control: one budget
// per server bounds how many connections may be open and how many bytes all
// of them may hold together while a line's end is awaited; one reader per
// connection bounds its own line. (Callers also bound the socket's own read
// buffer, QLocalSocket::setReadBufferSize, so bytes not taken yet cannot
// pile up there.) A peer that sends without a line feed can
// therefore grow the process by at most the server's budget, however many
// connections it opens. Qt Core only, so the sidecar can use it too.

#include <QByteArray>
#include <QElapsedTimer>
#include <QtGlobal>

class QIODevice;

namespace tessary {

class ConnectionBudget {
public:
    ConnectionBudget(int maxConnections, qsizetype maxBufferedBytes);

    // A new connection; false when `maxConnections` are open already.
    bool tryOpen();
    void close();

    // Bytes held by all readers of this budget together.
    bool tryReserve(qsizetype bytes);
    void release(qsizetype bytes);

    int openConnections() const { return m_open; }
    qsizetype bufferedBytes() const { return m_buffered; }
    int maxConnections() const { return m_maxConnections; }
    qsizetype maxBufferedBytes() const { return m_maxBuffered; }

private:
    int m_maxConnections;
    qsizetype m_maxBuffered;
    int m_open = 0;
    qsizetype m_buffered = 0;
};

class BoundedLineReader {
public:
    enum class Next {
        Line,        // *line holds one line, without its line feed
        More,        // nothing complete yet; wait for more bytes
        TooLong,     // a line passed maxLineBytes; it is skipped up to its line feed
        OverBudget,  // the server's budget is spent; drop the connection
    };

    // The budget must outlive the reader; one open connection of it is the
    // reader's from construction (see admitted()) until destruction.
    BoundedLineReader(ConnectionBudget& budget, qsizetype maxLineBytes);
    ~BoundedLineReader();
    BoundedLineReader(const BoundedLineReader&) = delete;
    BoundedLineReader& operator=(const BoundedLineReader&) = delete;

    // False when the budget had no connection left; such a reader reads
    // nothing and the caller should drop the connection.
    bool admitted() const { return m_admitted; }

    // Reads from `device` only what the line and the budget have room for,
    // and hands out the next complete line. Call again after Line and
    // TooLong: more lines may be waiting.
    Next next(QIODevice& device, QByteArray* line);

    // The unfinished rest (a last line the peer ended by closing), emptied.
    QByteArray takeRest();
    void clear();
    qsizetype buffered() const { return m_buffer.size() - m_start; }

private:
    // The next whole line, dropped (*tooLong) when it is past the limit.
    bool takeLine(QByteArray* line, bool* tooLong);

    ConnectionBudget& m_budget;
    qsizetype m_maxLine;
    QByteArray m_buffer;
    qsizetype m_start = 0;    // lines before this offset are handed out already
    qsizetype m_scanned = 0;  // offset up to which m_buffer holds no line feed
    bool m_skipping = false;
    bool m_admitted = false;
};

// The refusals of peers are logged at a bounded rate: a peer that connects
// thousands of times a second makes one line an interval, which says how
// many were not logged since the last one.
class LogRate {
public:
    explicit LogRate(int intervalMs = 1000) : m_intervalMs(intervalMs) {}
    // True when a line may be written now; `held` gets how many were held
    // back since the last line written.
    bool allow(int* held);

private:
    int m_intervalMs;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
    int m_held = 0;
};

}  // namespace tessary
