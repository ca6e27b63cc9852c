#pragma once

// Did a window's visible content change? A 48 x 48 grid of the darkest and
// brightest grey level of each cell, its comparison, and the before/after
// check that the click tools wrap around an action.

#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QtGlobal>

namespace tessary::mcptools {

// 2304 cells, row-major, high byte darkest, low byte brightest; empty when
// no fingerprint could be taken.
QList<quint16> changeFingerprint(const QPixmap& image);

struct FingerprintDiff {
    qint32 changedCells = 0;
    QRect bounds = QRect(QPoint(0, 0), QPoint(-1, -1));  // in cells, inclusive edges
};
// A cell changed when its darkest or brightest level moved by 10 or more.
FingerprintDiff diffFingerprints(const QList<quint16>& before, const QList<quint16>& after);

struct ClickVerifier {
    quint64 hwnd = 0;
    QList<quint16> baseline;
    bool armed = false;
};
ClickVerifier beginClickVerify(quint64 hwnd);
// The warning to append when nothing visibly changed 150 ms after the
// action, else empty.
QString finishClickVerify(const ClickVerifier& verifier, const QString& label);

}  // namespace tessary::mcptools
