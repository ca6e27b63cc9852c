// Capture overlay: the export-styling bar beside the selection, the preview
// of corners and border on the selection, and the corner-radius handle.
#include "capture/captureoverlay.h"

#include "capture/floatingtoolbar.h"
#include "capture/rounding.h"
#include "ui/colorpickerdialog.h"
#include "ui/palette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace tessary {

namespace {

const QColor kBeautifyAccent(0xFF, 0x9F, 0x45);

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
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(3, 3, 13, 13), 2, 2);
        break;
    }
    return QIcon(pm);
}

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
    slider->setRange(min, max);
    slider->setValue(value);
    slider->setFixedWidth(width);
    slider->setFocusPolicy(Qt::NoFocus);
    row->layout()->addWidget(slider);
    return slider;
}

QString swatchQss(const QColor& c)
{
    return QStringLiteral("QPushButton#ColorSwatch{background:%1;border:1px solid %2;border-radius:4px;}")
        .arg(c.name(), ui::rgba(QColor(0, 0, 0, 38)));
}

}  // namespace

int CaptureOverlay::beautifyRadiusPx(const QRect& r) const
{
    if (r.isNull())
        return 0;
    return beautify::radiusPx(m_beautify.radiusPercent, r.size());
}

QRect CaptureOverlay::roundedHandleRect() const
{
    if (m_selection.isNull() || !m_beautify.rounded)
        return QRect();
    const int q = beautifyRadiusPx(m_selection);
    const int x = m_selection.left() + q;
    const int y = m_selection.top();
    return QRect(QPoint(x - 7, y - 7), QPoint(x + 6, y + 6));
}

void CaptureOverlay::drawBeautifyPreview(QPainter& painter) const
{
    if (m_selection.isNull() || (!m_beautify.rounded && !m_beautify.border))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    int q = 0;
    const QRectF sel(m_selection.left(), m_selection.top(), m_selection.width(), m_selection.height());
    if (m_beautify.rounded) {
        q = beautifyRadiusPx(m_selection);
        if (q > 0) {
            QPainterPath cut;
            cut.addRect(sel);
            QPainterPath rounded;
            rounded.addRoundedRect(sel, q, q);
            painter.fillPath(cut.subtracted(rounded), QColor(0, 0, 0, 150));
        }
    }
    if (m_beautify.border) {
        const int w = m_beautify.borderWidth > 0 ? m_beautify.borderWidth : 1;
        painter.setPen(QPen(m_beautify.borderColor, w));
        painter.setBrush(Qt::NoBrush);
        const QRectF r = sel.adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0);
        if (q > 0)
            painter.drawRoundedRect(r, q, q);
        else
            painter.drawRect(r);
    }
    if (m_beautify.rounded && q > 0) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(kBeautifyAccent);
        painter.drawEllipse(roundedHandleRect());
    }
    painter.restore();
}

QPixmap CaptureOverlay::applyBeautify(const QPixmap& image) const
{
    return tessary::applyBeautify(image, m_beautify);
}

QPoint CaptureOverlay::outputDesktopTopLeft() const
{
    const QPoint topLeft = selectionDesktopTopLeft();
    if (!m_beautify.shadow || m_selection.isNull())
        return topLeft;
    // The composed image's size in device pixels decides the padding.
    int w = 0;
    int h = 0;
    int parts = 0;
    qreal ratio = 1.0;
    for (const ScreenSnapshot& s : m_screens) {
        const QRect i = m_selection.intersected(s.geometry);
        if (i.isEmpty())
            continue;
        const qreal r = s.pixmap.devicePixelRatio() > 0 ? s.pixmap.devicePixelRatio() : 1.0;
        w += capture::roundAway(i.width() * r);
        h = std::max(h, capture::roundAway(i.height() * r));
        ratio = r;
        ++parts;
    }
    if (parts > 1)
        ratio = 1.0;  // several screens compose onto a canvas of ratio 1
    const int g = beautify::shadowGeometry(m_beautify, QSize(w, h)).blur;
    if (g <= 0)
        return topLeft;
    const int shift = capture::roundAway(g / ratio);
    return topLeft - QPoint(shift, shift);
}

// ---- the bar ----

void CaptureOverlay::buildBeautifyBar()
{
    if (m_beautifyBar)
        return;
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("BeautifyBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QString::fromLatin1(kBeautifyBarQss));
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);

    auto* title = new QLabel(tr("出图美化"), bar);
    title->setObjectName(QStringLiteral("BeautifyTitle"));
    layout->addWidget(title);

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
        connect(button, &QToolButton::toggled, this, [this, label, option](bool on) {
            m_beautify.*option = on;
            refreshBeautifyControls();
            showHudToast(QStringLiteral("%1 %2").arg(label, on ? tr("已开启") : tr("已关闭")));
            update();
        });
        layout->addWidget(button);
    };
    auto addSliderRow = [&](const QString& label, int min, int max, int value, int BeautifyOptions::*option) {
        QWidget* row = settingsRow(bar);
        row->layout()->addWidget(new QLabel(label, row));
        QSlider* slider = rowSlider(row, min, max, value, 78);
        connect(slider, &QSlider::valueChanged, this, [this, option](int v) {
            m_beautify.*option = v;
            update();
        });
        layout->addWidget(row);
        return row;
    };

    addSwitch(tr("圆角"), FxIcon::Rounded, &BeautifyOptions::rounded);
    m_radiusRow = addSliderRow(tr("半径"), 2, 40, m_beautify.radiusPercent, &BeautifyOptions::radiusPercent);

    addSwitch(tr("边框"), FxIcon::Border, &BeautifyOptions::border);
    m_borderRow = settingsRow(bar);
    m_borderRow->layout()->addWidget(new QLabel(tr("颜色"), m_borderRow));
    m_borderSwatch = new QPushButton(m_borderRow);
    m_borderSwatch->setObjectName(QStringLiteral("ColorSwatch"));
    m_borderSwatch->setFixedSize(22, 18);
    m_borderSwatch->setCursor(Qt::PointingHandCursor);
    m_borderSwatch->setFocusPolicy(Qt::NoFocus);
    m_borderSwatch->setStyleSheet(swatchQss(m_beautify.borderColor));
    m_borderRow->layout()->addWidget(m_borderSwatch);
    connect(m_borderSwatch, &QPushButton::clicked, this, [this] {
        const QColor c = ColorPickerDialog::pick(m_beautify.borderColor, this, tr("选择边框颜色"), false);
        if (!c.isValid())
            return;
        m_beautify.borderColor = c;
        if (m_borderSwatch)
            m_borderSwatch->setStyleSheet(swatchQss(c));
        update();
    });
    QSlider* width = rowSlider(m_borderRow, 1, 16, m_beautify.borderWidth, 50);
    width->setToolTip(tr("边框宽度"));
    connect(width, &QSlider::valueChanged, this, [this](int v) {
        m_beautify.borderWidth = v;
        update();
    });
    layout->addWidget(m_borderRow);

    addSwitch(tr("阴影"), FxIcon::Shadow, &BeautifyOptions::shadow);
    m_strengthRow = addSliderRow(tr("强度"), 0, 100, m_beautify.shadowStrength, &BeautifyOptions::shadowStrength);

    bar->adjustSize();
    bar->hide();
    m_beautifyBar = bar;
}

void CaptureOverlay::refreshBeautifyControls()
{
    if (m_radiusRow)
        m_radiusRow->setVisible(m_beautify.rounded);
    if (m_borderRow)
        m_borderRow->setVisible(m_beautify.border);
    if (m_strengthRow)
        m_strengthRow->setVisible(m_beautify.shadow);
    if (m_beautifyBar) {
        m_beautifyBar->adjustSize();
        positionBeautifyBar();
    }
}

void CaptureOverlay::positionBeautifyBar()
{
    if (m_regionPicker)
        return;
    buildBeautifyBar();
    if (m_selection.isNull()) {
        m_beautifyBar->hide();
        return;
    }
    m_beautifyBar->adjustSize();
    const int bw = m_beautifyBar->width();
    const int bh = m_beautifyBar->height();
    const int W = width();
    const int H = height();
    const QRect& s = m_selection;
    // Never over the toolbar's buttons or the size label (near a screen's
    // bottom the toolbar is above the selection, where the bar went before),
    // over the selection only when nothing else is free.
    const QRect toolbar = m_toolbar && m_toolbar->isVisible() ? m_toolbar->geometry() : QRect();
    const QRect label = selectionLabelRect(QFontMetrics(selectionLabelFont()));
    auto clampX = [&](int x) { return std::max(4, std::min(x, W - bw - 4)); };
    auto clampY = [&](int y) { return std::max(4, std::min(y, H - bh - 4)); };
    // In order of preference: beside the selection, above it, then beside
    // or at the end of the toolbar, above it before below it.
    QList<int> sideX;
    for (int x : {s.right() + 8, s.left() - bw - 8}) {
        if (x >= 4 && x + bw <= W - 4)
            sideX << x;
    }
    QList<QRect> candidates;
    for (int x : sideX) {
        for (int y : {(s.top() + s.bottom()) / 2 - bh / 2, s.top(), s.bottom() - bh})
            candidates << QRect(x, clampY(y), bw, bh);
    }
    candidates << QRect(clampX(s.right() - bw), clampY(s.top() - bh - 8), bw, bh);
    if (!toolbar.isNull()) {
        for (int y : {toolbar.top() - bh - 8, toolbar.bottom() + 8}) {
            for (int x : sideX)
                candidates << QRect(x, clampY(y), bw, bh);
            candidates << QRect(clampX(toolbar.right() - bw), clampY(y), bw, bh);
        }
    }
    auto firstClear = [&](bool avoidSelection) -> std::optional<QRect> {
        for (const QRect& r : candidates) {
            if (r.intersects(toolbar) || r.intersects(label) || (avoidSelection && r.intersects(s)))
                continue;
            return r;
        }
        return std::nullopt;
    };
    const QRect place = firstClear(true).value_or(firstClear(false).value_or(candidates.first()));
    m_beautifyBar->move(place.topLeft());
    m_beautifyBar->raise();
    m_beautifyBar->show();
}

}  // namespace tessary
