// The shortcut cheat sheet: its sections and rows from the settings of the
// moment it is built, the texts that say what this platform does, the
// title-bar drag, and restyling on theme changes.

#include "capture/cheatsheetdialog.h"
#include "core/application.h"
#include "core/configmanager.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/palette.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

using namespace tessary;

namespace {

QStringList texts(const QWidget& w, const QString& objectName)
{
    QStringList out;
    for (const QLabel* l : w.findChildren<QLabel*>(objectName))
        out << l->text();
    return out;
}

// The description next to a key label, or a null string.
QString descriptionFor(const QWidget& w, const QString& description)
{
    const QStringList d = texts(w, QStringLiteral("CheatDesc"));
    return d.contains(description) ? description : QString();
}

void sendMouse(QWidget* w, QEvent::Type type, const QPoint& local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent ev(type, QPointF(local), w->mapToGlobal(QPointF(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

}  // namespace

class TestCheatsheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the X server");
    }

    void sectionsAndRows()
    {
        CheatsheetDialog sheet;
        QCOMPARE(sheet.objectName(), QStringLiteral("CheatsheetDialog"));
        QCOMPARE(sheet.size(), QSize(580, 820));
        QVERIFY(sheet.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(texts(sheet, "CheatSection"),
                 (QStringList{"全局快捷键", "截图覆盖层", "标注工具单键切换", "钉图窗口"}));
        const QStringList keys = texts(sheet, "CheatKbd");
        QCOMPARE(keys.mid(0, 8), (QStringList{"F6", "Ctrl+F6", "Ctrl+Alt+H", "Ctrl+Alt+R", "F7", "F8", "F9", "F1"}));
        QCOMPARE(keys.size(), 8 + 10 + 3 + 6);
        // The tools' letters and names are the tool table's, four to a row,
        // in its order; the overlay answers the cheat sheet's key too.
        QCOMPARE(keys.mid(18, 3), (QStringList{"R / O / A / L", "P / T / M / B", "N / K / H / G"}));
        QVERIFY(!descriptionFor(sheet, "计数 / 图章 / 高亮笔 / 标注框").isNull());
        QCOMPARE(keys.at(17), QStringLiteral("F1"));
        QVERIFY(keys.contains("Shift+←↑↓→"));
        QVERIFY(keys.contains("Ctrl+[ / Ctrl+]"));
        // This build records GIF only and registers no global hotkeys: the
        // texts say so instead of promising more.
        QVERIFY(!descriptionFor(sheet, "录屏（GIF）").isNull());
        QVERIFY(descriptionFor(sheet, "录屏（GIF / MP4）").isNull());
        const QStringList desc = texts(sheet, "CheatDesc");
        QVERIFY(std::any_of(desc.begin(), desc.end(), [](const QString& t) {
            return t.contains("不注册全局快捷键") && t.contains("托盘菜单");
        }));
        for (const QLabel* l : sheet.findChildren<QLabel*>("CheatKbd"))
            QVERIFY(l->minimumWidth() >= 140);
        QVERIFY(sheet.findChild<QToolButton*>("TitleClose"));
    }

    void mp4RowWhenSupported()
    {
        CheatsheetDialog::setMp4Support([] { return true; });
        CheatsheetDialog sheet;
        CheatsheetDialog::setMp4Support({});
        QVERIFY(!descriptionFor(sheet, "录屏（GIF / MP4）").isNull());
    }

    void clearedHotkeys()
    {
        ConfigManager& config = ConfigManager::instance();
        config.setCheatsheetHotkey(QKeySequence());
        config.setHidePinsHotkey(QKeySequence());
        CheatsheetDialog sheet;
        // The cheat-sheet row goes; any other cleared hotkey keeps its row, empty.
        QVERIFY(descriptionFor(sheet, "打开本速查表").isNull());
        QVERIFY(!descriptionFor(sheet, "隐藏所有钉图").isNull());
        const QStringList keys = texts(sheet, "CheatKbd");
        QCOMPARE(keys.mid(0, 7), (QStringList{"F6", "Ctrl+F6", "Ctrl+Alt+H", "Ctrl+Alt+R", "F7", "", "F9"}));
        // A later change does not reach a sheet that was already built.
        config.setCheatsheetHotkey(QKeySequence("F2"));
        QVERIFY(descriptionFor(sheet, "打开本速查表").isNull());
        config.setHidePinsHotkey(QKeySequence("F8"));
        config.setCheatsheetHotkey(QKeySequence("F1"));
    }

    // A key stored as the symbol a shifted key types (as Qt once reported
    // Ctrl+Shift+1) is listed as the key pressed; the setting stays as it was.
    void storedSymbolListedAsTheKey_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("listed");
        QTest::newRow("symbol") << "Ctrl+Shift+!" << "Ctrl+Shift+1";
        QTest::newRow("another symbol") << "Ctrl+Alt+Shift+#" << "Ctrl+Alt+Shift+3";
        QTest::newRow("the key itself") << "Ctrl+Shift+1" << "Ctrl+Shift+1";
    }
    void storedSymbolListedAsTheKey()
    {
        QFETCH(QString, stored);
        QFETCH(QString, listed);
        ConfigManager& config = ConfigManager::instance();
        const QKeySequence before = config.toggleHistoryHotkey();
        const auto restore = qScopeGuard([&] { config.setToggleHistoryHotkey(before); });
        config.setToggleHistoryHotkey(QKeySequence::fromString(stored, QKeySequence::PortableText));
        CheatsheetDialog sheet;
        QCOMPARE(texts(sheet, "CheatKbd").value(2), listed);
        QCOMPARE(config.toggleHistoryHotkey().toString(QKeySequence::PortableText), stored);
    }

    void buttonsHide()
    {
        CheatsheetDialog sheet;
        sheet.show();
        QVERIFY(test::waitExposed(&sheet));
        sheet.findChild<QToolButton*>("TitleClose")->click();
        QVERIFY(!sheet.isVisible());
        sheet.show();
        QPushButton* ok = nullptr;
        for (QPushButton* b : sheet.findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("确定"))
                ok = b;
        }
        QVERIFY(ok);
        QVERIFY(ok->styleSheet().contains(ui::c(ui::Role::BrandPrimary).name()));
        ok->click();
        QVERIFY(!sheet.isVisible());
        sheet.show();
        QTest::keyClick(&sheet, Qt::Key_Escape);
        QVERIFY(!sheet.isVisible());
    }

    void titleBarDrag()
    {
        CheatsheetDialog sheet;
        sheet.show();
        QVERIFY(test::waitExposed(&sheet));
        const QPoint start = sheet.pos();
        // Below the title bar, or with the right button: no drag.
        sendMouse(&sheet, QEvent::MouseButtonPress, QPoint(200, 60), Qt::LeftButton, Qt::LeftButton);
        sendMouse(&sheet, QEvent::MouseMove, QPoint(260, 90), Qt::NoButton, Qt::LeftButton);
        sendMouse(&sheet, QEvent::MouseButtonRelease, QPoint(260, 90), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(sheet.pos(), start);
        sendMouse(&sheet, QEvent::MouseButtonPress, QPoint(200, 10), Qt::RightButton, Qt::RightButton);
        sendMouse(&sheet, QEvent::MouseMove, QPoint(260, 40), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(sheet.pos(), start);
        sendMouse(&sheet, QEvent::MouseButtonRelease, QPoint(260, 40), Qt::RightButton, Qt::NoButton);
        // On the title bar with the left button: it follows; a move without the button does not.
        sendMouse(&sheet, QEvent::MouseButtonPress, QPoint(200, 10), Qt::LeftButton, Qt::LeftButton);
        sendMouse(&sheet, QEvent::MouseMove, QPoint(200, 10), Qt::NoButton, Qt::NoButton);
        QCOMPARE(sheet.pos(), start);
        sendMouse(&sheet, QEvent::MouseMove, QPoint(230, 30), Qt::NoButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(sheet.pos(), start + QPoint(30, 20), test::windowWaitMs());
        sendMouse(&sheet, QEvent::MouseButtonRelease, QPoint(230, 30), Qt::LeftButton, Qt::NoButton);
    }

    void themeChangeRestyles()
    {
        ConfigManager& config = ConfigManager::instance();
        CheatsheetDialog sheet;
        const QString before = sheet.styleSheet();
        QPushButton* ok = nullptr;
        for (QPushButton* b : sheet.findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("确定"))
                ok = b;
        }
        const QString okBefore = ok->styleSheet();
        const QString theme = config.theme();
        config.setTheme(theme == QStringLiteral("light") ? QStringLiteral("dark") : QStringLiteral("light"));
        Application::instance()->applyTheme();
        QTRY_VERIFY(sheet.styleSheet() != before);
        QCOMPARE(sheet.styleSheet(), CheatsheetDialog::qss());
        QCOMPARE(ok->styleSheet(), okBefore);  // the OK button keeps its colours
        config.setTheme(theme);
        Application::instance()->applyTheme();
    }
};

// The program's own application object, so theme changes reach the sheet.
TESSARY_TEST_ENTRY(argc, argv)
{
    tessary::test::isolateUserFolders();
    Application app(argc, argv);
    app.initialize();
    TestCheatsheet tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_cheatsheet.moc"
