// The editor window: viewing, browsing, zoom and pan, rotation, animation,
// the edit mode's drawing path and the file actions.
#include "annotate/editorwindow.h"

#include "annotate/strokedata.h"
#include "annotate/tool.h"
#include "annotate/tooltable.h"
#include "capture/floatingtoolbar.h"
#include "core/configmanager.h"
#include "core/filetypes.h"
#include "core/logging.h"
#include "platform/clipboardservice.h"
#include "recording/videoplayback.h"
#include "ui/iconfactory.h"
#include "ui/messagebox.h"
#include "ui/palette.h"
#include "ui/toastnotification.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// The tools of the editor in index order (the callout is not offered here).
const char* const kToolIds[] = {"rect", "ellipse", "arrow", "line", "pencil", "text",
                                "mosaic", "blur", "counter", "highlighter", "stamp"};
constexpr int kToolCount = int(sizeof(kToolIds) / sizeof(kToolIds[0]));

constexpr int kTitleHeight = 36;
constexpr int kStripHeight = 100;

// One finished stroke: only what it changed (a crop or vector data), never a
// full-size layer, so hundreds of strokes on a large image stay small.
class EditorStroke : public Command {
public:
    EditorStroke(StrokeData data, QString id) : m_data(std::move(data)), m_id(std::move(id)) {}
    QString id() const override { return m_id; }
    void apply(QPainter& painter) const override { m_data.paint(painter); }

private:
    StrokeData m_data;
    QString m_id;
};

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

QPixmap transparentLayer(const QSize& size)
{
    QPixmap layer(size.isEmpty() ? QSize(1, 1) : size);
    layer.setDevicePixelRatio(1.0);
    layer.fill(Qt::transparent);
    return layer;
}

QString titleButtonQss()
{
    return QStringLiteral(
        "QToolButton{background:transparent;border:none;color:%1;font-size:14px;}"
        "QToolButton:hover{background-color:rgba(255,255,255,0.10);}")
        .arg(ui::Color::TextPrimary.name());
}

}  // namespace

EditorWindow::EditorWindow(const QPixmap& pixmap, const QString& path, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(480, 360);
    m_image = pixmap;
    m_image.setDevicePixelRatio(1.0);
    m_path = path;
    m_liveLayer = transparentLayer(m_image.size());
    // Strokes pushed past the stack's capacity stay in the picture.
    connect(&m_stack, &CommandStack::dropped, this,
            [this](const std::shared_ptr<Command>& command) { m_canvas.bake(command); });
    connect(&m_stack, &CommandStack::changed, this, [this] {
        rebuildCommittedLayer();
        if (m_toolbar) {
            m_toolbar->setUndoEnabled(m_stack.canUndo());
            m_toolbar->setRedoEnabled(m_stack.canRedo());
        }
        update();
    });
    resetLayers();

    buildTools();
    buildTitleButtons();
    buildBrowseBar();
    buildToolbar();
    buildNavButtons();
    scanSiblingImages();
    startAnimationIfNeeded(m_path);

    QSize want = m_image.size() + QSize(16, 60 + 48);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize avail = screen->availableGeometry().size() * 0.85;
        want = want.expandedTo(QSize(900, 640)).boundedTo(avail);
        move(screen->availableGeometry().center() - QPoint(want.width() / 2, want.height() / 2));
    }
    resize(want);
    layoutBars();
    fitToWindow();
    qCInfo(txUi) << "editor opened" << (m_path.isEmpty() ? QStringLiteral("(in-memory)") : m_path)
                 << m_image.size();
}

EditorWindow::~EditorWindow()
{
    stopAnimation();
}

// ---- construction ----

void EditorWindow::buildTools()
{
    for (int i = 0; i < kToolCount; ++i) {
        Tool* tool = createTool(QString::fromLatin1(kToolIds[i]), this);
        if (!tool)
            continue;
        if (tool->id() == QLatin1String("stamp"))
            tool->setProperty("stampGlyph", QStringLiteral("✓"));
        tool->setSource(m_image);
        m_tools << tool;
    }
}

void EditorWindow::buildTitleButtons()
{
    m_openButton = new QPushButton(tr("打开"), this);
    m_openButton->setCursor(Qt::PointingHandCursor);
    m_openButton->setFocusPolicy(Qt::NoFocus);
    m_openButton->setToolTip(tr("打开图片 (Ctrl+O)"));
    m_openButton->setStyleSheet(
        QStringLiteral("QPushButton{color:%1;background:transparent;border:1px solid %2;"
                       "border-radius:4px;padding:2px 10px;font-size:12px;}"
                       "QPushButton:hover{background-color:rgba(255,255,255,0.10);}")
            .arg(ui::Color::TextPrimary.name(), ui::Color::Border.name()));
    connect(m_openButton, &QPushButton::clicked, this, &EditorWindow::doOpenFile);

    auto make = [this](const QString& text, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setFixedSize(40, 35);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(titleButtonQss());
        return b;
    };
    m_minButton = make(QStringLiteral("–"), tr("最小化"));
    m_maxButton = make(QStringLiteral("□"), tr("最大化"));
    m_closeButton = make(QStringLiteral("✕"), tr("关闭"));
    connect(m_minButton, &QToolButton::clicked, this, &QWidget::showMinimized);
    connect(m_maxButton, &QToolButton::clicked, this, &EditorWindow::toggleMaximize);
    connect(m_closeButton, &QToolButton::clicked, this, &QWidget::close);
}

void EditorWindow::buildBrowseBar()
{
    m_browseBar = new QWidget(this);
    m_browseBar->setObjectName(QStringLiteral("browseBar"));
    m_browseBar->setAttribute(Qt::WA_StyledBackground);
    m_browseBar->setStyleSheet(
        QStringLiteral("#browseBar{background-color:%1;border:1px solid %2;border-radius:8px;}"
                       "QToolButton{color:%3;background:transparent;border:none;border-radius:4px;"
                       "padding:4px 8px;font-size:12px;}"
                       "QToolButton:hover{background-color:rgba(255,255,255,0.10);}"
                       "QLabel{color:%3;font-size:12px;}")
            .arg(ui::Color::SurfaceRaised.name(), ui::Color::Border.name(),
                 ui::Color::TextPrimary.name()));
    auto* row = new QHBoxLayout(m_browseBar);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    auto add = [&](const QString& name, const QString& text, const QString& tip,
                   IconFactory::Kind kind, bool icon) {
        auto* b = new QToolButton(m_browseBar);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        if (icon) {
            b->setIcon(IconFactory::make(kind, ui::Color::TextPrimary, 16));
            b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        }
        row->addWidget(b);
        return b;
    };
    const auto none = IconFactory::Kind::Copy;
    connect(add(QStringLiteral("zoomOutBtn"), QStringLiteral("−"), tr("缩小 (Ctrl+-)"), none, false),
            &QToolButton::clicked, this, [this] { setZoom(m_zoom / 1.25); });
    m_zoomLabel = new QLabel(QStringLiteral("100%"), m_browseBar);
    m_zoomLabel->setMinimumWidth(44);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(m_zoomLabel);
    connect(add(QStringLiteral("zoomInBtn"), QStringLiteral("+"), tr("放大 (Ctrl++)"), none, false),
            &QToolButton::clicked, this, [this] { setZoom(m_zoom * 1.25); });
    connect(add(QStringLiteral("fitBtn"), tr("适应"), tr("适应窗口 (F)"), none, false),
            &QToolButton::clicked, this, [this] {
                fitToWindow();
                update();
            });
    connect(add(QStringLiteral("oneBtn"), QStringLiteral("1:1"), tr("原始大小 (Ctrl+0)"), none, false),
            &QToolButton::clicked, this, [this] { setZoom(1.0); });
    connect(add(QStringLiteral("rotLeftBtn"), QStringLiteral("⟲"), tr("向左旋转 (Ctrl+L)"), none, false),
            &QToolButton::clicked, this, [this] { rotateBy(-90); });
    connect(add(QStringLiteral("rotRightBtn"), QStringLiteral("⟳"), tr("向右旋转 (Ctrl+R)"), none, false),
            &QToolButton::clicked, this, [this] { rotateBy(90); });
    m_replayButton = add(QStringLiteral("replayBtn"), tr("重播"), tr("重新播放动画"), none, false);
    m_replayButton->hide();
    connect(m_replayButton, &QToolButton::clicked, this, &EditorWindow::replayAnimation);
    connect(add(QStringLiteral("editBtn"), tr("编辑"), tr("进入编辑标注 (E)"), IconFactory::Kind::Pencil, true),
            &QToolButton::clicked, this, [this] { setViewMode(Edit); });
    connect(add(QStringLiteral("copyBtn"), tr("复制"), tr("复制到剪贴板 (Ctrl+C)"), IconFactory::Kind::Copy, true),
            &QToolButton::clicked, this, &EditorWindow::doCopyToClipboard);
    connect(add(QStringLiteral("saveBtn"), tr("保存"), tr("另存为 (Ctrl+S)"), IconFactory::Kind::Save, true),
            &QToolButton::clicked, this, &EditorWindow::doSaveAs);
    m_browseBar->adjustSize();
}

void EditorWindow::buildToolbar()
{
    m_toolbar = new FloatingToolbar(this);
    m_toolbar->hide();
    m_toolbar->setActiveToolId(activeToolId());
    m_toolbar->setUndoEnabled(false);
    m_toolbar->setRedoEnabled(false);
    connect(m_toolbar, &FloatingToolbar::toolSelected, this, &EditorWindow::onToolSelected);
    connect(m_toolbar, &FloatingToolbar::undoRequested, this, [this] { m_stack.undo(); });
    connect(m_toolbar, &FloatingToolbar::redoRequested, this, [this] { m_stack.redo(); });
    connect(m_toolbar, &FloatingToolbar::copyRequested, this, &EditorWindow::doCopyToClipboard);
    connect(m_toolbar, &FloatingToolbar::saveRequested, this, &EditorWindow::doSaveAs);
    connect(m_toolbar, &FloatingToolbar::pinRequested, this, &EditorWindow::doPin);
    connect(m_toolbar, &FloatingToolbar::confirmRequested, this, &EditorWindow::doCopyToClipboard);
    connect(m_toolbar, &FloatingToolbar::cancelRequested, this, &QWidget::close);
    connect(m_toolbar, &FloatingToolbar::colorChanged, this, [this](const QColor& c) {
        for (Tool* tool : m_tools)
            tool->setColor(c);
    });
    connect(m_toolbar, &FloatingToolbar::thicknessChanged, this, [this](int px) {
        for (Tool* tool : m_tools)
            tool->setWidth(px);
    });
    connect(m_toolbar, &FloatingToolbar::fontSizeChanged, this, [this](int px) {
        m_fontPx = px;
        for (Tool* tool : m_tools)
            if (tool->id() == QLatin1String("text"))
                tool->setProperty("fontPx", px);
    });
    connect(m_toolbar, &FloatingToolbar::stampGlyphChanged, this, [this](const QString& glyph) {
        for (Tool* tool : m_tools)
            if (tool->id() == QLatin1String("stamp"))
                tool->setProperty("stampGlyph", glyph);
    });
    for (Tool* tool : m_tools)
        tool->setColor(m_toolbar->color());
}

void EditorWindow::buildNavButtons()
{
    // The arrows are the kit's down chevron turned a quarter either way.
    auto make = [this](int degrees, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setFixedSize(48, 48);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(tip);
        QTransform turn;
        turn.rotate(degrees);
        const QPixmap down = IconFactory::make(IconFactory::Kind::ChevronDown, QColor(Qt::white), 22).pixmap(44, 44);
        b->setIcon(QIcon(down.transformed(turn, Qt::SmoothTransformation)));
        b->setIconSize(QSize(22, 22));
        b->setStyleSheet(QStringLiteral(
            "QToolButton{background-color:rgba(20,20,22,0.55);border:none;border-radius:24px;}"
            "QToolButton:hover{background-color:rgba(255,159,69,0.9);}"
            "QToolButton:pressed{background-color:rgba(255,159,69,1.0);}"));
        return b;
    };
    m_prevButton = make(90, tr("上一张 (←)"));
    m_nextButton = make(-90, tr("下一张 (→)"));
    connect(m_prevButton, &QToolButton::clicked, this, [this] { navigateRelative(-1); });
    connect(m_nextButton, &QToolButton::clicked, this, [this] { navigateRelative(+1); });
}

void EditorWindow::layoutBars()
{
    const int w = width();
    int x = w;
    for (QToolButton* b : {m_closeButton, m_maxButton, m_minButton}) {
        x -= b->width();
        b->move(x, 0);
        b->raise();
    }
    m_openButton->adjustSize();
    m_openButton->move(x - 8 - m_openButton->width(), (kTitleHeight - m_openButton->height()) / 2);
    m_maxButton->setText(isMaximized() ? QStringLiteral("❐") : QStringLiteral("□"));

    m_browseBar->setVisible(m_mode == View);
    m_browseBar->adjustSize();
    m_browseBar->move((w - m_browseBar->width()) / 2, height() - 8 - m_browseBar->height());
    if (m_mode == Edit) {
        m_toolbar->adjustSize();
        m_toolbar->move(std::max(0, (w - m_toolbar->width()) / 2), height() - 8 - m_toolbar->height());
        m_toolbar->show();
        m_toolbar->raise();
    } else {
        m_toolbar->hide();
    }
    const bool nav = m_mode == View && m_playlist.size() >= 2;
    const QRect c = canvasRect();
    m_prevButton->setVisible(nav);
    m_nextButton->setVisible(nav);
    m_prevButton->move(c.left() + 12, c.center().y() - 24);
    m_nextButton->move(c.right() - 12 - 48, c.center().y() - 24);
    m_prevButton->raise();
    m_nextButton->raise();
}

// ---- geometry ----

QRect EditorWindow::canvasRect() const
{
    int b = 0;
    if (m_mode == Edit && m_toolbar)
        b = m_toolbar->sizeHint().height();
    else if (m_browseBar)
        b = m_browseBar->sizeHint().height();
    const int s = 0;  // the thumbnail strip is not part of this window yet
    Q_UNUSED(kStripHeight);
    return QRect(8, 44, std::max(width() - 16, 0), std::max(height() - 60 - b - s, 0));
}

QRectF EditorWindow::imageRectOnWidget() const
{
    const QRect c = canvasRect();
    return QRectF(c.left() + m_pan.x(), c.top() + m_pan.y(), m_image.width() * m_zoom,
                  m_image.height() * m_zoom);
}

QPoint EditorWindow::toImagePoint(const QPointF& p) const
{
    if (m_zoom <= 0)
        return QPoint();
    const QPointF q = (p - imageRectOnWidget().topLeft()) / m_zoom;
    return QPoint(int(std::round(q.x())), int(std::round(q.y())));
}

bool EditorWindow::isOnCloseButton(const QPoint& p) const
{
    return p.y() <= 35 && p.x() >= width() - 39;
}

bool EditorWindow::isOnCanvas(const QPoint& p) const
{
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
    if (m_path.isEmpty()) {
        update();
        return;
    }
    const QFileInfo info(m_path);
    const QString self = info.absoluteFilePath();
    const QFileInfoList entries = info.absoluteDir().entryInfoList(imageNameFilters(), QDir::Files, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.absoluteFilePath() == self)
            m_currentIndex = int(m_playlist.size());
        m_playlist << entry.absoluteFilePath();
    }
    update();
}

void EditorWindow::setPlaylist(const QStringList& paths, int index)
{
    m_playlist = paths;
    m_currentIndex = index >= 0 && index < paths.size() ? index : -1;
    layoutBars();
    update();
}

void EditorWindow::navigateTo(int index)
{
    if (index < 0 || index >= m_playlist.size() || index == m_currentIndex)
        return;
    if (!maybeDiscardEdits())
        return;
    const QString path = m_playlist.at(index);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        ToastNotification::notify(tr("Tessary · 打开失败"), QFileInfo(path).fileName(), 3500);
        return;
    }
    m_currentIndex = index;
    loadImage(QPixmap::fromImage(image), path);
}

void EditorWindow::navigateRelative(int delta)
{
    if (m_playlist.size() <= 1 || m_currentIndex < 0)
        return;
    const int target = std::clamp(m_currentIndex + delta, 0, int(m_playlist.size()) - 1);
    if (target != m_currentIndex)
        navigateTo(target);
}

void EditorWindow::loadImage(const QPixmap& pixmap, const QString& path)
{
    stopAnimation();
    if (m_textEditor)
        m_textEditor->deleteLater();
    m_image = pixmap;
    m_image.setDevicePixelRatio(1.0);
    m_path = path;
    m_stack.clear();
    m_drawing = false;
    m_drawingTool = nullptr;
    resetLayers();
    setToolSources();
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
    z = std::clamp(z, 0.05, 8.0);
    const QRect c = canvasRect();
    if (c.width() <= 0 || c.height() <= 0)
        return;
    if (a.x() < 0)
        a = QPointF((c.left() + c.right()) / 2.0, (c.top() + c.bottom()) / 2.0);
    const QRectF r = imageRectOnWidget();
    const double z0 = m_zoom;
    m_fitMode = false;
    m_pan.setX(a.x() - (a.x() - r.left()) / z0 * z - c.left());
    m_pan.setY(a.y() - z * ((a.y() - r.top()) / z0) - c.top());
    m_zoom = z;
    clampPan();
    updateZoomLabel();
    update();
}

void EditorWindow::fitToWindow()
{
    const QRect c = canvasRect();
    if (c.width() <= 0 || c.height() <= 0 || m_image.isNull())
        return;
    m_zoom = std::clamp(std::min(double(c.width()) / m_image.width(), double(c.height()) / m_image.height()),
                        0.05, 1.0);
    m_fitMode = true;
    m_pan = QPointF((c.width() - m_image.width() * m_zoom) / 2.0, (c.height() - m_image.height() * m_zoom) / 2.0);
    updateZoomLabel();
}

void EditorWindow::clampPan()
{
    const QRect c = canvasRect();
    auto axis = [](double pan, double extent, double scaled) {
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
    if (!maybeDiscardEdits())
        return;
    stopAnimation();
    QTransform t;
    t.rotate(degrees);
    m_image = m_image.transformed(t, Qt::SmoothTransformation);
    m_image.setDevicePixelRatio(1.0);
    m_stack.clear();
    m_drawing = false;
    m_drawingTool = nullptr;
    resetLayers();
    setToolSources();
    m_fitMode = true;
    fitToWindow();
    update();
}

void EditorWindow::toggleMaximize()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

// ---- modes and tools ----

void EditorWindow::setViewMode(ViewMode mode)
{
    if (mode == m_mode)
        return;
    if (mode == View && m_textEditor)
        commitText();
    m_mode = mode;
    m_spaceHeld = false;
    if (m_movie) {
        if (mode == Edit) {
            m_movie->setPaused(true);
            setToolSources();
        } else if (m_movie->state() == QMovie::Paused) {
            m_movie->setPaused(false);
        }
    }
    if (m_replayButton)
        m_replayButton->setVisible(mode == View && m_movie && m_movie->state() == QMovie::NotRunning);
    if (mode == Edit)
        m_toolbar->setActiveToolId(activeToolId());
    layoutBars();
    if (m_fitMode)
        fitToWindow();
    else
        clampPan();
    setCursor(mode == View ? Qt::OpenHandCursor : Qt::CrossCursor);
    update();
}

void EditorWindow::setActiveTool(int index)
{
    if (index < 0 || index >= m_tools.size())
        return;
    m_activeTool = index;
    if (m_toolbar)
        m_toolbar->setActiveToolId(activeToolId());
}

void EditorWindow::setActiveToolById(const QString& id)
{
    setViewMode(Edit);
    for (int i = 0; i < m_tools.size(); ++i) {
        if (m_tools.at(i)->id() == id) {
            setActiveTool(i);
            return;
        }
    }
}

QString EditorWindow::activeToolId() const
{
    return m_activeTool >= 0 && m_activeTool < m_tools.size() ? m_tools.at(m_activeTool)->id() : QString();
}

void EditorWindow::onToolSelected(const QString& id)
{
    setActiveToolById(id);
}

void EditorWindow::setToolSources()
{
    for (Tool* tool : m_tools)
        tool->setSource(m_image);
}

void EditorWindow::resetLayers()
{
    m_canvas.reset();
    m_canvas.rebuild(m_stack, m_image.size().isEmpty() ? QSize(1, 1) : m_image.size(), 1.0);
    m_liveLayer = transparentLayer(m_image.size());
}

void EditorWindow::rebuildCommittedLayer()
{
    if (m_stack.commands().isEmpty() && m_stack.appliedCount() == 0)
        m_canvas.reset();
    if (m_canvas.layer().size() != m_image.size())
        m_canvas.rebuild(m_stack, m_image.size().isEmpty() ? QSize(1, 1) : m_image.size(), 1.0);
    else
        m_canvas.sync(m_stack);
}

// ---- drawing ----

void EditorWindow::beginStroke(const QPoint& ip)
{
    Tool* tool = m_tools.value(m_activeTool);
    if (!tool)
        return;
    if (tool->id() == QLatin1String("text"))
        return;  // handled by the inline editor
    m_liveLayer = transparentLayer(m_image.size());
    {
        QPainter p(&m_liveLayer);
        p.setRenderHint(QPainter::Antialiasing);
        tool->drawStart(ip, p);
    }
    if (tool->isOneShot()) {
        StrokeData data = StrokeData::crop(m_liveLayer);
        m_liveLayer = transparentLayer(m_image.size());
        if (!data.isEmpty())
            m_stack.push(std::make_shared<EditorStroke>(std::move(data), tool->id()));
        update();
        return;
    }
    m_drawing = true;
    m_drawingTool = tool;
    update();
}

void EditorWindow::moveStroke(const QPoint& ip)
{
    if (!m_drawing || !m_drawingTool)
        return;
    m_liveLayer.fill(Qt::transparent);
    {
        QPainter p(&m_liveLayer);
        p.setRenderHint(QPainter::Antialiasing);
        m_drawingTool->drawMove(ip, p);
    }
    update();
}

void EditorWindow::endStroke(const QPoint& ip)
{
    if (!m_drawing || !m_drawingTool)
        return;
    Tool* tool = m_drawingTool;
    m_liveLayer.fill(Qt::transparent);
    {
        QPainter p(&m_liveLayer);
        p.setRenderHint(QPainter::Antialiasing);
        tool->drawEnd(ip, p);
    }
    StrokeData data = StrokeData::crop(m_liveLayer);
    m_liveLayer = transparentLayer(m_image.size());
    m_drawing = false;
    m_drawingTool = nullptr;
    if (!data.isEmpty())
        m_stack.push(std::make_shared<EditorStroke>(std::move(data), tool->id()));
    update();
}

void EditorWindow::spawnTextEditor(const QPoint& wp, const QPoint& ip)
{
    if (m_textEditor)
        commitText();
    Tool* tool = m_tools.value(m_activeTool);
    auto* editor = new QLineEdit(this);
    QFont f = font();
    f.setPixelSize(std::max(8, int(std::round(m_fontPx * m_zoom))));
    editor->setFont(f);
    const QColor c = tool ? tool->color() : QColor(Qt::red);
    editor->setStyleSheet(QStringLiteral("QLineEdit{color:%1;background:rgba(0,0,0,0.25);"
                                         "border:1px dashed %1;padding:0px;}")
                              .arg(c.name()));
    editor->move(wp);
    editor->resize(260, f.pixelSize() + 10);
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    m_textEditor = editor;
    m_textImagePoint = ip;
    connect(editor, &QLineEdit::returnPressed, this, &EditorWindow::commitText);
    connect(editor, &QLineEdit::editingFinished, this, &EditorWindow::commitText);
}

void EditorWindow::commitText()
{
    QLineEdit* editor = m_textEditor;
    if (!editor || editor->property("committed").toBool())
        return;
    editor->setProperty("committed", true);
    const QString text = editor->text();
    editor->hide();
    editor->deleteLater();
    m_textEditor = nullptr;
    setFocus();
    Tool* tool = nullptr;
    for (Tool* t : m_tools)
        if (t->id() == QLatin1String("text"))
            tool = t;
    if (!tool || text.trimmed().isEmpty())
        return;
    tool->setProperty("inlineText", text);
    tool->setProperty("fontPx", m_fontPx);
    QPixmap layer = transparentLayer(m_image.size());
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        tool->drawStart(m_textImagePoint, p);
    }
    tool->setProperty("inlineText", QString());
    StrokeData data = StrokeData::crop(layer);
    if (!data.isEmpty())
        m_stack.push(std::make_shared<EditorStroke>(std::move(data), tool->id()));
    update();
}

// ---- result and questions ----

QPixmap EditorWindow::composeResult() const
{
    QPixmap out = m_image.copy();
    out.setDevicePixelRatio(1.0);
    if (out.isNull())
        return out;
    QPainter p(&out);
    if (m_stack.appliedCount() > 0 || !m_canvas.base().isNull())
        p.drawPixmap(0, 0, m_canvas.layer());
    if (m_drawing)
        p.drawPixmap(0, 0, m_liveLayer);
    p.end();
    return out;
}

bool EditorWindow::maybeDiscardEdits()
{
    if (m_stack.appliedCount() <= 0)
        return true;
    return TessaryMessageBox::confirm(this, tr("未保存的编辑"),
                                      tr("当前图片有未保存的标注，切换后将丢失。\n是否继续？"),
                                      tr("放弃"), tr("取消"))
        == TessaryMessageBox::Result::Yes;
}

// ---- file actions ----

void EditorWindow::doCopyToClipboard()
{
    ClipboardService::instance().setImage(composeResult());
    ToastNotification::notify(tr("Tessary · 已复制"), tr("带标注图已复制到剪贴板"), 3500);
}

void EditorWindow::doPin()
{
    Q_EMIT pinRequested(composeResult());
    ToastNotification::notify(tr("Tessary · 已钉到桌面"), tr("已生成桌面贴图，查看器保持打开"), 3500);
}

void EditorWindow::doSaveAs()
{
    QString suggested;
    if (m_path.isEmpty()) {
        suggested = QStringLiteral("%1/Tessary_Editor_%2.png")
                        .arg(ConfigManager::instance().saveDirFor(ConfigManager::Annotated),
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
    } else {
        const QFileInfo info(m_path);
        suggested = info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral("_edited.png"));
    }
    const QString chosen = QFileDialog::getSaveFileName(this, tr("另存为"), suggested,
                                                        tr("PNG 图片 (*.png);;JPEG 图片 (*.jpg *.jpeg)"),
                                                        nullptr, QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty())
        return;
    if (!composeResult().save(chosen)) {
        ToastNotification::notify(tr("Tessary · 保存失败"), chosen, 3500);
        return;
    }
    ToastNotification::notify(tr("Tessary · 已保存"), QFileInfo(chosen).fileName(), 3500);
}

void EditorWindow::doOpenFile()
{
    if (!maybeDiscardEdits())
        return;
    const QString start = m_path.isEmpty() ? ConfigManager::instance().saveDirFor(ConfigManager::Screenshot)
                                           : QFileInfo(m_path).absolutePath();
    const QString chosen = QFileDialog::getOpenFileName(this, tr("打开图片"), start, imageOpenFilter(),
                                                        nullptr, QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty())
        return;
    if (isVideoFile(chosen)) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(chosen)))
            ToastNotification::notify(tr("Tessary · 无法打开"),
                                      tr("系统没有可播放 %1 的程序").arg(QFileInfo(chosen).suffix().toUpper()), 3500);
        return;
    }
    QImageReader reader(chosen);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        ToastNotification::notify(tr("Tessary · 打开失败"),
                                  tr("%1 —— %2").arg(QFileInfo(chosen).fileName(), reader.errorString()), 3500);
        return;
    }
    loadImage(QPixmap::fromImage(image), chosen);
    scanSiblingImages();
    layoutBars();
}

void EditorWindow::deleteCurrentToTrash()
{
    if (m_path.isEmpty())
        return;
    const QString gone = m_path;
    if (TessaryMessageBox::confirm(this, tr("删除到回收站"), tr("将「%1」移到回收站？").arg(QFileInfo(gone).fileName()))
        != TessaryMessageBox::Result::Yes)
        return;
    stopAnimation();
    const QString goneAbs = QFileInfo(gone).absoluteFilePath();
    if (!QFile::moveToTrash(gone)) {
        ToastNotification::notify(tr("Tessary · 删除失败"), QFileInfo(gone).fileName(), 3500);
        return;
    }
    ToastNotification::notify(tr("Tessary · 已删除"), tr("「%1」已移到回收站").arg(QFileInfo(gone).fileName()), 3500);
    // The window never goes on showing the deleted file: the next readable
    // entry, then earlier ones, or it closes.
    int at = m_currentIndex;
    if (at < 0 || at >= m_playlist.size() || m_playlist.at(at) != goneAbs)
        at = int(m_playlist.indexOf(goneAbs));
    if (at >= 0)
        m_playlist.removeAt(at);
    m_stack.clear();
    QList<int> order;
    for (int i = std::max(at, 0); i < m_playlist.size(); ++i)
        order << i;
    for (int i = std::min(std::max(at, 0), int(m_playlist.size())) - 1; i >= 0; --i)
        order << i;
    for (int i : order) {
        QImageReader reader(m_playlist.at(i));
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (image.isNull())
            continue;
        m_currentIndex = i;
        loadImage(QPixmap::fromImage(image), m_playlist.at(i));
        layoutBars();
        return;
    }
    m_closeConfirmed = true;
    close();
}

void EditorWindow::locateInExplorer()
{
    if (m_path.isEmpty())
        return;
    QProcess::startDetached(QStringLiteral("xdg-open"), {QFileInfo(m_path).absolutePath()});
}

// ---- animation ----

bool EditorWindow::startAnimationIfNeeded(const QString& path)
{
    stopAnimation();
    if (path.isEmpty())
        return false;
    {
        QImageReader reader(path);
        if (!reader.supportsAnimation() || reader.imageCount() == 1)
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
        m_image = frame;
        update();
    });
    makeMoviePlayOnce(m_movie);
    connect(m_movie, &QMovie::stateChanged, this, [this](QMovie::MovieState state) {
        m_replayButton->setVisible(state == QMovie::NotRunning && m_mode == View);
        m_browseBar->adjustSize();
        layoutBars();
    });
    m_replayButton->hide();
    m_movie->start();
    if (m_mode == Edit)
        m_movie->setPaused(true);
    return true;
}

void EditorWindow::stopAnimation()
{
    if (!m_movie)
        return;
    QMovie* movie = m_movie;
    m_movie = nullptr;
    movie->disconnect(this);
    movie->stop();
    delete movie;
}

void EditorWindow::replayAnimation()
{
    if (m_movie && m_movie->state() == QMovie::NotRunning)
        m_movie->start();
}

// ---- events ----

void EditorWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int W = width();
    const int H = height();
    p.fillRect(QRect(QPoint(0, kTitleHeight), QPoint(W - 1, H - 1)), ui::Color::SurfaceBase);

    const QRect c = canvasRect();
    const QRectF r = imageRectOnWidget();
    p.save();
    p.setClipRect(c);
    if (r.width() > 0 && r.height() > 0) {
        p.setPen(Qt::NoPen);
        for (int n = 8; n >= 1; --n) {
            p.setBrush(QColor(0, 0, 0, 6 + 4 * (8 - n)));
            p.drawRoundedRect(QRectF(r.left() - n, r.top() + 3 - n, r.width() + 2 * n, r.height() + 2 * n), 3, 3);
        }
        p.fillRect(r, checkerBrush());
        p.drawPixmap(r, m_image, QRectF(m_image.rect()));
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
    const int textWidth = std::max(W - (m_openButton ? m_openButton->width() : 0) - 196, 0);
    p.drawText(QRect(38, 0, textWidth, kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(titleText(), Qt::ElideMiddle, textWidth));
}

void EditorWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutBars();
    if (m_fitMode)
        fitToWindow();
    else
        clampPan();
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
    if (!m_screenHooked && windowHandle()) {
        m_screenHooked = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] {
            layoutBars();
            if (m_fitMode)
                fitToWindow();
            else
                clampPan();
            update();
        });
    }
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    if (m_textEditor)
        commitText();
    // Nobody takes the result of a file, playlist or capture editor: ask
    // before its annotations go. A pin's editor hands its result back.
    if (!m_handsBack && !m_closeConfirmed && m_stack.appliedCount() > 0) {
        const bool go = TessaryMessageBox::confirm(this, tr("Tessary"),
                                                   tr("当前图片有未保存的标注，关闭后将丢失。\n是否继续？"))
            == TessaryMessageBox::Result::Yes;
        if (!go) {
            event->ignore();
            return;
        }
    }
    m_closeConfirmed = true;
    Q_EMIT editingFinished(composeResult());
    QWidget::closeEvent(event);
}

void EditorWindow::beginPan(const QPoint& p)
{
    m_panAtPress = m_pan;
    m_panPressPoint = p;
    m_panning = true;
    setCursor(Qt::ClosedHandCursor);
}

void EditorWindow::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton && isOnCloseButton(p)) {
        close();
        return;
    }
    if (isOnTitleBar(p)) {
        if (event->button() == Qt::LeftButton) {
            if (isMaximized())
                toggleMaximize();
            m_draggingWindow = true;
            m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        }
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        if (isOnCanvas(p))
            beginPan(p);
        return;
    }
    if (m_mode == Edit) {
        if (event->button() != Qt::LeftButton || !isOnCanvas(p))
            return;
        if (m_spaceHeld) {
            beginPan(p);
            return;
        }
        if (activeToolId() == QLatin1String("text")) {
            spawnTextEditor(p, toImagePoint(p));
            return;
        }
        beginStroke(toImagePoint(p));
        return;
    }
    if (event->button() == Qt::LeftButton)
        beginPan(p);
}

void EditorWindow::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (m_draggingWindow && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    if (m_panning && (event->buttons() & (Qt::LeftButton | Qt::MiddleButton))) {
        m_pan = m_panAtPress + QPointF(p - m_panPressPoint);
        clampPan();
        update();
        return;
    }
    if (m_drawing && (event->buttons() & Qt::LeftButton)) {
        moveStroke(toImagePoint(p));
        return;
    }
    if (isOnCloseButton(p))
        setCursor(Qt::PointingHandCursor);
    else if (m_mode == View && !isOnTitleBar(p))
        setCursor(Qt::OpenHandCursor);
    else if (m_mode == Edit && m_spaceHeld && isOnCanvas(p))
        setCursor(Qt::OpenHandCursor);
    else if (m_mode == Edit && isOnCanvas(p))
        setCursor(Qt::CrossCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void EditorWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_draggingWindow) {
        m_draggingWindow = false;
        return;
    }
    if (m_panning) {
        m_panning = false;
        setCursor(m_mode == View || m_spaceHeld ? Qt::OpenHandCursor : Qt::ArrowCursor);
        return;
    }
    if (m_drawing && event->button() == Qt::LeftButton)
        endStroke(toImagePoint(event->position()));
}

void EditorWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (isOnTitleBar(p)) {
        toggleMaximize();
        return;
    }
    if (m_mode == Edit)
        return;
    if (!m_fitMode) {
        fitToWindow();
        update();
    } else {
        setZoom(1.0, p);
    }
}

void EditorWindow::wheelEvent(QWheelEvent* event)
{
    if (isOnTitleBar(event->position().toPoint())) {
        event->ignore();
        return;
    }
    setZoom(event->angleDelta().y() > 0 ? m_zoom * 1.15 : m_zoom / 1.15, event->position());
    event->accept();
}

void EditorWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_Plus:
        case Qt::Key_Equal: setZoom(m_zoom * 1.25); return;
        case Qt::Key_Minus: setZoom(m_zoom / 1.25); return;
        case Qt::Key_0: setZoom(1.0); return;
        case Qt::Key_C: doCopyToClipboard(); return;
        case Qt::Key_L: rotateBy(-90); return;
        case Qt::Key_O: doOpenFile(); return;
        case Qt::Key_R: rotateBy(90); return;
        case Qt::Key_S: doSaveAs(); return;
        case Qt::Key_Z:
            if (mods & Qt::ShiftModifier)
                m_stack.redo();
            else
                m_stack.undo();
            return;
        case Qt::Key_Y: m_stack.redo(); return;
        default: break;
        }
    }
    if (m_mode == Edit && key == Qt::Key_Space) {
        if (event->isAutoRepeat()) {
            QWidget::keyPressEvent(event);
            return;
        }
        m_spaceHeld = true;
        if (!m_panning)
            setCursor(Qt::OpenHandCursor);
        return;
    }
    if (m_mode == View) {
        if (key == Qt::Key_Delete) {
            deleteCurrentToTrash();
            return;
        }
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            switch (key) {
            case Qt::Key_Space:
            case Qt::Key_Right:
            case Qt::Key_Down:
            case Qt::Key_PageDown: navigateRelative(+1); return;
            case Qt::Key_Backspace:
            case Qt::Key_Left:
            case Qt::Key_Up:
            case Qt::Key_PageUp: navigateRelative(-1); return;
            case Qt::Key_Home: navigateTo(0); return;
            case Qt::Key_End: navigateTo(int(m_playlist.size()) - 1); return;
            default: break;
            }
        }
    }
    static const QHash<int, QString> toolKeys = {
        {Qt::Key_A, QStringLiteral("arrow")},   {Qt::Key_B, QStringLiteral("blur")},
        {Qt::Key_H, QStringLiteral("highlighter")}, {Qt::Key_K, QStringLiteral("stamp")},
        {Qt::Key_L, QStringLiteral("line")},    {Qt::Key_M, QStringLiteral("mosaic")},
        {Qt::Key_N, QStringLiteral("counter")}, {Qt::Key_O, QStringLiteral("ellipse")},
        {Qt::Key_P, QStringLiteral("pencil")},  {Qt::Key_R, QStringLiteral("rect")},
        {Qt::Key_T, QStringLiteral("text")}};
    switch (key) {
    case Qt::Key_Escape:
        if (m_mode == View)
            close();
        else
            setViewMode(View);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: doCopyToClipboard(); return;
    case Qt::Key_F3: doPin(); return;
    case Qt::Key_E: setViewMode(Edit); return;
    case Qt::Key_F:
        fitToWindow();
        update();
        return;
    default: break;
    }
    if (toolKeys.contains(key) && !(mods & Qt::ControlModifier)) {
        setActiveToolById(toolKeys.value(key));
        return;
    }
    if (m_mode == Edit && key >= Qt::Key_1 && key <= Qt::Key_9) {
        setActiveTool(key - Qt::Key_1);
        return;
    }
    QWidget::keyPressEvent(event);
}

void EditorWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && m_spaceHeld) {
        m_spaceHeld = false;
        if (!m_panning)
            setCursor(m_mode == View ? Qt::OpenHandCursor : Qt::ArrowCursor);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void EditorWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (isOnTitleBar(event->pos()))
        return;
    showContextMenu(event->globalPos());
}

void EditorWindow::showContextMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    menu.addAction(tr("复制到剪贴板"), this, &EditorWindow::doCopyToClipboard);
    menu.addAction(tr("钉在桌面"), this, &EditorWindow::doPin);
    menu.addAction(tr("另存为…"), this, &EditorWindow::doSaveAs);
    menu.addAction(tr("打开图片…"), this, &EditorWindow::doOpenFile);
    menu.addSeparator();
    menu.addAction(tr("编辑标注"), this, [this] { setViewMode(Edit); });
    menu.addAction(tr("向左旋转"), this, [this] { rotateBy(-90); });
    menu.addAction(tr("向右旋转"), this, [this] { rotateBy(90); });
    menu.addAction(tr("适应窗口"), this, [this] {
        fitToWindow();
        update();
    });
    if (!m_path.isEmpty()) {
        menu.addSeparator();
        menu.addAction(tr("在资源管理器中定位"), this, &EditorWindow::locateInExplorer);
        menu.addAction(tr("删除到回收站"), this, &EditorWindow::deleteCurrentToTrash);
    }
    menu.addSeparator();
    menu.addAction(tr("关闭"), this, &QWidget::close);
    menu.exec(globalPos);
}

}  // namespace tessary
