/*
 * Splits incoming bytes at line ends and gathers fields until a blank line delivers an event
 * through the callback. feed finds the line ends and passes each line to takeLine, or to
 * takeJoinedLine when its beginning was stored in m_line by an earlier feed; a short path delivers
 * simple events straight from the read buffer. Between feeds, m_line, m_data, m_event and m_id
 * hold the unfinished event, and m_skipLf remembers a CR whose LF may still come. Passing the
 * limit goes through fail, after which feed refuses input until reset.
 */
#include "ai/ssecutter.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace tessary {

SseCutter::SseCutter(qsizetype maxPendingBytes) : m_limit(maxPendingBytes) {}

void SseCutter::reset()
{
    m_line.clear();
    m_data.clear();
    m_event.clear();
    m_id.clear();
    m_hasData = false;
    m_skipLf = false;
    // A new stream may open with a byte order mark again, so the check for it is rearmed. The
    // limit is kept.
    m_atStreamStart = true;
    m_failed = false;
    m_stopped = false;
}

qsizetype SseCutter::pendingBytes() const
{
    return m_data.size() + m_line.size();
}

bool SseCutter::fail(QString* error)
{
    m_failed = true;
    // The unfinished event can no longer be completed, so its bytes are dropped at once.
    m_line.clear();
    m_data.clear();
    if (error) {
        *error = QCoreApplication::translate("tessary::SseCutter",
                                             "AI 流中单个事件超过 %1 MiB,已中止接收")
                     .arg(m_limit / (1024 * 1024));
    }
    return false;
}

bool SseCutter::feed(const char* p, qsizetype n, const EventFn& onEvent, QString* error)
{
    // Going through fail again gives each refused call its error text, not just the first.
    if (m_failed)
        return fail(error);
    // A stop lasts for one feed; the next one delivers events again.
    m_stopped = false;
    qsizetype i = 0;
    if (n > 0 && m_skipLf) {
        // The CR that ended the last read's final line may be half of a CR LF.
        if (p[0] == '\n')
            i = 1;
        m_skipLf = false;
    }
    // The next LF and CR of this read, kept while they lie ahead, so every
    // byte is searched at most once for each (a line without end is kept and
    // not searched again either).
    const char* lf = nullptr;
    const char* cr = nullptr;
    bool lfKnown = false;
    bool crKnown = false;
    while (i < n) {
        const char* from = p + i;
        const qsizetype rest = n - i;
        // Searches again only once the remembered position lies behind. A known null means this
        // read has no more of that byte, so LF-only streams are scanned for CR a single time.
        if (!lfKnown || (lf && lf < from)) {
            lf = static_cast<const char*>(std::memchr(from, '\n', size_t(rest)));
            lfKnown = true;
        }
        if (!crKnown || (cr && cr < from)) {
            cr = static_cast<const char*>(std::memchr(from, '\r', size_t(rest)));
            crKnown = true;
        }
        const char* end = !cr ? lf : !lf ? cr : std::min(cr, lf);
        if (!end) {
            // The open line counts with the data gathered so far. Reaching the limit exactly is
            // allowed.
            if (m_data.size() + m_line.size() + rest > m_limit)
                return fail(error);
            m_line.append(from, rest);
            break;
        }
        const qsizetype len = end - from;
        qsizetype next = (end - p) + 1;
        bool crAtEnd = false;
        if (*end == '\r') {
            if (next < n) {
                if (p[next] == '\n')
                    ++next;
            } else {
                // Whether an LF follows is unknown until the next feed, so the line ends now and
                // the LF is skipped then.
                crAtEnd = true;
            }
        }
        // The common event, one data line and its blank line within this
        // read, goes out without being copied.
        if (!crAtEnd && next < n && (p[next] == '\n' || p[next] == '\r') &&
            m_line.isEmpty() && !m_hasData && !m_atStreamStart && len >= 5 &&
            std::memcmp(from, "data:", 5) == 0) {
            // Drops "data:" and one optional space: "data: hi" has length 8 and skip 6, leaving 2
            // bytes. The conditions above rule out earlier data or a stored line part, which would
            // need joining, and the stream start, where a byte order mark may come first.
            const qsizetype skip = len > 5 && from[5] == ' ' ? 6 : 5;
            if (len - skip > m_limit)
                return fail(error);
            Event ev;
            ev.event = std::move(m_event);
            ev.id = std::move(m_id);
            // A view into the caller's buffer, which is why the event's data must be copied to
            // outlive the callback.
            ev.data = QByteArray::fromRawData(from + skip, len - skip);
            m_event = QByteArray();
            m_id = QByteArray();
            qsizetype after = next + 1;
            if (p[next] == '\r') {
                if (after < n) {
                    if (p[after] == '\n')
                        ++after;
                } else {
                    m_skipLf = true;
                }
            }
            if (onEvent)
                onEvent(ev);
            i = after;
            if (m_stopped)
                break;
            continue;
        }
        const bool ok = m_line.isEmpty() ? takeLine(from, len, onEvent, error)
                                              : takeJoinedLine(from, len, onEvent, error);
        if (!ok)
            return false;
        if (crAtEnd)
            m_skipLf = true;
        i = next;
        if (m_stopped)
            break;
    }
    return true;
}

// Completes a line begun in an earlier feed. The size is checked before the tail is appended, so
// an oversized line is never assembled.
bool SseCutter::takeJoinedLine(const char* tail, qsizetype tailSize, const EventFn& onEvent,
                               QString* error)
{
    if (m_data.size() + m_line.size() + tailSize > m_limit)
        return fail(error);
    QByteArray line = std::move(m_line);
    m_line = QByteArray();
    line.append(tail, tailSize);
    if (m_atStreamStart) {
        m_atStreamStart = false;
        if (line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
    }
    // A long data line opening its event becomes the event's data in place,
    // without a second copy.
    if (!m_hasData && line.startsWith("data:")) {
        // "data: ab" becomes "ab\n", the same form takeLine builds, so later data lines can simply
        // be appended.
        line.remove(0, line.size() > 5 && line.at(5) == ' ' ? 6 : 5);
        line.append('\n');
        m_data = std::move(line);
        m_hasData = true;
        return true;
    }
    return takeLine(line.constData(), line.size(), onEvent, error);
}

// Handles one complete line without its terminator. Returns false only when the limit is passed.
bool SseCutter::takeLine(const char* begin, qsizetype size, const EventFn& onEvent, QString* error)
{
    if (m_atStreamStart) {
        m_atStreamStart = false;
        if (size >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0) {
            begin += 3;
            size -= 3;
        }
    }
    if (size == 0) {
        if (m_hasData) {
            Event ev;
            ev.event = std::move(m_event);
            ev.id = std::move(m_id);
            ev.data = std::move(m_data);
            // Each data line was stored with a newline, so the last one is surplus: "a\nb\n" is
            // delivered as "a\nb".
            ev.data.chop(1);
            m_event = QByteArray();
            m_id = QByteArray();
            m_data = QByteArray();
            m_hasData = false;
            if (onEvent)
                onEvent(ev);
        } else {
            // Without a data line nothing is delivered, and the name and id must not leak into the
            // next event.
            m_event.clear();
            m_id.clear();
        }
        return true;
    }
    if (begin[0] == ':')
        return true;  // comment
    const char* colon = static_cast<const char*>(std::memchr(begin, ':', size_t(size)));
    // A line without a colon is a field name with an empty value, so a bare "data" still adds an
    // empty data line.
    const qsizetype fieldLen = colon ? colon - begin : size;
    const char* value = colon ? colon + 1 : begin + size;
    qsizetype valueLen = (begin + size) - value;
    if (valueLen > 0 && *value == ' ') {
        ++value;
        --valueLen;
    }
    auto is = [&](const char* name) {
        const qsizetype len = qsizetype(std::strlen(name));
        return fieldLen == len && std::memcmp(begin, name, size_t(len)) == 0;
    };
    if (is("data")) {
        if (m_data.size() + valueLen + 1 > m_limit)
            return fail(error);
        m_data.append(value, valueLen);
        m_data.append('\n');
        m_hasData = true;
    } else if (is("event")) {
        m_event = QByteArray(value, valueLen);
    } else if (is("id")) {
        // An id containing a NUL byte is ignored and the earlier one stays, as the SSE rules ask.
        if (!std::memchr(value, '\0', size_t(valueLen)))
            m_id = QByteArray(value, valueLen);
    }
    // "retry" and unknown fields: nothing to do, the transport never reconnects.
    return true;
}

}  // namespace tessary
