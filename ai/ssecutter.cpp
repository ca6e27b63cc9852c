#include "ai/ssecutter.h"

#include <QCoreApplication>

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
    if (m_failed)
        return fail(error);
    m_stopped = false;
    qsizetype i = 0;
    if (n > 0 && m_skipLf) {
        // The CR that ended the last read's final line may be half of a CR LF.
        if (p[0] == '\n')
            i = 1;
        m_skipLf = false;
    }
    while (i < n) {
        // Next line end: the first LF, unless a CR comes before it.
        const char* from = p + i;
        const qsizetype rest = n - i;
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', size_t(rest)));
        const qsizetype lfLen = lf ? lf - from : rest;
        const char* cr = static_cast<const char*>(std::memchr(from, '\r', size_t(lfLen)));
        const char* end = cr ? cr : lf;
        if (!end) {
            if (m_data.size() + m_line.size() + rest > m_limit)
                return fail(error);
            m_line.append(from, rest);
            break;
        }
        const qsizetype len = end - from;
        bool ok;
        if (!m_line.isEmpty()) {
            if (m_data.size() + m_line.size() + len > m_limit)
                return fail(error);
            m_line.append(from, len);
            const QByteArray line = std::move(m_line);
            m_line = QByteArray();
            ok = takeLine(line.constData(), line.size(), onEvent, error);
        } else {
            ok = takeLine(from, len, onEvent, error);
        }
        if (!ok)
            return false;
        qsizetype next = (end - p) + 1;
        if (*end == '\r') {
            if (next < n) {
                if (p[next] == '\n')
                    ++next;
            } else {
                m_skipLf = true;
            }
        }
        i = next;
        if (m_stopped)
            break;
    }
    return true;
}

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
            ev.data.chop(1);
            m_event = QByteArray();
            m_id = QByteArray();
            m_data = QByteArray();
            m_hasData = false;
            if (onEvent)
                onEvent(ev);
        } else {
            m_event.clear();
            m_id.clear();
        }
        return true;
    }
    if (begin[0] == ':')
        return true;  // comment
    const char* colon = static_cast<const char*>(std::memchr(begin, ':', size_t(size)));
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
        if (!std::memchr(value, '\0', size_t(valueLen)))
            m_id = QByteArray(value, valueLen);
    }
    // "retry" and unknown fields: nothing to do, the transport never reconnects.
    return true;
}

}  // namespace tessary
