/*
 * Splits what a device sends into lines while the memory held for unfinished ones stays bounded.
 * next() hands out a buffered line if there is one; otherwise it reserves bytes from the shared
 * ConnectionBudget, reads, and gives back what the read did not fill. Bytes leave the budget as
 * lines are handed out or dropped, so between calls a reader has exactly its buffered() bytes
 * reserved. LogRate stands apart and only thins out log lines.
 */
#include "core/boundedlines.h"

#include <QIODevice>

#include <algorithm>
#include <utility>

namespace tessary {

namespace {

// What a reader takes per read while it skips a line that is too long.
constexpr qsizetype kSkipChunk = 64 * 1024;

}  // namespace

ConnectionBudget::ConnectionBudget(int maxConnections, qsizetype maxBufferedBytes)
    : m_maxConnections(maxConnections), m_maxBuffered(maxBufferedBytes)
{
}

bool ConnectionBudget::tryOpen()
{
    if (m_open >= m_maxConnections)
        return false;
    ++m_open;
    return true;
}

void ConnectionBudget::close()
{
    if (m_open > 0)
        --m_open;
}

bool ConnectionBudget::tryReserve(qsizetype bytes)
{
    // Subtracting from the limit, rather than adding to the count, cannot overflow for a huge
    // `bytes`.
    if (bytes < 0 || bytes > m_maxBuffered - m_buffered)
        return false;
    m_buffered += bytes;
    return true;
}

void ConnectionBudget::release(qsizetype bytes)
{
    m_buffered = std::max<qsizetype>(0, m_buffered - bytes);
}

BoundedLineReader::BoundedLineReader(ConnectionBudget& budget, qsizetype maxLineBytes)
    : m_budget(budget), m_maxLine(maxLineBytes), m_admitted(budget.tryOpen())
{
}

BoundedLineReader::~BoundedLineReader()
{
    clear();
    // A refused reader took no connection, so closing here would free another reader's.
    if (m_admitted)
        m_budget.close();
}

void BoundedLineReader::clear()
{
    // Must come first: buffered() is computed from the fields reset below.
    m_budget.release(buffered());
    m_buffer = QByteArray();
    m_start = 0;
    m_scanned = 0;
}

QByteArray BoundedLineReader::takeRest()
{
    // While skipping, the buffer holds the tail of a line already reported as TooLong.
    QByteArray rest = m_skipping ? QByteArray() : m_buffer.mid(m_start);
    clear();
    m_skipping = false;
    return rest;
}

bool BoundedLineReader::takeLine(QByteArray* line, bool* tooLong)
{
    // Starts after the bytes searched before, so a line arriving in small pieces is not rescanned
    // from its start.
    const qsizetype lf = m_buffer.indexOf('\n', std::max(m_start, m_scanned));
    if (lf < 0) {
        m_scanned = m_buffer.size();
        return false;
    }
    // The read that ended a skipped line may hold whole lines of any length.
    *tooLong = lf - m_start > m_maxLine;
    if (line && !*tooLong)
        *line = m_buffer.mid(m_start, lf - m_start);
    m_budget.release(lf + 1 - m_start);
    m_start = lf + 1;
    m_scanned = m_start;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
        m_scanned = 0;
    }
    return true;
}

BoundedLineReader::Next BoundedLineReader::next(QIODevice& device, QByteArray* line)
{
    if (!m_admitted)
        return Next::OverBudget;
    for (;;) {
        if (m_skipping) {
            const qsizetype lf = m_buffer.indexOf('\n', m_start);
            if (lf >= 0) {
                m_budget.release(lf + 1 - m_start);
                m_start = lf + 1;
                m_scanned = m_start;
                m_skipping = false;
                continue;
            }
            // m_skipping stays set, so the next read goes on looking for the line feed.
            clear();
        } else if (bool tooLong = false; takeLine(line, &tooLong)) {
            return tooLong ? Next::TooLong : Next::Line;
        } else if (buffered() > m_maxLine) {
            clear();
            m_skipping = true;
            return Next::TooLong;
        }

        const qsizetype available = device.bytesAvailable();
        if (available <= 0)
            return Next::More;
        // One byte past the limit: with a limit of 10, a full line and its line feed need 11, and
        // 11 bytes without one prove the line too long.
        const qsizetype room = m_skipping ? kSkipChunk : m_maxLine + 1 - buffered();
        const qsizetype want = std::min(available, room);
        if (!m_budget.tryReserve(want))
            return Next::OverBudget;
        // Handed-out lines are dropped before the buffer grows, so it never
        // holds more than one line and one read.
        if (m_start > 0) {
            m_buffer.remove(0, m_start);
            m_scanned -= m_start;
            m_start = 0;
        }
        const qsizetype before = m_buffer.size();
        m_buffer.resize(before + want);
        const qint64 got = device.read(m_buffer.data() + before, want);
        const qsizetype kept = got > 0 ? qsizetype(got) : 0;
        m_buffer.resize(before + kept);
        m_budget.release(want - kept);
        if (kept == 0)
            return Next::More;
    }
}

bool LogRate::allow(int* held)
{
    if (!m_clock.isValid()) {
        m_clock.start();
        *held = 0;
        return true;
    }
    const qint64 now = m_clock.elapsed();
    // With 1000 ms, calls at 0, 300, 900 and 1000 give true, false, false, true, the last with
    // `held` 2.
    if (now - m_lastMs < m_intervalMs) {
        ++m_held;
        return false;
    }
    m_lastMs = now;
    *held = std::exchange(m_held, 0);
    return true;
}

}  // namespace tessary
