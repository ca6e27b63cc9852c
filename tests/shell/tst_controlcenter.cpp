// The hub window in the session's desktop: the navigation table and column,
// page switching with attached panels, the page head and its lent widgets,
// the close actions, growing to fit a page, the look in both themes and after
// a theme change, and the Start page with its cards, recent grid, banner and
// status cards.
#include "core/application.h"
#include "core/configmanager.h"
#include "core/displayformats.h"
#include "shell/controlcenter.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/banner.h"
#include "ui/button.h"
#include "ui/controlid.h"
#include "ui/iconfactory.h"
#include "ui/kbd.h"
#include "ui/messagebox.h"
#include "ui/palette.h"
#include "ui/pill.h"
#include "ui/titlebar.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>

#include <memory>

using namespace tessary;
using Page = ControlCenter::Page;

// Drives one ControlCenter per test through its public setters, signals and child widgets, inside
// a single Application that lives for the whole run. The helpers find widgets by object name,
// accessible name or control id, since the hub hands out few pointers of its own; a test then sets
// state or clicks, and compares texts, signals and geometry. Tests share the settings singleton
// and the list of caught warnings, so both are reset before each hub is built. The metatype
// declarations let the hub's enums travel through data columns and recorded signal arguments.
Q_DECLARE_METATYPE(tessary::ControlCenter::Page)
Q_DECLARE_METATYPE(tessary::ControlCenter::CloseAction)
Q_DECLARE_METATYPE(tessary::ControlCenter::TagKind)

namespace {

// The hub grows to a page in passes it queues one after another (and the
// layouts each asks for): once the queue is empty, every pass a page change
// started has run.
void growthHandled()
{
    // Delivers posted events such as queued calls and layout requests without waiting for the
    // window system. That lets a test assert that the size did not change, which a retrying
    // comparison cannot do because it passes on its first look.
    for (int pass = 0; pass < 8; ++pass)
        QCoreApplication::sendPostedEvents();
}

}  // namespace

namespace {

// Returns the labels in findChildren order, that is parents before their children and siblings in
// child order, hidden ones included. Callers index into the result, for example at(1) for the
// panel text and at(2) for the pin text in the status bar, so the order in which the hub creates
// these labels matters here.
QList<QLabel*> labelsNamed(const QWidget* root, const QString& name)
{
    QList<QLabel*> out;
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->objectName() == name)
            out << l;
    return out;
}

// Finds the first widget of type T with this accessible name that is not hidden below root, or
// null. Visibility is judged relative to root, so it works on a hub not yet on screen and on a
// page that is not the current one.
template <typename T = QAbstractButton>
T* byAccessibleName(const QWidget* root, const QString& name)
{
    for (T* w : root->findChildren<T*>())
        if (w->accessibleName() == name && w->isVisibleTo(root))
            return w;
    return nullptr;
}

// Looks up a button by the id that ui::controlId reports, hidden or not, and returns null when
// none has it. Ids do not depend on the interface language, unlike the names byAccessibleName
// searches for.
QPushButton* byControlId(const QWidget* root, const QString& id)
{
    for (QPushButton* w : root->findChildren<QPushButton*>())
        if (ui::controlId(w) == id)
            return w;
    return nullptr;
}

// The head's action buttons in their order.
QList<ui::Button*> headButtons(ControlCenter& hub)
{
    QList<ui::Button*> out;
    // Only direct children of the head are looked at, and only those of type ui::Button, so a
    // plain QPushButton lent to the head does not count as one of its action buttons.
    QWidget* head = hub.findChild<QWidget*>(QStringLiteral("HubHead"));
    for (QObject* o : head->children()) {
        auto* b = qobject_cast<ui::Button*>(o);
        if (b && b->isVisibleTo(&hub))
            out << b;
    }
    // Children keep creation order; the row is rebuilt on each page change.
    return out;
}

// Reads the title from the label itself, so it reflects what the head shows now. The label has to
// exist, as the pointer is not checked.
QString headTitle(ControlCenter& hub)
{
    return hub.findChild<QLabel*>(QStringLiteral("HubTitle"))->text();
}

QString headSubtitle(ControlCenter& hub)
{
    return hub.findChild<QLabel*>(QStringLiteral("HubDesc"))->text();
}

// The recent grid is recognised by its spacing of 12, which tells it apart from the capture grid
// with 16. QGridLayout::spacing() gives -1 when horizontal and vertical spacing differ, so both
// must stay 12 for this lookup to succeed.
QGridLayout* recentGridLayout(ControlCenter& hub)
{
    for (QGridLayout* g : hub.findChildren<QGridLayout*>())
        if (g->spacing() == 12)
            return g;
    return nullptr;
}

QList<QFrame*> thumbCards(ControlCenter& hub)
{
    QList<QFrame*> out;
    // Tests isHidden rather than isVisible, so that cards count even when the hub itself was not
    // shown. A card explicitly hidden is left out.
    for (QFrame* f : hub.findChildren<QFrame*>(QStringLiteral("HubThumb")))
        if (!f->isHidden())
            out << f;
    return out;
}

// Makes n items that share one path and are named shot_0.png, shot_1.png and so on. Thumbnail, tag
// and tag kind keep their defaults; tests that need them change single items afterwards.
QList<ControlCenter::RecentItem> recentItems(int n, const QString& path = QStringLiteral("/tmp/x.png"))
{
    QList<ControlCenter::RecentItem> items;
    for (int i = 0; i < n; ++i) {
        ControlCenter::RecentItem item;
        item.path = path;
        item.name = QStringLiteral("shot_%1.png").arg(i);
        item.time = QStringLiteral("刚刚");
        items << item;
    }
    return items;
}

// Joins the text of every label in the banner with a bar, not just its title. Tests therefore
// search it with contains(), or compare two whole results to see that nothing in the banner
// changed.
QString bannerTitle(ControlCenter& hub)
{
    auto* banner = hub.findChild<ui::Banner*>();
    QStringList texts;
    for (QLabel* l : banner->findChildren<QLabel*>())
        texts << l->text();
    return texts.join(QLatin1Char('|'));
}

// Answers the next modal message box: clicks the button with that text,
// or rejects the box when the text is empty.
void answerNextBox(const QString& buttonText, bool* seen)
{
    // Has to be called before the box opens: the call that opens it blocks in a nested event loop,
    // and this timer ticks inside that loop. The bool behind seen must stay valid until a box was
    // answered.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, buttonText, seen] {
        // A modal widget of another type gives null here, so the timer goes on polling every 20 ms
        // until a message box is the active one.
        auto* box = qobject_cast<TessaryMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        *seen = true;
        // Stopped before the box is answered so that no later tick answers a second one. The timer
        // is deleted later, not at once, because this code runs from its own timeout signal.
        timer->stop();
        timer->deleteLater();
        if (buttonText.isEmpty()) {
            box->reject();
            return;
        }
        // The text must match exactly, including a mnemonic ampersand if the button has one.
        for (QPushButton* b : box->findChildren<QPushButton*>()) {
            if (b->text() == buttonText) {
                b->click();
                return;
            }
        }
        // No button with that text: the box is rejected, so its event loop ends and the test
        // reaches its checks instead of hanging.
        box->reject();
    });
    timer->start();
}

// The program's logger replaces Qt Test's message handler, so warnings are
// caught here and looked up by the tests.
QStringList g_warnings;
// The handler that was active before catchWarnings, set in initTestCase. Messages are passed on to
// it, so catching warnings does not silence the normal log.
QtMessageHandler g_previousHandler = nullptr;

// Keeps warnings only; debug, info and critical messages just pass through to the previous
// handler.
void catchWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
    // Null for a moment after installation, since the variable is assigned only once
    // qInstallMessageHandler has returned.
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// True if a warning caught since the last clear matches. The pattern may match anywhere in the
// text unless it is anchored, and matching does not remove the warning from the list.
bool warned(const QRegularExpression& pattern)
{
    for (const QString& w : g_warnings)
        if (pattern.match(w).hasMatch())
            return true;
    return false;
}

// Reads the middle in device pixels: (3, 3) for a 7 x 7 image and (7, 7) for 14 x 14. The centre
// is away from the rim, where smoothing could mix the colour with the background.
QColor centrePixel(const QPixmap& pixmap)
{
    const QImage img = pixmap.toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

}  // namespace

// Qt Test runs the slots in declared order and calls init() and cleanup() around every data row,
// so each row gets a hub of its own. A slot ending in _data supplies the rows for the slot of the
// same name without that ending.
class TestControlCenter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The Application comes first because settings and widgets need it. The language is fixed to
    // Chinese since the expected texts are written in it, and the warning handler goes in last so
    // that it sits on top of whatever initialize() installed.
    void initTestCase()
    {
        qRegisterMetaType<tessary::ControlCenter::Page>();
        m_app = std::make_unique<Application>(m_argc, m_argv);
        m_app->initialize();
        ConfigManager::instance().setLanguage(QStringLiteral("zh_CN"));
        ConfigManager::instance().setTheme(QStringLiteral("light"));
        g_previousHandler = qInstallMessageHandler(catchWarnings);
    }
    // Restores the light theme before the hub is built, because a test may have ended in the dark
    // one. Clearing the warnings comes first, so those raised while the hub is constructed still
    // count for the test.
    void init()
    {
        g_warnings.clear();
        ConfigManager::instance().setTheme(QStringLiteral("light"));
        m_hub = std::make_unique<ControlCenter>();
    }
    // Resetting twice is harmless, which matters for the test that destroys the hub itself.
    void cleanup() { m_hub.reset(); }
    // The application goes last: cleanup() has destroyed the final hub by now, and widgets must
    // not outlive the QApplication.
    void cleanupTestCase() { m_app.reset(); }

    // The rows fix how a key is read: blanks around it are dropped and case is ignored, so "
    // history \t" and "HISTORY" both give History. The whole key must match, so "hist" falls back
    // to Start, as do an empty and an unknown key.
    void pageFromKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Page>("page");
        QTest::newRow("plain") << "history" << Page::History;
        QTest::newRow("blanks") << "  history \t" << Page::History;
        QTest::newRow("capitals") << "HISTORY" << Page::History;
        QTest::newRow("settings in capitals") << "SETTINGS" << Page::Settings;
        QTest::newRow("mixed case") << "Mcp" << Page::Mcp;
        QTest::newRow("workflow") << "workflow" << Page::Workflow;
        QTest::newRow("empty") << "" << Page::Start;
        QTest::newRow("no key") << "dashboard" << Page::Start;
        QTest::newRow("prefix only") << "hist" << Page::Start;
    }
    void pageFromKey()
    {
        QFETCH(QString, key);
        QFETCH(Page, page);
        QCOMPARE(ControlCenter::pageFromKey(key), page);
    }

    void navigationColumn()
    {
        ControlCenter& hub = *m_hub;
        QCOMPARE(hub.objectName(), QStringLiteral("ControlCenter"));
        QCOMPARE(hub.windowTitle(), QStringLiteral("控制中心"));
        QVERIFY(hub.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(hub.minimumWidth(), 836);
        auto* nav = hub.findChild<QWidget*>(QStringLiteral("HubNav"));
        QVERIFY(nav);
        QCOMPARE(nav->width(), 196);

        // The column as read from top to bottom.
        QStringList column;
        auto* layout = nav->layout();
        for (int i = 0; i < layout->count(); ++i) {
            // Spacers and stretches in the column are layout items without a widget, so they are
            // skipped.
            QWidget* w = layout->itemAt(i)->widget();
            if (!w)
                continue;
            if (w->objectName() == QLatin1String("HubNavDivider"))
                column << QStringLiteral("—");
            else if (auto* l = qobject_cast<QLabel*>(w))
                column << QStringLiteral("[%1]").arg(l->text());
            else if (auto* b = qobject_cast<QPushButton*>(w))
                column << b->text();
        }
        // Section labels are written in brackets and the divider as a dash, which makes twelve
        // entries: nine pages, two section labels and one divider.
        QCOMPARE(column, QStringList({"开始", "[内容]", "历史", "录屏", "钉图", "[自动化]", "AI 对话", "操作流",
                                      "隔离桌面", "—", "MCP 接入", "设置"}));
        // The navigation table, the entries and the page stack share one order, and other tests
        // rely on it. Index 7, for example, is the MCP page in the entries below and in the stack.
        const QList<ControlCenter::NavEntry>& entries = hub.navEntries();
        QCOMPARE(entries.size(), 9);
        for (int i = 0; i < entries.size(); ++i) {
            QCOMPARE(entries.at(i).page, ControlCenter::navSpecs().at(i).page);
            QCOMPARE(entries.at(i).button->height(), 34);
            QCOMPARE(entries.at(i).button->accessibleName(), entries.at(i).button->text());
            QVERIFY(entries.at(i).badge->isHidden());
        }
        QCOMPARE(hub.findChild<QFrame*>(QStringLiteral("HubNavDivider"))->height(), 1);

        // A click on an item shows its page.
        QTest::mouseClick(entries.at(7).button, Qt::LeftButton);
        QCOMPARE(hub.currentPage(), Page::Mcp);
        QCOMPARE(hub.pageStack()->currentIndex(), 7);

        // An empty text hides the badge again; there is no separate call for that. Index 1 is the
        // History entry.
        hub.setNavBadge(Page::History, QStringLiteral("12"));
        QVERIFY(!entries.at(1).badge->isHidden());
        QCOMPARE(entries.at(1).badge->text(), QStringLiteral("12"));
        hub.setNavBadge(Page::History, QString());
        QVERIFY(entries.at(1).badge->isHidden());

        auto* status = hub.findChild<QWidget*>(QStringLiteral("HubStatusBar"));
        QCOMPARE(status->height(), 28);
        // Exactly three, because other tests address them by position: index 1 carries the panel
        // summary and index 2 the pin summary.
        QCOMPARE(labelsNamed(&hub, QStringLiteral("HubStatusText")).size(), 3);
    }

    // Before anything is attached, each page of the table has a built-in page in the stack at the
    // table's own index. The cast to QScrollArea also checks that each one can scroll.
    void builtInPages()
    {
        ControlCenter& hub = *m_hub;
        const QList<ControlCenter::NavSpec>& specs = ControlCenter::navSpecs();
        for (int i = 0; i < specs.size(); ++i) {
            auto* scroll = qobject_cast<QScrollArea*>(hub.builtInPage(specs.at(i).page));
            // The page's key is the failure message, so a failing run names the page.
            QVERIFY2(scroll, specs.at(i).key);
            QCOMPARE(scroll->objectName(), QStringLiteral("HubBody"));
            QVERIFY(scroll->widgetResizable());
            QCOMPARE(hub.pageStack()->indexOf(scroll), i);
        }
        // The AI page holds a blank slot in place of an explanatory text, which is why it has no
        // row in placeholderPages.
        QCOMPARE(hub.builtInPage(Page::Ai)->findChild<QWidget*>(QStringLiteral("HubBlankSlot")) != nullptr, true);
    }

    // Covers seven of the nine pages; Start has real content and AI only a blank slot. History and
    // Workflow share one general sentence, the others each explain themselves.
    void placeholderPages_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<QString>("textPart");
        QTest::addColumn<QString>("button");
        QTest::newRow("record") << Page::Record << "框里有 GIF 按钮" << "开始录制";
        QTest::newRow("pins") << Page::Pins << "钉图是贴在桌面上的浮窗" << "显示全部钉图";
        QTest::newRow("sandbox") << Page::Sandbox << "隔离桌面让 AI 在一个独立的桌面上操作" << "启动隔离桌面";
        QTest::newRow("mcp") << Page::Mcp << "MCP 接入让 Claude Code" << "去设置接入";
        QTest::newRow("settings") << Page::Settings << "设置是一个独立窗口" << "打开";
        QTest::newRow("history") << Page::History << "这个面板在独立窗口里打开。" << "打开";
        QTest::newRow("workflow") << Page::Workflow << "这个面板在独立窗口里打开。" << "打开";
    }
    void placeholderPages()
    {
        QFETCH(Page, page);
        QFETCH(QString, textPart);
        QFETCH(QString, button);
        QWidget* stub = m_hub->builtInPage(page);
        auto* text = stub->findChild<QLabel*>(QStringLiteral("HubStubText"));
        QVERIFY(text);
        QVERIFY2(text->text().contains(textPart), qPrintable(text->text()));
        QVERIFY(text->wordWrap());
        // Checked on a fresh hub, before any media support was announced, so the text must not
        // promise MP4. With support switched on, the Record page does mention it, as recordingCard
        // checks.
        QVERIFY(!text->text().contains(QLatin1String("Windows")));
        QVERIFY(!text->text().contains(QLatin1String("MP4")));
        auto* b = stub->findChild<ui::Button*>();
        QCOMPARE(b->text(), button);
        QCOMPARE(b->accessibleName(), button);
        QCOMPARE(b->variant(), ui::Button::Variant::Primary);
        // The button does not act by itself: it emits one request that names its own page, and the
        // receiver decides what to do.
        QSignalSpy forward(m_hub.get(), &ControlCenter::pageForwardRequested);
        b->click();
        QCOMPARE(forward.size(), 1);
        QCOMPARE(forward.at(0).at(0).value<Page>(), page);
    }

    void pinCountSaidOnceOnThePinsPage()
    {
        ControlCenter& hub = *m_hub;
        const QList<QLabel*> lines = labelsNamed(&hub, QStringLiteral("HubStatusText"));
        // Index 2 is the pin line, index 1 the line for the panel's summary.
        QLabel* pinLine = lines.at(2);
        hub.setPinSummary(QStringLiteral("桌面上没有钉图"));
        hub.showPage(Page::History);
        QVERIFY(!pinLine->isHidden());
        // The pins page says it in the middle itself.
        hub.showPage(Page::Pins);
        // Set after showPage, because changing the page clears the panel summary.
        hub.setPanelSummary(QStringLiteral("桌面上没有钉图"));
        QVERIFY(pinLine->isHidden());
        // Hidden lines do not count, even if they still hold the text. Here the pin line is hidden
        // and the panel line speaks, so the sum is 1; with both visible it would be 2.
        int saying = 0;
        for (QLabel* line : lines)
            saying += !line->isHidden() && line->text() == QStringLiteral("桌面上没有钉图");
        QCOMPARE(saying, 1);
        hub.showPage(Page::Start);
        QVERIFY(!pinLine->isHidden());
    }

    void showPageAsksForMissingPanels()
    {
        ControlCenter& hub = *m_hub;
        QSignalSpy attach(&hub, &ControlCenter::pageAttachRequested);
        auto* panelStatus = labelsNamed(&hub, QStringLiteral("HubStatusText")).at(1);

        // A leftover summary from an earlier panel: showPage has to clear it, or the status bar
        // would describe the wrong page.
        hub.setPanelSummary(QStringLiteral("旧的"));
        hub.showPage(Page::History);
        QCOMPARE(attach.size(), 1);
        QCOMPARE(attach.at(0).at(0).value<Page>(), Page::History);
        QCOMPARE(panelStatus->text(), QString());

        // The current page again: the whole sequence repeats.
        hub.setPanelSummary(QStringLiteral("面板"));
        hub.showPage(Page::History);
        QCOMPARE(attach.size(), 2);
        QCOMPARE(panelStatus->text(), QString());

        // A receiver may attach during the emission; the panel shows at once.
        auto* panel = new QLabel(QStringLiteral("AI"));
        // The panel is the connection's context object, so the connection ends with it.
        // setPageWidget runs here while showPage is still emitting, and showPage must afterwards
        // show what is in the slot now, not what it found before the signal.
        connect(&hub, &ControlCenter::pageAttachRequested, panel, [&hub, panel](Page p) {
            if (p == Page::Ai)
                hub.setPageWidget(Page::Ai, panel);
        });
        hub.showPage(Page::Ai);
        QCOMPARE(hub.pageStack()->currentWidget(), panel);
        // Once a panel is attached, showing its page again asks for nothing.
        attach.clear();
        hub.showPage(Page::Ai);
        QCOMPARE(attach.size(), 0);

        // The Start page is built in, never attached: it always asks.
        hub.showPage(Page::Start);
        hub.showPage(Page::Start);
        QCOMPARE(attach.size(), 2);
    }

    // Walks one slot through attach, repeat, replace, detach and deletion by the owner.
    // Throughout, the stack keeps nine pages and the other pages keep their index.
    void attachAndDetach()
    {
        ControlCenter& hub = *m_hub;
        QWidget* builtIn = hub.builtInPage(Page::Pins);
        hub.showPage(Page::Pins);

        // Created as a top-level window on purpose: attaching must turn it into a child, or it
        // would stay a window of its own.
        auto* panel = new QWidget(nullptr, Qt::Window);
        // Turns null if the panel is deleted, so the checks below can prove that it is still
        // alive.
        QPointer<QWidget> guard(panel);
        hub.setPageWidget(Page::Pins, panel);
        QVERIFY(hub.hasPageWidget(Page::Pins));
        QCOMPARE(hub.pageStack()->indexOf(panel), 3);
        QCOMPARE(hub.pageStack()->currentWidget(), panel);
        QVERIFY(!panel->isWindow());
        // The built-in page leaves the stack and loses its parent while a panel takes its place,
        // so it is not among the hub's children during that time. That keeps the count at nine.
        QCOMPARE(hub.pageStack()->indexOf(builtIn), -1);
        QVERIFY(!builtIn->parent());
        QCOMPARE(hub.pageStack()->count(), 9);

        // The same panel again does nothing.
        hub.setPageWidget(Page::Pins, panel);
        QCOMPARE(hub.pageStack()->count(), 9);

        // Replacing: the old one goes unparented and stays alive.
        auto* second = new QWidget;
        hub.setPageWidget(Page::Pins, second);
        QVERIFY(guard);
        QVERIFY(!panel->parent());
        QCOMPARE(hub.pageStack()->indexOf(second), 3);

        // Detaching gives the built-in page back; the hub never deletes the panel.
        hub.setPageWidget(Page::Pins, nullptr);
        QVERIFY(!hub.hasPageWidget(Page::Pins));
        QCOMPARE(hub.pageStack()->indexOf(builtIn), 3);
        QCOMPARE(hub.pageStack()->currentWidget(), builtIn);
        QVERIFY(!second->parent());
        // Detaching a page without panel does nothing.
        hub.setPageWidget(Page::Pins, nullptr);
        QCOMPARE(hub.pageStack()->count(), 9);
        // Both panels are without parent now, so the test has to delete them.
        delete panel;
        delete second;

        // A panel its owner deletes while attached leaves the slot to the built-in page.
        auto* doomed = new QWidget;
        hub.setPageWidget(Page::Pins, doomed);
        // The stack drops a deleted widget by itself, which would move the later pages down by
        // one. The hub has to notice and put the built-in page back at index 3; the last check
        // confirms that Settings is still at 8.
        delete doomed;
        QVERIFY(!hub.hasPageWidget(Page::Pins));
        QCOMPARE(hub.pageStack()->indexOf(builtIn), 3);
        QCOMPARE(hub.pageStack()->count(), 9);
        QCOMPARE(hub.pageStack()->indexOf(hub.builtInPage(Page::Settings)), 8);
    }

    // The subtitles a hub has before it is told about media support or given an override, so the
    // Record page speaks of GIF only.
    void headTitles_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("start") << Page::Start << "开始" << "截图、录屏、让 AI 替你操作这台电脑 —— 都从这里开始";
        QTest::newRow("history") << Page::History << "历史" << "截过的图、录过的屏，都在这里";
        QTest::newRow("record") << Page::Record << "录屏" << "GIF 动图，可暂停、可剪辑 —— 参数在开录前就摆明白";
        QTest::newRow("pins") << Page::Pins << "钉图"
                              << "浮在所有窗口之上的参考图 —— 单张就能显示、隐藏、召回、关闭";
        QTest::newRow("ai") << Page::Ai << "AI 对话"
                            << "自带屏幕上下文的对话 —— 它能看你的截图，也能反过来操作这台电脑";
        QTest::newRow("workflow") << Page::Workflow << "操作流"
                                  << "你操作一遍，它记下来 —— 之后一个热键重放，或者交给 AI 去跑";
        QTest::newRow("sandbox") << Page::Sandbox << "隔离桌面" << "AI 在独立桌面里操作，不碰你的键鼠";
        QTest::newRow("mcp") << Page::Mcp << "MCP 接入"
                             << "把这台电脑的截屏与操作能力，以受控的方式交给外部 AI —— 每一次调用都留痕";
        QTest::newRow("settings") << Page::Settings << "设置" << "快捷键、保存目录、AI、隐私";
    }
    void headTitles()
    {
        QFETCH(Page, page);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        m_hub->showPage(page);
        QCOMPARE(headTitle(*m_hub), title);
        QCOMPARE(headSubtitle(*m_hub), subtitle);
    }

    // The four lists run in parallel: entry i is the i-th button's text, accessible name, key chip
    // and the signal its click must cause. An empty key means no chip. The number after
    // settingsRequested is the settings tab, 1 for shortcuts and 3 for pins.
    void headActions_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("accessible");
        QTest::addColumn<QStringList>("kbds");
        QTest::addColumn<QStringList>("emits");
        QTest::newRow("start") << Page::Start << QStringList{"保存目录", "快捷键"}
                               << QStringList{"打开保存目录", "快捷键速查表 F1"} << QStringList{"", "F1"}
                               << QStringList{"openSaveDirRequested", "cheatsheetRequested"};
        QTest::newRow("record") << Page::Record << QStringList{"输出目录", "录制热键"}
                                << QStringList{"打开录屏输出目录", "录制热键 Ctrl+Alt+R —— 打开设置 · 快捷键"}
                                << QStringList{"", "Ctrl+Alt+R"}
                                << QStringList{"openSaveDirRequested", "settingsRequested(1)"};
        QTest::newRow("pins") << Page::Pins << QStringList{"钉图默认行为", "钉图热键"}
                              << QStringList{"打开设置 · 钉图", "打开设置 · 快捷键"} << QStringList{"", "F7 / F8 / F9"}
                              << QStringList{"settingsRequested(3)", "settingsRequested(1)"};
        QTest::newRow("workflow") << Page::Workflow << QStringList{"全部热键", "怎么用"}
                                  << QStringList{"查看所有操作流的热键绑定", "操作流怎么用"} << QStringList{"", ""}
                                  << QStringList{"workflowHotkeyListRequested", "workflowHelpRequested"};
        QTest::newRow("mcp") << Page::Mcp << QStringList{"MCP 是什么", "重新自检"}
                             << QStringList{"MCP 是什么", "重新自检 MCP 链路"} << QStringList{"", ""}
                             << QStringList{"mcpHelpRequested", "mcpSelfTestRequested"};
        // For the pages without head actions the empty lists leave just the button count to check,
        // as the loop over the buttons does not run.
        QTest::newRow("history") << Page::History << QStringList{} << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("ai") << Page::Ai << QStringList{} << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("sandbox") << Page::Sandbox << QStringList{} << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("settings") << Page::Settings << QStringList{} << QStringList{} << QStringList{}
                                  << QStringList{};
    }
    void headActions()
    {
        QFETCH(Page, page);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, accessible);
        QFETCH(QStringList, kbds);
        QFETCH(QStringList, emits);
        ControlCenter& hub = *m_hub;
        // Set before the page is shown, so the expected names do not depend on the hotkey in the
        // settings.
        hub.setRecordingHotkey(QStringLiteral("Ctrl+Alt+R"));
        // Visit another page first: the head must be rebuilt, not left over.
        hub.showPage(page == Page::Start ? Page::Mcp : Page::Start);
        hub.showPage(page);
        const QList<ui::Button*> buttons = headButtons(hub);
        QCOMPARE(buttons.size(), texts.size());

        // One list for the signals of all buttons: a missing, doubled or misplaced signal makes it
        // differ from the expected order.
        QStringList seen;
        auto record = [&seen](const QString& what) { seen << what; };
        connect(&hub, &ControlCenter::openSaveDirRequested, this, [&] { record("openSaveDirRequested"); });
        connect(&hub, &ControlCenter::cheatsheetRequested, this, [&] { record("cheatsheetRequested"); });
        connect(&hub, &ControlCenter::settingsRequested, this,
                [&](int tab) { record(QStringLiteral("settingsRequested(%1)").arg(tab)); });
        connect(&hub, &ControlCenter::workflowHotkeyListRequested, this,
                [&] { record("workflowHotkeyListRequested"); });
        connect(&hub, &ControlCenter::workflowHelpRequested, this, [&] { record("workflowHelpRequested"); });
        connect(&hub, &ControlCenter::mcpHelpRequested, this, [&] { record("mcpHelpRequested"); });
        connect(&hub, &ControlCenter::mcpSelfTestRequested, this, [&] { record("mcpSelfTestRequested"); });
        for (int i = 0; i < buttons.size(); ++i) {
            QCOMPARE(buttons.at(i)->text(), texts.at(i));
            QCOMPARE(buttons.at(i)->accessibleName(), accessible.at(i));
            QCOMPARE(buttons.at(i)->kbd(), kbds.at(i));
            QVERIFY(buttons.at(i)->hasLeadingIcon());
            QCOMPARE(buttons.at(i)->variant(), ui::Button::Variant::Default);
            buttons.at(i)->click();
        }
        QCOMPARE(seen, emits);
        // The lambdas capture local variables by reference while the hub lives on until cleanup(),
        // so they must be cut off before this function returns.
        disconnect(&hub, nullptr, this, nullptr);
    }

    // Tab reads the window from the top: from the navigation into the head's
    // buttons, then the page; a page the head changed to keeps that order.
    void tabVisitsTheHeadBeforeThePage()
    {
        ControlCenter& hub = *m_hub;
        for (Page page : {Page::Mcp, Page::Start, Page::Workflow}) {
            hub.showPage(page);
            const QList<ui::Button*> buttons = headButtons(hub);
            QVERIFY(!buttons.isEmpty());
            // Follows the focus chain to the next widget that accepts Tab and is not hidden in its
            // window. It walks the chain without moving the focus, so the hub need not be shown or
            // active.
            auto next = [](QWidget* w) {
                do
                    w = w->nextInFocusChain();
                while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(w->window()));
                return w;
            };
            // Starts at the last navigation button, from which the next stop has to be the first
            // button in the head.
            QWidget* at = hub.navEntries().constLast().button;
            for (ui::Button* b : buttons) {
                at = next(at);
                QCOMPARE(at, static_cast<QWidget*>(b));
            }
            // After the head comes the page, not the window's frame.
            QVERIFY(hub.findChild<QStackedWidget*>()->isAncestorOf(next(at)));
        }
    }

    void recordingHotkeyTexts()
    {
        ControlCenter& hub = *m_hub;
        // Made with the key of the settings (here as installed).
        auto* start =
            byAccessibleName<ui::Button>(hub.builtInPage(Page::Start), QStringLiteral("开始录制 Ctrl+Alt+R"));
        QVERIFY(start);
        hub.setRecordingHotkey(QStringLiteral("Ctrl+Alt+R"));
        QCOMPARE(start->kbd(), QStringLiteral("Ctrl+Alt+R"));
        QCOMPARE(start->accessibleName(), QStringLiteral("开始录制 Ctrl+Alt+R"));
        // The key is drawn muted and the tooltip calls it unavailable, because the global hotkey
        // is not held here.
        QVERIFY(start->kbdMuted());
        QVERIFY(start->shownToolTip().contains(QStringLiteral("不可用")));
        hub.showPage(Page::Record);
        // Its tooltip never claims the hotkey stops a recording.
        QVERIFY(!headButtons(hub).at(1)->toolTip().contains(QStringLiteral("停止")));

        // Without a hotkey the chip goes and the accessible names fall back to texts without a
        // key. This reaches the head of the current page directly, without another showPage; the
        // buttons are fetched anew in case the head was rebuilt.
        hub.setRecordingHotkey(QString());
        QCOMPARE(headButtons(hub).at(1)->kbd(), QString());
        QCOMPARE(headButtons(hub).at(1)->accessibleName(), QStringLiteral("打开设置 · 快捷键"));
        QCOMPARE(start->kbd(), QString());
        QCOMPARE(start->accessibleName(), QStringLiteral("开始录制"));
    }

    void subtitleOverride()
    {
        ControlCenter& hub = *m_hub;
        hub.showPage(Page::Start);
        // An override for a page that is not current is only remembered: the head keeps the Start
        // page's line until History is shown.
        hub.setPageSubtitle(Page::History, QStringLiteral("<b>42</b> 张截图"));
        QCOMPARE(headSubtitle(hub), QStringLiteral("截图、录屏、让 AI 替你操作这台电脑 —— 都从这里开始"));
        hub.showPage(Page::History);
        QCOMPARE(headSubtitle(hub), QStringLiteral("<b>42</b> 张截图"));
        // Plain text, so markup in an override is displayed as typed and not interpreted.
        QCOMPARE(hub.findChild<QLabel*>(QStringLiteral("HubDesc"))->textFormat(), Qt::PlainText);
        // An empty override brings the built-in subtitle back at once, since the page is current.
        hub.setPageSubtitle(Page::History, QString());
        QCOMPARE(headSubtitle(hub), QStringLiteral("截过的图、录过的屏，都在这里"));
    }

    void lentHeadWidgets()
    {
        ControlCenter& hub = *m_hub;
        // The lender's own widget, to which a lent button must return. It has to outlive the hub
        // within this test, as the last check looks for the button there.
        QWidget home;
        QPointer<QPushButton> lent = new QPushButton(QStringLiteral("新建"), &home);
        // Lending for a page that is not current only records the widget; it moves into the head
        // when that page is shown.
        hub.setPageHeadWidget(Page::Settings, lent);
        QCOMPARE(lent->parentWidget(), &home);  // not current: stays home

        hub.showPage(Page::Settings);
        QCOMPARE(lent->parentWidget(), hub.findChild<QWidget*>(QStringLiteral("HubHead")));
        QVERIFY(lent->isVisibleTo(&hub));

        // Leaving the page hands it back, hidden; it returns as the same object.
        hub.showPage(Page::Start);
        QVERIFY(lent);
        QCOMPARE(lent->parentWidget(), &home);
        QVERIFY(lent->isHidden());
        hub.showPage(Page::Settings);
        QVERIFY(lent);
        QCOMPARE(lent->parentWidget(), hub.findChild<QWidget*>(QStringLiteral("HubHead")));
        QVERIFY(!lent->isHidden());

        // Replacing it while current leaves only the new one in the head.
        QPointer<QPushButton> other = new QPushButton(QStringLiteral("导入"), &home);
        // Replacing sends the old widget home and hides it at once, without a page change.
        hub.setPageHeadWidget(Page::Settings, other);
        QVERIFY(lent);
        QCOMPARE(lent->parentWidget(), &home);
        QVERIFY(lent->isHidden());
        QCOMPARE(other->parentWidget(), hub.findChild<QWidget*>(QStringLiteral("HubHead")));
        QVERIFY(!other->isHidden());

        // A widget its owner deletes simply disappears from the head.
        delete other;
        hub.showPage(Page::Start);
        hub.showPage(Page::Settings);
        QCOMPARE(headButtons(hub).size(), 0);

        // Taking it back with null; the hub never deletes a lent widget.
        hub.setPageHeadWidget(Page::Settings, lent);
        hub.setPageHeadWidget(Page::Settings, nullptr);
        QVERIFY(lent);
        QCOMPARE(lent->parentWidget(), &home);
        // Null on a page that has none does nothing.
        hub.setPageHeadWidget(Page::Pins, nullptr);

        // A hub that goes away sends a lent widget home first.
        hub.setPageHeadWidget(Page::Settings, lent);
        // Destroyed by hand here so that the order can be checked. A widget still in the head
        // would be deleted with it as its child.
        m_hub.reset();
        QVERIFY(lent);
        QCOMPARE(lent->parentWidget(), &home);
    }

    // The rows pair each close action with its effect. Dismissing the box counts as going to the
    // tray: the window hides and nobody is asked to quit.
    void closeActions_data()
    {
        QTest::addColumn<ControlCenter::CloseAction>("action");
        QTest::addColumn<QString>("answer");  // "-" no box expected; "" dismiss
        QTest::addColumn<bool>("quits");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("tray") << ControlCenter::CloseAction::MinimizeToTray << "-" << false << true;
        QTest::newRow("quit") << ControlCenter::CloseAction::Quit << "-" << true << false;
        QTest::newRow("ask, quit") << ControlCenter::CloseAction::Ask << "退出程序" << true << false;
        QTest::newRow("ask, to tray") << ControlCenter::CloseAction::Ask << "最小化到托盘" << false << true;
        QTest::newRow("ask, dismissed") << ControlCenter::CloseAction::Ask << "" << false << true;
    }
    void closeActions()
    {
        QFETCH(ControlCenter::CloseAction, action);
        QFETCH(QString, answer);
        QFETCH(bool, quits);
        QFETCH(bool, hidden);
        ControlCenter& hub = *m_hub;
        QPointer<ControlCenter> guard(&hub);
        hub.setCloseAction(action);
        hub.bringToFront();
        QVERIFY(test::waitExposed(&hub));
        QSignalSpy quit(&hub, &ControlCenter::quitRequested);
        bool boxSeen = false;
        // Armed before close(), which does not return until the box has been answered.
        if (answer != QLatin1String("-"))
            answerNextBox(answer, &boxSeen);
        // Through the title bar's close button, as a user would.
        QVERIFY(hub.close() == false);
        QCOMPARE(boxSeen, answer != QLatin1String("-"));
        // close() returned false for every action, so the close event is refused and the hub
        // survives; hiding it is the hub's own step.
        QVERIFY(guard);
        // Quitting is only requested by signal. The hub itself stays visible, and ending the
        // program is up to the receiver.
        QCOMPARE(quit.size(), quits ? 1 : 0);
        QCOMPARE(hub.isHidden(), hidden);
    }

    void askBoxWording()
    {
        QString text;
        auto* timer = new QTimer(this);
        timer->setInterval(20);
        // Runs inside the box's event loop, collects the wording and rejects the box so that
        // close() can return. Should no box appear, the text stays empty and the first check
        // fails.
        connect(timer, &QTimer::timeout, this, [timer, &text] {
            auto* box = qobject_cast<TessaryMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer->stop();
            QStringList all;
            for (QLabel* l : box->findChildren<QLabel*>())
                all << l->text();
            text = all.join(QLatin1Char('\n'));
            box->reject();
        });
        timer->start();
        m_hub->setCloseAction(ControlCenter::CloseAction::Ask);
        m_hub->bringToFront();
        m_hub->close();
        QVERIFY(text.contains(QStringLiteral("关掉这个窗口之后要怎样？")));
        QVERIFY(text.contains(QStringLiteral("最小化到托盘")));
        // No global hotkeys exist here, so the box promises none.
        QVERIFY2(!text.contains(QStringLiteral("热键")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("F6")));
    }

    // Emits the title bar's signal directly, to show that its button takes the same path as
    // closing the window. Quit is used because it leads to a signal without opening a box.
    void titleBarCloseRunsTheCloseAction()
    {
        ControlCenter& hub = *m_hub;
        hub.setCloseAction(ControlCenter::CloseAction::Quit);
        hub.bringToFront();
        QSignalSpy quit(&hub, &ControlCenter::quitRequested);
        Q_EMIT hub.titleBar()->closeRequested();
        QCOMPARE(quit.size(), 1);
    }

    void growsToFitThePage()
    {
        ControlCenter& hub = *m_hub;
        hub.bringToFront();
        QVERIFY(test::waitExposed(&hub));
        const QSize first = hub.size();
        QCOMPARE(first, ControlCenter::initialWindowSize(hub.screen()));

        auto* area = new QScrollArea;
        // The content follows the viewport's width until its minimum is larger. The difference
        // then is what the page lacks, and the hub widens by it.
        area->setWidgetResizable(true);
        auto* content = new QWidget;
        area->setWidget(content);
        hub.setPageWidget(Page::Record, area);
        hub.showPage(Page::Record);
        QTRY_VERIFY(area->viewport()->width() > 0);
        growthHandled();
        QCOMPARE(hub.size(), first);

        // 300 px more than the viewport widens the window by 300 px.
        const int viewport = area->viewport()->width();
        // On a 1920 px wide area the hub starts at qRound(0.78 * 1920) = 1498 px, so 300 px more
        // makes 1798. On a narrower screen the expected width is capped at the available one.
        content->setMinimumWidth(viewport + 300);
        // Showing the current page again is enough to have it measured again.
        hub.showPage(Page::Record);
        const int expected = std::min(first.width() + 300, hub.screen()->availableGeometry().width());
        QTRY_COMPARE_WITH_TIMEOUT(hub.width(), expected, test::windowWaitMs());
        QCOMPARE(hub.height(), first.height());

        // After the user shrinks it by hand, page changes no longer grow it.
        const QSize grown = hub.size();
        // Stands for the user dragging the window smaller. The hub must tell this from its own
        // resizing, and from now on leave the width alone.
        hub.resize(grown.width() - 200, grown.height());
        QTRY_COMPARE_WITH_TIMEOUT(hub.width(), grown.width() - 200, test::windowWaitMs());
        content->setMinimumWidth(content->minimumWidth() + 100);
        hub.showPage(Page::Start);
        hub.showPage(Page::Record);
        // Lets every queued growth step run first, otherwise the unchanged width would prove
        // nothing.
        growthHandled();
        QCOMPARE(hub.width(), grown.width() - 200);

        // Made at least as large again, growing resumes.
        hub.resize(grown);
        // Back at the full size, the page lacks just the 100 px added above, so the next page
        // change may widen the hub again.
        QTRY_COMPARE_WITH_TIMEOUT(hub.size(), grown, test::windowWaitMs());
        hub.showPage(Page::Record);
        // An upper bound, not the exact width: the 100 px the page lacks plus 200 px of leeway,
        // capped at the screen.
        const int again = std::min(grown.width() + 100 + 200, hub.screen()->availableGeometry().width());
        QTRY_VERIFY_WITH_TIMEOUT(hub.width() > grown.width(), test::windowWaitMs());
        QVERIFY(hub.width() <= again);
        // It never shrinks by itself.
        content->setMinimumWidth(10);
        // The page now needs far less than it has, yet the width must stay above the size reached
        // earlier.
        hub.showPage(Page::Record);
        growthHandled();
        QVERIFY(hub.width() > grown.width());
    }

    void firstSizeOnThisScreen()
    {
        // 1920 x 1080: 0.78 of the width, the height capped at 902.
        const QScreen* screen = QGuiApplication::primaryScreen();
        // The area without panels and docks, which is what the hub sizes itself by.
        const QRect avail = screen->availableGeometry();
        // The height cap of 902 can be compared only where the screen offers at least that much.
        // For an area 1920 px wide the expected size is 1498 x 902.
        QVERIFY(avail.height() >= 902);
        QCOMPARE(ControlCenter::initialWindowSize(screen),
                 QSize(qRound(0.78 * avail.width()), 902));
        // Without a screen the primary one is used.
        QCOMPARE(ControlCenter::initialWindowSize(nullptr), ControlCenter::initialWindowSize(screen));
    }

    void styleSheetIsFilled()
    {
        for (const QString theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
            ConfigManager::instance().setTheme(theme);
            const QString qss = ControlCenter::hubStyleSheet();
            // No @ may be left in the finished sheet for either theme.
            QVERIFY2(!qss.contains(QLatin1Char('@')), qPrintable(theme));
            QColor dim = ui::onBrandText();
            // An alpha of 184 is 184 / 255 = 0.7216, written as 0.722 in the sheet; the check on
            // the ending below fixes that rounding.
            dim.setAlpha(184);
            QVERIFY(qss.contains(QStringLiteral("QLabel#HubActionHintOnBrand { color: %1;").arg(ui::rgba(dim))));
            QVERIFY(ui::rgba(dim).endsWith(QLatin1String(",0.722)")));
            // The soft colour may be opaque or translucent depending on the theme, and the sheet
            // writes it as hex or as rgba accordingly.
            const QColor recordSoft = ui::soft(ui::Role::Record);
            const QString recordText = recordSoft.alpha() == 255 ? ui::hex(recordSoft) : ui::rgba(recordSoft);
            QVERIFY(qss.contains(QStringLiteral("QLabel#HubThumbTagRec { background-color: %1;").arg(recordText)));
            QVERIFY(qss.contains(QStringLiteral("QWidget#ControlCenter { background-color: %1; }")
                                     .arg(ui::hex(ui::c(ui::Role::SurfaceBase)))));
            // The hub must have taken over the new sheet by itself, as no call on it was made
            // after the theme change.
            QCOMPARE(m_hub->styleSheet(), qss);
        }
    }

    void themeChangeRepaints()
    {
        ControlCenter& hub = *m_hub;
        hub.showPage(Page::Pins);
        // With workflows present the third dot changes from idle to success, so the loop below
        // meets more than one role.
        hub.setWorkflowSummary(3, QStringLiteral("3 条"));
        // Dark comes first because init() leaves the light theme, so both passes are real changes.
        for (const bool dark : {true, false}) {
            ConfigManager::instance().setTheme(dark ? QStringLiteral("dark") : QStringLiteral("light"));
            QCOMPARE(Application::isEffectiveDark(), dark);
            const QList<ControlCenter::NavEntry>& entries = hub.navEntries();
            for (int i = 0; i < entries.size(); ++i) {
                const bool current = entries.at(i).page == Page::Pins;
                const QString sheet = entries.at(i).button->styleSheet();
                // Only the current entry carries a style sheet of its own; the others take their
                // look from the hub's sheet.
                QCOMPARE(sheet.isEmpty(), !current);
                if (current) {
                    QVERIFY(sheet.contains(ui::rgba(ui::c(ui::Role::AccentSoft))));
                    QVERIFY(sheet.contains(QStringLiteral("color: #c7752c")));
                    QVERIFY(sheet.contains(QStringLiteral("font-weight: 600")));
                }
                const QColor colour = current ? ui::c(ui::Role::BrandPrimary) : ui::c(ui::Role::TextSecondary);
                // Draws the icon afresh in the expected colour and compares pixels, which catches
                // an icon still in the old theme's colour.
                const QImage want =
                    IconFactory::make(ControlCenter::navSpecs().at(i).icon, colour, 16).pixmap(16, 16).toImage();
                QCOMPARE(entries.at(i).button->icon().pixmap(16, 16).toImage(), want);
            }
            // Every dot in the new theme's role colour (rebuilt cards gone first).
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const QList<QLabel*> dots = hub.findChildren<QLabel*>();
            int painted = 0;
            for (QLabel* dot : dots) {
                // Status dots are known by the role stored in this property. The same value says
                // which colour the dot must have, so the check works for any mix of states.
                const QVariant role = dot->property(ControlCenter::kDotRoleProp);
                if (!role.isValid())
                    continue;
                QCOMPARE(centrePixel(dot->pixmap()).rgb(), ui::c(ui::Role(role.toInt())).rgb());
                ++painted;
            }
            // One dot per status card. The count also guards against the loop finding no dot and
            // passing without a check.
            QCOMPARE(painted, 3);
            // Icon chips on the brand card use its ink, the others the brand colour.
            auto* chip = labelsNamed(&hub, QStringLiteral("HubActionIcon")).first();
            const QImage want = IconFactory::make(IconFactory::Kind(chip->property(ControlCenter::kIconKindProp).toInt()),
                                                  ui::c(ui::Role::BrandPrimary), 18)
                                    .pixmap(18, 18)
                                    .toImage();
            QCOMPARE(chip->pixmap().toImage(), want);
            QCOMPARE(hub.styleSheet(), ControlCenter::hubStyleSheet());
        }
    }

    // A label that is named like an icon chip but lacks the property with its icon kind cannot be
    // recoloured. The hub must leave it alone and report the mismatch in a warning.
    void unmarkedChipWarns()
    {
        ControlCenter& hub = *m_hub;
        auto* stray = new QLabel(hub.builtInPage(Page::Start));
        stray->setObjectName(QStringLiteral("HubActionIcon"));
        QPixmap old(18, 18);
        old.fill(Qt::green);
        stray->setPixmap(old);
        // Counts both kinds of chip, the stray one included. With n chips in total, the warning
        // has to say that n - 1 were recoloured out of n.
        const int chips = labelsNamed(&hub, QStringLiteral("HubActionIcon")).size()
                          + labelsNamed(&hub, QStringLiteral("HubActionIconOnBrand")).size();
        ConfigManager::instance().setTheme(QStringLiteral("dark"));
        QCOMPARE(stray->pixmap().toImage(), old.toImage());
        QVERIFY2(warned(QRegularExpression(QStringLiteral("^ControlCenter · 重染了 %1 枚打过 hubIconKind 标的图标,"
                                                          "而 HubActionIcon\\* 一共 %2 枚")
                                               .arg(chips - 1)
                                               .arg(chips))),
                 qPrintable(g_warnings.join('\n')));
        // Chips and marks in step: no warning.
        g_warnings.clear();
        // With the stray gone, both counts agree again, so the change back to light must pass
        // without this warning.
        delete stray;
        ConfigManager::instance().setTheme(QStringLiteral("light"));
        QVERIFY(!warned(QRegularExpression(QStringLiteral("重染了"))));
    }

    void dotsAtTheDisplayRatio()
    {
        // Run once as it is and once under QT_SCALE_FACTOR=2 (a CTest entry of its own).
        ControlCenter& hub = *m_hub;
        hub.bringToFront();
        QVERIFY(test::waitExposed(&hub));
        // Changing the theme while the hub is on screen repaints the dots, so the pixmaps checked
        // are those made for the real display ratio.
        ConfigManager::instance().setTheme(QStringLiteral("dark"));
        const qreal ratio = hub.devicePixelRatioF();
        const bool doubled = qgetenv("QT_SCALE_FACTOR") == "2";
        QCOMPARE(ratio, doubled ? 2.0 : 1.0);
        int seen = 0;
        for (QLabel* dot : hub.findChildren<QLabel*>()) {
            if (!dot->property(ControlCenter::kDotRoleProp).isValid())
                continue;
            // At ratio 2 a dot of 7 logical pixels needs 14 device pixels to stay sharp, while
            // label and logical size remain 7.
            QCOMPARE(dot->pixmap().size(), doubled ? QSize(14, 14) : QSize(7, 7));
            QCOMPARE(dot->pixmap().deviceIndependentSize(), QSizeF(7, 7));
            QCOMPARE(dot->size(), QSize(7, 7));
            ++seen;
        }
        QCOMPARE(seen, 3);
    }

    // Five of the six capture cards; the delayed one opens a menu and has its own test. The signal
    // is stored as the SIGNAL() string, so a data row can name it and QSignalSpy can take it. The
    // hint is either a key or a short text.
    void captureCards_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("region") << "hub-capture-region" << "区域截图" << "F6" << "HubActionPrimary"
                                << QByteArray(SIGNAL(captureRegionRequested()));
        QTest::newRow("full") << "hub-capture-fullscreen" << "全屏截图" << "Ctrl+F6" << "HubAction"
                              << QByteArray(SIGNAL(captureFullScreenRequested()));
        QTest::newRow("window") << "hub-capture-window" << "窗口截图" << "从打开的窗口里挑一个" << "HubAction"
                                << QByteArray(SIGNAL(captureWindowRequested()));
        QTest::newRow("scroll") << "hub-capture-scroll" << "滚动长截图" << "自动拼接" << "HubAction"
                                << QByteArray(SIGNAL(scrollCaptureRequested()));
        QTest::newRow("annotate") << "hub-capture-annotate" << "屏幕批注" << "Ctrl+F7" << "HubAction"
                                  << QByteArray(SIGNAL(screenAnnotateRequested()));
    }
    void captureCards()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(QString, hint);
        QFETCH(QString, object);
        QFETCH(QByteArray, signal);
        QPushButton* card = byControlId(m_hub->builtInPage(Page::Start), id);
        QVERIFY(card);
        QCOMPARE(card->objectName(), object);
        QCOMPARE(card->accessibleName(), title);
        QVERIFY(card->minimumHeight() >= 96);
        // Gathers the texts of labels and key chips alike, because the hint may be in either.
        QStringList texts;
        for (QLabel* l : card->findChildren<QLabel*>())
            texts << l->text();
        // A global hotkey not held is no chip on the card, and the card says it
        // does nothing here.
        for (ui::Kbd* key : card->findChildren<ui::Kbd*>()) {
            texts << key->text();
            QVERIFY(key->isMuted());
            QVERIFY(key->isHidden());
            QVERIFY(key->toolTip().contains(key->text()));
            QVERIFY(card->toolTip().contains(QStringLiteral("不可用")));
        }
        QVERIFY2(texts.contains(title) && texts.contains(hint), qPrintable(texts.join('|')));
        QSignalSpy spy(m_hub.get(), signal.constData());
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(spy.size(), 1);
    }

    void captureGridLayout()
    {
        QWidget* start = m_hub->builtInPage(Page::Start);
        QStringList order;
        for (QGridLayout* g : start->findChildren<QGridLayout*>()) {
            // The spacing of 16 marks the capture grid; the recent grid uses 12. If no grid
            // matched, the list would stay empty and the comparison fail.
            if (g->spacing() != 16)
                continue;
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 3; ++c)
                    order << g->itemAtPosition(r, c)->widget()->accessibleName();
        }
        QCOMPARE(order, QStringList({"区域截图", "全屏截图", "窗口截图", "延时截图", "滚动长截图", "屏幕批注"}));
        // Only the window card carries the "new" badge.
        QPushButton* window = byControlId(start, QStringLiteral("hub-capture-window"));
        QCOMPARE(window->findChildren<ui::Badge*>().size(), 1);
        QCOMPARE(byControlId(start, QStringLiteral("hub-capture-region"))->findChildren<ui::Badge*>().size(), 0);
    }

    // The row is the position in the menu, the seconds are what the signal must carry.
    void delayMenu_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("seconds");
        QTest::newRow("3") << 0 << 3;
        QTest::newRow("5") << 1 << 5;
        QTest::newRow("10") << 2 << 10;
    }
    void delayMenu()
    {
        QFETCH(int, row);
        QFETCH(int, seconds);
        ControlCenter& hub = *m_hub;
        hub.bringToFront();
        // A late activation of the hub closes a menu already open.
        QVERIFY(test::waitActive(&hub));
        QPushButton* card = byControlId(&hub, QStringLiteral("hub-capture-delayed"));
        QSignalSpy delayed(&hub, &ControlCenter::captureDelayedRequested);
        QStringList entries;
        QString sheet;
        QPoint at;
        // The menu is read and its row picked once it is open. It is opened
        // again should a busy window manager have closed it before it was seen
        // (then nothing was chosen).
        QPointer<QTimer> reader = test::onNextMenu([&](QMenu* menu) {
            // Everything needed is copied while the menu is open, since the hub discards it after
            // use. The choice is made by a click at the action's own place, as a user would.
            for (QAction* a : menu->actions())
                entries << a->text();
            sheet = menu->styleSheet();
            at = menu->pos();
            QAction* chosen = menu->actions().at(row);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        });
        // Clicks at most three times, and stops once the menu was read or a delay was requested,
        // so a slow run cannot request twice.
        for (int attempt = 0; attempt < 3 && entries.isEmpty() && delayed.isEmpty(); ++attempt)
            QTest::mouseClick(card, Qt::LeftButton);
        delete reader;  // still waiting only when no menu was ever seen
        QCOMPARE(entries, QStringList({"3 秒后", "5 秒后", "10 秒后"}));
        QCOMPARE(sheet, ControlCenter::hubStyleSheet());
        // The menu opens with its top left corner at the card's lower left corner.
        QCOMPARE(at, card->mapToGlobal(QPoint(0, card->height())));
        QCOMPARE(delayed.size(), 1);
        QCOMPARE(delayed.at(0).at(0).toInt(), seconds);
        // The menu is discarded afterwards.
        QTRY_COMPARE(hub.findChildren<QMenu*>().size(), 0);
    }

    void recordingCard()
    {
        ControlCenter& hub = *m_hub;
        QWidget* start = hub.builtInPage(Page::Start);
        const QList<QLabel*> detail = labelsNamed(start, QStringLiteral("HubActionHint"));
        QStringList hints;
        for (QLabel* l : detail)
            hints << l->text();
        // No MP4 and no sound on this platform until told otherwise.
        QVERIFY2(hints.contains(QStringLiteral("GIF · 无声 · 录完可剪")), qPrintable(hints.join('|')));
        // The first flag stands for MP4, the second for sound. The card, the subtitle and the
        // Record page's text all follow them.
        hub.setMediaSupport(true, true);
        hints.clear();
        // The labels are looked up again rather than kept, so the check holds even if the card was
        // rebuilt.
        for (QLabel* l : labelsNamed(start, QStringLiteral("HubActionHint")))
            hints << l->text();
        QVERIFY(hints.contains(QStringLiteral("MP4 · 录制系统声音 · 录完可剪")));
        hub.showPage(Page::Record);
        QCOMPARE(headSubtitle(hub), QStringLiteral("GIF 或 MP4，可录声音、可暂停、可剪辑 —— 参数在开录前就摆明白"));
        QVERIFY(hub.builtInPage(Page::Record)
                    ->findChild<QLabel*>(QStringLiteral("HubStubText"))
                    ->text()
                    .contains(QStringLiteral("GIF / MP4 两个按钮")));

        // Start-up's text stands once given.
        hub.setRecordingDetail(QStringLiteral("GIF · 无声 · 录完可剪"));
        hub.setMediaSupport(false, false);
        // MP4 without sound: the subtitle follows the new flags, while the card keeps the text
        // given by setRecordingDetail.
        hub.setMediaSupport(true, false);
        hints.clear();
        for (QLabel* l : labelsNamed(start, QStringLiteral("HubActionHint")))
            hints << l->text();
        QVERIFY(hints.contains(QStringLiteral("GIF · 无声 · 录完可剪")));
        QCOMPARE(headSubtitle(hub), QStringLiteral("GIF 或 MP4，可暂停、可剪辑 —— 参数在开录前就摆明白"));

        QSignalSpy settings(&hub, &ControlCenter::settingsRequested);
        QSignalSpy recording(&hub, &ControlCenter::recordingRequested);
        // The Record page is current here, yet the search succeeds because visibility is judged
        // relative to the Start page.
        byAccessibleName(start, QStringLiteral("录制设置"))->click();
        byAccessibleName(start, QStringLiteral("开始录制 Ctrl+Alt+R"))->click();
        QCOMPARE(settings.size(), 1);
        // Tab 2 holds the recording settings.
        QCOMPARE(settings.at(0).at(0).toInt(), 2);
        QCOMPARE(recording.size(), 1);
        QCOMPARE(byAccessibleName<ui::Button>(start, QStringLiteral("开始录制 Ctrl+Alt+R"))->variant(),
                 ui::Button::Variant::DangerSolid);
    }

    void sectionLinks()
    {
        ControlCenter& hub = *m_hub;
        QWidget* start = hub.builtInPage(Page::Start);
        QSignalSpy settings(&hub, &ControlCenter::settingsRequested);
        QSignalSpy openImage(&hub, &ControlCenter::openImageRequested);
        byAccessibleName(start, QStringLiteral("改快捷键 →"))->click();
        QCOMPARE(settings.size(), 1);
        QCOMPARE(settings.at(0).at(0).toInt(), 1);
        // Links to a page of the hub switch to it directly; the shortcut link above leads to the
        // settings and therefore only emits a signal.
        byAccessibleName(start, QStringLiteral("全部历史 →"))->click();
        QCOMPARE(hub.currentPage(), Page::History);
        byAccessibleName(start, QStringLiteral("MCP 接入 →"))->click();
        QCOMPARE(hub.currentPage(), Page::Mcp);
        QAbstractButton* open = byAccessibleName(start, QStringLiteral("打开图片"));
        QCOMPARE(ui::controlId(open), QStringLiteral("hub-open-image"));
        // The visible text ends in an ellipsis, the accessible name does not, and no description
        // is added.
        QVERIFY(open->accessibleDescription().isEmpty());
        QCOMPARE(open->text(), QStringLiteral("打开图片…"));
        open->click();
        QCOMPARE(openImage.size(), 1);
        QStringList sections;
        for (QLabel* l : labelsNamed(start, QStringLiteral("HubSectionTitle")))
            sections << l->text();
        QCOMPARE(sections, QStringList({"捕获", "最近", "AI 与自动化"}));
    }

    // At most twelve cards in two rows of six. Of 13 items one is dropped and the second row is
    // full; 7 items leave one card in the second row, and 6 leave it empty.
    void recentGrid_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("secondRow");
        QTest::newRow("13") << 13 << 12 << 6;
        QTest::newRow("12") << 12 << 12 << 6;
        QTest::newRow("7") << 7 << 7 << 1;
        QTest::newRow("6") << 6 << 6 << 0;
        QTest::newRow("1") << 1 << 1 << 0;
    }
    void recentGrid()
    {
        QFETCH(int, items);
        QFETCH(int, cards);
        QFETCH(int, secondRow);
        ControlCenter& hub = *m_hub;
        hub.setRecentItems(recentItems(20));  // something to replace
        hub.setRecentItems(recentItems(items));
        QCOMPARE(thumbCards(hub).size(), cards);
        QGridLayout* grid = recentGridLayout(hub);
        int inSecond = 0;
        // Looks at seven columns, one more than there are cards in a row, so a card placed too far
        // right would be counted as well.
        for (int c = 0; c < 7; ++c)
            if (grid->itemAtPosition(1, c))
                ++inSecond;
        QCOMPARE(inSecond, secondRow);
        QVERIFY(!grid->itemAtPosition(0, 6));
        // The empty seventh column takes the spare width, so the cards stay together on the left
        // at their fixed 148 px.
        QCOMPARE(grid->columnStretch(6), 1);
        for (QFrame* f : thumbCards(hub))
            QCOMPARE(f->width(), 148);
    }

    void recentGridEmpty()
    {
        ControlCenter& hub = *m_hub;
        // Filled first, so the test shows that the cards are removed and not merely that none were
        // made.
        hub.setRecentItems(recentItems(3));
        hub.setRecentItems({});
        QCOMPARE(thumbCards(hub).size(), 0);
        QGridLayout* grid = recentGridLayout(hub);
        QLayoutItem* item = grid->itemAtPosition(0, 0);
        QVERIFY(item);
        auto* label = qobject_cast<QLabel*>(item->widget());
        QCOMPARE(label->text(), QStringLiteral("还没有截过图 —— 上面挑一种开始"));
        QCOMPARE(label->objectName(), QStringLiteral("HubStubText"));
        int row, col, rowSpan, colSpan;
        grid->getItemPosition(grid->indexOf(label), &row, &col, &rowSpan, &colSpan);
        // The hint spans the six card columns, so its length does not widen the first one.
        QCOMPARE(colSpan, 6);
    }

    void recentCardClicks()
    {
        ControlCenter& hub = *m_hub;
        hub.bringToFront();
        QVERIFY(test::waitExposed(&hub));
        // The blank in the path shows that the signal hands it on unchanged.
        QList<ControlCenter::RecentItem> items = recentItems(2, QStringLiteral("/tmp/a b.png"));
        items[1].path.clear();
        hub.setRecentItems(items);
        // On a visible hub a layout shows its new widgets by a queued call, so the cards count as
        // shown only once events have run.
        QTRY_COMPARE(thumbCards(hub).size(), 2);
        QList<QFrame*> cards = thumbCards(hub);
        QSignalSpy open(&hub, &ControlCenter::openItemRequested);

        QCOMPARE(cards.at(0)->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(cards.at(0), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.at(0).at(0).toString(), QStringLiteral("/tmp/a b.png"));

        // Pressed inside, released outside (dragged away): nothing.
        QTest::mousePress(cards.at(0), Qt::LeftButton, {}, QPoint(20, 20));
        // The card is 148 px wide, so x = 200 lies outside it. The release still goes to the card
        // that was pressed, which must check the position itself.
        QTest::mouseRelease(cards.at(0), Qt::LeftButton, {}, QPoint(200, 20));
        QCOMPARE(open.size(), 1);
        // The right button opens nothing.
        QTest::mouseClick(cards.at(0), Qt::RightButton, {}, QPoint(20, 20));
        QCOMPARE(open.size(), 1);

        // Without a path the card is inert.
        QCOMPARE(cards.at(1)->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseClick(cards.at(1), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(open.size(), 1);
    }

    // The tag text decides whether there is a label at all: empty text gives none, whatever the
    // kind. The kind only picks the style, and None with a text takes the favourite style.
    void recentCardTags_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<ControlCenter::TagKind>("kind");
        QTest::addColumn<QString>("object");
        QTest::newRow("ai") << "AI" << ControlCenter::TagKind::Ai << "HubThumbTagAi";
        QTest::newRow("recording") << "GIF" << ControlCenter::TagKind::Recording << "HubThumbTagRec";
        QTest::newRow("favourite") << "★" << ControlCenter::TagKind::Favorite << "HubThumbTagFav";
        QTest::newRow("none kind") << "AI" << ControlCenter::TagKind::None << "HubThumbTagFav";
        QTest::newRow("empty tag") << "" << ControlCenter::TagKind::Ai << "";
    }
    void recentCardTags()
    {
        QFETCH(QString, tag);
        QFETCH(ControlCenter::TagKind, kind);
        QFETCH(QString, object);
        ControlCenter& hub = *m_hub;
        QList<ControlCenter::RecentItem> items = recentItems(1);
        items[0].tag = tag;
        items[0].tagKind = kind;
        hub.setRecentItems(items);
        QFrame* card = thumbCards(hub).first();
        QList<QLabel*> tags;
        // Tags are found by their marker property, because the object name is what this test
        // checks.
        for (QLabel* l : card->findChildren<QLabel*>())
            if (l->property(ControlCenter::kThumbTagProp).toBool())
                tags << l;
        if (object.isEmpty()) {
            QCOMPARE(tags.size(), 0);
            return;
        }
        QCOMPARE(tags.size(), 1);
        QCOMPARE(tags.first()->objectName(), object);
        QCOMPARE(tags.first()->text(), tag);
        QCOMPARE(tags.first()->pos(), QPoint(4, 4));
        // Placed at (4, 4) with exactly its natural size, so the tag covers no more of the
        // thumbnail than its text needs.
        QCOMPARE(tags.first()->size(), tags.first()->sizeHint());
    }

    void recentCardShowsOutsideTextPlainly()
    {
        ControlCenter& hub = *m_hub;
        QList<ControlCenter::RecentItem> items = recentItems(1);
        // File names and window titles come from outside and may look like markup, so they must
        // appear literally.
        items[0].name = QStringLiteral("<img src=x>窗口 <b>标题</b>.png");
        items[0].time = QStringLiteral("<i>刚刚</i>");
        // Much wider than the card's 148 x 111 area. To cover the height it is enlarged by 1.11,
        // which gives 444 x 111 before the sides are cut.
        QPixmap thumb(400, 100);
        thumb.fill(Qt::red);
        items[0].thumb = thumb;
        hub.setRecentItems(items);
        QFrame* card = thumbCards(hub).first();
        auto* name = card->findChild<QLabel*>(QStringLiteral("HubThumbName"));
        auto* time = card->findChild<QLabel*>(QStringLiteral("HubThumbTime"));
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QCOMPARE(time->textFormat(), Qt::PlainText);
        QCOMPARE(time->text(), QStringLiteral("<i>刚刚</i>"));
        // The name is shortened to 132 px, 16 less than the card's width, and ends up with an
        // ellipsis. The unshortened text would be wider.
        QVERIFY(name->fontMetrics().horizontalAdvance(name->text()) <= 132);
        QVERIFY(name->text().contains(QChar(0x2026)));
        // Tooltips interpret text that looks like markup, so the raw name must not stand at the
        // start.
        QVERIFY(!card->toolTip().startsWith(QLatin1String("<img")));
        // The thumbnail fills 148 x 111, cut in the middle.
        QLabel* picture = nullptr;
        for (QLabel* l : card->findChildren<QLabel*>())
            if (l->height() == 111 || l->maximumHeight() == 111)
                picture = l;
        QVERIFY(picture);
        QCOMPARE(picture->pixmap().height(), 111);
        QVERIFY(picture->pixmap().width() >= 148);
    }

    // Minutes do not roll over into hours, so 3600 seconds read 60:00. Seconds have two digits: 65
    // gives 1:05 and 0 gives 0:00.
    void automationBanner_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("shown");
        QTest::newRow("65") << 65 << "1:05";
        QTest::newRow("3600") << 3600 << "60:00";
        QTest::newRow("0") << 0 << "0:00";
        QTest::newRow("299") << 299 << "4:59";
    }
    void automationBanner()
    {
        QFETCH(int, seconds);
        QFETCH(QString, shown);
        ControlCenter& hub = *m_hub;
        auto* banner = hub.findChild<ui::Banner*>();
        QVERIFY(banner->isHidden());
        hub.setAutomationState(true, seconds);
        QVERIFY(!banner->isHidden());
        const QString texts = bannerTitle(hub);
        QVERIFY2(texts.contains(QStringLiteral("鼠键控制已授权 · 剩余 %1").arg(shown)), qPrintable(texts));
        // What the armed automation really does here.
        QVERIFY(texts.contains(QStringLiteral("AI 现在可以移动鼠标、点击和滚动。点「立即收回」随时收回授权。")));
        QVERIFY(!texts.contains(QStringLiteral("输入")));
        QVERIFY(!texts.contains(QStringLiteral("Ctrl+Alt+Esc")));
        // Switching off hides the banner and ignores the seconds passed along: the old text stays,
        // as the comparison shows.
        hub.setAutomationState(false, 10);
        QVERIFY(banner->isHidden());
        QCOMPARE(bannerTitle(hub), texts);

        QSignalSpy extend(&hub, &ControlCenter::extendArmRequested);
        QSignalSpy disarm(&hub, &ControlCenter::disarmRequested);
        hub.setAutomationState(true, seconds);
        // Both buttons only emit their request; the banner waits for setAutomationState to change.
        byAccessibleName(banner, QStringLiteral("延长鼠键授权"))->click();
        byAccessibleName(banner, QStringLiteral("立即收回鼠键授权"))->click();
        QCOMPARE(extend.size(), 1);
        QCOMPARE(disarm.size(), 1);
    }

    // A negative count is shown as 0:00 and not as a negative time. The value is reported in a
    // warning, which catchWarnings picks up for the check.
    void countdownOfANegativeCount()
    {
        QCOMPARE(duration::countdown(-5), QStringLiteral("0:00"));
        QVERIFY(warned(QRegularExpression(QStringLiteral("duration::countdown.*-5"))));
        // Through the banner as well.
        m_hub->setAutomationState(true, -3);
        QVERIFY(bannerTitle(*m_hub).contains(QStringLiteral("剩余 0:00")));
    }

    // With no workflow the third dot is idle; one or more turn it to success. The title carries
    // the count in either case.
    void statusCards_data()
    {
        QTest::addColumn<int>("workflows");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("dot");
        QTest::newRow("none") << 0 << "操作流 0 条" << "HubDotIdle";
        QTest::newRow("one") << 1 << "操作流 1 条" << "HubDotSuccess";
        QTest::newRow("many") << 17 << "操作流 17 条" << "HubDotSuccess";
    }
    void statusCards()
    {
        QFETCH(int, workflows);
        QFETCH(QString, title);
        QFETCH(QString, dot);
        ControlCenter& hub = *m_hub;
        hub.setMcpSummary(true, QStringLiteral("Claude Code <已接入>"));
        hub.setWorkflowSummary(workflows, QStringLiteral("最近：整理桌面"));
        // Collects titles and details in the order of the cards and skips hidden labels. An empty
        // detail stays in the list, as the empty string for the sandbox card shows.
        auto cardTexts = [&hub] {
            QStringList out;
            for (QLabel* l : hub.findChildren<QLabel*>())
                if ((l->objectName() == QLatin1String("HubCardTitle") ||
                     l->objectName() == QLatin1String("HubCardDetail")) &&
                    !l->isHidden())
                    out << l->text();
            return out;
        };
        auto dots = [&hub] {
            QStringList out;
            for (QLabel* l : hub.findChildren<QLabel*>())
                if (l->property(ControlCenter::kDotRoleProp).isValid() && !l->isHidden())
                    out << l->objectName();
            return out;
        };
        // Retried, because cards that were replaced may remain until the event loop has deleted
        // them. Once the texts match, the dots can be compared directly.
        QTRY_COMPARE(cardTexts(), QStringList({"MCP 已接入", "Claude Code <已接入>", "隔离桌面", "", title,
                                               "最近：整理桌面"}));
        QCOMPARE(dots(), QStringList({"HubDotSuccess", "HubDotIdle", dot}));

        // The background desktop rebuilds all three, keeping the MCP values.
        hub.setSandboxState(true, QStringLiteral("运行 3 分钟"));
        QTRY_COMPARE(cardTexts(), QStringList({"MCP 已接入", "Claude Code <已接入>", "隔离桌面运行中",
                                               "运行 3 分钟", title, "最近：整理桌面"}));
        QCOMPARE(dots(), QStringList({"HubDotSuccess", "HubDotSuccess", dot}));
        // The same button is checked after both changes, so its text is changed in place and the
        // pointer stays valid.
        auto* button = hub.builtInPage(Page::Sandbox)->findChild<ui::Button*>();
        QCOMPARE(button->text(), QStringLiteral("停止隔离桌面"));
        QCOMPARE(button->accessibleName(), QStringLiteral("停止隔离桌面"));
        hub.setSandboxState(false, QString());
        QCOMPARE(button->text(), QStringLiteral("启动隔离桌面"));
        for (QLabel* l : hub.findChildren<QLabel*>(QStringLiteral("HubCardDetail")))
            QCOMPARE(l->textFormat(), Qt::PlainText);
    }

    // What the cards say before the program has supplied any summary.
    void initialStatusCards()
    {
        QStringList texts;
        for (QLabel* l : m_hub->findChildren<QLabel*>())
            if (l->objectName() == QLatin1String("HubCardTitle") && !l->isHidden())
                texts << l->text();
        QCOMPARE(texts, QStringList({"MCP 未接入", "隔离桌面", "操作流 0 条"}));
        // The library summary on the Start page shares its object name with the navigation badges,
        // hence the search within that page. Like them, it is hidden while its text is empty.
        auto* summary = m_hub->builtInPage(Page::Start)->findChild<QLabel*>(QStringLiteral("HubNavBadge"));
        QVERIFY(summary->isHidden());
        m_hub->setLibrarySummary(QStringLiteral("128 张 · 1.2 GB"));
        QVERIFY(!summary->isHidden());
        m_hub->setLibrarySummary(QString());
        QVERIFY(summary->isHidden());
    }

    void headKeepsItsHeight()
    {
        // Pages with and without head actions: the page does not jump.
        ControlCenter& hub = *m_hub;
        hub.bringToFront();
        QVERIFY(test::waitExposed(&hub));
        QWidget* head = hub.findChild<QWidget*>(QStringLiteral("HubHead"));
        // A set keeps each height once, so a single element at the end means that all nine pages
        // have the same head height.
        QSet<int> heights;
        for (const ControlCenter::NavSpec& spec : ControlCenter::navSpecs()) {
            hub.showPage(spec.page);
            // Lets pending layout work finish, so the size hint belongs to the page just shown.
            QCoreApplication::processEvents();
            heights << head->sizeHint().height();
        }
        QCOMPARE(heights.size(), 1);
    }

    void titleBarTrailing()
    {
        auto* badge = new QLabel(QStringLiteral("新版本"));
        m_hub->addTitleBarTrailing(badge);
        // The label had no parent before, so this shows that it now belongs to the hub's window.
        QCOMPARE(badge->window(), m_hub.get());
        m_hub->addTitleBarTrailing(nullptr);
    }

private:
    // QApplication keeps references to argc and argv, so they are members that live as long as
    // m_app and not locals of initTestCase.
    int m_argc = 1;
    // A writable array, as argv takes char pointers that are not const. The name needs 18 bytes
    // with its terminator, so 20 suffice.
    char m_arg0[20] = "tst_controlcenter";
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<Application> m_app;
    // Declared after m_app, so it would be destroyed before it even if cleanup() had not run.
    std::unique_ptr<ControlCenter> m_hub;
};

// The class creates its own Application in initTestCase, and a process can hold only one
// application object, so the generated main must not make another.
TESSARY_TEST_MAIN_NOAPP(TestControlCenter)
#include "tst_controlcenter.moc"
