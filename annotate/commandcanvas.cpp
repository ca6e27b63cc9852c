#include "annotate/commandcanvas.h"

#include "annotate/commandstack.h"

#include <QPainter>

namespace tessary {

QPixmap CommandCanvas::makeLayer() const
{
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
        m_painted.erase(m_painted.begin());
    } else {
        m_painted.clear();
        m_layer = QPixmap();
    }
}

void CommandCanvas::sync(const CommandStack& stack)
{
    const auto& commands = stack.commands();
    const size_t applied = size_t(stack.appliedCount());
    bool prefix = !m_layer.isNull() && m_painted.size() <= applied;
    for (size_t i = 0; prefix && i < m_painted.size(); ++i)
        prefix = commands.at(qsizetype(i)).get() == m_painted[i];
    if (!prefix) {
        rebuild(stack);
        return;
    }
    if (m_painted.size() == applied)
        return;
    QPainter painter(&m_layer);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (size_t i = m_painted.size(); i < applied; ++i) {
        commands.at(qsizetype(i))->apply(painter);
        m_painted.push_back(commands.at(qsizetype(i)).get());
    }
}

void CommandCanvas::rebuild(const CommandStack& stack, const QSize& devicePixels, qreal dpr)
{
    if (devicePixels != m_size || !qFuzzyCompare(dpr, m_dpr)) {
        m_size = devicePixels;
        m_dpr = dpr;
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
    m_layer = makeLayer();
    m_painted.clear();
    QPainter painter(&m_layer);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!m_base.isNull())
        painter.drawPixmap(0, 0, m_base);
    const auto& commands = stack.commands();
    for (int i = 0; i < stack.appliedCount(); ++i) {
        commands.at(i)->apply(painter);
        m_painted.push_back(commands.at(i).get());
    }
}

void CommandCanvas::reset()
{
    m_layer = QPixmap();
    m_base = QPixmap();
    m_painted.clear();
}

qint64 CommandCanvas::byteSize() const
{
    auto bytes = [](const QPixmap& p) {
        return p.isNull() ? qint64(0) : qint64(p.width()) * p.height() * (p.depth() / 8);
    };
    return bytes(m_layer) + bytes(m_base);
}

}  // namespace tessary
