#include "platform/screencaptureservice.h"

#include "core/logging.h"
#include "platform/winquery.h"
#include "platform/x11shmgrab.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTextStream>

#include <cmath>
#include <optional>

namespace tessary {

namespace {

QString rectText(const QRect& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool diagEnabled()
{
    static const bool s_on = qEnvironmentVariableIntValue("TESSARY_MULTIMON_DIAG") != 0;
    return s_on;
}

void writeDiagLine(const QString& line)
{
    if (!diagEnabled())
        return;
    static const QString s_path = [] {
        const QString path = QStandardPaths::writableLocation(QStandardPaths::HomeLocation)
                             + QStringLiteral("/tessary-multimon.log");
        QFile f(path);
        if (f.open(QIODevice::Append | QIODevice::Text)) {
            QTextStream out(&f);
            out << "\n========== " << QDateTime::currentDateTime().toString(Qt::ISODate)
                << " tessary startup (pid=" << QCoreApplication::applicationPid()
                << ") logPath=" << path << " ==========\n";
        }
        return path;
    }();
    QFile f(s_path);
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&f);
    out << QDateTime::currentDateTime().toString(Qt::ISODateWithMs) << ' ' << line << '\n';
    out.flush();
}

// The whole screen through the server's shared memory where it can, else
// Qt's grab (a plain GetImage), with the same pixels either way. Qt keeps a
// screen's top-left corner in device pixels and scales only its size, so
// that is the rectangle of the root window its own grab reads.
QPixmap grabWholeScreen(QScreen* screen)
{
    const QRect geometry = screen->geometry();
    const QRect device(geometry.topLeft(), geometry.size() * screen->devicePixelRatio());
    QImage shared = x11shm::grabRoot(device);
    if (!shared.isNull())
        return QPixmap::fromImage(std::move(shared));
    return screen->grabWindow(0, 0, 0, geometry.width(), geometry.height());
}

// One screen as a snapshot; nullopt (with the warnings) when its grab is null.
std::optional<ScreenSnapshot> snapshotOf(QScreen* screen)
{
    const QRect geometry = screen->geometry();
    QPixmap pm = grabWholeScreen(screen);
    if (pm.isNull()) {
        qCWarning(txService) << "grabAllScreens: grabWindow returned null pixmap for"
                             << screen->name() << "(Wayland restriction or permission issue?)";
        writeDiagLine(QString::fromUtf8("WARN[NullPixmap] qScreen=%1 logical=%2 · grabWindow "
                                        "返回空图,疑似 Wayland 受限或屏幕录制权限未授权,"
                                        "跳过该屏继续下一屏。")
                          .arg(screen->name(), rectText(geometry)));
        return std::nullopt;
    }
    double ratio = geometry.width() >= 1 ? double(pm.width()) / double(geometry.width())
                                         : screen->devicePixelRatio();
    if (!(ratio > 0))
        ratio = 1.0;
    pm.setDevicePixelRatio(ratio);
    ScreenSnapshot snap;
    snap.geometry = geometry;
    snap.physicalRect = QRect(int(std::lround(geometry.x() * ratio)),
                              int(std::lround(geometry.y() * ratio)), pm.width(), pm.height());
    snap.screenGeometry = geometry;
    snap.pixmap = pm;
    return snap;
}

// The screens, with the warning that grabbing under Wayland may be refused.
QList<QScreen*> screensToGrab()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        qCWarning(txService) << "No screens available";
        return screens;
    }
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        qCWarning(txService).noquote()
            << "grabAllScreens: running under Wayland, QScreen::grabWindow may be restricted by "
               "compositor security policy";
        writeDiagLine(QString::fromUtf8(
            "WARN[Wayland] platformName=wayland · QScreen::grabWindow 受合成器安全策略限制,"
            "可能只抓到本应用窗口或返回空图;完整 Wayland 截屏需走 xdg-desktop-portal "
            "(org.freedesktop.portal.Screenshot DBus 接口),列为 TODO 后续实现。"
            "本次仍尝试原有 grabWindow 循环(XWayland 下可能有效)。"));
    }
    return screens;
}

}  // namespace

QList<ScreenSnapshot> ScreenCaptureService::grabAllScreens(bool /*forRecording*/)
{
    QList<ScreenSnapshot> result;
    for (QScreen* screen : screensToGrab()) {
        if (std::optional<ScreenSnapshot> snap = snapshotOf(screen))
            result.append(*snap);
    }
    return result;
}

ScreenGrab ScreenCaptureService::grabScreenContaining(const QPoint& logicalPoint, bool /*forRecording*/)
{
    ScreenGrab grab;
    QScreen* screen = QGuiApplication::screenAt(logicalPoint);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        qCWarning(txService) << "grabScreenContaining: no screen for" << logicalPoint;
        return grab;
    }
    grab.geometry = screen->geometry();
    // Only the screen holding the point is grabbed (another one holding it
    // too only when that grab fails).
    for (QScreen* candidate : screensToGrab()) {
        if (!candidate->geometry().contains(logicalPoint))
            continue;
        if (const std::optional<ScreenSnapshot> s = snapshotOf(candidate)) {
            grab.image = s->pixmap.toImage();
            grab.geometry = s->geometry;
            break;
        }
    }
    if (!grab.image.isNull() && grab.geometry.width() >= 1)
        grab.devicePixelRatio = double(grab.image.width()) / double(grab.geometry.width());
    return grab;
}

QList<int> ScreenCaptureService::fullScreenOrder(const QList<QRect>& geometries, const QRect& primary,
                                                 const QPoint& cursor)
{
    QList<int> order;
    auto add = [&](auto wanted) {
        for (int i = 0; i < geometries.size(); ++i) {
            if (wanted(geometries.at(i)) && !order.contains(i))
                order.append(i);
        }
    };
    add([&](const QRect& g) { return g.contains(cursor); });
    if (!primary.isNull())
        add([&](const QRect& g) { return g == primary; });
    add([](const QRect&) { return true; });
    return order;
}

QPixmap ScreenCaptureService::captureFullScreen()
{
    const QList<QScreen*> screens = screensToGrab();
    QList<QRect> geometries;
    for (QScreen* s : screens)
        geometries.append(s->geometry());
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Only the screen that is wanted is grabbed; the next one only when its
    // grab fails.
    for (int i : fullScreenOrder(geometries, primary ? primary->geometry() : QRect(), QCursor::pos())) {
        if (const std::optional<ScreenSnapshot> s = snapshotOf(screens.at(i)))
            return s->pixmap;
    }
    return QPixmap();
}

QImage ScreenCaptureService::captureFullScreenWithoutGui()
{
    x11shm::DirectDisplay display;
    const QList<QRect> monitors = display.monitors();
    if (monitors.isEmpty())
        return QImage();
    // RandR lists the primary monitor first, as Qt does its screens.
    for (int i : fullScreenOrder(monitors, monitors.first(), display.pointer())) {
        QImage image = display.grabRoot(monitors.at(i));
        if (!image.isNull())
            return image;
    }
    return QImage();
}

QPixmap ScreenCaptureService::grabRect(const QRect& globalRect)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return QPixmap();
    return primary->grabWindow(0, globalRect.x(), globalRect.y(), globalRect.width(),
                               globalRect.height());
}

QPixmap ScreenCaptureService::captureWindow(quint64 /*hwnd*/, FrameConfidence* confidence,
                                            FramePolicy /*policy*/)
{
    if (confidence)
        *confidence = FrameConfidence::Flat;
    qCWarning(txService) << "captureWindow not implemented on this platform";
    return QPixmap();
}

QList<ScreenCaptureService::VisibleWindow> ScreenCaptureService::listVisibleWindows() const
{
    // X11 reports window rectangles in device pixels already; they are passed
    // on unchanged (scaling them by the screen ratio would count it twice).
    QList<VisibleWindow> out;
    const QList<winquery::WindowInfo> windows = winquery::listVisibleWindowsTopmostFirst();
    for (const winquery::WindowInfo& w : windows) {
        if (w.rect.width() < 1 || w.rect.height() < 1)
            continue;
        out.append(VisibleWindow{w.hwnd, w.rect});
    }
    return out;
}

QList<QRect> ScreenCaptureService::listVisibleWindowRects() const
{
    QList<QRect> out;
    const QList<VisibleWindow> windows = listVisibleWindows();
    for (const VisibleWindow& w : windows)
        out.append(w.rect);
    return out;
}

void ScreenCaptureService::appendDiagLog(const QString& line) const
{
    writeDiagLine(line);
}

void ScreenCaptureService::dumpScreensToLog() const
{
    if (!diagEnabled())
        return;
    const QList<QScreen*> screens = QGuiApplication::screens();
    writeDiagLine(QStringLiteral("==== Qt sees %1 screen(s) ====").arg(screens.size()));
    for (QScreen* s : screens) {
        writeDiagLine(QStringLiteral("QScreen name=%1 geometry=%2 dpr=%3 logDpi=%4 physDpi=%5")
                          .arg(s->name(), rectText(s->geometry()))
                          .arg(s->devicePixelRatio(), 0, 'g', -1)
                          .arg(s->logicalDotsPerInch(), 0, 'g', -1)
                          .arg(s->physicalDotsPerInch(), 0, 'g', -1));
    }
}

}  // namespace tessary
