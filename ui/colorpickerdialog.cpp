/*
 * Runs a modal dialog in which a colour is chosen from a pad, a brightness strip, swatches, a hex
 * field, an alpha slider or a pixel of the screen. Each input writes m_current and calls
 * syncFromColor(), which brings the other controls and the preview in line; m_old keeps the
 * starting colour for comparison. Inputs other than the slider carry over the current alpha.
 * pick() runs its own event loop and returns the colour, or an invalid one when the dialog is not
 * accepted. The eyedropper hides the dialog while it waits for a click and samples there.
 */
#include "ui/colorpickerdialog.h"

#include "core/application.h"
#include "ui/iconfactory.h"
#include "ui/palette.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSlider>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace tessary {

namespace {

constexpr int kBarHeight = 36;

// Modal to the whole program; its band counts the edge row in and lets the
// mouse events go on to QDialog as well.
ui::FramelessDialog::Options colorPickerOptions()
{
    ui::FramelessDialog::Options options;
    options.modality = Qt::ApplicationModal;
    options.bandEdge = ui::FramelessDialog::BandEdge::Inclusive;
    options.bandEvents = ui::FramelessDialog::BandEvents::PassedOnToDialog;
    return options;
}

// One slot for the whole process, built on first use. While it is empty, startEyedropper() grabs
// the screen directly.
ColorPickerDialog::ScreenGrabber& grabberSlot()
{
    static ColorPickerDialog::ScreenGrabber sGrabber;
    return sGrabber;
}

// Falls back to the primary screen when the point lies on no screen, and returns a null pixmap
// when there is no screen at all; startEyedropper() then leaves the colour alone.
QPixmap grabScreenDirectly(const QRect& globalRect)
{
    QScreen* screen = QGuiApplication::screenAt(globalRect.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // grabWindow() counts from the screen's own corner, so a global x of 2000 on a screen that
    // starts at 1920 becomes 80.
    const QRect g = screen->geometry();
    return screen->grabWindow(0, globalRect.x() - g.x(), globalRect.y() - g.y(),
                              globalRect.width(), globalRect.height());
}

QString edgeRgba()
{
    return ui::rgba(QColor(0, 0, 0, 38));
}

QString upperHex(const QColor& color)
{
    return color.name(QColor::HexRgb).toUpper();
}

int hueOf(const QColor& color)
{
    // Greys have no hue and QColor reports -1 for them; 0 keeps the pad's marker and the
    // arithmetic in range.
    const int h = color.hsvHue();
    return h < 0 ? 0 : h;
}

// Takes the next press anywhere on the screen while it holds the pointer grab.
class PointerCatcher : public QWidget {
public:
    PointerCatcher()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                               | Qt::X11BypassWindowManagerHint)
    {
        setAttribute(Qt::WA_ShowWithoutActivating, true);
    }

    // waitForScreenClick() blocks in this loop until a press or Escape ends it. After Escape point
    // is still (0, 0), so cancelled has to be looked at before point is used.
    QEventLoop loop;
    QPoint point;
    bool cancelled = false;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        point = event->globalPosition().toPoint();
        loop.quit();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            cancelled = true;
            loop.quit();
        }
    }
};

// A swatch takes its colour from role when one is set and from fixed otherwise. The name is a
// source text that tr() translates when the button is made.
struct Swatch {
    const char* name;
    std::optional<ui::Role> role;
    QColor fixed;
};

}  // namespace

// Picks where it is pressed and wherever it is dragged with the button held.
// (Named, not anonymous: the pad and the strip are nested in a named class.)
class ColorPickArea : public QWidget {
public:
    using QWidget::QWidget;

    // The colour the area shows and marks.
    int hue = 0;
    // Hue runs from 0 to 359, saturation and brightness from 0 to 255. The dialog overwrites these
    // starting values through syncFromColor() before it is first shown.
    int sat = 255;
    int val = 255;

protected:
    virtual void pickAt(const QPointF& pos) = 0;
    // The thin frame round the area.
    void paintFrame(QPainter& p) const
    {
        p.setPen(QPen(QColor(0, 0, 0, 38), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(0, 0, width() - 1, height() - 1));
    }
    // The mark drawn dark and wide, then light and thin over it, so that it
    // shows on any colour.
    static void paintMark(QPainter& p, const std::function<void()>& draw)
    {
        p.setPen(QPen(QColor(0, 0, 0, 180), 3));
        draw();
        p.setPen(QPen(Qt::white, 1.5));
        draw();
    }
    void mousePressEvent(QMouseEvent* event) override { pickAt(event->position()); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Qt keeps sending moves to the pressed widget after the pointer leaves it, so pickAt()
        // can get positions outside the area and has to clamp them.
        if (event->buttons() & Qt::LeftButton)
            pickAt(event->position());
    }
};

// Hue across, saturation down, at the current brightness.
class ColorPickerDialog::SvPad : public ColorPickArea {
public:
    explicit SvPad(QWidget* parent) : ColorPickArea(parent) {}
    std::function<void(int, int)> onChange;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int w = width();
        const int h = height();
        // One gradient per pixel column: the hue follows x, and saturation falls from 255 at the
        // top to 0 at the bottom. At 240 px wide, column 120 has hue 120 * 359 / 239 = 180. The
        // max() avoids a division by zero at a width of 1.
        for (int x = 0; x < w; ++x) {
            const int hx = x * 359 / std::max(1, w - 1);
            QLinearGradient g(0, 0, 0, h);
            g.setColorAt(0, QColor::fromHsv(hx, 255, val));
            g.setColorAt(1, QColor::fromHsv(hx, 0, val));
            p.fillRect(QRect(x, 0, 1, h), g);
        }
        paintFrame(p);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The inverse of pickAt(), to within a pixel of rounding: on the 240 by 180 pad a pick at
        // (120, 90) gives hue 180 and saturation 127, and these lead back to 239 * 180 / 359 = 119
        // and 179 * 128 / 255 = 89.
        const int mx = (w - 1) * hue / 359;
        const int my = (h - 1) * (255 - sat) / 255;
        const QRectF marker(mx - 5, my - 5, 10, 10);
        paintMark(p, [&] { p.drawEllipse(marker); });
    }

private:
    // Clamping before the arithmetic keeps hue within 0 to 359 and saturation within 0 to 255. In
    // a pad 180 px high, y = 90 gives 255 - 90 * 255 / 179 = 127, and the last row, 179, gives 0.
    void pickAt(const QPointF& pos) override
    {
        const int w = width();
        const int h = height();
        const int x = std::clamp(qRound(pos.x()), 0, w - 1);
        const int y = std::clamp(qRound(pos.y()), 0, h - 1);
        hue = x * 359 / std::max(1, w - 1);
        sat = 255 - y * 255 / std::max(1, h - 1);
        update();
        if (onChange)
            onChange(hue, sat);
    }
};

// Brightness from top (full) to bottom (black) at the current hue and saturation.
class ColorPickerDialog::HueBar : public ColorPickArea {
public:
    explicit HueBar(QWidget* parent) : ColorPickArea(parent) {}
    std::function<void(int)> onChange;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int w = width();
        const int h = height();
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, QColor::fromHsv(hue, sat, 255));
        g.setColorAt(1, QColor::fromHsv(hue, sat, 0));
        p.fillRect(rect(), g);
        paintFrame(p);
        const int y = (h - 1) * (255 - val) / 255;
        const QLineF level(0, y, w, y);
        paintMark(p, [&] { p.drawLine(level); });
    }

private:
    void pickAt(const QPointF& pos) override
    {
        const int h = height();
        const int y = std::clamp(qRound(pos.y()), 0, h - 1);
        // Row 0 gives 255 and the last row gives 0; paintEvent() turns the value back into a row
        // for its line.
        val = 255 - y * 255 / std::max(1, h - 1);
        update();
        if (onChange)
            onChange(val);
    }
};

void ColorPickerDialog::setScreenGrabber(ScreenGrabber grabber)
{
    grabberSlot() = std::move(grabber);
}

// Blocks the caller until the dialog is done. The dialog lives in this stack frame, and a caller
// must test isValid() on the result, since anything but acceptance returns an invalid colour.
QColor ColorPickerDialog::pick(const QColor& initial, QWidget* parent, const QString& title,
                               bool showAlpha)
{
    ColorPickerDialog dialog(initial, parent, title, showAlpha);
    // Not exec(): hiding a dialog ends its exec() loop, and the eyedropper hides
    // the dialog while it samples. The run ends only when the dialog is done.
    QEventLoop loop;
    connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    loop.exec(QEventLoop::DialogExec);
    if (dialog.result() == QDialog::Accepted)
        return dialog.m_current;
    return QColor();
}

// An invalid starting colour becomes white. m_old is copied from m_current, so m_current has to be
// declared first in the class. The alpha of the starting colour is kept even without an alpha row.
ColorPickerDialog::ColorPickerDialog(const QColor& initial, QWidget* parent, const QString& title,
                                     bool showAlpha)
    : FramelessDialog(parent, colorPickerOptions()),
      m_current(initial.isValid() ? initial : QColor(Qt::white)),
      m_old(m_current)
{
    setObjectName(QStringLiteral("ColorPickerDialog"));
    setRestyle([this] { applyTheme(); });

    QVBoxLayout* root = rootLayout();
    TitleBandSpec band(title.isEmpty() ? tr("选择颜色") : title, QStringLiteral("CpBar"),
                       QStringLiteral("CpBarText"));
    band.textFormat = Qt::PlainText;
    band.height = kBarHeight;
    band.spacing = 8;
    band.closeSize = QSize(40, kBarHeight);
    band.pointingHandClose = true;
    band.closeAccessibleName = tr("关闭");
    addTitleBand(band);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 14, 16, 14);
    body->setSpacing(12);
    root->addLayout(body);

    // Picker row.
    auto* pickerRow = new QHBoxLayout;
    pickerRow->setSpacing(10);
    m_pad = new SvPad(this);
    m_pad->setFixedSize(240, 180);
    m_pad->setCursor(Qt::CrossCursor);
    m_strip = new HueBar(this);
    m_strip->setFixedSize(22, 180);
    m_strip->setCursor(Qt::UpArrowCursor);
    auto* previewColumn = new QVBoxLayout;
    previewColumn->setSpacing(4);
    previewColumn->addWidget(new QLabel(tr("新 / 原"), this));
    m_preview = new QLabel(this);
    m_preview->setFixedSize(64, 158);
    previewColumn->addWidget(m_preview);
    previewColumn->addStretch();
    pickerRow->addWidget(m_pad);
    pickerRow->addWidget(m_strip);
    pickerRow->addLayout(previewColumn);
    pickerRow->addStretch();
    body->addLayout(pickerRow);

    m_pad->onChange = [this](int h, int s) {
        // A pick made on pure black goes on with brightness 1, since at 0 each position would give
        // the same black. fromHsv() stores the hue even at saturation 0, so dragging along the
        // bottom row does not throw the marker back to hue 0.
        const int v = std::max(1, m_current.value());
        m_current = QColor::fromHsv(h, s, v, m_current.alpha());
        syncFromColor(false);
    };
    m_strip->onChange = [this](int v) {
        // QColor holds a colour made by fromHsv() as HSV, so hue and saturation survive a drag
        // down to black and back up.
        m_current = QColor::fromHsv(hueOf(m_current), m_current.hsvSaturation(), v,
                                    m_current.alpha());
        syncFromColor(false);
    };

    // Swatches, in the colours of the mode the dialog opens in.
    const Swatch swatches[] = {
        {QT_TR_NOOP("品牌橙"), ui::Role::BrandPrimary, {}},
        {QT_TR_NOOP("成功绿"), ui::Role::Success, {}},
        {QT_TR_NOOP("警告黄"), ui::Role::Warning, {}},
        {QT_TR_NOOP("危险红"), ui::Role::Danger, {}},
        {QT_TR_NOOP("信息蓝"), ui::Role::Info, {}},
        {QT_TR_NOOP("AI 紫"), ui::Role::Ai, {}},
        {QT_TR_NOOP("主文字色"), ui::Role::TextPrimary, {}},
        {QT_TR_NOOP("次文字色"), ui::Role::TextSecondary, {}},
        {QT_TR_NOOP("白"), std::nullopt, QColor(0xff, 0xff, 0xff)},
        {QT_TR_NOOP("黑"), std::nullopt, QColor(0x00, 0x00, 0x00)},
    };
    auto* swatchRow = new QHBoxLayout;
    swatchRow->setSpacing(6);
    for (const Swatch& s : swatches) {
        const QColor color = s.role ? ui::c(*s.role) : s.fixed;
        const QString name = tr(s.name);
        auto* b = new QPushButton(this);
        b->setFixedSize(20, 20);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(QStringLiteral("%1 · %2").arg(name, upperHex(color)));
        b->setAccessibleName(name);
        b->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:1px solid %2;"
                                        "border-radius:4px;}")
                             .arg(color.name(), edgeRgba()));
        connect(b, &QPushButton::clicked, this, [this, color] {
            QColor next = color;
            next.setAlpha(m_current.alpha());
            m_current = next;
            syncFromColor(false);
        });
        swatchRow->addWidget(b);
    }
    swatchRow->addStretch();
    body->addLayout(swatchRow);

    // Hex row.
    auto* hexRow = new QHBoxLayout;
    hexRow->setSpacing(8);
    hexRow->addWidget(new QLabel(tr("十六进制"), this));
    m_hex = new QLineEdit(this);
    m_hex->setObjectName(QStringLiteral("CpHex"));
    m_hex->setFixedWidth(110);
    m_hex->setAccessibleName(tr("颜色十六进制值"));
    // Lets through up to six hex digits with an optional #, so a half-typed value can stand in the
    // field; the slot below decides whether it is a colour yet.
    m_hex->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^#?[0-9A-Fa-f]{0,6}$")), m_hex));
    // textEdited fires for typing but not for setText(), so syncFromColor() does not set this slot
    // off.
    connect(m_hex, &QLineEdit::textEdited, this, [this](const QString& text) {
        QString t = text.trimmed();
        if (!t.startsWith(QLatin1Char('#')))
            t.prepend(QLatin1Char('#'));
        QColor parsed = QColor::fromString(t);
        // Three or six digits make a colour and shorter or in-between lengths are skipped: while
        // 1A2B3C is typed, 1A2 gives #11AA22, 1A2B and 1A2B3 change nothing, and the full text
        // gives #1A2B3C.
        if (!parsed.isValid())
            return;
        parsed.setAlpha(m_current.alpha());
        m_current = parsed;
        syncFromColor(true);
    });
    m_dropper = new QPushButton(tr("屏幕取色"), this);
    m_dropper->setObjectName(QStringLiteral("CpDropper"));
    m_dropper->setCursor(Qt::PointingHandCursor);
    m_dropper->setToolTip(tr("点一下，然后在屏幕任意处再点一下取那里的颜色"));
    m_dropper->setAccessibleName(tr("屏幕取色"));
    // Without auto-default, a focused eyedropper button does not take Enter over from the OK
    // button.
    m_dropper->setAutoDefault(false);
    connect(m_dropper, &QPushButton::clicked, this, &ColorPickerDialog::startEyedropper);
    hexRow->addWidget(m_hex);
    hexRow->addWidget(m_dropper);
    hexRow->addStretch();
    body->addLayout(hexRow);

    if (showAlpha) {
        auto* alphaRow = new QHBoxLayout;
        alphaRow->setSpacing(8);
        alphaRow->addWidget(new QLabel(tr("透明度"), this));
        m_alpha = new QSlider(Qt::Horizontal, this);
        m_alpha->setRange(0, 255);
        m_alpha->setFixedWidth(200);
        m_alpha->setAccessibleName(tr("颜色透明度"));
        // Set before the connection below, so that it does not call syncFromColor() while the row
        // is half built.
        m_alpha->setValue(m_current.alpha());
        m_alphaValue = new QLabel(this);
        m_alphaValue->setFixedWidth(44);
        connect(m_alpha, &QSlider::valueChanged, this, [this](int a) {
            m_current.setAlpha(a);
            syncFromColor(false);
        });
        alphaRow->addWidget(m_alpha);
        alphaRow->addWidget(m_alphaValue);
        alphaRow->addStretch();
        body->addLayout(alphaRow);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 14);
    buttons->setSpacing(8);
    buttons->addStretch();
    auto* cancel = new QPushButton(tr("取消"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("PrimaryBtn"));
    ok->setCursor(Qt::PointingHandCursor);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    root->addLayout(buttons);

    // The stylesheet comes before the measuring, because its paddings and font sizes change the
    // size hint. Centring comes last, since it needs the final width and height.
    applyTheme();
    syncFromColor(false);
    adjustSize();
    setFixedSize(sizeHint());
    centerOnOwnerWindow(parent);
}

// Callers change m_current first and then call this. With fromHexField set the hex field is left
// alone, because rewriting it would turn a typed 1A2 into #11AA22 under the cursor.
void ColorPickerDialog::syncFromColor(bool fromHexField)
{
    const int h = hueOf(m_current);
    const int s = m_current.hsvSaturation();
    const int v = m_current.value();
    // update() only queues a paint, which runs after this method has set the new values below.
    for (auto* part : {static_cast<QWidget*>(m_pad), static_cast<QWidget*>(m_strip)})
        part->update();
    m_pad->hue = m_strip->hue = h;
    m_pad->sat = m_strip->sat = s;
    m_pad->val = m_strip->val = v;

    if (!fromHexField)
        m_hex->setText(upperHex(m_current));
    // Blocking the slider's signals keeps valueChanged from calling back into this method. The
    // alpha widgets are made only when showAlpha is set, hence the tests.
    if (m_alpha && m_alpha->value() != m_current.alpha()) {
        const QSignalBlocker block(m_alpha);
        m_alpha->setValue(m_current.alpha());
    }
    // Integer division rounds down: alpha 128 shows 50%, 254 shows 99%, and 100% appears for 255
    // alone.
    if (m_alphaValue)
        m_alphaValue->setText(QStringLiteral("%1%").arg(m_current.alpha() * 100 / 255));
    // The stops at 0.499 and 0.5 sit so close that the starting and the current colour meet in a
    // hard edge instead of blending.
    m_preview->setStyleSheet(
        QStringLiteral("QLabel{border:1px solid %1;border-radius:4px;background:qlineargradient("
                       "x1:0,y1:0,x2:1,y2:0,stop:0 %2,stop:0.499 %2,stop:0.5 %3,stop:1 %3);}")
            .arg(edgeRgba(), ui::rgba(m_old), ui::rgba(m_current)));
    m_preview->setAccessibleName(tr("原 %1，新 %2").arg(upperHex(m_old), upperHex(m_current)));
}

void ColorPickerDialog::applyTheme()
{
    using namespace ui;
    const bool dark = Application::isEffectiveDark();
    // Token, dark value, light value; replaced in this order.
    const struct {
        const char* token;
        QColor dark;
        QColor light;
    } tokens[] = {
        {"@bg", Color::SurfaceBase, Light::SurfaceBase},
        {"@raised", Color::SurfaceRaised, Light::SurfaceRaised},
        {"@input", Color::SurfaceOverlay, Light::SurfaceBase},
        {"@border", Color::Border, Light::Border},
        {"@text1", Color::TextPrimary, Light::TextPrimary},
        {"@text2", Color::TextSecondary, Light::TextSecondary},
        {"@danger", Color::DangerV2, Light::Danger},
        {"@accent", Color::BrandBright, Light::BrandPrimary},
        {"@primary", Color::BrandPrimary, Light::BrandPrimary},
        {"@onbrand", Color::BrandOnBrand, QColor(0xff, 0xff, 0xff)},
        {"@phover", Color::BrandBright, Light::BrandHover},
    };
    QString sheet = QStringLiteral(
        "QDialog#ColorPickerDialog{background-color:@bg;border:1px solid @border;"
        "border-radius:10px;}"
        "QFrame#CpBar{background:@raised;border:none;border-bottom:1px solid @border;"
        "border-top-left-radius:10px;border-top-right-radius:10px;}"
        "QLabel{color:@text2;font-size:12px;}"
        "QLabel#CpBarText{color:@text1;font-size:13px;}"
        "QToolButton#TitleClose{background:transparent;color:@text2;border:none;font-size:14px;"
        "border-top-right-radius:10px;}"
        "QToolButton#TitleClose:hover{background-color:@danger;color:#FFFFFF;}"
        "QLineEdit#CpHex{background-color:@input;color:@text1;border:1px solid @border;"
        "border-radius:4px;padding:5px 10px;font-size:13px;}"
        "QLineEdit#CpHex:focus{border-color:@accent;}"
        "QPushButton#CpDropper{background:transparent;color:@text1;border:1px solid @border;"
        "border-radius:4px;padding:5px 10px;font-size:12px;}"
        "QPushButton#CpDropper:hover{background-color:@input;border-color:@accent;}"
        "QPushButton#CancelBtn{background:transparent;color:@text2;border:1px solid @border;"
        "border-radius:4px;padding:6px 22px;min-width:64px;font-size:12px;}"
        "QPushButton#CancelBtn:hover{background-color:@input;}"
        "QPushButton#PrimaryBtn{background-color:@primary;color:@onbrand;"
        "border:1px solid @primary;border-radius:4px;padding:6px 22px;min-width:64px;"
        "font-size:12px;}"
        "QPushButton#PrimaryBtn:hover{background-color:@phover;}");
    // This is plain text replacement, so no token may be the beginning of a later one: an @text
    // placed before @text1 would eat its start and leave a stray 1. name() writes #RRGGBB without
    // alpha.
    for (const auto& t : tokens)
        sheet.replace(QLatin1String(t.token), (dark ? t.dark : t.light).name(), Qt::CaseSensitive);
    setStyleSheet(sheet);
    // The icon is a drawn picture that the stylesheet cannot colour, so it is made anew here.
    if (m_dropper)
        m_dropper->setIcon(IconFactory::make(IconFactory::Kind::ScanLine, c(Role::TextPrimary), 14));
}

// Blocks until the next press and returns its global position, or sets *cancelled on Escape. When
// the pointer cannot be grabbed within about a second, it returns the current cursor position with
// *cancelled false, and the caller samples there.
QPoint ColorPickerDialog::waitForScreenClick(bool* cancelled)
{
    *cancelled = false;
    PointerCatcher catcher;
    // Off the screen: it only needs to be mapped to hold the grab.
    catcher.setGeometry(-10, -10, 1, 1);
    catcher.show();
    QWindow* handle = catcher.windowHandle();
    bool grabbed = false;
    QElapsedTimer waited;
    waited.start();
    // The grab only succeeds once the window is mapped.
    while (handle && !grabbed && waited.elapsed() < 1000) {
        QCoreApplication::processEvents();
        grabbed = handle->setMouseGrabEnabled(true);
        if (!grabbed)
            QThread::msleep(10);
    }
    if (!grabbed) {
        catcher.hide();
        return QCursor::pos();
    }
    // From here Qt sends mouse and keyboard input to the catcher; the keyboard grab is there for
    // Escape, as the window is shown without being activated.
    catcher.grabMouse(Qt::CrossCursor);
    catcher.grabKeyboard();
    catcher.loop.exec();
    catcher.releaseKeyboard();
    catcher.releaseMouse();
    handle->setMouseGrabEnabled(false);
    catcher.hide();
    // Gives the releases and the hiding a chance to take effect before the caller reads the
    // screen.
    QCoreApplication::processEvents();
    *cancelled = catcher.cancelled;
    return catcher.point;
}

void ColorPickerDialog::startEyedropper()
{
    // The dialog would cover part of the screen to be sampled; processEvents() handles the hiding
    // before the wait starts.
    hide();
    QCoreApplication::processEvents();
    bool cancelled = false;
    const QPoint point = waitForScreenClick(&cancelled);
    QPixmap grab;
    if (!cancelled) {
        const QRect rect(point, QSize(1, 1));
        const ScreenGrabber& grabber = grabberSlot();
        grab = grabber ? grabber(rect) : grabScreenDirectly(rect);
    }
    // The dialog comes back before the checks below, so a cancelled or failed grab also returns to
    // it, with the colour unchanged.
    show();
    activateWindow();
    if (grab.isNull())
        return;
    const QImage image = grab.toImage();
    if (image.isNull())
        return;
    // On a scaled display the 1 by 1 area can hold several pixels; the top left one counts. The
    // screen has no alpha to offer, so the dialog's own is kept.
    QColor picked = image.pixelColor(0, 0);
    picked.setAlpha(m_current.alpha());
    m_current = picked;
    syncFromColor(false);
}

// Centres on the owner's window, or on the screen under the cursor when there is no owner, and
// then pulls the dialog into the available area. Without a usable rectangle to centre on, the
// position is left alone.
void ColorPickerDialog::centerOnOwnerWindow(QWidget* owner)
{
    QWidget* ownerWindow = owner ? owner->window() : nullptr;
    QScreen* screen = nullptr;
    QRect center;
    if (ownerWindow) {
        center = ownerWindow->frameGeometry();
        screen = ownerWindow->screen();
        if (!screen)
            screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
    } else {
        screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        center = screen->availableGeometry();
    }
    const QRect available = screen ? screen->availableGeometry() : QRect();
    if (!center.isValid()) {
        if (!available.isValid())
            return;
        center = available;
    }
    QPoint topLeft = center.center() - rect().center();
    if (available.isValid()) {
        // right() is left + width - 1, hence the + 1: in an area from 0 to 1919 a dialog 400 px
        // wide gets at most x = 1919 - 400 + 1 = 1520. The outer max() wins when the dialog is
        // larger than the area, so its top left corner stays visible.
        topLeft.setX(std::max(available.left(),
                              std::min(topLeft.x(), available.right() - width() + 1)));
        topLeft.setY(std::max(available.top(),
                              std::min(topLeft.y(), available.bottom() - height() + 1)));
    }
    move(topLeft);
}

}  // namespace tessary
