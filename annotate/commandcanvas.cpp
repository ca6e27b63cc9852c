/*
 * Keeps a picture of a stack's applied commands and repaints as little of it as it can. sync
 * compares the painted commands with the applied ones by address: if they still lead the list,
 * only the rest is painted; otherwise it goes back to the newest usable snapshot, or else replays
 * everything over the base. m_painted must always match what m_layer shows on top of the base. A
 * dropped command has to be baked before the next sync, because the stack no longer holds it. The
 * size is set by the three-argument rebuild; until then layers are 1 x 1.
 */
#include "annotate/commandcanvas.h"

#include "annotate/commandstack.h"

#include <QPainter>

namespace tessary {

QPixmap CommandCanvas::makeLayer() const
{
    // An empty size would give a null pixmap, which cannot be painted on.
    QPixmap layer(m_size.isEmpty() ? QSize(1, 1) : m_size);
    layer.setDevicePixelRatio(m_dpr);
    layer.fill(Qt::transparent);
    return layer;
}

void CommandCanvas::bake(const std::shared_ptr<Command>& command)
{
    if (!command)
        return;
    if (m_base.isNull())
        m_base = makeLayer();
    {
        QPainter painter(&m_base);
        painter.setRenderHint(QPainter::Antialiasing, true);
        command->apply(painter);
    }
    // The layer already shows it (it came first); it now lives in the base.
    if (!m_painted.empty() && m_painted.front() == command.get()) {
        // The stack lost its first command too, so the two lists stay aligned and the next sync
        // can go on from this layer.
        m_painted.erase(m_painted.begin());
    } else {
        // The layer does not begin with this command, so it is given up; a null layer fails the
        // prefix test in sync and is built anew.
        m_painted.clear();
        m_layer = QPixmap();
    }
    // A snapshot ending at the dropped command equals the base now.
    if (!m_snapshots.empty() && m_snapshots.front().last == command.get())
        m_snapshots.erase(m_snapshots.begin());
}

void CommandCanvas::sync(const CommandStack& stack)
{
    const auto& commands = stack.commands();
    const size_t applied = size_t(stack.appliedCount());
    // After an undo more commands are painted than applied, and paint cannot be taken off again.
    bool prefix = !m_layer.isNull() && m_painted.size() <= applied;
    for (size_t i = 0; prefix && i < m_painted.size(); ++i)
        prefix = commands.at(qsizetype(i)).get() == m_painted[i];
    if (prefix) {
        paintFrom(stack, m_painted.size());
        return;
    }
    // Start from the newest snapshot that is still a prefix of the applied commands.
    while (!m_snapshots.empty()) {
        const Snapshot& snap = m_snapshots.back();
        qsizetype at = -1;
        for (qsizetype i = 0; i < qsizetype(applied); ++i) {
            if (commands.at(i).get() == snap.last) {
                at = i;
                break;
            }
        }
        if (at >= 0) {
            m_layer = snap.layer.copy();
            m_layer.setDevicePixelRatio(m_dpr);
            m_painted.clear();
            // Commands dropped since the snapshot are still in its picture but no longer in the
            // stack, so the list is rebuilt from the stack's present front.
            for (qsizetype i = 0; i <= at; ++i)
                m_painted.push_back(commands.at(i).get());
            m_lastSnapshot = snap.last;
            m_sinceSnapshot = 0;
            paintFrom(stack, m_painted.size());
            return;
        }
        // This snapshot ends at a command that is not applied now; an older one may still fit.
        m_snapshots.pop_back();
    }
    replayAll(stack);
}

void CommandCanvas::paintFrom(const CommandStack& stack, size_t from)
{
    const auto& commands = stack.commands();
    const size_t applied = size_t(stack.appliedCount());
    for (size_t i = from; i < applied; ++i) {
        {
            // The block ends this painter before takeSnapshotMaybe copies the layer.
            QPainter painter(&m_layer);
            painter.setRenderHint(QPainter::Antialiasing, true);
            commands.at(qsizetype(i))->apply(painter);
        }
        m_painted.push_back(commands.at(qsizetype(i)).get());
        ++m_sinceSnapshot;
        takeSnapshotMaybe();
    }
}

void CommandCanvas::takeSnapshotMaybe()
{
    // A replay of 200 commands takes snapshots after 50, 100, 150 and 200, and the last of them
    // pushes out the first.
    if (m_sinceSnapshot < kSnapshotStride || m_painted.empty())
        return;
    const Command* last = m_painted.back();
    if (last == m_lastSnapshot)
        return;
    // Snapshots past this one belong to an undone branch; keep the list ordered.
    while (!m_snapshots.empty()) {
        bool inPrefix = false;
        for (const Command* c : m_painted) {
            if (c == m_snapshots.back().last) {
                inPrefix = true;
                break;
            }
        }
        if (inPrefix)
            break;
        m_snapshots.pop_back();
    }
    m_snapshots.push_back({last, m_layer.copy()});
    if (int(m_snapshots.size()) > kMaxSnapshots)
        m_snapshots.erase(m_snapshots.begin());
    m_lastSnapshot = last;
    m_sinceSnapshot = 0;
}

void CommandCanvas::rebuild(const CommandStack& stack, const QSize& devicePixels, qreal dpr)
{
    if (devicePixels != m_size || !qFuzzyCompare(dpr, m_dpr)) {
        m_size = devicePixels;
        m_dpr = dpr;
        // The base cannot be replayed, as its commands are gone, so its picture is carried over.
        if (!m_base.isNull()) {
            QPixmap base = makeLayer();
            QPainter painter(&base);
            painter.drawPixmap(0, 0, m_base);
            painter.end();
            m_base = base;
        }
    }
    rebuild(stack);
}

void CommandCanvas::rebuild(const CommandStack& stack)
{
    // A command may have changed in place: no snapshot can be trusted.
    m_snapshots.clear();
    replayAll(stack);
}

void CommandCanvas::replayAll(const CommandStack& stack)
{
    m_layer = makeLayer();
    m_painted.clear();
    if (!m_base.isNull()) {
        QPainter painter(&m_layer);
        painter.drawPixmap(0, 0, m_base);
    }
    m_lastSnapshot = nullptr;
    m_sinceSnapshot = 0;
    paintFrom(stack, 0);
}

void CommandCanvas::reset()
{
    m_layer = QPixmap();
    m_base = QPixmap();
    m_painted.clear();
    m_snapshots.clear();
    m_lastSnapshot = nullptr;
    m_sinceSnapshot = 0;
}

qint64 CommandCanvas::byteSize() const
{
    auto bytes = [](const QPixmap& p) {
        // Widened to 64 bits before multiplying; 1920 x 1080 at 32 bits per pixel is 8294400
        // bytes.
        return p.isNull() ? qint64(0) : qint64(p.width()) * p.height() * (p.depth() / 8);
    };
    qint64 total = bytes(m_layer) + bytes(m_base);
    for (const Snapshot& snap : m_snapshots)
        total += bytes(snap.layer);
    return total;
}

}  // namespace tessary
