#include "ui/iconfactory.h"

#include "ui/icondrawing.h"

#include "core/application.h"
#include "core/ownfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

#include <cmath>

namespace tessary::IconFactory {

namespace {

enum class Source { Lucide, Custom, Drawn };

struct KindRow {
    int value;
    Source source;
    const char* file;
};

constexpr KindRow kKinds[] = {
#define TX_ICON(kind, value, source, file) {value, Source::source, file},
#include "ui/iconkinds.def"
#undef TX_ICON
};

// The resource an SVG-backed kind is read from; empty for drawn kinds and for
// values that name no kind.
QString sourcePath(Kind kind)
{
    for (const KindRow& row : kKinds) {
        if (row.value != static_cast<int>(kind))
            continue;
        switch (row.source) {
        case Source::Lucide:
            return QStringLiteral(":/icons/lucide/%1.svg").arg(QLatin1String(row.file));
        case Source::Custom:
            return QStringLiteral(":/icons/custom/%1.svg").arg(QLatin1String(row.file));
        case Source::Drawn:
            return {};
        }
    }
    return {};
}

int roundAway(qreal v)
{
    return static_cast<int>(std::lround(v));
}

// Renders on demand from the SVG resource (recoloured) or the code drawing;
// keeps nothing but the kind and its colours.
class VectorIconEngine : public QIconEngine {
public:
    VectorIconEngine(Kind kind, const QColor& normal, const QColor& active,
                     const QColor& disabled)
        : m_kind(kind), m_normal(normal), m_active(active), m_disabled(disabled)
    {
    }
    ~VectorIconEngine() override = default;

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        renderInto_(*painter, QRectF(rect), colorFor(mode));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
        return render(QSize(roundAway(size.width() * ratio), roundAway(size.height() * ratio)),
                      QSizeF(size), ratio, mode);
    }

    QIconEngine* clone() const override
    {
        return new VectorIconEngine(m_kind, m_normal, m_active, m_disabled);
    }

    void virtual_hook(int id, void* data) override
    {
        if (id != QIconEngine::ScaledPixmapHook) {
            QIconEngine::virtual_hook(id, data);
            return;
        }
        // QIcon asks through this hook with the size already in device pixels
        // (the logical size times the scale); scaling it once more would
        // render at the square of the ratio and be shrunk again when drawn.
        auto* arg = static_cast<QIconEngine::ScaledPixmapArgument*>(data);
        const qreal scale = arg->scale > 0 ? arg->scale : 1.0;
        arg->pixmap = render(arg->size, QSizeF(arg->size) / scale, scale, arg->mode);
    }

    void renderInto_(QPainter& painter, const QRectF& rect, const QColor& color) const
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QString path = sourcePath(m_kind);
        if (!path.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                QByteArray svg = file.readAll();
                svg.replace("currentColor", color.name().toUtf8());
                QSvgRenderer renderer(svg);
                renderer.render(&painter, rect);
                painter.restore();
                return;
            }
        }
        painter.translate(rect.topLeft());
        const qreal side = std::min(rect.width(), rect.height());
        painter.scale(side / 24.0, side / 24.0);
        painter.translate(12, 12);
        painter.scale(1.125, 1.125);
        painter.translate(-12, -12);
        detail::drawKind_(painter, m_kind, color);
        painter.restore();
    }

private:
    QColor colorFor(QIcon::Mode mode) const
    {
        if (mode == QIcon::Disabled)
            return m_disabled;
        if (mode == QIcon::Active)
            return m_active;
        return m_normal;
    }

    // A transparent pixmap of `device` pixels at `ratio`, the icon filling the
    // logical rectangle of `logical` size.
    QPixmap render(const QSize& device, const QSizeF& logical, qreal ratio, QIcon::Mode mode) const
    {
        QPixmap pixmap(device);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderInto_(painter, QRectF(QPointF(0, 0), logical), colorFor(mode));
        painter.end();
        return pixmap;
    }

    Kind m_kind;
    QColor m_normal;
    QColor m_active;
    QColor m_disabled;
};

constexpr int kLogoSizes[] = {16, 20, 24, 32, 48, 64, 128, 256};

QIcon renderAppLogoIconWithDot_(QColor dot)
{
    QIcon icon;
    for (int px : kLogoSizes) {
        QPixmap pixmap = detail::renderAppLogoPhysical_(px);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        const qreal e = std::max(0.05 * px, 1.0);
        const qreal d = 0.4 * px;
        const QRectF dotRect(px - e - d, px - e - d, d, d);
        painter.setBrush(QColor(0xFF, 0xFF, 0xFF));
        painter.drawEllipse(dotRect.adjusted(-e, -e, e, e));
        painter.setBrush(dot);
        painter.drawEllipse(dotRect);
        painter.end();
        icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    }
    return icon;
}

}  // namespace

QIconEngine* detail::createEngine(Kind kind, const QColor& normal, const QColor& active,
                                  const QColor& disabled)
{
    return new VectorIconEngine(kind, normal, active, disabled);
}

QIcon make(Kind kind, const QColor& color, int size)
{
    Q_UNUSED(size)
    return QIcon(detail::createEngine(kind, color, color, color));
}

QIcon makeStateful(Kind kind, const QColor& normal, const QColor& active, const QColor& disabled)
{
    return QIcon(detail::createEngine(kind, normal, active, disabled));
}

QPixmap appLogo(int size)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    QPixmap pixmap = detail::renderAppLogoPhysical_(roundAway(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// Each logo is drawn once, at its first use, and shared from then on: the
// eight sizes take 360 KB, and the tray, its menu and the windows all ask.
QIcon appLogoIcon()
{
    static const QIcon sIcon = [] {
        QIcon icon;
        for (int px : kLogoSizes)
            icon.addPixmap(detail::renderAppLogoPhysical_(px), QIcon::Normal, QIcon::Off);
        return icon;
    }();
    return sIcon;
}

QIcon appLogoIconWithRecordingBadge(bool devInstance)
{
    Q_UNUSED(devInstance)
    static const QIcon sIcon = renderAppLogoIconWithDot_(QColor(0xE5, 0x3E, 0x3E));
    return sIcon;
}

QIcon appLogoIconWithDevBadge()
{
    static const QIcon sIcon = renderAppLogoIconWithDot_(QColor(0xFF, 0x9F, 0x45));
    return sIcon;
}

QString cacheDir()
{
    const QString data = Application::dataPath();
    const QString dir = data + QStringLiteral("/cache/icons");
    static QString sMade;
    if (sMade != dir || !QFileInfo::exists(dir)) {
        // Owner-only as the rest of the data folder, whatever the umask.
        ownfiles::makeFoldersPrivate(dir);
        // Earlier versions kept these in the data folder itself, where they
        // outlived a wipe of the user's data.
        QDir root(data);
        for (const QString& name : root.entryList({QStringLiteral("_check_*.png"), QStringLiteral("_chevron_*.png")},
                                                  QDir::Files))
            root.remove(name);
        sMade = dir;
    }
    return dir;
}

QString cacheFile(const QString& name)
{
    return cacheDir() + QLatin1Char('/') + name;
}

}  // namespace tessary::IconFactory
