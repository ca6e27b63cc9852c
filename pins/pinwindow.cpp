// The pin window's state, geometry, look and exports; input is in
// pinwindow_input.cpp.
#include "pins/pinwindow.h"

#include "capture/capturefiles.h"
#include "capture/capturemanager.h"
#include "capture/rounding.h"
#include "core/configmanager.h"
#include "core/freedmemory.h"
#include "core/logging.h"
#include "pins/pinmanager.h"
#include "pins/pintoolbar.h"
#include "pins/qrcodebadge.h"
#include "platform/clipboardservice.h"
#include "platform/winquery.h"
#include "ui/palette.h"
#include "ui/stacking.h"
#include "ui/toastnotification.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDrag>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

namespace {

const QColor kAccent(0xFF, 0x9F, 0x45);
constexpr int kToastMs = 3500;
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 5.0;
// How long an unpacked picture outlives its last use: the paints of a zoom
// or a hover, a copy, a scan all fall well inside it.
constexpr int kUnpackedKeepMs = 3000;

// Both hooks are shared by the whole program, not kept per pin. An empty one is allowed: openAskAi
// then only logs a line, and saveAs falls back to ui::askSaveFileName.
PinWindow::AskAiHook g_askAiHook;
PinWindow::SaveFileDialog g_saveDialog;
// Drag-out files written in this run; removed at quit.
QStringList g_dragFiles;

// Repaints a pin whose window buffer was given back when the server asks
// for its content again: Qt would only put the (now tiny) buffer on the
// screen. Any other paint brings the buffer back by itself.
class RepaintOnExpose : public QObject {
public:
    // The filter is a child of the pin, so it is destroyed with it and the bare pointer does not
    // outlive the widget it points to.
    explicit RepaintOnExpose(QWidget* pin) : QObject(pin), m_pin(pin) {}

protected:
    // Expose events go to the native QWindow and not to the widget, so the filter is installed on
    // the window handle. It passes the event on to the base class, and Qt still handles it as
    // usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            const QBackingStore* store = m_pin->backingStore();
            // A size that differs from the pin's marks a buffer that releaseUnpackedPicture shrank
            // to 1 × 1. With a full-sized buffer Qt's own flush is enough, and a repaint would
            // unpack the picture for nothing.
            if (store && store->size() != m_pin->size())
                m_pin->update();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_pin;
};

// Relative comparison, to about one part in 10^12 of the smaller value: 0.5 and 0.5 + 1e-13 give
// 0.1 <= 0.5 and count as equal. Against zero only an exact zero matches, which does not matter
// here because both callers clamp to a positive range first.
bool fuzzyEqual(double a, double b)
{
    return std::abs(a - b) * 1000000000000.0 <= std::min(std::abs(a), std::abs(b));
}

}  // namespace

void PinWindow::setAskAiHook(AskAiHook hook) { g_askAiHook = std::move(hook); }
void PinWindow::setSaveFileDialog(SaveFileDialog dialog) { g_saveDialog = std::move(dialog); }

// Pixel size and ratio are stored apart from the pixmap, because m_pixmap is emptied while the pin
// is idle and the geometry must still be known then. A ratio of zero or less becomes 1.0, so
// logicalImageSize never divides by zero.
PinWindow::PinWindow(const QPixmap& pixmap, QWidget* parent)
    : QWidget(parent),
      m_pixmap(pixmap),
      m_imageGeneration(1),
      m_imagePixels(pixmap.size()),
      m_imageRatio(pixmap.devicePixelRatio() > 0 ? pixmap.devicePixelRatio() : 1.0)
{
    // Ids count up from 1 within a run and are not used again, so 0, the member's default, never
    // names a constructed pin.
    static quint64 s_nextPinId = 0;
    m_pinId = ++s_nextPinId;
    setObjectName(QStringLiteral("PinWindow"));

    const ConfigManager& cfg = ConfigManager::instance();
    m_roundedCorners = cfg.pinRoundedCorners();
    // The margin widens the window on all four sides: with 8, the window is 16 pixels wider and
    // higher than the picture. It has to be set before applyZoom below, which works it into the
    // fixed size.
    m_shadowMargin = cfg.pinShadow() ? 8 : 0;
    m_borderColor = cfg.pinBorderColor();
    m_borderVisible = cfg.pinBorderVisible();
    m_alwaysOnTop = cfg.pinDefaultOnTop();

    setAttribute(Qt::WA_DeleteOnClose, true);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    if (m_alwaysOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setCursor(Qt::SizeAllCursor);

    applyZoom();

    rebuildContextMenu();
    ui::subscribeTheme(this, [this] { rebuildContextMenu(); });

    buildToolbar();

    m_toolbarHideTimer = new QTimer(this);
    m_toolbarHideTimer->setSingleShot(true);
    m_toolbarHideTimer->setInterval(80);
    connect(m_toolbarHideTimer, &QTimer::timeout, this, &PinWindow::runToolbarHideCheck);

    // This timer must exist before packPictureAsync is called: the packing's completion starts it,
    // and so does pixmap() once a packed copy is there.
    m_releaseTimer = new QTimer(this);
    m_releaseTimer->setSingleShot(true);
    m_releaseTimer->setInterval(kUnpackedKeepMs);
    connect(m_releaseTimer, &QTimer::timeout, this, &PinWindow::releaseUnpackedPicture);
    packPictureAsync();
    scanQrCodesAsync();
}

// The bar is a top-level window, so the pin disposes of it explicitly. The QPointer is null if the
// bar went first, and deleteLater lets an event the bar is still handling, such as a click on one
// of its buttons, finish before it is destroyed.
PinWindow::~PinWindow()
{
    if (m_toolbar)
        m_toolbar->deleteLater();
}

// Works from the stored size and ratio, so it needs no unpacking. The result may be fractional:
// 3000 × 2000 pixels at ratio 1.5 give 2000 × 1333.33.
QSizeF PinWindow::logicalImageSize() const
{
    return QSizeF(m_imagePixels.width() / m_imageRatio, m_imagePixels.height() / m_imageRatio);
}

// Const for its callers, though it refills the mutable m_pixmap from the packed copy when that was
// released. The result is null only if there is no picture or unpacking failed, so callers check
// for it. The returned QPixmap shares its pixels by reference count and stays valid in the
// caller's hands after the pin lets go of its own.
QPixmap PinWindow::pixmap() const
{
    if (m_pixmap.isNull() && !m_packed.isNull()) {
        // In the format it was packed in: a conversion would hand readers
        // other bytes than were pinned.
        m_pixmap = QPixmap::fromImage(m_packed.unpack(), Qt::NoFormatConversion);
        if (m_pixmap.isNull())
            qCWarning(txCapture) << "Pin" << m_pinId << "· picture could not be unpacked (out of memory?)";
    }
    // Starting a running timer begins its interval again, so the three seconds count from the
    // latest use. Without a packed copy the timer stays off, since the pixmap is then the only
    // copy.
    if (!m_pixmap.isNull() && !m_packed.isNull())
        m_releaseTimer->start();
    return m_pixmap;
}

// Refuses while m_packed is null, because dropping m_pixmap then would lose the picture for good.
// Otherwise it returns true, also when the pixmap had already been released.
bool PinWindow::releaseUnpackedPicture()
{
    if (m_packed.isNull())
        return false;
    m_releaseTimer->stop();
    if (!m_pixmap.isNull()) {
        m_pixmap = QPixmap();
        returnFreedMemorySoon();
    }
    // The window's buffer is one more whole copy of the picture, which the
    // screen goes on showing without it; the next paint makes it anew.
    QBackingStore* store = backingStore();
    if (store && windowHandle() && store->size() != QSize(1, 1)) {
        if (!m_repaintOnExpose)
            m_repaintOnExpose = new RepaintOnExpose(this);
        // Again each time: a change of the window's flags makes a new native window.
        windowHandle()->installEventFilter(m_repaintOnExpose);
        store->resize(QSize(1, 1));
        returnFreedMemorySoon();
    }
    return true;
}

// Clearing m_packed first matters: until the new packing arrives, releaseUnpackedPicture returns
// false and pixmap() cannot unpack the previous picture.
void PinWindow::packPictureAsync()
{
    m_packed = PackedImage();
    if (m_pixmap.isNull())
        return;
    // Shares the pixmap's pixels; the pin never paints into them.
    const QImage image = m_pixmap.toImage();
    const quint64 generation = m_imageGeneration;
    // The watcher is a child of the pin, so if the pin is destroyed first the completion handler
    // never runs. The worker captures only the image, by value, and can finish without the pin.
    // The signal is connected before setFuture, so that a very quick result is not missed.
    auto* watcher = new QFutureWatcher<PackedImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        PackedImage packed = watcher->result();
        watcher->deleteLater();
        returnFreedMemorySoon();  // the compressors' buffers were freed on other threads
        // Example: a pin is turned twice in quick succession, so packings for generations 2 and 3
        // both run. When 2 finishes, m_imageGeneration is already 3 and the result is dropped;
        // storing it would bring the older picture back at the next unpacking.
        if (generation != m_imageGeneration)
            return;  // a newer picture has its own packing on the way
        if (packed.isNull()) {
            qCWarning(txCapture) << "Pin" << m_pinId << "· picture not packed; it stays unpacked";
            return;
        }
        m_packed = std::move(packed);
        m_releaseTimer->start();
    });
    watcher->setFuture(
        QtConcurrent::run(QThreadPool::globalInstance(), [image] { return PackedImage::pack(image); }));
}

void PinWindow::setOrigin(const QString& origin, const QString& title)
{
    m_origin = origin;
    m_title = title;
}

// Sets the size only and leaves the position to the caller. The logical size is rounded before
// zooming: 2000 × 1333.33 becomes 2000 × 1333, and at zoom 1 with a margin of 8 the window is 2016
// × 1349.
void PinWindow::applyZoom()
{
    const QSizeF logical = logicalImageSize();
    const int lw = capture::roundAway(logical.width());
    const int lh = capture::roundAway(logical.height());
    setFixedSize(capture::roundAway(lw * m_zoom) + 2 * m_shadowMargin,
                 capture::roundAway(lh * m_zoom) + 2 * m_shadowMargin);
}

// Resizes about a fixed point, which is the frame's centre or, while m_useZoomAnchor is set,
// m_zoomAnchor. Example: 400 × 300 logical at zoom 2 with a margin of 8 gives 816 × 616; about
// (1000, 600) the new top left is (592, 292).
void PinWindow::setZoom(double zoom)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (fuzzyEqual(zoom, m_zoom))
        return;
    const QRect f = frameGeometry();
    const QPoint centre = m_useZoomAnchor ? m_zoomAnchor
                                          : QPoint((f.left() + f.right()) / 2, (f.top() + f.bottom()) / 2);
    m_zoom = zoom;
    const QSizeF logical = logicalImageSize();
    const double w = logical.width() * zoom + 2.0 * m_shadowMargin;
    const double h = logical.height() * zoom + 2.0 * m_shadowMargin;
    const QRect g(capture::roundAway(centre.x() - w / 2), capture::roundAway(centre.y() - h / 2),
                  capture::roundAway(w), capture::roundAway(h));
    // The pin normally has a fixed size, which would hold setGeometry to the old dimensions. The
    // limits are lifted first, and the new size is fixed again afterwards so that the window
    // manager cannot resize the pin.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setGeometry(g);
    setFixedSize(g.size());
    // The selection is in widget pixels; it would no longer cover its text.
    clearTextSelection();
    update();
    Q_EMIT stateChanged();
}

void PinWindow::setOpacityLevel(double opacity)
{
    // The lower bound of 0.2 keeps a pin visible however far it is faded.
    opacity = std::clamp(opacity, 0.2, 1.0);
    if (fuzzyEqual(opacity, m_opacity))
        return;
    m_opacity = opacity;
    setWindowOpacity(opacity);
    Q_EMIT stateChanged();
}

QString PinWindow::clickThroughHintTitle() { return tr("Tessary · 点击穿透"); }

QString PinWindow::clickThroughHintText()
{
    // No global hotkey reaches the program here, so the hint names the tray entry.
    return tr("已开启 · 托盘「钉图会话 › 全部显示」可退出所有贴图穿透");
}

void PinWindow::setLiveWindowFlag(Qt::WindowType flag, bool on)
{
    // Set on the live window, never by recreating it: an unmapped and
    // mapped-again pin would come back above every pin made after it.
    const Qt::WindowFlags flags = on ? windowFlags() | flag : windowFlags() & ~flag;
    if (!windowHandle()) {
        setWindowFlags(flags);
        return;
    }
    // overrideWindowFlags only records the flags in the widget, and the call on the window handle
    // makes them take effect. Both are needed: the next change starts from windowFlags(), which
    // would otherwise still return the old set.
    overrideWindowFlags(flags);
    windowHandle()->setFlags(flags);
}

// The early return does more than save work. A second switch-on would store the dimmed 0.5 as the
// opacity to go back to. In the normal course a pin at 0.8 goes to 0.5 and returns to 0.8 when
// click-through ends.
void PinWindow::setClickThrough(bool on)
{
    if (on == m_clickThrough)
        return;
    m_clickThrough = on;
    if (on) {
        // Has to be read before setOpacityLevel(0.5) below overwrites m_opacity.
        m_opacityBeforeClickThrough = m_opacity;
        // The pin stays a managed window in its place; only its input shape
        // goes, so the clicks reach whatever lies below.
        winquery::setInputTransparent(quint64(winId()), true);
        if (m_manager)
            m_manager->raiseLaterPinsAbove(this);
        setOpacityLevel(0.5);
        // No leave event comes through an input-transparent window.
        m_hovered = false;
        if (m_toolbar)
            m_toolbar->hide();
        ToastNotification::notify(clickThroughHintTitle(), clickThroughHintText(), kToastMs);
    } else {
        winquery::setInputTransparent(quint64(winId()), false);
        setOpacityLevel(m_opacityBeforeClickThrough);
    }
    qCInfo(txCapture) << "Pin" << m_pinId << "click-through" << on << "· opacity" << m_opacity;
    update();
    Q_EMIT stateChanged();
}

void PinWindow::setAlwaysOnTop(bool on)
{
    if (on == m_alwaysOnTop)
        return;
    m_alwaysOnTop = on;
    setLiveWindowFlag(Qt::WindowStaysOnTopHint, on);
    Q_EMIT stateChanged();
}

void PinWindow::setBorderVisible(bool on)
{
    if (on == m_borderVisible)
        return;
    m_borderVisible = on;
    update();
    Q_EMIT stateChanged();
}

// Turns the current picture, so repeated calls add up, and hands the result to setPixmap, which
// packs and scans it like any new image. The ratio is set again so the logical size only swaps its
// sides: 2000 × 1000 pixels at ratio 2 become 1000 × 2000, shown as 500 × 1000. If unpacking
// fails, the pin stays as it is.
void PinWindow::transformImage(const QTransform& transform)
{
    const QPixmap image = pixmap();
    if (image.isNull())
        return;
    const double dpr = image.devicePixelRatio();
    QPixmap turned = image.transformed(transform, Qt::SmoothTransformation);
    turned.setDevicePixelRatio(dpr);
    setPixmap(turned);
}

void PinWindow::rotateClockwise() { transformImage(QTransform().rotate(90)); }
void PinWindow::rotateCounterClockwise() { transformImage(QTransform().rotate(-90)); }
void PinWindow::flipHorizontal() { transformImage(QTransform().scale(-1, 1)); }
void PinWindow::flipVertical() { transformImage(QTransform().scale(1, -1)); }

// Replaces the picture and keeps the zoom and the centre. The old frame is read before applyZoom
// changes it, and the generation is advanced before packPictureAsync captures it, or the new
// packing would carry the old number. A null pixmap is ignored.
void PinWindow::setPixmap(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return;
    const QRect old = frameGeometry();
    m_pixmap = pixmap;
    ++m_imageGeneration;
    m_imagePixels = pixmap.size();
    m_imageRatio = pixmap.devicePixelRatio() > 0 ? pixmap.devicePixelRatio() : 1.0;
    m_releaseTimer->stop();
    packPictureAsync();
    m_thumbCache = QPixmap();
    m_thumbCacheSize = QSize(-1, -1);
    // The text layer and the codes belong to the old image.
    resetTextLayer();
    if (m_qrBadge)
        m_qrBadge->hide();
    m_qrCodes.clear();
    applyZoom();
    // QRect's right edge is left + width - 1, hence the width() - 1. Example: left 100 and width
    // 401 have their centre at 300; a new width of 201 gives left 300 - 100 = 200 and the centre
    // stays at 300.
    const int left = (old.left() + old.right()) / 2 - (width() - 1) / 2;
    const int top = (old.top() + old.bottom()) / 2 - (height() - 1) / 2;
    move(left, top);
    update();
    scanQrCodesAsync();
    Q_EMIT imageChanged();
    Q_EMIT stateChanged();
}

QRect PinWindow::contentRect() const
{
    return rect().adjusted(m_shadowMargin, m_shadowMargin, -m_shadowMargin, -m_shadowMargin);
}

// A corner is hit within 8 pixels on both axes, inside or outside the picture's edge; a point near
// one side only gives None. With the content starting at (8, 8), (14, 3) is TopLeft and (14, 40)
// is not. On a picture so small that corners overlap, the order of the tests decides, top left
// first.
PinWindow::Handle PinWindow::hitTestHandle(const QPoint& p) const
{
    const QRect c = contentRect();
    auto near = [](int a, int b) { return std::abs(a - b) <= 8; };
    const bool l = near(p.x(), c.left());
    const bool r = near(p.x(), c.right());
    const bool t = near(p.y(), c.top());
    const bool b = near(p.y(), c.bottom());
    if (l && t)
        return TopLeft;
    if (r && t)
        return TopRight;
    if (l && b)
        return BottomLeft;
    if (r && b)
        return BottomRight;
    return None;
}

Qt::CursorShape PinWindow::cursorForHandle(Handle h) const
{
    switch (h) {
    case TopLeft:
    case BottomRight: return Qt::SizeFDiagCursor;
    case TopRight:
    case BottomLeft: return Qt::SizeBDiagCursor;
    case None: break;
    }
    return Qt::SizeAllCursor;
}

QPixmap PinWindow::thumbnail(const QSize& size) const
{
    if (m_imagePixels.isEmpty() || size.width() <= 0 || size.height() <= 0)
        return QPixmap();
    // The key is the size asked for, not that of the result. An 800 × 400 picture asked for at 100
    // × 100 comes out as 100 × 50, so comparing result sizes would miss every time. A hit leaves
    // the packed picture alone, and setPixmap empties the cache.
    if (m_thumbCache.isNull() || m_thumbCacheSize != size) {
        m_thumbCache = pixmap().scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_thumbCacheSize = size;
    }
    return m_thumbCache;
}

void PinWindow::copyToClipboard()
{
    const QPixmap image = pixmap();
    if (image.isNull()) {
        qCWarning(txCapture) << "PinWindow::copyToClipboard · m_pixmap is null!";
        ToastNotification::notify(tr("Tessary · 复制失败"), tr("钉图源数据为空"), kToastMs);
        return;
    }
    ClipboardService::instance().setImage(image);
    ToastNotification::notify(tr("Tessary · 已复制"), tr("钉图已复制到剪贴板"), kToastMs);
}

bool PinWindow::saveAs()
{
    // Tests the stored size rather than pixmap(), so nothing is unpacked until a path has been
    // chosen. False stands for an empty pin, a cancelled dialog and a failed write alike.
    if (m_imagePixels.isEmpty())
        return false;
    const QString caption = tr("保存截图");
    const QString suggested = QStringLiteral("Tessary.png");
    const QString filter = CaptureManager::imageSaveFilter();
    const QString path = g_saveDialog ? g_saveDialog(this, caption, suggested, filter)
                                      : ui::askSaveFileName(this, caption, suggested, filter);
    if (path.isEmpty())
        return false;
    QString error;
    if (!capturefiles::writeImageFile(pixmap().toImage(), path, -1, &error)) {
        // The pin still holds the image; say where the write failed.
        qCWarning(txCapture).noquote() << "Pin save FAILED to" << path << "·" << error;
        ToastNotification::notify(tr("Tessary · 保存失败"), path, kToastMs);
        return false;
    }
    qCInfo(txCapture).noquote() << "Pin saved to" << path;
    return true;
}

QString PinWindow::dragFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/pin-drag");
}

void PinWindow::removeDragFiles()
{
    for (const QString& path : std::as_const(g_dragFiles))
        QFile::remove(path);
    g_dragFiles.clear();
}

// The drag-out file goes into a folder only this user can enter, created
// exclusively with mode 0600, so no other local user can swap or read it.
QString PinWindow::writeDragFile(const QImage& image)
{
    const QString folder = PinWindow::dragFolder();
    // mkpath makes only the parent folders. The last one is made by mkdir, which sets mode 0700 at
    // creation, so it never exists with wider rights. A folder left from earlier gives EEXIST and
    // is checked below.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    const QByteArray nativeFolder = QFile::encodeName(folder);
    if (::mkdir(nativeFolder.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat st {};
    // lstat does not follow links, so a symbolic link under this name is refused even if it leads
    // to a directory. A folder of another user is refused as well.
    if (::lstat(nativeFolder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return QString();
    if ((st.st_mode & 0777) != 0700 && ::chmod(nativeFolder.constData(), 0700) != 0)
        return QString();
    // NewOnly makes open fail if the name is taken, and only that case tries again. Two drags in
    // the same millisecond 5000 would give Tessary_drag_5000.png and then, within that
    // millisecond, Tessary_drag_5000_1.png. Other failures end the loop at once, since another
    // name would not help.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QString name = QStringLiteral("/Tessary_drag_%1").arg(QDateTime::currentMSecsSinceEpoch());
        if (attempt > 0)
            name += QStringLiteral("_%1").arg(attempt);
        const QString path = folder + name + QStringLiteral(".png");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            if (file.exists())
                continue;
            return QString();
        }
        // The flush brings out write errors, such as a full disk, that buffering would hide until
        // close. A partial file is removed, and only a complete one enters g_dragFiles.
        const bool ok = image.save(&file, "PNG") && file.flush();
        file.close();
        if (!ok || file.error() != QFileDevice::NoError) {
            file.remove();
            return QString();
        }
        g_dragFiles << path;
        return path;
    }
    return QString();
}

// Offers the picture both as image data and as a file URL, so that targets taking either can
// accept it. Without a file the image alone is still dragged. The QDrag takes ownership of the
// mime data, and exec returns only when the drag has ended.
void PinWindow::startDragOut()
{
    const QPixmap source = pixmap();
    if (source.isNull())
        return;
    const QImage image = source.toImage();
    auto* mime = new QMimeData;
    mime->setImageData(image);
    const QString path = writeDragFile(image);
    if (!path.isEmpty()) {
        mime->setUrls({QUrl::fromLocalFile(path)});
    } else {
        qCWarning(txCapture) << "Pin drag-out · temporary file not written; dragging the image only";
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    const QPixmap picture = source.scaled(QSize(128, 128) * source.devicePixelRatio(),
                                            Qt::KeepAspectRatio, Qt::SmoothTransformation);
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    drag->exec(Qt::CopyAction);
}

// Reckons with a bubble 300 wide and 420 high, 12 pixels from the pin. Example: a frame from 1200
// to 1700 on a screen ending at 1919 gives x = 1712, and 1712 + 299 passes the edge, so x becomes
// 1200 - 312 = 888. With top 800 and bottom 1079, y becomes 655.
QPoint PinWindow::askAiBubblePosition() const
{
    const QRect f = frameGeometry();
    int x = f.right() + 12;
    int y = f.top();
    if (const QScreen* s = screen()) {
        const QRect a = s->availableGeometry();
        if (x + 299 >= a.right())
            x = f.left() - 312;
        if (y + 419 >= a.bottom())
            y = a.bottom() - 424;
    }
    return QPoint(x, y);
}

void PinWindow::openAskAi(const QString& presetKey)
{
    const QPoint at = askAiBubblePosition();
    if (g_askAiHook)
        g_askAiHook(pixmap(), at, presetKey);
    else
        qCInfo(txCapture) << "Pin · ask AI · no bubble installed";
}

void PinWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRect c = contentRect();
    const int r = m_roundedCorners ? 6 : 0;
    p.setPen(Qt::NoPen);

    if (m_shadowMargin > 0) {
        // Filled rectangles are stacked from the largest to the smallest. At a margin of 8 the
        // alpha rises from 6 at n = 8 to 41 at n = 1, and the layers add up where they overlap, so
        // the shadow is darkest beside the picture.
        for (int n = m_shadowMargin; n >= 1; --n) {
            p.setBrush(QColor(0, 0, 0, 5 * (m_shadowMargin - n) + 6));
            p.drawRoundedRect(QRectF(c.adjusted(-n, -n, n, n)), r + n, r + n);
        }
    }

    QPainterPath clip;
    clip.addRoundedRect(QRectF(c), r, r);
    p.save();
    if (r > 0)
        p.setClipPath(clip);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Reading the picture here also restarts the release timer, so a pin being repainted keeps it
    // unpacked. The whole picture is scaled into the content rectangle, which is how the zoom
    // takes effect.
    p.drawPixmap(c, pixmap());
    p.restore();

    if (m_borderVisible || m_hovered || m_focused) {
        const bool strong = m_focused || m_hovered;
        p.setPen(QPen(strong ? kAccent : m_borderColor, strong ? 2 : 1));
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the half-pixel inset makes a one-pixel line fill whole
        // pixels instead of blurring across two.
        p.drawRoundedRect(QRectF(c.left() + 0.5, c.top() + 0.5, c.width() - 1, c.height() - 1), r, r);
        if (m_focused && !m_hovered) {
            QColor ring = kAccent;
            ring.setAlpha(100);
            p.setPen(QPen(ring, 1));
            const int ir = r < 2 ? 0 : r - 1;
            p.drawRoundedRect(QRectF(c.left() + 1.5, c.top() + 1.5, c.width() - 3, c.height() - 3), ir, ir);
        }
    }

    paintTextLayer(p);

    if (m_hovered) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(kAccent);
        const QPoint corners[] = {{c.left(), c.top()},
                                  {c.right(), c.top()},
                                  {c.left(), c.bottom()},
                                  {c.right(), c.bottom()}};
        for (const QPoint& pt : corners)
            p.drawRoundedRect(QRectF(pt.x() - 6, pt.y() - 6, 12, 12), 2, 2);

        QFont font = p.font();
        font.setPixelSize(11);
        p.setFont(font);
        const QFontMetrics fm(font);
        const QString label = hoverLabelText();
        const QRect labelRect = hoverLabelRect();
        const int top = labelRect.top();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 200));
        p.drawRoundedRect(labelRect, 3, 3);
        p.setPen(Qt::white);
        p.drawText(labelRect, Qt::AlignCenter, label);

        if (m_alwaysOnTop) {
            const QString badge = tr("置顶");
            // Right-aligned with the picture, with 16 pixels of padding in all around the text.
            // QRect counts both corner points, so top to top + 17 is 18 pixels, the height of the
            // read-out on the left.
            const QRect badgeRect(QPoint(c.right() - (fm.horizontalAdvance(badge) + 16), top),
                                  QPoint(c.right() - 1, top + 17));
            QColor fill = kAccent;
            fill.setAlpha(217);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(badgeRect, 3, 3);
            p.setPen(Qt::white);
            p.drawText(badgeRect, Qt::AlignCenter, badge);
        }
    }
}

// The sizes print with up to six significant digits and no trailing zeros, as in 2000 × 1333.33.
// The zoom percentage is cut off, not rounded: 0.678 shows as 67%.
QString PinWindow::hoverLabelText() const
{
    const QSizeF logical = logicalImageSize();
    return QStringLiteral("%1 × %2 · %3%")
        .arg(logical.width(), 0, 'g')
        .arg(logical.height(), 0, 'g')
        .arg(int(100 * m_zoom));
}

// The font size must match the one paintEvent sets, or the text would not fit its box. If there is
// no room below the picture, the label moves up inside the window: at height 316 with a margin of
// 8 the content ends at 307, 328 lies beyond 315, and the label spans 296 to 313.
QRect PinWindow::hoverLabelRect() const
{
    QFont font = this->font();
    font.setPixelSize(11);
    const QFontMetrics fm(font);
    const QRect c = contentRect();
    int top = c.bottom() + 4;
    int bottom = c.bottom() + 21;
    if (height() - 1 < c.bottom() + 21) {
        top = (height() - 1) - 19;
        bottom = (height() - 1) - 2;
    }
    return QRect(QPoint(c.left(), top), QPoint(c.left() + fm.horizontalAdvance(hoverLabelText()) + 11, bottom));
}

void PinWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The bar is a window of its own and does not travel with the pin, so it is placed again on
    // each move while it shows.
    if (m_toolbar && m_toolbar->isVisible())
        updateToolbarPosition();
    if (m_qrBadge && m_qrBadge->isVisible())
        positionQrBadge();
    Q_EMIT stateChanged();
}

void PinWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_toolbar && m_toolbar->isVisible())
        updateToolbarPosition();
    Q_EMIT stateChanged();
}

void PinWindow::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_focused = true;
    update();
}

void PinWindow::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_focused = false;
    update();
}

void PinWindow::changeEvent(QEvent* event)
{
    // A new interface language: the menu is built again in it, as for a new
    // theme; the read-outs and the code badge are drawn from tr() and only
    // need a new size and a repaint. The hover bar is a window of its own
    // and follows by itself.
    if (event->type() == QEvent::LanguageChange) {
        rebuildContextMenu();
        positionQrBadge();
        update();
    }
    QWidget::changeEvent(event);
}

void PinWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hiding the pin would otherwise leave its separate bar standing alone on the desktop.
    if (m_toolbar)
        m_toolbar->hide();
}

// The signal goes out before the close is accepted, while the pin is still whole; WA_DeleteOnClose
// deletes it afterwards. Without a manager only closingDown() can tell that the program is
// quitting.
void PinWindow::closeEvent(QCloseEvent* event)
{
    // A pin that goes because the program quits keeps its saved row.
    const bool quitting = QCoreApplication::closingDown() || (m_manager && m_manager->isShuttingDown());
    if (!quitting)
        Q_EMIT userClosed();
    event->accept();
}

}  // namespace tessary
