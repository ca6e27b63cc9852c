// The editor window: construction, window controls, the browse bar and the
// strip, the playlist of sibling images, zoom and pan, rotation, view modes,
// animation and painting.
#include "annotate/editorwindow.h"
#include "annotate/editorwindow_p.h"

#include "annotate/thumbnailstrip.h"
#include "annotate/tool.h"
#include "capture/floatingtoolbar.h"
#include "core/filetypes.h"
#include "core/logging.h"
#include "recording/videoplayback.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"
#include "ui/toastnotification.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// The window buttons' height of 36 and the canvas top of 44 in canvasRect() go with this value, so
// change them together.
constexpr int kTitleHeight = 36;
constexpr int kStripHeight = 100;

// Built once, on first use: a wildcard such as *.png for each format that Qt's image plugins can
// read.
const QStringList& imageNameFilters()
{
    static const QStringList filters = [] {
        QStringList list;
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            list << QStringLiteral("*.%1").arg(QString::fromLatin1(format).toLower());
        return list;
    }();
    return filters;
}

// A 16 x 16 tile with two lighter squares on its diagonal. Repeated as a brush it gives the
// checkerboard that shows through transparent images.
const QBrush& checkerBrush()
{
    static const QBrush brush = [] {
        QPixmap tile(16, 16);
        tile.fill(QColor(42, 38, 32));
        QPainter p(&tile);
        p.fillRect(0, 0, 8, 8, QColor(53, 48, 41));
        p.fillRect(8, 8, 8, 8, QColor(53, 48, 41));
        p.end();
        return QBrush(tile);
    }();
    return brush;
}

// QColor::name() leaves the alpha out by default, so translucent style sheet colours are written
// here, with the alpha as a fraction: 128 becomes 0.502.
QString rgbaText(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

}  // namespace

QPixmap editor::transparentLayer(const QSize& size)
{
    // A null pixmap cannot be painted on, so an empty size becomes one pixel.
    QPixmap layer(size.isEmpty() ? QSize(1, 1) : size);
    layer.setDevicePixelRatio(1.0);
    layer.fill(Qt::transparent);
    return layer;
}

QImage editor::readImage(const QString& path, QString* error, bool* refused)
{
    // Qt refuses images past 128 MB of pixels by default, which turns away
    // long scrolling screenshots (1920 x 30000 is 230 MB): the limit follows
    // the picture bounds.
    imagebounds::applyDecoderLimit();
    return readRegularImage(path, error, refused);
}

EditorWindow::EditorWindow(const QPixmap& pixmap, const QString& path, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    m_image = pixmap;
    m_path = path;
    setObjectName(QStringLiteral("EditorWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(QStringLiteral("QWidget#EditorWindow{background-color:%1;border:1px solid %2;}")
                      .arg(ui::Color::SurfaceBase.name(), ui::Color::Border.name()));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);

    // With a ratio of 1 one image pixel is one unit in the zoom and pan arithmetic, whatever the
    // screen's scaling.
    m_image.setDevicePixelRatio(1.0);
    // Strokes pushed past the stack's capacity stay in the picture.
    connect(&m_stack, &CommandStack::dropped, this,
            [this](const std::shared_ptr<Command>& command) { m_canvas.bake(command); });
    resetLayers();

    buildTools();
    m_toolbar = new FloatingToolbar(this, ToolSurface::Editor);
    m_toolbar->hide();
    m_toolbar->setActiveToolId(QStringLiteral("rect"));
    connectToolbar();
    m_toolbar->setUndoEnabled(false);
    m_toolbar->setRedoEnabled(false);

    buildWindowControls();
    buildBrowseBar();
    buildNavButtons();
    // Reads the buttons of the three builders above without null checks, so it has to follow them.
    retranslate();
    m_strip = new ThumbnailStrip(this);
    m_strip->hide();
    connect(m_strip, &ThumbnailStrip::activated, this, &EditorWindow::navigateTo);

    // Fills m_strip without a null check, so the strip is created first.
    scanSiblingImages();
    // The movie's handlers use the replay button and the browse bar, which must exist by now.
    startAnimationIfNeeded(m_path);

    // The window opens on the screen under the cursor, at nine tenths of the free area but no more
    // than 1040 x 720. A free area of 1000 x 700 gives 900 x 630.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect avail = screen->availableGeometry();
        const int w = std::min(1040, int(std::lround(avail.width() * 0.9)));
        const int h = std::min(720, int(std::lround(avail.height() * 0.9)));
        resize(w, h);
        // Centred, then kept inside the free area; the outer max lets the left and top edges win
        // if both limits cannot be met.
        const int x = std::max(avail.left(), std::min(avail.right() - w, avail.left() + (avail.width() - w) / 2));
        const int y = std::max(avail.top(), std::min(avail.bottom() - h, avail.top() + (avail.height() - h) / 2));
        move(x, y);
    } else {
        resize(1040, 720);
    }
    setWindowTitle(m_path.isEmpty() ? QString() : QFileInfo(m_path).fileName());
    // The bars are placed before the fit, because canvasRect() is what their heights leave over.
    layoutBars();
    fitToWindow();
    qCInfo(txCore()).noquote() << QStringLiteral("Editor opened · %1 (%2x%3)")
                                      .arg(m_path.isEmpty() ? QStringLiteral("(in-memory)") : m_path)
                                      .arg(m_image.width())
                                      .arg(m_image.height());
}

EditorWindow::~EditorWindow()
{
    // stopAnimation() cuts the movie's connections before stopping it, so its handlers do not run
    // on a window that is being destroyed.
    stopAnimation();
}

// ---- construction ----

void EditorWindow::buildWindowControls()
{
    // extraQss comes after the shared rules, so the close button's hover colour overrides the
    // common one.
    auto make = [this](IconFactory::Kind kind, const QColor& color, const QString& extraQss) {
        auto* b = new QToolButton(this);
        b->setFixedSize(46, 36);
        b->setIcon(IconFactory::make(kind, color, 16));
        b->setIconSize(QSize(16, 16));
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QStringLiteral("QToolButton{background:transparent;border:none;}"
                                        "QToolButton:hover{background:%1;}")
                             .arg(ui::Color::SurfaceOverlay.name())
                         + extraQss);
        return b;
    };
    m_minButton = make(IconFactory::Kind::Minimize, ui::Color::TextSecondary, QString());
    m_maxButton = make(IconFactory::Kind::Maximize, ui::Color::TextSecondary, QString());
    m_closeButton = make(IconFactory::Kind::Close, ui::Color::TextPrimary,
                         QStringLiteral("QToolButton:hover{background:%1;}").arg(ui::Color::DangerV2.name()));
    connect(m_minButton, &QToolButton::clicked, this, &QWidget::showMinimized);
    connect(m_maxButton, &QToolButton::clicked, this, &EditorWindow::toggleMaximize);
    connect(m_closeButton, &QToolButton::clicked, this, &QWidget::close);

    m_openButton = new QPushButton(this);
    m_openButton->setObjectName(QStringLiteral("EditorOpenBtn"));
    m_openButton->setCursor(Qt::PointingHandCursor);
    m_openButton->setFocusPolicy(Qt::NoFocus);
    m_openButton->setFixedHeight(24);
    m_openButton->setStyleSheet(
        QStringLiteral("QPushButton#EditorOpenBtn{background-color:%1;color:%2;border:1px solid %3;"
                       "  border-radius:%4px;  padding-top:2px;padding-right:10px;padding-bottom:2px;"
                       "padding-left:10px;  font-size:%5px;}"
                       "QPushButton#EditorOpenBtn:hover{background-color:%6;border-color:%7;}")
            .arg(ui::Color::SurfaceOverlay.name(), ui::Color::TextPrimary.name(), ui::Color::Border.name())
            .arg(4)
            .arg(12)
            .arg(ui::Color::SurfaceGlass.name(), ui::Color::BrandBright.name()));
    connect(m_openButton, &QPushButton::clicked, this, &EditorWindow::doOpenFile);
}

void EditorWindow::buildBrowseBar()
{
    m_browseBar = new QWidget(this);
    m_browseBar->setObjectName(QStringLiteral("BrowseBar"));
    m_browseBar->setAttribute(Qt::WA_StyledBackground);
    // Each arg() value fills the lowest marker still open, so the order of the values must follow
    // the numbers. Marker 5 occurs twice and takes the one font size for both places.
    m_browseBar->setStyleSheet(
        QStringLiteral("QWidget#BrowseBar{background-color:%1;border:1px solid %2;border-radius:%3px;}"
                       "QToolButton{color:%4;background:transparent;border:none;border-radius:4px;"
                       "  padding:5px 10px;font-size:%5px;}"
                       "QToolButton:hover{background-color:%6;}"
                       "QToolButton#editBtn{color:%7;background-color:%8;font-weight:normal;padding:5px 14px;}"
                       "QToolButton#editBtn:hover{background-color:%9;}"
                       "QLabel{color:%10;font-size:%5px;}")
            .arg(ui::Color::SurfaceGlass.name(), rgbaText(ui::Color::WarmEdge))
            .arg(6)
            .arg(ui::Color::TextPrimary.name())
            .arg(12)
            .arg(ui::Color::SurfaceOverlay.name(), ui::Color::BrandOnBrand.name(), ui::Color::BrandPrimary.name(),
                 ui::Color::BrandBright.name(), ui::Color::TextSecondary.name()));
    auto* shadow = new QGraphicsDropShadowEffect(m_browseBar);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 5);
    shadow->setColor(QColor(0, 0, 0, 150));
    m_browseBar->setGraphicsEffect(shadow);
    auto* row = new QHBoxLayout(m_browseBar);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(2);

    // Texts and tooltips come from retranslate().
    auto add = [&](auto action, const QString& name, int kind = -1, bool accent = false, bool iconOnly = false) {
        auto* b = new QToolButton(m_browseBar);
        // retranslate() finds the button by this name. If the two differ, the button stays without
        // text and tooltip.
        b->setObjectName(name);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
        // The default of -1 stands for no icon.
        if (kind >= 0) {
            b->setIcon(IconFactory::make(IconFactory::Kind(kind),
                                         accent ? ui::Color::BrandOnBrand : ui::Color::TextPrimary, 14));
            b->setIconSize(QSize(14, 14));
            b->setToolButtonStyle(iconOnly ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        }
        connect(b, &QToolButton::clicked, this, action);
        row->addWidget(b);
        return b;
    };
    // Zooming out divides by the factor that zooming in multiplies by, so within the limits of
    // setZoom() one step back undoes one step forward.
    add([this] { setZoom(m_zoom / 1.25); }, QStringLiteral("zoomOutBtn"));
    m_zoomLabel = new QLabel(QStringLiteral("100%"), m_browseBar);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    m_zoomLabel->setMinimumWidth(46);
    row->addWidget(m_zoomLabel);
    add([this] { setZoom(m_zoom * 1.25); }, QStringLiteral("zoomInBtn"));
    add(
        [this] {
            // Unlike setZoom(), fitToWindow() does not ask for a repaint itself.
            fitToWindow();
            update();
        },
        QStringLiteral("fitBtn"));
    add([this] { setZoom(1.0); }, QStringLiteral("oneToOneBtn"));
    m_replayButton = add([this] { replayAnimation(); }, QStringLiteral("replayBtn"), int(IconFactory::Kind::Play),
                         false, true);
    // Shown only in view mode while a movie is loaded but not running.
    m_replayButton->hide();
    add([this] { setViewMode(Edit); }, QStringLiteral("editBtn"), int(IconFactory::Kind::Pencil), true);
    add([this] { doCopyToClipboard(); }, QStringLiteral("copyBtn"), int(IconFactory::Kind::Copy));
    add([this] { doSaveAs(); }, QStringLiteral("saveBtn"), int(IconFactory::Kind::Save));
    add([this] { toggleStrip(); }, QStringLiteral("stripBtn"), int(IconFactory::Kind::ChevronDown), false, true);
}

// Every text of the window's own controls, at construction and again on a
// change of the interface language.
void EditorWindow::retranslate()
{
    m_minButton->setToolTip(tr("最小化"));
    m_minButton->setAccessibleName(m_minButton->toolTip());
    // The language can change while the window is maximized, so the tip is chosen by the present
    // state.
    m_maxButton->setToolTip(isMaximized() ? tr("还原") : tr("最大化"));
    m_maxButton->setAccessibleName(tr("最大化"));
    m_closeButton->setToolTip(tr("关闭"));
    m_closeButton->setAccessibleName(m_closeButton->toolTip());

    m_openButton->setText(tr("打开图片…"));
    m_openButton->setToolTip(tr("打开本地图片 (Ctrl+O)"));
    m_openButton->setAccessibleName(tr("打开图片"));
    m_openButton->adjustSize();

    const auto set = [this](const char* name, const QString& text, const QString& tip) {
        if (auto* b = m_browseBar->findChild<QToolButton*>(QLatin1String(name))) {
            b->setText(text);
            b->setToolTip(tip);
        }
    };
    set("zoomOutBtn", QStringLiteral("−"), tr("缩小 (Ctrl+-)"));
    set("zoomInBtn", QStringLiteral("+"), tr("放大 (Ctrl++)"));
    set("fitBtn", tr("适应"), tr("适应窗口 (F)"));
    set("oneToOneBtn", QStringLiteral("1:1"), tr("实际大小 (Ctrl+0)"));
    set("replayBtn", QString(), tr("动图已播完，点击重播"));
    m_replayButton->setAccessibleName(tr("重播"));
    set("editBtn", tr("编辑"), tr("进入编辑标注 (E)"));
    set("copyBtn", tr("复制"), tr("复制到剪贴板 (Ctrl+C)"));
    set("saveBtn", tr("保存"), tr("另存为 (Ctrl+S)"));
    set("stripBtn", QString(), tr("显示/隐藏缩略图条"));
    if (auto* strip = m_browseBar->findChild<QToolButton*>(QStringLiteral("stripBtn")))
        strip->setAccessibleName(strip->toolTip());
    // Texts differ in length between languages, so the bar is measured again after they are set.
    m_browseBar->adjustSize();

    m_prevButton->setToolTip(tr("上一张 (←)"));
    m_prevButton->setAccessibleName(m_prevButton->toolTip());
    m_nextButton->setToolTip(tr("下一张 (→)"));
    m_nextButton->setAccessibleName(m_nextButton->toolTip());
}

void EditorWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The new texts may have changed the widths of the centred bar and the open button, so
        // both are placed again.
        layoutBars();
        update();
    }
    QWidget::changeEvent(event);
}

void EditorWindow::buildNavButtons()
{
    // The arrows are drawn icons: the icon font other desktops use for them
    // is not installed here.
    auto make = [this](IconFactory::Kind kind) {
        auto* b = new QToolButton(this);
        b->setFixedSize(48, 48);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
        b->setIcon(IconFactory::make(kind, QColor(0xFF, 0xFF, 0xFF), 22));
        b->setIconSize(QSize(22, 22));
        b->setStyleSheet(
            QStringLiteral("QToolButton{color:#FFFFFF;background-color:rgba(20,20,22,0.55);"
                           "  border:none;border-radius:24px;  font-size:18px;}"
                           "QToolButton:hover{background-color:rgba(255,159,69,0.9);}"
                           "QToolButton:pressed{background-color:rgba(255,159,69,1.0);}"));
        b->hide();
        return b;
    };
    m_prevButton = make(IconFactory::Kind::ChevronLeft);
    m_nextButton = make(IconFactory::Kind::ChevronRight);
    connect(m_prevButton, &QToolButton::clicked, this, [this] { navigateRelative(-1); });
    connect(m_nextButton, &QToolButton::clicked, this, [this] { navigateRelative(+1); });
}

void EditorWindow::toggleStrip()
{
    // The canvas gains or loses the strip's height, so the bars are placed first and a fitted
    // image is then fitted to the new area.
    m_strip->setCollapsed(!m_strip->isCollapsed());
    layoutBars();
    if (m_fitMode)
        fitToWindow();
    update();
}

// ---- layout ----

void EditorWindow::layoutWindowControls()
{
    const int w = width();
    // The buttons are 46 wide, which puts their left edges 46, 92 and 138 from the right.
    m_closeButton->move(w - 46, 0);
    m_maxButton->move(w - 92, 0);
    m_minButton->move(w - 138, 0);
    for (QWidget* b : {m_closeButton, m_maxButton, m_minButton})
        b->raise();
    m_openButton->adjustSize();
    // 146 is the width of the three window buttons plus a gap of 8. Vertically the button is
    // centred in the title: a height of 24 leaves 6 above it.
    m_openButton->move(w - m_openButton->width() - 146, (kTitleHeight - m_openButton->height()) / 2);
    m_openButton->raise();
}

void EditorWindow::layoutBars()
{
    const int W = width();
    const int H = height();
    layoutWindowControls();

    // canvasRect() repeats this test. Both must agree, or the image would be laid out for a strip
    // that is hidden, or run behind one that is shown.
    const bool stripShown = m_mode == View && m_strip && m_playlist.size() >= 2 && !m_strip->isCollapsed();
    int s = 0;
    if (m_strip) {
        if (stripShown) {
            m_strip->setGeometry(0, H - kStripHeight, W, kStripHeight);
            m_strip->show();
            m_strip->raise();
            s = kStripHeight;
        } else {
            m_strip->hide();
        }
    }

    m_toolbar->resize(m_toolbar->sizeHint());
    m_toolbar->move((W - m_toolbar->width()) / 2, H - m_toolbar->height() - 8);
    m_toolbar->setVisible(m_mode == Edit);
    if (m_mode == Edit)
        m_toolbar->raise();

    m_browseBar->adjustSize();
    m_browseBar->resize(m_browseBar->sizeHint());
    // s lifts the bar above the strip; it is 0 when the strip is hidden.
    m_browseBar->move((W - m_browseBar->width()) / 2, H - m_browseBar->height() - 8 - s);
    m_browseBar->setVisible(m_mode == View);
    if (m_mode == View)
        m_browseBar->raise();

    // With one image or none there is nowhere to go, and in edit mode the arrows would lie over
    // the picture being drawn on.
    if (m_mode == Edit || m_playlist.size() <= 1) {
        m_prevButton->hide();
        m_nextButton->hide();
    } else {
        // canvasRect() reads the browse bar's height, so it is asked only after the bar has been
        // resized above.
        const QRect c = canvasRect();
        const int y = (c.top() + c.bottom()) / 2 - m_prevButton->height() / 2;
        m_prevButton->move(c.left() + 10, y);
        m_nextButton->move(c.right() - m_nextButton->width() - 10, y);
        for (QWidget* b : {m_prevButton, m_nextButton}) {
            b->show();
            b->raise();
        }
    }
}

// ---- geometry ----

QRect EditorWindow::canvasRect() const
{
    // The canvas is worked out from the present bar heights on each call and not stored. Callers
    // that change a bar or the mode must therefore place the image again afterwards.
    int b = 0;
    if (m_mode == Edit && m_toolbar)
        b = m_toolbar->height();
    else if (m_browseBar)
        b = m_browseBar->height();
    const bool stripShown = m_mode == View && m_strip && m_playlist.size() >= 2 && !m_strip->isCollapsed();
    const int s = stripShown ? kStripHeight : 0;
    // The 60 is 44 at the top, 8 between canvas and bar and 8 below the bar. A 1040 x 720 window
    // with a bar of 36 and the strip shown leaves 1024 x 524. Tiny windows give an empty
    // rectangle, which setZoom() and fitToWindow() turn away.
    return QRect(8, 44, std::max(width() - 16, 0), std::max(height() - 60 - b - s, 0));
}

QRectF EditorWindow::imageRectOnWidget() const
{
    // m_pan is the offset of the image's top left corner from the canvas's, in widget units.
    // Painting, hit tests and point conversion all go through this rectangle, so they agree with
    // one another.
    const QRect c = canvasRect();
    return QRectF(c.left() + m_pan.x(), c.top() + m_pan.y(), m_image.width() * m_zoom,
                  m_image.height() * m_zoom);
}

QPoint EditorWindow::toImagePoint(const QPointF& p) const
{
    if (m_zoom <= 0)
        return QPoint();
    // Reverses the placement above: with the image at (100, 50) and zoom 0.5, widget point (150,
    // 80) is image point (100, 60). The result is not clamped and can lie outside the image.
    const QPointF q = (p - imageRectOnWidget().topLeft()) / m_zoom;
    return QPoint(int(std::round(q.x())), int(std::round(q.y())));
}

bool EditorWindow::isOnCloseButton(const QPoint& p) const
{
    return p.y() <= 35 && p.x() >= width() - 39;
}

bool EditorWindow::isOnCanvas(const QPoint& p) const
{
    // A zoomed image's rectangle reaches under the title and the bars, so these are ruled out
    // before the image is tested.
    if (isOnTitleBar(p))
        return false;
    if (m_toolbar && m_toolbar->isVisible() && m_toolbar->geometry().contains(p))
        return false;
    if (m_browseBar && m_browseBar->isVisible() && m_browseBar->geometry().contains(p))
        return false;
    return imageRectOnWidget().contains(p);
}

QString EditorWindow::titleText() const
{
    const QString name = QFileInfo(m_path).fileName();
    // The position counts from 1, so index 2 of 12 reads 3 / 12. An index of -1 falls through to
    // the plain file name.
    if (m_playlist.size() >= 2 && m_currentIndex >= 0 && m_currentIndex < m_playlist.size())
        return QStringLiteral("Tessary · %1 / %2 · %3").arg(m_currentIndex + 1).arg(m_playlist.size()).arg(name);
    if (!m_path.isEmpty())
        return QStringLiteral("Tessary · %1").arg(name);
    return tr("Tessary · 编辑");
}

// ---- playlist ----

void EditorWindow::scanSiblingImages()
{
    m_playlist.clear();
    m_currentIndex = -1;
    // A picture without a file has no folder to list, so the playlist stays empty and the strip is
    // cleared.
    if (m_path.isEmpty()) {
        m_strip->setPaths({});
        update();
        return;
    }
    const QFileInfo info(m_path);
    const QString self = info.absoluteFilePath();
    // Sorted by name, which is the order the previous and next arrows follow.
    const QFileInfoList entries = info.absoluteDir().entryInfoList(imageNameFilters(), QDir::Files, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // If no entry matches the open file, the index stays -1 and navigateRelative() does
        // nothing, although the strip can still open an image.
        if (entry.absoluteFilePath() == self)
            m_currentIndex = int(m_playlist.size());
        m_playlist << entry.absoluteFilePath();
    }
    m_strip->setPaths(m_playlist);
    if (m_currentIndex >= 0)
        m_strip->setCurrentIndex(m_currentIndex);
    update();
}

void EditorWindow::setPlaylist(const QStringList& paths, int index)
{
    m_playlist = paths;
    // An index outside the list becomes -1, meaning that no entry is the current one.
    m_currentIndex = index >= 0 && index < paths.size() ? index : -1;
    m_strip->setPaths(m_playlist);
    if (m_currentIndex >= 0)
        m_strip->setCurrentIndex(m_currentIndex);
    // Whether the strip and the arrows show depends on the length of the list.
    layoutBars();
    update();
}

void EditorWindow::navigateTo(int index)
{
    if (index < 0 || index >= m_playlist.size() || index == m_currentIndex)
        return;
    // Asked before anything is read, so a user who declines stays on the present image.
    if (!maybeDiscardEdits())
        return;
    const QString path = m_playlist.at(index);
    QString why;
    bool refused = false;
    const QImage image = editor::readImage(path, &why, &refused);
    // The index and the image change only after a successful read, so a file that cannot be opened
    // leaves the present picture on show.
    if (image.isNull()) {
        // The reader's own reason is given only for a refusal; other failures show the file name.
        ToastNotification::notify(tr("Tessary · 打开失败"), refused ? why : QFileInfo(path).fileName(), 3500);
        return;
    }
    m_currentIndex = index;
    loadImage(QPixmap::fromImage(image), path);
    m_strip->setCurrentIndex(index);
}

void EditorWindow::navigateRelative(int delta)
{
    if (m_playlist.size() <= 1 || m_currentIndex < 0)
        return;
    // Stops at either end instead of wrapping round: from index 0 a step of -1 gives 0 again, and
    // nothing is loaded.
    const int target = std::clamp(m_currentIndex + delta, 0, int(m_playlist.size()) - 1);
    if (target != m_currentIndex)
        navigateTo(target);
}

void EditorWindow::loadImage(const QPixmap& pixmap, const QString& path)
{
    // Comes first, because a late frame of the old movie would overwrite the new m_image.
    stopAnimation();
    cancelText();
    m_image = pixmap;
    m_image.setDevicePixelRatio(1.0);
    m_path = path;
    // The commands were drawn for the old picture and must not be replayed over the new one.
    m_stack.clear();
    m_drawing = false;
    m_drawingTool = nullptr;
    resetLayers();
    setToolSources();
    // Leaving edit mode before the fit makes canvasRect() count the browse bar and not the
    // toolbar.
    if (m_mode == Edit)
        setViewMode(View);
    m_fitMode = true;
    fitToWindow();
    startAnimationIfNeeded(path);
    update();
}

// ---- zoom, pan, rotation ----

void EditorWindow::setZoom(double z, QPointF a)
{
    // Zoom stays between 5 % and 800 %. This also keeps m_zoom above zero for the divisions by it.
    z = std::clamp(z, 0.05, 8.0);
    const QRect c = canvasRect();
    if (c.width() <= 0 || c.height() <= 0)
        return;
    // A negative x means that no anchor was given, and the middle of the canvas is used.
    if (a.x() < 0)
        a = QPointF((c.left() + c.right()) / 2.0, (c.top() + c.bottom()) / 2.0);
    // Taken before m_pan and m_zoom change, since it is worked out from both.
    const QRectF r = imageRectOnWidget();
    const double z0 = m_zoom;
    m_fitMode = false;
    // Keeps the image point under the anchor where it is. With the canvas at 8, the image's left
    // edge at 108, the anchor at 308 and zoom going from 1 to 2, the point is pixel 200 and the
    // pan becomes 308 - 400 - 8 = -100. The edge is then at -92, and pixel 200 is at 308 again.
    m_pan.setX(a.x() - (a.x() - r.left()) / z0 * z - c.left());
    m_pan.setY(a.y() - z * ((a.y() - r.top()) / z0) - c.top());
    m_zoom = z;
    // Near the image's edges this can move the point away from the anchor, so that no gap opens.
    clampPan();
    updateZoomLabel();
    update();
}

void EditorWindow::fitToWindow()
{
    const QRect c = canvasRect();
    if (c.width() <= 0 || c.height() <= 0 || m_image.isNull())
        return;
    // The smaller ratio lets both sides fit, and the cap of 1.0 keeps small images at their own
    // size. 4000 x 3000 in 1024 x 524 gives min(0.256, 0.175), so about 17 %.
    m_zoom = std::clamp(std::min(double(c.width()) / m_image.width(), double(c.height()) / m_image.height()),
                        0.05, 1.0);
    m_fitMode = true;
    // Half of the free space on each side centres the image.
    m_pan = QPointF((c.width() - m_image.width() * m_zoom) / 2.0, (c.height() - m_image.height() * m_zoom) / 2.0);
    updateZoomLabel();
}

void EditorWindow::clampPan()
{
    const QRect c = canvasRect();
    auto axis = [](double pan, double extent, double scaled) {
        // An image smaller than the canvas is centred on this axis. A larger one may move only
        // until its edge meets the canvas's: extent 1000 and scaled 1500 allow a pan from -500 to
        // 0.
        if (extent >= scaled)
            return (extent - scaled) / 2.0;
        return std::max(std::min(pan, 0.0), extent - scaled);
    };
    m_pan.setX(axis(m_pan.x(), c.width(), m_image.width() * m_zoom));
    m_pan.setY(axis(m_pan.y(), c.height(), m_image.height() * m_zoom));
}

void EditorWindow::updateZoomLabel()
{
    if (m_zoomLabel)
        m_zoomLabel->setText(QStringLiteral("%1%").arg(qRound(m_zoom * 100)));
}

void EditorWindow::rotateBy(int degrees)
{
    if (m_image.isNull())
        return;
    // Rotation drops the annotations: ask first.
    if (!maybeDiscardEdits())
        return;
    cancelText();
    // Another frame would replace the turned picture, so the animation ends here. m_image still
    // holds the last frame shown, and that is what gets turned.
    stopAnimation();
    QTransform t;
    t.rotate(degrees);
    m_image = m_image.transformed(t, Qt::SmoothTransformation);
    m_image.setDevicePixelRatio(1.0);
    m_stack.clear();
    m_drawing = false;
    m_drawingTool = nullptr;
    // A quarter turn swaps width and height, so layers made for the old size no longer match.
    resetLayers();
    setToolSources();
    m_fitMode = true;
    fitToWindow();
    update();
}

void EditorWindow::toggleMaximize()
{
    if (isMaximized()) {
        showNormal();
        // Icon and tip describe what the next click will do, so they are switched along with the
        // window state.
        m_maxButton->setIcon(IconFactory::make(IconFactory::Kind::Maximize, ui::Color::TextSecondary, 16));
        m_maxButton->setToolTip(tr("最大化"));
    } else {
        showMaximized();
        m_maxButton->setIcon(IconFactory::make(IconFactory::Kind::Restore, ui::Color::TextSecondary, 16));
        m_maxButton->setToolTip(tr("还原"));
    }
    m_maxButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

// ---- modes ----

void EditorWindow::setViewMode(ViewMode mode)
{
    if (mode == m_mode)
        return;
    // Open text is committed before m_mode changes and the bars move.
    if (mode == View)
        commitText();
    m_mode = mode;
    m_spaceHeld = false;
    if (m_movie) {
        if (mode == Edit) {
            // The tools draw on the frame the animation stopped at.
            m_movie->setPaused(true);
            setToolSources();
            m_replayButton->hide();
            layoutBars();
            if (m_fitMode)
                fitToWindow();
            update();
            return;
        }
        // Only a movie that edit mode paused goes on. One that has played out is NotRunning and
        // keeps its last frame.
        if (m_movie->state() == QMovie::Paused)
            m_movie->setPaused(false);
    }
    m_replayButton->setVisible(mode == View && m_movie && m_movie->state() == QMovie::NotRunning);
    // The bars of the two modes differ in height: the canvas follows.
    relayout();
    update();
}

// ---- animation ----

bool EditorWindow::startAnimationIfNeeded(const QString& path)
{
    stopAnimation();
    if (path.isEmpty())
        return false;
    {
        // Only a regular file, and only an animation within the bounds of
        // one: every frame is composed at the full size and shown.
        QFile file;
        // The file is opened here only for the checks and closes with this block; QMovie then
        // opens the path itself.
        if (!openRegularFile(file, path))
            return false;
        QImageReader reader(&file);
        // Only a count of exactly 1 marks a still image. Other counts, 0 included, go on to the
        // remaining checks.
        if (!reader.supportsAnimation() || reader.imageCount() == 1 ||
            !imagebounds::problem(reader, file.size()).isEmpty())
            return false;
    }
    m_movie = new QMovie(path, QByteArray(), this);
    if (!m_movie->isValid()) {
        delete m_movie;
        m_movie = nullptr;
        return false;
    }
    m_movie->setCacheMode(QMovie::CacheNone);
    connect(m_movie, &QMovie::frameChanged, this, [this] {
        QPixmap frame = m_movie->currentPixmap();
        if (frame.isNull())
            return;
        frame.setDevicePixelRatio(1.0);
        // Each frame becomes the image itself, so rotateBy() and the edit tools work on the one
        // being shown. The annotation layers are left as they are.
        m_image = frame;
        update();
    });
    makeMoviePlayOnce(m_movie);
    // Starting, pausing and ending all arrive here. Showing or hiding the replay button changes
    // the bar's width, so the bar is measured and centred again.
    connect(m_movie, &QMovie::stateChanged, this, [this](QMovie::MovieState state) {
        m_replayButton->setVisible(state == QMovie::NotRunning && m_mode == View);
        m_browseBar->adjustSize();
        layoutBars();
    });
    m_replayButton->hide();
    m_movie->start();
    // Pausing has no effect on a movie that is not running, so it is started first.
    if (m_mode == Edit)
        m_movie->setPaused(true);
    return true;
}

void EditorWindow::stopAnimation()
{
    if (!m_movie)
        return;
    // The pointer is cleared and the handlers are disconnected before stop(), which would
    // otherwise report a state change and bring up the replay button for a movie about to be
    // deleted.
    QMovie* movie = m_movie;
    m_movie = nullptr;
    movie->disconnect(this);
    movie->stop();
    delete movie;
}

void EditorWindow::replayAnimation()
{
    // Clicks while the movie is running or paused are ignored.
    if (m_movie && m_movie->state() == QMovie::NotRunning)
        m_movie->start();
}

void EditorWindow::paintEvent(QPaintEvent*)
{
    // Painted from back to front: background, shadow, checkerboard, image, committed annotations,
    // the stroke in progress and finally the title bar.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int W = width();
    const int H = height();
    p.fillRect(QRect(QPoint(0, kTitleHeight), QPoint(W - 1, H - 1)), ui::Color::SurfaceBase);

    const QRect c = canvasRect();
    const QRectF r = imageRectOnWidget();
    p.save();
    // A zoomed image is larger than the canvas; the clip keeps it out of the margins and the
    // title.
    p.setClipRect(c);
    if (r.width() > 0 && r.height() > 0) {
        p.setPen(Qt::NoPen);
        // The shadow is eight rounded rectangles, the largest and faintest first: alpha 6 at n = 8
        // and 34 at n = 1. They overlap, so it darkens towards the image, and the shift of 3 makes
        // it fall downwards.
        for (int n = 8; n >= 1; --n) {
            p.setBrush(QColor(0, 0, 0, 6 + 4 * (8 - n)));
            p.drawRoundedRect(QRectF(r.left() - n, r.top() + 3 - n, r.width() + 2 * n, r.height() + 2 * n), 3, 3);
        }
        p.fillRect(r, checkerBrush());
        p.drawPixmap(r, m_image, QRectF(m_image.rect()));
        // The layer is stretched into the same rectangle as the image, so annotations keep their
        // place on it at every zoom.
        const QPixmap& committed = m_canvas.layer();
        if (!committed.isNull())
            p.drawPixmap(r, committed, QRectF(committed.rect()));
        if (m_drawing)
            p.drawPixmap(r, m_liveLayer, QRectF(m_liveLayer.rect()));
    }
    p.restore();

    p.fillRect(QRect(0, 0, W, kTitleHeight), ui::Color::SurfaceRaised);
    p.setPen(ui::Color::Border);
    p.drawLine(0, 35, W, 35);
    p.drawPixmap(QRect(12, 9, 18, 18), IconFactory::appLogo(18));
    QFont f = p.font();
    f.setPixelSize(13);
    f.setWeight(QFont::Normal);
    p.setFont(f);
    p.setPen(ui::Color::TextPrimary);
    // 196 is 38 left of the text, 146 for the window buttons and their gap, and 12 to spare. In a
    // narrow window the width stops at 0.
    const int textWidth = std::max(W - (m_openButton ? m_openButton->width() : 0) - 196, 0);
    // Cutting long titles in the middle keeps both the position in the list and the file's ending
    // readable.
    p.drawText(QRect(38, 0, textWidth, kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(titleText(), Qt::ElideMiddle, textWidth));
}

void EditorWindow::relayout()
{
    // The bars come first because they decide the canvas. A fitted image is then fitted again,
    // while one zoomed by hand keeps its zoom and only has its pan brought back into range.
    layoutBars();
    if (m_fitMode)
        fitToWindow();
    else
        clampPan();
}

void EditorWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void EditorWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layoutBars();
    if (m_fitMode)
        fitToWindow();
    update();
    raise();
    activateWindow();
    // The native window may not exist before the first show, and show events repeat, so the flag
    // makes sure the signal is connected only once.
    if (!m_screenHooked && windowHandle()) {
        m_screenHooked = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] {
            // Another screen can have a different scaling, so bars and image are placed again.
            relayout();
            update();
        });
    }
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    // Runs before the check for unsaved edits and before composeResult(), so that both see its
    // outcome.
    commitText();
    // Nobody takes the result of a file, playlist or capture editor, so its
    // annotations would be lost: ask first. A pin's editor hands its result
    // back through editingFinished and does not ask.
    const bool handedBack = isSignalConnected(QMetaMethod::fromSignal(&EditorWindow::editingFinished));
    // The question comes up only if all the earlier tests hold, and m_closeConfirmed keeps it from
    // being asked again once the window has agreed to close.
    if (!handedBack && !m_closeConfirmed && hasUnsavedEdits()
        && !ask(tr("未保存的编辑"), tr("当前图片有未保存的标注，关闭后将丢失。\n是否继续？"), QMessageBox::Discard,
                QMessageBox::Cancel, QMessageBox::Cancel)) {
        // An ignored close event keeps the window open, and with it the annotations.
        event->ignore();
        return;
    }
    m_closeConfirmed = true;
    // Emitted while the window still exists: with WA_DeleteOnClose set, it is deleted after the
    // close is accepted.
    Q_EMIT editingFinished(composeResult());
    QWidget::closeEvent(event);
}

}  // namespace tessary
