/*
 * Builds the overlay's panel for export styling: three switches, each followed by a row of
 * settings that shows only while its switch is on. User input is written straight into m_options
 * and then announced, by switched with a message for a switch and by changed for a slider or the
 * border colour. A listener that redraws the styled image therefore needs both signals. The
 * constructor creates every row hidden, and refreshRows later derives their visibility from the
 * options.
 */
#include "capture/beautifybar.h"

#include "ui/colorpickerdialog.h"
#include "ui/palette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// Rules with # match object names, so each setObjectName below must keep its exact string or the
// widget loses its look.
const char* const kBeautifyBarQss =
    "QWidget#BeautifyBar{background:rgba(30,30,32,242);border-radius:10px;}"
    "QLabel#BeautifyTitle{color:#BBBBBB;font-size:12px;font-weight:600;padding:2px 4px;}"
    "QLabel{color:#AAAAAA;font-size:11px;}"
    "QToolButton#FxToggle{background:#2D2D30;color:#DDDDDD;border:none;border-radius:8px;font-size:13px;"
    "padding:0 12px 0 8px;text-align:left;}"
    "QToolButton#FxToggle:hover{background:#3E3E42;}"
    "QToolButton#FxToggle:checked{background:#0078D4;color:#FFFFFF;}"
    "QWidget#FxCtl{background:transparent;}"
    "QSlider::groove:horizontal{background:#3E3E42;height:4px;border-radius:2px;}"
    "QSlider::handle:horizontal{background:#4FC1FF;width:12px;margin:-5px 0;border-radius:6px;}"
    "QSlider::sub-page:horizontal{background:#0078D4;border-radius:2px;}"
    "QPushButton#ColorSwatch{border:1px solid #5A5A5A;border-radius:4px;}";

enum class FxIcon { Rounded, Border, Shadow };

// The pixmap is sized in device pixels but carries its ratio, so the shapes are drawn in a 22 by
// 22 logical square at any scale: a ratio of 1.5 gives 33 pixels.
QIcon fxIcon(FxIcon kind)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const int side = int(std::lround(22 * ratio));
    QPixmap pm(side, side);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink(0xDD, 0xDD, 0xDD);
    switch (kind) {
    case FxIcon::Rounded:
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 2));
        p.drawRoundedRect(QRectF(3, 3, 16, 16), 6, 6);
        break;
    case FxIcon::Border:
        p.setPen(QPen(ink, 3));
        p.setBrush(QColor(0xDD, 0xDD, 0xDD, 40));
        p.drawRect(QRectF(4, 4, 14, 14));
        break;
    case FxIcon::Shadow:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawRoundedRect(QRectF(7, 7, 13, 13), 2, 2);
        // Painted last, so the dark square, shifted by 4, shows only along the right and bottom
        // edges.
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(3, 3, 13, 13), 2, 2);
        break;
    }
    return QIcon(pm);
}

// Starts hidden, as the switches start unchecked; callers add their controls through the row's
// layout.
QWidget* settingsRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("FxCtl"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 4, 0);
    layout->setSpacing(6);
    row->hide();
    return row;
}

QSlider* rowSlider(QWidget* row, int min, int max, int value, int width)
{
    auto* slider = new QSlider(Qt::Horizontal, row);
    // The range has to precede the value, because setValue clamps to the range in force: under the
    // default 0 to 99, a strength of 100 would become 99.
    slider->setRange(min, max);
    slider->setValue(value);
    slider->setFixedWidth(width);
    // A click on the slider leaves the keyboard focus where it was.
    slider->setFocusPolicy(Qt::NoFocus);
    row->layout()->addWidget(slider);
    return slider;
}

// Set on the swatch itself, this sheet wins over the bar's rule for the same selector.
QString swatchQss(const QColor& c)
{
    return QStringLiteral("QPushButton#ColorSwatch{background:%1;border:1px solid %2;border-radius:4px;}")
        .arg(c.name(), ui::rgba(QColor(0, 0, 0, 38)));
}

}  // namespace

BeautifyBar::BeautifyBar(BeautifyOptions& options, QWidget* overlay) : QWidget(overlay), m_options(options)
{
    QWidget* bar = this;
    bar->setObjectName(QStringLiteral("BeautifyBar"));
    // Without this attribute a QWidget subclass does not paint the background its style sheet
    // gives it.
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QString::fromLatin1(kBeautifyBarQss));
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);

    auto* title = new QLabel(tr("出图美化"), bar);
    title->setObjectName(QStringLiteral("BeautifyTitle"));
    layout->addWidget(title);

    // The member pointer picks which flag the button drives, so one helper serves all three
    // switches.
    auto addSwitch = [&](const QString& label, FxIcon icon, bool BeautifyOptions::*option) {
        auto* button = new QToolButton(bar);
        button->setObjectName(QStringLiteral("FxToggle"));
        button->setCheckable(true);
        button->setChecked(false);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setText(QStringLiteral("  ") + label);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(22, 22));
        button->setIcon(fxIcon(icon));
        // As wide as its text needs in the language in force ("Rounded
        // corners" was cut at a fixed width), never narrower than the bar's.
        button->ensurePolished();
        button->setFixedHeight(36);
        button->setMinimumWidth(std::max(118, button->sizeHint().width() + 8));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The flag is stored first because refreshRows reads it. Label and option are captured by
        // value, as the connection outlives this helper's call.
        connect(button, &QToolButton::toggled, this, [this, label, option](bool on) {
            m_options.*option = on;
            refreshRows();
            Q_EMIT switched(QStringLiteral("%1 %2").arg(label, on ? tr("已开启") : tr("已关闭")));
        });
        layout->addWidget(button);
    };
    auto addSliderRow = [&](const QString& label, int min, int max, int value, int BeautifyOptions::*option) {
        QWidget* row = settingsRow(bar);
        row->layout()->addWidget(new QLabel(label, row));
        QSlider* slider = rowSlider(row, min, max, value, 78);
        // Connected only after the starting value is set, so building the bar emits no changed.
        connect(slider, &QSlider::valueChanged, this, [this, option](int v) {
            m_options.*option = v;
            Q_EMIT changed();
        });
        layout->addWidget(row);
        return row;
    };

    addSwitch(tr("圆角"), FxIcon::Rounded, &BeautifyOptions::rounded);
    // Percent of the image's shorter side: 8 on a 1920 by 1080 image gives 8 * 1080 / 100 = 86
    // pixels.
    m_radiusRow = addSliderRow(tr("半径"), 2, 40, m_options.radiusPercent, &BeautifyOptions::radiusPercent);

    addSwitch(tr("边框"), FxIcon::Border, &BeautifyOptions::border);
    m_borderRow = settingsRow(bar);
    m_borderRow->layout()->addWidget(new QLabel(tr("颜色"), m_borderRow));
    m_borderSwatch = new QPushButton(m_borderRow);
    m_borderSwatch->setObjectName(QStringLiteral("ColorSwatch"));
    m_borderSwatch->setFixedSize(22, 18);
    m_borderSwatch->setCursor(Qt::PointingHandCursor);
    m_borderSwatch->setFocusPolicy(Qt::NoFocus);
    m_borderSwatch->setStyleSheet(swatchQss(m_options.borderColor));
    m_borderRow->layout()->addWidget(m_borderSwatch);
    connect(m_borderSwatch, &QPushButton::clicked, this, [this] {
        const QColor c = ColorPickerDialog::pick(m_options.borderColor, parentWidget(), tr("选择边框颜色"), false);
        // An invalid colour means none was chosen; option and swatch stay as they are and nothing
        // is announced.
        if (!c.isValid())
            return;
        m_options.borderColor = c;
        m_borderSwatch->setStyleSheet(swatchQss(c));
        Q_EMIT changed();
    });
    // Logical pixels: a width of 3 is drawn 6 device pixels wide at a ratio of 2.
    QSlider* width = rowSlider(m_borderRow, 1, 16, m_options.borderWidth, 50);
    width->setToolTip(tr("边框宽度"));
    connect(width, &QSlider::valueChanged, this, [this](int v) {
        m_options.borderWidth = v;
        Q_EMIT changed();
    });
    layout->addWidget(m_borderRow);

    addSwitch(tr("阴影"), FxIcon::Shadow, &BeautifyOptions::shadow);
    // At 0 shadowGeometry returns zeros and no shadow is drawn, even with the switch on. At 55 a
    // shorter side of 1080 gives 55 * 1080 / 600 = 99, so a blur of 111.
    m_strengthRow = addSliderRow(tr("强度"), 0, 100, m_options.shadowStrength, &BeautifyOptions::shadowStrength);

    bar->adjustSize();
    bar->hide();
}

// Hidden rows take no space in the layout, so the bar must be resized after the changes to grow or
// shrink with them.
void BeautifyBar::refreshRows()
{
    m_radiusRow->setVisible(m_options.rounded);
    m_borderRow->setVisible(m_options.border);
    m_strengthRow->setVisible(m_options.shadow);
    adjustSize();
}

}  // namespace tessary
