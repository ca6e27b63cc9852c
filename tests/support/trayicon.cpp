/*
 * Finds Qt's tray window among the application's top-level widgets, grabs its pixels from the
 * screen and counts the coloured ones. Without a visible icon the grab gives a null image, which
 * has no rows and so counts as 0.
 */
#include "tests/support/trayicon.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace tessary::test {

QWidget* trayIconWidget()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("QSystemTrayIconSys"))
            return w;
    }
    return nullptr;
}

QImage trayIconOnScreen()
{
    QWidget* icon = trayIconWidget();
    if (!icon || !icon->isVisible())
        return {};
    return QGuiApplication::primaryScreen()->grabWindow(icon->winId()).toImage();
}

int colouredPixels(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            // (200, 170, 160) spreads by exactly 40 and counts; (200, 170, 161) spreads by 39 and
            // does not.
            if (std::max({r, g, b}) - std::min({r, g, b}) >= 40)
                ++n;
        }
    }
    return n;
}

}  // namespace tessary::test
