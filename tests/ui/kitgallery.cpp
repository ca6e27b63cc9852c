// A gallery of the widget kit for looking at it: renders the message boxes,
// toasts and the icon set in the dark and the light theme into PNG files.
//
//   kitgallery <folder>     (run inside an X session, e.g. tests/support/session.sh)
#include "core/application.h"
#include "core/configmanager.h"
#include "tests/support/windowwait.h"
#include "ui/icondrawing.h"
#include "ui/iconfactory.h"
#include "ui/messagebox.h"
#include "ui/palette.h"
#include "ui/toastnotification.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <QTimer>

using namespace tessary;
using IconFactory::Kind;

namespace {

// Keeps only the value column of each entry in iconkinds.def, so a kind added there reaches the
// icon sheet without a change here.
constexpr int kKinds[] = {
#define TX_ICON(kind, value, source, file) value,
#include "ui/iconkinds.def"
#undef TX_ICON
};

QImage iconSheet()
{
    const int columns = 14;
    const int cell = 64;
    // Rounds up so that a part-filled last row still gets its height: 29 kinds in 14 columns give
    // (29 + 13) / 14 = 3 rows.
    const int rows = (int(std::size(kKinds)) + columns - 1) / columns;
    QImage sheet(columns * cell, rows * cell + 96, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(ui::c(ui::Role::SurfaceBase));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    int i = 0;
    for (int value : kKinds) {
        const int x = (i % columns) * cell;
        const int y = (i / columns) * cell;
        // Each kind is drawn at 24 and at 16 pixels side by side, over x 8 to 32 and 36 to 52 of
        // its cell; its number goes below both, from y 40.
        IconFactory::make(Kind(value), ui::c(ui::Role::TextPrimary))
            .paint(&p, QRect(x + 8, y + 6, 24, 24));
        IconFactory::make(Kind(value), ui::c(ui::Role::BrandBright))
            .paint(&p, QRect(x + 36, y + 12, 16, 16));
        p.setPen(ui::c(ui::Role::TextSecondary));
        p.drawText(QRect(x, y + 40, cell, 16), Qt::AlignCenter, QString::number(value));
        ++i;
    }
    // The logos start 8 pixels under the last row and are at most 64 high, so they fit in the 96
    // pixels added to the sheet's height.
    const int y = rows * cell + 8;
    p.drawPixmap(8, y, IconFactory::appLogoIcon().pixmap(QSize(64, 64)));
    p.drawPixmap(88, y, IconFactory::appLogoIconWithRecordingBadge().pixmap(QSize(64, 64)));
    p.drawPixmap(168, y, IconFactory::appLogoIconWithDevBadge().pixmap(QSize(64, 64)));
    // The small logos are set lower to share the large ones' middle line: 24 + 16 / 2 and 20 + 24
    // / 2 both give 32.
    p.drawPixmap(248, y + 24, IconFactory::appLogoIconWithDevBadge().pixmap(QSize(16, 16)));
    p.drawPixmap(272, y + 20, IconFactory::appLogoIcon().pixmap(QSize(24, 24)));
    return sheet;
}

// The code drawings alone, also those that stand in for a missing SVG.
QImage drawingSheet()
{
    const int columns = 12;
    const int cell = 72;
    QList<int> drawn;
    for (int value : kKinds)
        if (value <= 51)
            drawn << value;
    // Counted from the filtered list, so the values left out leave no gaps in the grid.
    const int rows = (int(drawn.size()) + columns - 1) / columns;
    QImage sheet(columns * cell, rows * cell, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(ui::c(ui::Role::SurfaceBase));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(10);
    for (int i = 0; i < drawn.size(); ++i) {
        const int x = (i % columns) * cell;
        const int y = (i / columns) * cell;
        // The transform must end with this drawing: without the restore, the label and the later
        // cells would be shifted and scaled too.
        p.save();
        p.translate(x + 12, y + 4);
        p.scale(2.0, 2.0);
        // Enlarges by a further 1.125 about the point (12, 12), which stays in place. Together
        // with the doubling, 0 to 24 lands on x + 9 to x + 63 and y + 1 to y + 55, just above the
        // label at y + 56.
        p.translate(12, 12);
        p.scale(1.125, 1.125);
        p.translate(-12, -12);
        IconFactory::detail::drawKind_(p, Kind(drawn[i]), ui::c(ui::Role::TextPrimary));
        p.restore();
        p.setFont(font);
        p.setPen(ui::c(ui::Role::TextSecondary));
        p.drawText(QRect(x, y + 56, cell, 14), Qt::AlignCenter, QString::number(drawn[i]));
    }
    return sheet;
}

// A failed write only warns, so the remaining pictures are still made and the program still
// returns 0.
void save(const QImage& image, const QString& path)
{
    if (!image.save(path))
        qWarning("could not write %s", qPrintable(path));
}

}  // namespace

// Goes through the whole gallery once per theme: both sheets are painted into images, then message
// boxes and toasts are shown as real windows and grabbed. The theme's name ends each file name, so
// the two rounds do not overwrite each other.
int main(int argc, char** argv)
{
    Application app(argc, argv);
    app.initialize();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("kit-gallery");
    QDir().mkpath(out);

    for (const char* theme : {"dark", "light"}) {
        // Comes before the drawing because the sheets ask ui::c for their colours while they are
        // painted.
        ConfigManager::instance().setTheme(QString::fromLatin1(theme));
        const QString suffix = QStringLiteral("_%1.png").arg(QLatin1String(theme));
        save(iconSheet(), out + QStringLiteral("/icons") + suffix);
        save(drawingSheet(), out + QStringLiteral("/drawings") + suffix);

        const struct {
            TessaryMessageBox::Kind kind;
            const char* name;
            QString title;
            QString text;
            QString cancel;
        } boxes[] = {
            {TessaryMessageBox::Question, "confirm", QStringLiteral("删除截图"),
             QStringLiteral("确定要删除 <b>shot-0042.png</b> 吗？此操作无法撤销。"),
             QStringLiteral("否")},
            {TessaryMessageBox::Warning, "warning", QStringLiteral("Tessary"),
             QStringLiteral("全局热键在此平台上尚未实现，热键 Ctrl+Shift+A 未注册。"), QString()},
            {TessaryMessageBox::Critical, "critical", QStringLiteral("Tessary"),
             QStringLiteral("未检测到系统托盘，程序无法启动。"), QString()},
            {TessaryMessageBox::Info, "info", QStringLiteral("关于"),
             QStringLiteral("Tessary 3.1.0"), QString()},
        };
        for (const auto& b : boxes) {
            // An empty cancel text empties the argument before it as well, so only the question
            // box passes 是 and 否. Each box is destroyed at the end of its round, before the next
            // one is shown.
            TessaryMessageBox box(nullptr, b.kind, b.title, b.text,
                                  b.cancel.isEmpty() ? QString() : QStringLiteral("是"), b.cancel);
            box.move(100, 100);
            box.show();
            if (!test::waitExposed(&box))
                qWarning("box not exposed");
            // Keeps the event loop running a little longer, so that paints still pending are
            // handled before the grab.
            QTest::qWait(50);
            save(box.grab().toImage(),
                 out + QStringLiteral("/msgbox_%1").arg(QLatin1String(b.name)) + suffix);
        }

        ToastNotification::notify(QStringLiteral("Tessary · 已保存"),
                                  QStringLiteral("截图已保存到 ~/Pictures/Tessary/Screenshots"), 60000,
                                  [] {});
        QTest::qWait(300);
        // The toast is looked up by its type among the top-level widgets. Each visible one is
        // saved to the same path, so an earlier toast still up could replace this picture; when
        // none is visible, no file is written.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && qobject_cast<ToastNotification*>(w))
                save(w->grab().toImage(), out + QStringLiteral("/toast_timed") + suffix);
        QImage thumb(800, 500, QImage::Format_RGB32);
        thumb.fill(QColor(0x35, 0x61, 0x8e));
        {
            // The inner scope ends the painter before thumb is converted to a pixmap. The block
            // lies left of and above the middle, so a flipped thumbnail can be told from an
            // upright one.
            QPainter p(&thumb);
            p.fillRect(100, 100, 300, 200, QColor(0xe0, 0xa0, 0x30));
        }
        ToastNotification::notifyThumbnail(QStringLiteral("Tessary · 截图完成"),
                                           QPixmap::fromImage(thumb), [] {}, [] {}, 60000);
        QTest::qWait(300);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && qobject_cast<ToastNotification*>(w))
                save(w->grab().toImage(), out + QStringLiteral("/toast_thumbnail") + suffix);
        ToastNotification::notifyPersistent(QStringLiteral("Tessary · 识别中"),
                                            QStringLiteral("正在识别文字，请稍候…"));
        QTest::qWait(300);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && qobject_cast<ToastNotification*>(w))
                save(w->grab().toImage(), out + QStringLiteral("/toast_persistent") + suffix);
        ToastNotification::dismissPersistent();
        // Gives the dismissed toast time to go before the next theme's round, whose search would
        // otherwise find it still visible.
        QTest::qWait(400);
    }
    return 0;
}
