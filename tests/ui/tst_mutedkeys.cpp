// The one rule for a global hotkey: chips, buttons, tooltips and menu rows show
// its key only while the hotkey service holds it; otherwise the key is left out
// and a note says so and where the action is reached instead. Keys of the
// program's own windows stay keys.
#include "tests/support/english.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "tests/ui/kitfixture.h"
#include "ui/button.h"
#include "ui/kbd.h"
#include "ui/keymenu.h"
#include "ui/palette.h"

#include <QAction>
#include <QFontMetrics>
#include <QPainter>

using namespace tessary;
using ui::KeyReach;

namespace {

// Whether any pixel of the image inside `area` has exactly this colour.
bool hasColour(const QImage& img, const QRect& area, const QColor& colour)
{
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (QColor(img.pixel(x, y)).rgb() == colour.rgb())
                return true;
    return false;
}

// Points the query at a set of held combinations, as the hotkey service would answer.
void holdKeys(const QStringList& held)
{
    ui::setGlobalKeyQuery([held](const QKeySequence& keys) {
        return held.contains(keys.toString(QKeySequence::PortableText));
    });
}

}  // namespace

class TestMutedKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_kit = std::make_unique<test::KitApp>("tst_mutedkeys"); }
    void cleanup() { ui::setGlobalKeyQuery({}); }
    void cleanupTestCase() { m_kit.reset(); }

    void whatIsMuted_data()
    {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<int>("reach");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("muted");
        const int global = int(KeyReach::Global), window = int(KeyReach::Window);
        QTest::newRow("global, none held") << QStringList{} << global << "F7" << true;
        QTest::newRow("global, held") << QStringList{"F7"} << global << "F7" << false;
        QTest::newRow("global, another key held") << QStringList{"F6"} << global << "F7" << true;
        QTest::newRow("global chord, held") << QStringList{"Ctrl+Alt+R"} << global << "Ctrl+Alt+R" << false;
        QTest::newRow("several, all held") << QStringList{"F7", "F8", "F9"} << global << "F7 / F8 / F9" << false;
        QTest::newRow("several, one not held") << QStringList{"F7", "F9"} << global << "F7 / F8 / F9" << true;
        QTest::newRow("window key, none held") << QStringList{} << window << "F7" << false;
        QTest::newRow("window key, held") << QStringList{"F7"} << window << "F7" << false;
    }
    void whatIsMuted()
    {
        QFETCH(QStringList, held);
        QFETCH(int, reach);
        QFETCH(QString, keys);
        QFETCH(bool, muted);
        holdKeys(held);
        const auto r = KeyReach(reach);
        QCOMPARE(ui::keyMuted(r, keys), muted);

        QWidget host;
        auto* chip = new ui::Kbd(keys, &host);
        chip->setReach(r, QStringLiteral("点这个按钮"));
        host.show();
        QCOMPARE(chip->isMuted(), muted);
        QCOMPARE(chip->isVisible(), !muted);  // a key that is not held is not shown
        QCOMPARE(chip->toolTip(), muted ? ui::mutedKeyNote(keys, QStringLiteral("点这个按钮")) : QString());

        ui::Button button(QStringLiteral("从剪贴板钉图"), ui::Button::Variant::Primary);
        button.setToolTip(QStringLiteral("自己的提示"));
        button.setKbd(keys, r, QStringLiteral("点这个按钮"));
        QCOMPARE(button.kbdMuted(), muted);
        QCOMPARE(button.kbd(), keys);
        QCOMPARE(button.shownKbd(), muted ? QString() : keys);
        QCOMPARE(button.toolTip(), QStringLiteral("自己的提示"));
        QCOMPARE(button.shownToolTip().contains(QStringLiteral("不可用")), muted);
        QVERIFY(button.shownToolTip().startsWith(QStringLiteral("自己的提示")));

        const QString tip = ui::keyToolTip(QStringLiteral("钉桌面"), keys, r, QStringLiteral("点这个按钮"));
        QVERIFY(tip.contains(QStringLiteral("钉桌面")));
        QVERIFY(tip.contains(keys));
        QCOMPARE(tip.contains(QStringLiteral("不可用")), muted);
        // Not named beside the action as if it worked.
        QCOMPARE(tip.contains(QStringLiteral("(%1)").arg(keys)), !muted);
    }

    // A muted key takes no room: the button is as wide as one without a key.
    void mutedButtonKeepsNoRoomForTheKey()
    {
        ui::Button plain(QStringLiteral("全部显示"), ui::Button::Variant::Default);
        ui::Button muted(QStringLiteral("全部显示"), ui::Button::Variant::Default);
        muted.setKbd(QStringLiteral("F9"), KeyReach::Global, QStringLiteral("点这个按钮"));
        QCOMPARE(muted.sizeHint().width(), plain.sizeHint().width());
        holdKeys({QStringLiteral("F9")});
        ui::Button live(QStringLiteral("全部显示"), ui::Button::Variant::Default);
        live.setKbd(QStringLiteral("F9"), KeyReach::Global, QStringLiteral("点这个按钮"));
        QVERIFY(live.sizeHint().width() > plain.sizeHint().width());
    }

    void noteNamesKeyAndWayIn()
    {
        const QString note = ui::mutedKeyNote(QStringLiteral("Ctrl+Alt+R"), QStringLiteral("点「开始录制」"));
        QVERIFY(note.contains(QStringLiteral("Ctrl+Alt+R")));
        QVERIFY(note.contains(QStringLiteral("这个桌面")));
        QVERIFY(note.endsWith(QStringLiteral("点「开始录制」")));
        QVERIFY(!ui::mutedKeyNote(QStringLiteral("F6"), {}).contains(QStringLiteral("——")));
        // A key that is cleared shows nothing and explains nothing.
        ui::Button button(QStringLiteral("开始录制"), ui::Button::Variant::Default);
        button.setKbd(QString(), KeyReach::Global, QStringLiteral("x"));
        QVERIFY(!button.kbdMuted());
        QVERIFY(button.shownToolTip().isEmpty());
        QCOMPARE(ui::keyToolTip(QStringLiteral("钉桌面"), QString(), KeyReach::Global, {}), QStringLiteral("钉桌面"));
    }

    // The note is one translatable sentence: in English the key and the way
    // in sit inside it, not glued on behind a Chinese separator.
    void noteIsOneSentenceInEnglish()
    {
        test::English english;
        QVERIFY(english.ok());
        const QString way = QStringLiteral("click this button");
        const QString note = ui::mutedKeyNote(QStringLiteral("F7"), way);
        QVERIFY2(note.startsWith(QStringLiteral("The global hotkey F7 ")), qPrintable(note));
        QVERIFY2(note.contains(way), qPrintable(note));
        QVERIFY2(!note.contains(QStringLiteral("——")), qPrintable(note));
        QCOMPARE(ui::mutedKeyNote(QStringLiteral("F7"), {}),
                 QStringLiteral("The global hotkey F7 is not available on this desktop"));
    }

    void mutedChipDrawing()
    {
        const QString text = QStringLiteral("F6");
        const QSize size = ui::Kbd::chipSize(text);
        QImage live(size, QImage::Format_ARGB32), muted(size, QImage::Format_ARGB32);
        live.fill(Qt::transparent);
        muted.fill(Qt::transparent);
        {
            QPainter p(&live);
            ui::Kbd::paintChip(&p, live.rect(), text);
        }
        {
            QPainter p(&muted);
            ui::Kbd::paintChip(&p, muted.rect(), text, true);
        }
        // Same size and place, but no key-cap fill or heavy bottom edge, and
        // its text in the muted ink rather than the live one.
        const QPoint inside(3, size.height() / 2);
        QCOMPARE(QColor(live.pixel(inside)).rgb(), ui::c(ui::Role::SurfaceOverlay).rgb());
        QCOMPARE(qAlpha(muted.pixel(inside)), 0);
        QVERIFY(qAlpha(muted.pixel(size.width() / 2, size.height() - 2)) == 0);
        const QRect textArea(2, 3, size.width() - 4, size.height() - 6);
        QVERIFY(hasColour(live, textArea, ui::c(ui::Role::TextSecondary)));
        QVERIFY(!hasColour(muted, textArea, ui::c(ui::Role::TextSecondary)));
        QVERIFY(hasColour(muted, textArea, ui::mutedKeyInk()));
    }

    void menuRowsLeaveOutKeysNotHeld()
    {
        ui::KeyMenu menu;
        menu.setStyleSheet(QStringLiteral("QMenu{background:#202020;color:#ffffff;font-size:13px;}"
                                          "QMenu::item{padding:4px 24px 4px 12px;background:transparent;}"));
        QVERIFY(menu.toolTipsVisible());
        QAction* muted = menu.addAction(QStringLiteral("区域截图"));
        ui::KeyMenu::setRowKey(muted, QKeySequence(QStringLiteral("F6")), KeyReach::Global, QStringLiteral("点这一行"));
        QAction* plain = menu.addAction(QStringLiteral("设置…"));
        QVERIFY(ui::KeyMenu::rowKeyMuted(muted));
        QVERIFY(!ui::KeyMenu::rowKeyMuted(plain));
        QVERIFY(!muted->isShortcutVisibleInContextMenu());
        QCOMPARE(muted->shortcut(), QKeySequence(QStringLiteral("F6")));
        QVERIFY(muted->toolTip().contains(QStringLiteral("F6")));
        QVERIFY(muted->toolTip().endsWith(QStringLiteral("点这一行")));

        menu.popup(QPoint(100, 100));
        QVERIFY(test::waitExposed(&menu));
        const QImage shot = menu.grab().toImage();
        const QRect row = menu.actionGeometry(muted);
        // The key is neither drawn nor given room: the menu is as wide as
        // the same rows without any key.
        QVERIFY(!hasColour(shot, row, ui::mutedKeyInk()));
        QVERIFY(hasColour(shot, row, Qt::white));
        ui::KeyMenu bare;
        bare.setStyleSheet(menu.styleSheet());
        bare.addAction(QStringLiteral("区域截图"));
        bare.addAction(QStringLiteral("设置…"));
        QCOMPARE(menu.sizeHint().width(), bare.sizeHint().width());

        // A held key is the style's own shortcut text, and a cleared one
        // takes its note with it.
        holdKeys({QStringLiteral("F6")});
        ui::KeyMenu::setRowKey(muted, QKeySequence(QStringLiteral("F6")), KeyReach::Global, QStringLiteral("点这一行"));
        QVERIFY(!ui::KeyMenu::rowKeyMuted(muted));
        QVERIFY(muted->isShortcutVisibleInContextMenu());
        QVERIFY(!muted->toolTip().contains(QStringLiteral("不可用")));
        menu.hide();
        QVERIFY(menu.sizeHint().width() > bare.sizeHint().width());
        ui::setGlobalKeyQuery({});
        ui::KeyMenu::setRowKey(muted, QKeySequence(), KeyReach::Global, QStringLiteral("点这一行"));
        QVERIFY(!ui::KeyMenu::rowKeyMuted(muted));
        QVERIFY(!muted->isShortcutVisibleInContextMenu());
        menu.hide();
    }

private:
    std::unique_ptr<test::KitApp> m_kit;
};

TESSARY_TEST_MAIN_NOAPP(TestMutedKeys)
#include "tst_mutedkeys.moc"
