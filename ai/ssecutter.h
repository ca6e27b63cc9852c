#pragma once

// Cuts a server-sent event stream into events as bytes arrive, by the SSE
// line rules: CR LF, LF and a lone CR each end a line (also a CR LF split
// over two reads), a blank line ends an event, lines starting with ":" are
// comments, one space after the field's colon is dropped. Each byte is looked
// at once, so a long line fed in small reads costs linear time; an unfinished
// event may grow up to a limit, past which feed() fails.

#include <QByteArray>
#include <QString>

#include <functional>

namespace tessary {

class SseCutter {
public:
    // Valid only during the onEvent call (the data may point into the read);
    // copy what must outlive it.
    struct Event {
        QByteArray event;  // the "event" field; empty when none
        QByteArray data;   // the data lines joined with "\n"
        QByteArray id;     // the "id" field of this event; empty when none
    };
    using EventFn = std::function<void(const Event&)>;

    explicit SseCutter(qsizetype maxPendingBytes = qsizetype(32) * 1024 * 1024);

    // Cuts what `bytes` completes and calls onEvent for each event (also for
    // events whose data is empty, as long as they had a data line). Returns
    // false, with a text in *error, when the unfinished event would pass the
    // limit; the cutter then stays failed until reset(). When onEvent calls
    // stop(), the rest of this feed is dropped.
    bool feed(const char* bytes, qsizetype size, const EventFn& onEvent, QString* error = nullptr);
    bool feed(const QByteArray& bytes, const EventFn& onEvent, QString* error = nullptr)
    {
        return feed(bytes.constData(), bytes.size(), onEvent, error);
    }

    // Ends the current feed after the event being delivered.
    void stop() { m_stopped = true; }
    void reset();

    // Bytes of the unfinished event kept (its data so far and its open line).
    qsizetype pendingBytes() const;
    // The unfinished line as received.
    QByteArray pendingLine() const { return m_line; }
    bool failed() const { return m_failed; }

private:
    bool takeLine(const char* begin, qsizetype size, const EventFn& onEvent, QString* error);
    bool takeJoinedLine(const char* tail, qsizetype tailSize, const EventFn& onEvent,
                        QString* error);
    bool fail(QString* error);

    qsizetype m_limit;
    // The open line, when it began in an earlier feed; grows geometrically,
    // and a long data line becomes the event's data without another copy.
    QByteArray m_line;
    QByteArray m_data;          // data lines of the open event, each followed by "\n"
    QByteArray m_event;
    QByteArray m_id;
    bool m_hasData = false;
    bool m_skipLf = false;      // the last byte seen was a CR ending a line
    bool m_atStreamStart = true;
    bool m_failed = false;
    bool m_stopped = false;
};

}  // namespace tessary
