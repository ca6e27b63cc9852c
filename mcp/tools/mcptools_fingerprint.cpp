// The change fingerprint of a window capture and the click verifier.
#include "mcp/tools/mcptools_fingerprint.h"

#include "mcp/tools/mcptools_desktop.h"

#include <QImage>

namespace tessary::mcptools {

namespace {

constexpr int kGrid = 48;
// Has to stay a multiple of kGrid: the block size is an integer division, and a remainder would
// leave pixels at the right and bottom edges out of the fingerprint.
constexpr int kSide = 384;  // 8 x 8 pixels a cell
// Largest move still taken as no change: a level going from 40 to 49 is ignored, 40 to 50 marks
// the cell.
constexpr int kThreshold = 9;

}  // namespace

// Scales to a fixed square whatever the picture's shape, so a window resized between two captures
// still gives lists of equal size that diffFingerprints can compare.
QList<quint16> changeFingerprint(const QPixmap& image)
{
    if (image.isNull())
        return {};
    const QImage grey = image.toImage()
                            .scaled(kSide, kSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_Grayscale8);
    // A failed conversion gives a null image of width 0; without this check the loops below would
    // read scan lines that do not exist.
    if (grey.width() != kSide || grey.height() != kSide)
        return {};
    QList<quint16> cells(kGrid * kGrid, 0);
    const int block = kSide / kGrid;
    for (int r = 0; r < kGrid; ++r) {
        for (int c = 0; c < kGrid; ++c) {
            int lo = 255;
            int hi = 0;
            for (int y = r * block; y < (r + 1) * block; ++y) {
                const uchar* line = grey.constScanLine(y);
                for (int x = c * block; x < (c + 1) * block; ++x) {
                    lo = qMin(lo, int(line[x]));
                    hi = qMax(hi, int(line[x]));
                }
            }
            // Both levels lie in 0 to 255, so they fit one quint16: darkest 16 and brightest 200
            // give 16 * 256 + 200 = 4296. Cell row 2, column 5 lands at index 101.
            cells[r * kGrid + c] = quint16(lo * 256 + hi);
        }
    }
    return cells;
}

FingerprintDiff diffFingerprints(const QList<quint16>& before, const QList<quint16>& after)
{
    FingerprintDiff d;
    // No changed cells is also the answer for lists that cannot be compared, so a caller has to
    // rule out an empty fingerprint first, as finishClickVerify does.
    if (before.isEmpty() || before.size() != after.size())
        return d;
    int left = 0, top = 0, right = -1, bottom = -1;
    for (int i = 0; i < before.size(); ++i) {
        const int dLo = qAbs(int(before[i] >> 8) - int(after[i] >> 8));
        const int dHi = qAbs(int(before[i] & 0xff) - int(after[i] & 0xff));
        if (dLo <= kThreshold && dHi <= kThreshold)
            continue;
        const int row = i / kGrid;
        const int col = i % kGrid;
        if (d.changedCells == 0) {
            left = right = col;
            top = bottom = row;
        } else {
            left = qMin(left, col);
            right = qMax(right, col);
            top = qMin(top, row);
            bottom = qMax(bottom, row);
        }
        ++d.changedCells;
    }
    if (d.changedCells > 0)
        d.bounds = QRect(QPoint(left, top), QPoint(right, bottom));
    return d;
}

// Has to run before the action, as it takes the baseline. The verifier stays unarmed for a zero
// handle, a window already gone or a capture with no fingerprint, and finishClickVerify then says
// nothing.
ClickVerifier beginClickVerify(quint64 hwnd)
{
    ClickVerifier v;
    if (hwnd == 0)
        return v;
    if (desktop::windowGone(desktop::windowInfo(hwnd)))
        return v;
    v.hwnd = hwnd;
    v.baseline = changeFingerprint(desktop::captureWindow(hwnd, FramePolicy::ForComparison).picture);
    v.armed = !v.baseline.isEmpty();
    return v;
}

QString finishClickVerify(const ClickVerifier& verifier, const QString& label)
{
    if (!verifier.armed)
        return QString();
    desktop::sleepMs(150);
    // A window that closed or hid itself has reacted.
    if (desktop::windowGone(desktop::windowInfo(verifier.hwnd)))
        return QString();
    const QList<quint16> after =
        changeFingerprint(desktop::captureWindow(verifier.hwnd, FramePolicy::ForComparison).picture);
    // A failed second capture says nothing about the click, so it gives no warning.
    if (after.isEmpty())
        return QString();
    if (diffFingerprints(verifier.baseline, after).changedCells > 0)
        return QString();
    return QStringLiteral(
               "\n\n⚠ NO VISIBLE CHANGE after this action — %1 may not have accepted it. The call "
               "itself succeeded, so treat this as 'unverified', not 'failed': a pure focus change "
               "legitimately looks like this. Verify before moving on (get_element_state / "
               "read_window_text / screenshot_window). If it really did not take: web dropdowns "
               "rendered in a portal (antd Select / rc-select, menus, popovers) often ignore a "
               "synthesised single click — they want mousedown+mouseup on the option element. Re-run "
               "list_ui_elements AFTER opening the dropdown so the option is in the tree and click it "
               "by id, or fall back to click_element_by_id{raw:true} for a real pixel click. Async "
               "work (a request in flight) also shows up as no change — use wait_for_change to catch "
               "the result when it lands.")
        .arg(label);
}

}  // namespace tessary::mcptools
