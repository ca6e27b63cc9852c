#pragma once

// The committed layer of an annotation surface: a base layer that keeps the
// effect of every command that fell off the stack past its capacity, with the
// applied commands replayed over it. Pushes and redos are painted on top of
// the current layer; an undo starts from the nearest snapshot taken every
// kSnapshotStride commands (at most kMaxSnapshots of them), so it replays a
// few dozen commands instead of all two hundred.

#include <QPixmap>
#include <QSize>

#include <memory>
#include <vector>

namespace tessary {

class Command;
class CommandStack;

class CommandCanvas {
public:
    // Paints a dropped command into the base layer (connect CommandStack::dropped here).
    void bake(const std::shared_ptr<Command>& command);
    // Brings the layer up to the stack's applied commands, incrementally when
    // the applied commands only grew since the last call.
    void sync(const CommandStack& stack);
    // A new layer of the given device-pixel size and ratio: the base, then
    // every applied command. Needed after a command changed in place.
    void rebuild(const CommandStack& stack, const QSize& devicePixels, qreal dpr);
    void rebuild(const CommandStack& stack);

    // Forgets the base and the layer (after CommandStack::clear()).
    void reset();

    const QPixmap& layer() const { return m_layer; }
    const QPixmap& base() const { return m_base; }
    // Bytes held by the layer, the base and the snapshots.
    qint64 byteSize() const;

    static constexpr int kSnapshotStride = 50;
    static constexpr int kMaxSnapshots = 3;

private:
    struct Snapshot {
        const Command* last;  // the picture holds everything up to and including this command
        QPixmap layer;
    };

    QPixmap makeLayer() const;
    void paintFrom(const CommandStack& stack, size_t from);
    void replayAll(const CommandStack& stack);
    void takeSnapshotMaybe();

    QSize m_size;
    qreal m_dpr = 1.0;
    QPixmap m_layer;
    QPixmap m_base;
    std::vector<const Command*> m_painted;  // applied commands already in m_layer, after the base
    std::vector<Snapshot> m_snapshots;      // oldest first
    const Command* m_lastSnapshot = nullptr;
    int m_sinceSnapshot = 0;
};

}  // namespace tessary
