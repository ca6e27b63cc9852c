#pragma once

// The committed layer of an annotation surface: a base layer that keeps the
// effect of every command that fell off the stack past its capacity, with the
// applied commands replayed over it. Pushes and redos are painted on top of
// the current layer; anything else rebuilds it from the base.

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
    // Bytes held by the layer and the base.
    qint64 byteSize() const;

private:
    QPixmap makeLayer() const;

    QSize m_size;
    qreal m_dpr = 1.0;
    QPixmap m_layer;
    QPixmap m_base;
    std::vector<const Command*> m_painted;  // applied commands already in m_layer, after the base
};

}  // namespace tessary
