// Capture overlay: the HUD toast that confirms an action and the status bar
// of key chips and the selection's size along the bottom.
#include "capture/captureoverlay.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

namespace tessary {

namespace {

// The description is marked for translation and goes through tr() at each paint, so it follows the
// language in force; the key is drawn as written.
struct KeyChip {
    const char* key;
    const char* description;
};

// Fixed hints; they do not follow any configured keys.
const KeyChip kStatusChips[] = {
    {"Esc", QT_TRANSLATE_NOOP("tessary::CaptureOverlay", "取消")},
    {"Enter", QT_TRANSLATE_NOOP("tessary::CaptureOverlay", "确认")},
    {"←↑↓→", "±1px"},
    {"Shift+←↑↓→", "±10px"},
    {"Tab", QT_TRANSLATE_NOOP("tessary::CaptureOverlay", "切换工具")},
};

// Fill and outline are two passes, so the translucent border is drawn over the finished fill. The
// painter comes back with the border pen and no brush, so a caller sets its own pen before drawing
// text.
void paintChipBox(QPainter& painter, const QRect& r)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 110));
    painter.drawRoundedRect(r, 6, 6);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 248, 235, 38), 1));
    painter.drawRoundedRect(r, 6, 6);
}

}  // namespace

void CaptureOverlay::showHudToast(const QString& text)
{
    m_hudText = text;
    if (!m_hudTimer) {
        m_hudTimer = new QTimer(this);
        m_hudTimer->setSingleShot(true);
        connect(m_hudTimer, &QTimer::timeout, this, [this] {
            m_hudText.clear();
            update();
        });
    }
    // Starting a running timer restarts it, so a second toast within 800 ms replaces the text and
    // still gets its full time.
    m_hudTimer->start(800);
    update();
}

void CaptureOverlay::drawHudToast(QPainter& painter) const
{
    if (m_hudText.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont font = painter.font();
    font.setPixelSize(20);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    const int w = QFontMetrics(font).horizontalAdvance(m_hudText) + 32;
    // The 32 px added to the text width leave 16 on each side. On a 1920×1080 overlay, a text 100
    // px wide gives a box 132 wide at x 894, from y 510 down to 554.
    const QRect box((width() - w) / 2, height() / 2 - 30, w, 44);
    painter.setBrush(QColor(0, 0, 0, 200));
    painter.setPen(QPen(QColor(0x4F, 0xC1, 0xFF), 1));
    painter.drawRoundedRect(box, 6, 6);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, m_hudText);
    painter.restore();
}

void CaptureOverlay::drawStatusBar(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetrics fm(font);
    const int top = height() - 30;
    int x = 16;
    for (const KeyChip& chip : kStatusChips) {
        const QString key = QString::fromUtf8(chip.key);
        const QString desc = tr(chip.description);
        const int kw = fm.horizontalAdvance(key);
        const int dw = fm.horizontalAdvance(desc);
        // The 25 px are 9 before the key, 7 between key and description and 9 after it. With a key
        // of 20 and a description of 24 the chip is 69 wide, and the next one starts 7 px further,
        // at x 92 if this one began at 16.
        paintChipBox(painter, QRect(x, top, kw + dw + 25, 22));
        painter.setPen(Qt::white);
        painter.drawText(QRect(x + 9, top, kw, 22), Qt::AlignLeft | Qt::AlignVCenter, key);
        painter.setPen(QColor(0xCC, 0xCC, 0xCC));
        painter.drawText(QRect(x + 9 + kw + 7, top, dw, 22), Qt::AlignLeft | Qt::AlignVCenter, desc);
        x += kw + dw + 25 + 7;
    }
    const QSize size = pictureSize(m_selection);
    const QString badge = tr("ⓘ  已选 %1×%2 px").arg(size.width()).arg(size.height());
    const int tw = fm.horizontalAdvance(badge);
    // The box ends 16 px from the right edge, matching the chips' left margin: width - tw - 36
    // plus its own tw + 20. The text is centred, with 10 px on either side.
    const QRect box(width() - tw - 36, top, tw + 20, 22);
    paintChipBox(painter, box);
    painter.setPen(QColor(0x4F, 0xC1, 0xFF));
    painter.drawText(box, Qt::AlignCenter, badge);
    painter.restore();
}

}  // namespace tessary
