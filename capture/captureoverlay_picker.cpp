// The button row of the overlay's region-picker mode (recording, scroll capture).

#include "capture/captureoverlay.h"

#include <QPainter>

#include <algorithm>

namespace tessary {

namespace {

constexpr int kButtonWidth = 150;
constexpr int kButtonHeight = 36;
constexpr int kButtonGap = 10;

}  // namespace

// Drawing, hit testing and the repaint in updatePointerArea() all take the button places from
// here, so what is seen and what can be clicked agree. An empty rectangle means there is no such
// button.
QRect CaptureOverlay::recordingActionRect(RecordingAction action) const
{
    if (m_selection.isNull() || action == RecordingAction::None)
        return QRect();
    // Centre the row on the part of the selection that lies on the screen
    // holding its centre, so a selection across two screens keeps the row
    // on one of them.
    QRect ref = m_selection;
    const QPoint centre((m_selection.left() + m_selection.right()) / 2,
                        (m_selection.top() + m_selection.bottom()) / 2);
    if (const ScreenSnapshot* screen = screenForWidgetPoint(centre)) {
        const QRect part = m_selection.intersected(screen->geometry);
        if (!part.isEmpty())
            ref = part;
    }
    // This is the row's lower edge. With the selection ending at 500 it is 547 and the buttons
    // start at 512. If that comes too near the overlay's bottom, the row goes above instead: for a
    // top of 500 it spans 420 to 455.
    int bottom = ref.bottom() + 47;
    if (bottom >= height() - 4)
        bottom = ref.top() - 45;
    const int top = bottom - (kButtonHeight - 1);

    const bool three = !m_pickerOptions.secondaryLabel.isEmpty();
    const int count = three ? 3 : 2;
    // Three buttons take 3 × 150 + 2 × 10 = 470 px, two take 310.
    const int total = count * kButtonWidth + (count - 1) * kButtonGap;
    int left = std::max(4, (ref.left() + ref.right()) / 2 - total / 2);
    // On an overlay 1920 wide, a row of 470 is pushed back to start at 1446 and ends 4 px before
    // the edge. This runs after the left limit, so the right edge wins if both cannot be kept.
    if (left + total >= width() - 3)
        left = width() - 4 - total;

    int x = left;
    switch (action) {
    case RecordingAction::Primary: x = left; break;
    case RecordingAction::Secondary: x = left + kButtonWidth + kButtonGap; break;
    // Without a secondary button Cancel moves up into the second place, the very rectangle that
    // Secondary would get.
    case RecordingAction::Cancel: x = left + (three ? 2 : 1) * (kButtonWidth + kButtonGap); break;
    case RecordingAction::None: return QRect();
    }
    return QRect(x, top, kButtonWidth, kButtonHeight);
}

CaptureOverlay::RecordingAction CaptureOverlay::hitTestRecordingAction(const QPoint& p) const
{
    if (!m_regionPicker || m_selection.isNull())
        return RecordingAction::None;
    if (recordingActionRect(RecordingAction::Primary).contains(p))
        return RecordingAction::Primary;
    // The label has to be tested first: with no secondary button its rectangle is that of Cancel,
    // and a click on Cancel would be taken for it.
    if (!m_pickerOptions.secondaryLabel.isEmpty() && recordingActionRect(RecordingAction::Secondary).contains(p))
        return RecordingAction::Secondary;
    if (recordingActionRect(RecordingAction::Cancel).contains(p))
        return RecordingAction::Cancel;
    return RecordingAction::None;
}

bool CaptureOverlay::pressRecordingAction(const QPoint& p)
{
    const RecordingAction action = hitTestRecordingAction(p);
    if (action == RecordingAction::None)
        return false;
    // One result is sent per overlay. Any later press on a button still counts as handled but does
    // nothing more.
    if (m_resultSent)
        return true;
    // Set before the signals go out, so a slot that leads back here cannot send a second result.
    m_resultSent = true;
    if (action == RecordingAction::Cancel) {
        Q_EMIT cancelled();
    } else {
        const QString format =
            action == RecordingAction::Primary ? m_pickerOptions.primaryFormat : m_pickerOptions.secondaryFormat;
        // Receivers get the region in desktop coordinates, as the selection itself is relative to
        // the overlay.
        Q_EMIT regionPickedForRecording(widgetRectToDesktopGlobal(m_selection), format);
    }
    close();
    return true;
}

void CaptureOverlay::drawRecordingActions(QPainter& painter)
{
    if (m_selection.isNull())
        return;
    struct Row {
        RecordingAction action;
        QString label;
        QColor colour;
        QColor hover;
    };
    QList<Row> rows;
    rows.append({RecordingAction::Primary,
                 m_pickerOptions.primaryLabel.isEmpty() ? tr("✓ 确认  Enter") : m_pickerOptions.primaryLabel,
                 QColor(0xE3, 0x4A, 0x4A), QColor(0xC9, 0x39, 0x39)});
    // The row is added under the same condition recordingActionRect() uses to count the buttons,
    // so the drawn row has no gap.
    if (!m_pickerOptions.secondaryLabel.isEmpty())
        rows.append({RecordingAction::Secondary, m_pickerOptions.secondaryLabel, QColor(0x3A, 0x3A, 0x3A),
                     QColor(0x4A, 0x4A, 0x4A)});
    rows.append({RecordingAction::Cancel, tr("× 取消  Esc"), QColor(0x55, 0x55, 0x55), QColor(0x40, 0x40, 0x40)});

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont font = painter.font();
    font.setFamily(QStringLiteral("Segoe UI"));
    font.setPixelSize(14);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    for (const Row& row : rows) {
        const QRect r = recordingActionRect(row.action);
        painter.setPen(Qt::NoPen);
        // The hover colour follows the last known pointer position; updatePointerArea() repaints
        // the buttons to keep it current.
        painter.setBrush(r.contains(m_cursorPos) ? row.hover : row.colour);
        painter.drawRoundedRect(r, 6, 6);
        painter.setPen(Qt::white);
        painter.drawText(r, Qt::AlignCenter, row.label);
    }
    painter.restore();
}

}  // namespace tessary
