// The pins page as a view: counts, filter, cards, the session card and the
// signals it reports; nothing here touches a real pin.

#include "pins/pinspanel.h"

#include "tests/support/english.h"
#include "tests/support/testenv.h"
#include "ui/empty.h"
#include "ui/switch.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tessary;

namespace {

// Builds a pin whose values are chosen to expose display mistakes: a zoom that does not round
// trivially, a screen label containing markup, and a plain white thumbnail so that dimming can be
// measured from one pixel. An empty origin can be passed to reach the unknown-origin text.
PinInfo pin(quint64 id, bool hidden, bool through, const QString& origin = QStringLiteral("截图"))
{
    PinInfo p;
    p.id = id;
    p.title = QStringLiteral("pin %1").arg(id);
    p.origin = origin;
    p.logicalSize = QSize(320, 200);
    // 1.256 is 125.6 percent, so cardsFollowState expects "126%"; a panel that truncated would
    // show 125%.
    p.zoom = 1.256;
    p.screenLabel = QStringLiteral("Screen <b>1</b>");
    p.hidden = hidden;
    p.clickThrough = through;
    QPixmap thumb(246, 138);
    thumb.fill(QColor(255, 255, 255));
    p.thumbnail = thumb;
    return p;
}

// Collects cards by object name in the order findChildren returns them. Callers index the result
// by list position, so element 0 is expected to be the first pin.
QList<QWidget*> cards(PinsPanel& page)
{
    QList<QWidget*> out;
    for (QWidget* w : page.findChildren<QWidget*>(QStringLiteral("PinCard"))) {
        if (w->parent())  // rebuilt cards leave through deleteLater
            out << w;
    }
    return out;
}

// Callers that compare the result with a one-element list also check that exactly one label with
// that object name exists under root.
QStringList labelTexts(QWidget* root, const QString& name)
{
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>(name))
        out << l->text();
    return out;
}

// Looks up by accessible name because visible text is not a stable key: icon buttons have none and
// the restore button's text changes with its count. Returns the first match or null, so tests can
// also assert that a button is absent.
QPushButton* buttonNamed(QWidget* root, const QString& accessibleName)
{
    for (QPushButton* b : root->findChildren<QPushButton*>()) {
        if (b->accessibleName() == accessibleName)
            return b;
    }
    return nullptr;
}

}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data only supplies rows
// for the slot of the same name, so the two names must stay paired. Each run builds its own
// PinsPanel, so no panel state passes between tests or rows. Q_OBJECT in a .cpp file is why the
// moc output is included at the end.
class TestPinsPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countsAndSummary_data();
    void countsAndSummary();
    void filterMatchingNothingShowsEmptyGrid();
    void cardsFollowState();
    void cardActions();
    void cardButtonTextWhole_data();
    void cardButtonTextWhole();
    void sessionCard_data();
    void sessionCard();
    void switchReportsOnlyClicks();
    void thumbBox();
    void walkRestoresState();
    void hiddenPageMakesCardsWhenShown();
};

void TestPinsPanel::countsAndSummary_data()
{
    QTest::addColumn<QList<PinInfo>>("pins");
    QTest::addColumn<QStringList>("filterTexts");
    QTest::addColumn<QString>("summary");
    QTest::newRow("none") << QList<PinInfo>{}
                          << QStringList{QStringLiteral("全部（0）"), QStringLiteral("显示中（0）"),
                                         QStringLiteral("已隐藏（0）"), QStringLiteral("点击穿透（0）")}
                          << QStringLiteral("桌面上没有钉图");
    // A click-through pin still counts as shown: pins 1 and 3 give 2 shown, pin 2 gives 1 hidden,
    // and pin 3 is counted again as click-through. The parts therefore add up to 4 for 3 pins.
    QTest::newRow("three, one hidden, one click-through")
        << QList<PinInfo>{pin(1, false, false), pin(2, true, false), pin(3, false, true)}
        << QStringList{QStringLiteral("全部（3）"), QStringLiteral("显示中（2）"), QStringLiteral("已隐藏（1）"),
                       QStringLiteral("点击穿透（1）")}
        << QStringLiteral("3 张钉图 · 2 张显示中 · 1 张已隐藏 · 1 张点击穿透");
    // With no click-through pins that part is dropped from the summary, while the hidden part
    // stays even at 0.
    QTest::newRow("no click-through part") << QList<PinInfo>{pin(1, false, false)}
                                           << QStringList{QStringLiteral("全部（1）"), QStringLiteral("显示中（1）"),
                                                          QStringLiteral("已隐藏（0）"), QStringLiteral("点击穿透（0）")}
                                           << QStringLiteral("1 张钉图 · 1 张显示中 · 0 张已隐藏");
}

void TestPinsPanel::countsAndSummary()
{
    QFETCH(QList<PinInfo>, pins);
    QFETCH(QStringList, filterTexts);
    QFETCH(QString, summary);
    PinsPanel page;
    page.resize(900, 700);
    // Cards are made only while the page is shown, and isVisible() below is false for any child of
    // a hidden window.
    page.show();
    QSignalSpy spy(&page, &PinsPanel::summaryChanged);
    page.setPins(pins);
    // One setPins call must report exactly one summary, even for an empty list.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last().at(0).toString(), summary);
    auto* filter = page.findChild<QComboBox*>(QStringLiteral("PinFilter"));
    QStringList texts;
    // Reads every entry, so an extra or missing filter choice fails as well as a wrong count.
    for (int i = 0; i < filter->count(); ++i)
        texts << filter->itemText(i);
    QCOMPARE(texts, filterTexts);
    QCOMPARE(cards(page).size(), pins.size());
    auto* empty = page.findChild<ui::Empty*>();
    QCOMPARE(empty->isVisible(), pins.isEmpty());
    QCOMPARE(page.findChild<QWidget*>(QStringLiteral("PinGrid"))->isVisible(), !pins.isEmpty());
}

void TestPinsPanel::filterMatchingNothingShowsEmptyGrid()
{
    PinsPanel page;
    page.show();
    page.setPins({pin(1, false, false), pin(2, false, false)});
    // Index 2 is the hidden filter, following the order all, shown, hidden, click-through. Neither
    // pin is hidden, so nothing matches.
    page.findChild<QComboBox*>(QStringLiteral("PinFilter"))->setCurrentIndex(2);
    // No event loop runs between the filter change and this count. A card merely waiting for
    // deleteLater would still be found as a child, so removed cards must be detached from the page
    // at once.
    QCOMPARE(cards(page).size(), 0);
    // The empty view depends on the pin list, not on the filter result: two pins exist, so the
    // grid stays visible with no cards in it.
    QVERIFY(!page.findChild<ui::Empty*>()->isVisible());
    QVERIFY(page.findChild<QWidget*>(QStringLiteral("PinGrid"))->isVisible());
    page.findChild<QComboBox*>(QStringLiteral("PinFilter"))->setCurrentIndex(1);
    QCOMPARE(cards(page).size(), 2);
}

void TestPinsPanel::cardsFollowState()
{
    PinsPanel page;
    page.show();
    page.setPins({pin(1, true, false, QString()), pin(2, false, true)});
    const QList<QWidget*> all = cards(page);
    QCOMPARE(all.size(), 2);
    QWidget* hidden = all.at(0);
    QWidget* shown = all.at(1);
    // Hidden: dimmed thumbnail, the hidden tag, a show button; unknown origin.
    QVERIFY(labelTexts(hidden, QStringLiteral("PinStateTag")).contains(QStringLiteral("已隐藏")));
    QVERIFY(buttonNamed(hidden, QStringLiteral("显示钉图 pin 1")));
    QVERIFY(!buttonNamed(hidden, QStringLiteral("定位到屏幕 pin 1")));
    const QImage dimmed = hidden->findChild<QLabel*>(QStringLiteral("PinShot"))->pixmap().toImage();
    // The source thumbnail is pure white, so a red value under 250 can only come from dimming; the
    // shown card below must keep the full 255.
    QVERIFY(dimmed.pixelColor(100, 100).red() < 250);
    QVERIFY(labelTexts(hidden, QStringLiteral("PinMeta")).contains(QStringLiteral("来源：未知")));
    // Shown in click-through: locate instead of show, the click-through and on-top tags.
    QVERIFY(buttonNamed(shown, QStringLiteral("定位到屏幕 pin 2")));
    QVERIFY(labelTexts(shown, QStringLiteral("PinStateTag")).contains(QStringLiteral("穿透")));
    QCOMPARE(labelTexts(shown, QStringLiteral("PinStateTagPin")), QStringList{QStringLiteral("置顶")});
    const QImage bright = shown->findChild<QLabel*>(QStringLiteral("PinShot"))->pixmap().toImage();
    QCOMPARE(bright.pixelColor(100, 100), QColor(255, 255, 255));
    QCOMPARE(labelTexts(shown, QStringLiteral("PinZoom")), QStringList{QStringLiteral("126%")});
    // The size shown is the logical one, not multiplied by the zoom, which would give about 402
    // pixels of width.
    QCOMPARE(labelTexts(shown, QStringLiteral("PinMono")), QStringList{QStringLiteral("320 × 200")});
    // Outside text is shown literally.
    for (QLabel* l : shown->findChildren<QLabel*>(QStringLiteral("PinMeta")))
        QCOMPARE(l->textFormat(), Qt::PlainText);
    QVERIFY(labelTexts(shown, QStringLiteral("PinMeta")).contains(QStringLiteral("Screen <b>1</b>")));
}

void TestPinsPanel::cardActions()
{
    PinsPanel page;
    page.show();
    page.setPins({pin(7, false, false), pin(8, true, false)});
    QSignalSpy actions(&page, &PinsPanel::pinActionRequested);
    // Names are plain UTF-8 char strings because QVERIFY2 takes a const char* message; they are
    // converted to QString for the lookup. Pin 7 is shown and so offers Locate, while the hidden
    // pin 8 offers Show.
    const struct {
        const char* name;
        quint64 id;
        PinAction action;
    } cases[] = {
        {"定位到屏幕 pin 7", 7, PinAction::Locate}, {"复制钉图 pin 7", 7, PinAction::Copy},
        {"编辑钉图 pin 7", 7, PinAction::Edit},      {"关闭钉图 pin 7", 7, PinAction::Close},
        {"显示钉图 pin 8", 8, PinAction::Show},
    };
    for (const auto& c : cases) {
        QPushButton* b = buttonNamed(&page, QString::fromUtf8(c.name));
        QVERIFY2(b, c.name);
        b->click();
        // Reading only the last signal is enough: neighbouring cases differ in id or action, so a
        // click that emitted nothing would leave the previous pair in place and fail.
        QCOMPARE(actions.last().at(0).value<quint64>(), c.id);
        QCOMPARE(actions.last().at(1).value<PinAction>(), c.action);
    }
    QSignalSpy paste(&page, &PinsPanel::pasteFromClipboardRequested);
    QSignalSpy history(&page, &PinsPanel::openHistoryRequested);
    buttonNamed(&page, QStringLiteral("从剪贴板钉图"))->click();
    // The pin list is not empty here, but click() needs an enabled button rather than a visible
    // one, so the empty-state button can be pressed too. Both paste buttons must lead to the same
    // signal, hence the count of 2.
    buttonNamed(&page, QStringLiteral("从剪贴板钉图（空态）"))->click();
    buttonNamed(&page, QStringLiteral("从历史里挑一张钉图"))->click();
    QCOMPARE(paste.count(), 2);
    QCOMPARE(history.count(), 1);
}

// A card is as wide in every language: its first button's text is whole
// in English too, beside the three icon buttons; where the text and its icon
// both fit (the Chinese ones, the short "Show") the icon stays.
void TestPinsPanel::cardButtonTextWhole_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("icon");
    QTest::newRow("zh locate") << false << false << QStringLiteral("定位到屏幕") << true;
    QTest::newRow("zh show") << false << true << QStringLiteral("显示") << true;
    // This row and the next show that dropping the icon depends on the text's width and not on the
    // language: the long English label loses it, the short one keeps it.
    QTest::newRow("en locate") << true << false << QStringLiteral("Locate on screen") << false;
    QTest::newRow("en show") << true << true << QStringLiteral("Show") << true;
}

void TestPinsPanel::cardButtonTextWhole()
{
    QFETCH(bool, english);
    QFETCH(bool, hidden);
    QFETCH(QString, text);
    QFETCH(bool, icon);
    // Declared before the page so that the page is built under the chosen language and destroyed
    // before this object is.
    test::English texts(english);
    QVERIFY(texts.ok());
    PinsPanel page;
    page.resize(900, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.setPins({pin(3, hidden, false)});
    const QList<QWidget*> all = cards(page);
    QCOMPARE(all.size(), 1);
    QPushButton* first = nullptr;
    // The icon buttons have empty text, which leaves the one labelled button as the match.
    for (QPushButton* b : all.first()->findChildren<QPushButton*>())
        if (!b->text().isEmpty())
            first = b;
    QVERIFY(first);
    QCOMPARE(first->text(), text);
    // The card was just created and its layout may still be pending. Activating it assigns the
    // button its real width now; otherwise width() could be a stale value.
    all.first()->layout()->activate();
    QVERIFY2(first->sizeHint().width() <= first->width(),
             qPrintable(QStringLiteral("needs %1 px, has %2").arg(first->sizeHint().width()).arg(first->width())));
    QCOMPARE(!first->icon().isNull(), icon);
}

void TestPinsPanel::sessionCard_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("restoreText");
    QTest::addColumn<QString>("tableText");
    QTest::addColumn<bool>("footnote");
    // An empty path stands for a database that is not ready, and it yields a placeholder instead
    // of a table location.
    QTest::newRow("nothing saved, no database")
        << 0 << QString() << QStringLiteral("恢复上次会话") << QStringLiteral("（数据库尚未就绪）") << false;
    // The path is built from the home directory at run time, so the shortening to "~" holds for
    // whichever user runs the test.
    QTest::newRow("three saved under home")
        << 3 << QDir::homePath() + QStringLiteral("/.local/share/Tessary/history.db")
        << QStringLiteral("恢复上次会话（3 张）") << QStringLiteral("~/.local/share/Tessary/history.db → pinned_sessions")
        << true;
}

void TestPinsPanel::sessionCard()
{
    QFETCH(int, rows);
    QFETCH(QString, path);
    QFETCH(QString, restoreText);
    QFETCH(QString, tableText);
    QFETCH(bool, footnote);
    PinsPanel page;
    page.show();
    PinsPanel::SessionInfo info;
    info.pinCount = rows;
    // 2097152 bytes must read "2.0 MB", so the panel divides by 1024 twice. Size and date are set
    // in the zero-row case too, which shows that the "never saved" text follows from the count
    // alone.
    info.storedBytes = 2 * 1024 * 1024;
    // Single-digit parts check the zero padding in "2026-03-04 05:06:07".
    info.lastSaved = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    info.databasePath = path;
    page.setSessionInfo(info);
    QPushButton* restore = buttonNamed(&page, QStringLiteral("恢复上次会话"));
    QVERIFY(restore);
    QCOMPARE(restore->text(), restoreText);
    QCOMPARE(restore->isEnabled(), rows > 0);
    // Starts false so that a missing clear button fails the three-row case.
    bool clearEnabled = false;
    for (QPushButton* b : page.findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("清空会话记录"))
            clearEnabled = b->isEnabled();
    }
    QCOMPARE(clearEnabled, rows > 0);
    QCOMPARE(labelTexts(&page, QStringLiteral("PinSessionPath")), QStringList{tableText});
    const QStringList values = labelTexts(&page, QStringLiteral("PinSessionVal"));
    QVERIFY(values.contains(rows > 0 ? QStringLiteral("2026-03-04 05:06:07（3 张 · 2.0 MB）")
                                     : QStringLiteral("尚未保存过会话")));
    QStringList emptyTexts;
    for (QLabel* l : page.findChild<ui::Empty*>()->findChildren<QLabel*>()) {
        // Labels hidden inside the empty view are skipped, so the footnote counts only when the
        // user would see it. No pins were set, which keeps the empty view itself on display.
        if (l->isVisibleTo(&page))
            emptyTexts << l->text();
    }
    QCOMPARE(emptyTexts.contains(QStringLiteral("上次会话里有 3 张 —— 用下面的「恢复上次会话」找回")), footnote);
}

void TestPinsPanel::switchReportsOnlyClicks()
{
    PinsPanel page;
    page.show();
    // The spy is attached before the first setSessionInfo so that a signal caused by setting the
    // switch from code would be caught.
    QSignalSpy toggled(&page, &PinsPanel::autoRestoreToggled);
    auto* sw = page.findChild<ui::Switch*>();
    PinsPanel::SessionInfo info;
    info.restoreOnStart = false;
    page.setSessionInfo(info);
    QVERIFY(!sw->isChecked());
    // This call really flips the switch, from off to on, and must still report nothing; only the
    // click further down does, with the new state false.
    info.restoreOnStart = true;
    page.setSessionInfo(info);
    QVERIFY(sw->isChecked());
    QCOMPARE(toggled.count(), 0);
    sw->click();
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(toggled.last().at(0).toBool(), false);
}

void TestPinsPanel::thumbBox()
{
    PinsPanel page;
    const qreal dpr = page.devicePixelRatioF();
    // The box is 246 by 138 logical pixels, each side rounded to the nearest device pixel. At a
    // ratio of 1.25 that is 307.5 by 172.5, giving 308 by 173, where truncation would lose a
    // pixel.
    QCOMPARE(page.thumbBoxDevicePx(), QSize(int(std::lround(246 * dpr)), int(std::lround(138 * dpr))));
    // At 1.5 the literal result is checked too, independent of the rounding formula above.
    if (qFuzzyCompare(dpr, 1.5))
        QCOMPARE(page.thumbBoxDevicePx(), QSize(369, 207));
}

void TestPinsPanel::walkRestoresState()
{
    PinsPanel page;
    page.show();
    page.setPins({pin(1, false, false)});
    QStringList states;
    // The callback runs once per state in a fixed order, with one filter step for each of the four
    // entries. The walk puts its own pins and session data in place on the way, so the checks
    // after it make sure the caller's single pin and untouched session info are back.
    page.walkAllVisualStates([&](const QString& s) { states << s; });
    QCOMPARE(states, (QStringList{QStringLiteral("empty"), QStringLiteral("cards"), QStringLiteral("filter:0"),
                                  QStringLiteral("filter:1"), QStringLiteral("filter:2"), QStringLiteral("filter:3"),
                                  QStringLiteral("session:has"), QStringLiteral("session:none")}));
    QCOMPARE(page.pins().size(), 1);
    QCOMPARE(cards(page).size(), 1);
    QCOMPARE(page.sessionInfo().pinCount, 0);
}

void TestPinsPanel::hiddenPageMakesCardsWhenShown()
{
    PinsPanel page;
    page.show();
    page.setPins({pin(1, false, false)});
    QCOMPARE(cards(page).size(), 1);
    // Hidden (the hub closed), the page still follows the list and its
    // summary, but holds no cards.
    page.hide();
    // Attached after hiding, so the single summary counted below comes from the hidden update
    // alone.
    QSignalSpy summary(&page, &PinsPanel::summaryChanged);
    page.setPins({pin(1, false, false), pin(2, true, false), pin(3, false, true)});
    QCOMPARE(page.pins().size(), 3);
    QCOMPARE(summary.size(), 1);
    QCOMPARE(summary.first().first().toString(), PinsPanel::summaryFor(page.pins()));
    // The card made before hiding must be gone as well, not just the new ones left unmade.
    QCOMPARE(cards(page).size(), 0);
    page.show();
    // Showing the page builds the cards from the stored list within show() itself, before any
    // event loop turn. They follow list order, so index 1 is pin 2.
    QCOMPARE(cards(page).size(), 3);
    QCOMPARE(labelTexts(cards(page).at(1), QStringLiteral("PinTitle")), QStringList{QStringLiteral("pin 2")});
}

TESSARY_TEST_MAIN(TestPinsPanel)
#include "tst_pinspanel.moc"
