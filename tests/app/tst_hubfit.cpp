// The hub whole on a small screen: on every page the window lies inside the
// screen's available area, and no page asks more room than the hub gives it
// at its narrowest, so nothing runs past the right edge out of reach. Run on
// screens of several sizes and in both languages (tests/app/CMakeLists.txt:
// TESSARY_SESSION_SCREEN, TESSARY_TEST_START_LANGUAGE).

#include "app/hubwiring.h"
#include "core/navigation.h"
#include "shell/controlcenter.h"
#include "shell/trayservice.h"
#include "tests/support/apptest.h"
#include "tests/support/screensettle.h"
#include "tests/support/testenv.h"
#include "tests/support/trayapptest.h"
#include "tests/support/windowwait.h"

#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

#include <memory>

using namespace tessary;
using test::startLanguage;

namespace {

QString rectText(const QRect& r)
{
    return QStringLiteral("%1x%2%3%4%5%6")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x() < 0 ? "" : "+")
        .arg(r.x())
        .arg(r.y() < 0 ? "" : "+")
        .arg(r.y());
}

int askedWidth(const QWidget* w)
{
    return std::max(w->minimumSizeHint().width(), w->minimumWidth());
}

// The innermost shown widgets under root that ask more than room, with their
// class, name and width: where a page is too wide, the ones to look at.
QString widestAskers(const QWidget* root, int room)
{
    QStringList found;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (const QWidget* w : all) {
        if (!w->isVisibleTo(root) || askedWidth(w) <= room)
            continue;
        bool innermost = true;
        for (const QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisibleTo(root) && askedWidth(child) > room)
                innermost = false;
        }
        if (innermost)
            found << QStringLiteral("%1#%2 %3").arg(QLatin1String(w->metaObject()->className()), w->objectName()).arg(askedWidth(w));
    }
    return found.join(QStringLiteral(", "));
}

// Shown widgets under root that are lower than their own layout's least
// height: their rows are drawn over one another, cut off.
QString squeezed(const QWidget* root)
{
    QStringList found;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        const QLayout* layout = w->layout();
        if (!w->isVisible() || !layout || layout->hasHeightForWidth() || qobject_cast<const QScrollArea*>(w))
            continue;
        if (w->height() < layout->minimumSize().height())
            found << QStringLiteral("%1#%2 %3 < %4")
                         .arg(QLatin1String(w->metaObject()->className()), w->objectName())
                         .arg(w->height())
                         .arg(layout->minimumSize().height());
    }
    return found.join(QStringLiteral(", "));
}

}  // namespace

class TestHubFit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(test::startTrayInLanguage(m_app, m_lock, m_argc, m_argv));
        // Opened as from the tray once start-up has prepared it: the Start
        // page at once, the other pages attached in idle time after.
        QTRY_VERIFY_WITH_TIMEOUT(hubWaitsForFirstOpening(), test::scaledMs(20000));
        g_openHubAtPage(QStringLiteral("start"));
        QVERIFY(main::hubGuard);
        QVERIFY(test::waitExposed(main::hubGuard));
    }

    // The pages attached after the opening make the window taller where the
    // screen is small; the frame the window manager placed stays whole on
    // the screen all the same.
    void wholeOnScreenOnceAssembled()
    {
        ControlCenter* hub = main::hubGuard;
        QVERIFY(hub);
        QTRY_VERIFY_WITH_TIMEOUT(!hubIsPreparing(), test::scaledMs(30000));
        expectInsideScreen(hub);
    }
    void cleanupTestCase()
    {
        delete main::hubGuard.data();
        m_lock.reset();
    }

    void page_data()
    {
        QTest::addColumn<QString>("key");
        for (const ControlCenter::NavSpec& spec : ControlCenter::navSpecs())
            QTest::newRow(spec.key) << QString::fromLatin1(spec.key);
    }
    void page()
    {
        QFETCH(QString, key);
        ControlCenter* hub = main::hubGuard;
        QVERIFY(hub);
        g_openHubAtPage(key);
        QWidget* page = hub->pageStack()->currentWidget();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), test::windowWaitMs());
        QVERIFY(test::waitExposed(hub));
        const QScreen* screen = hub->screen();
        QVERIFY(screen);
        const QRect avail = screen->availableGeometry();

        // The window grows to fit the page in passes of its own; it stays
        // inside the screen through all of them.
        QTRY_VERIFY2_WITH_TIMEOUT(avail.contains(hub->frameGeometry()),
                                  qPrintable(QStringLiteral("the hub %1 on a screen whose available area is %2")
                                                 .arg(rectText(hub->frameGeometry()), rectText(avail))),
                                  test::windowWaitMs());
        expectInsideScreen(hub);
        if (QTest::currentTestFailed())
            return;

        // The room a page has beside the navigation at the hub's narrowest.
        const int room = ControlCenter::kMinimumWidth - ControlCenter::kNavWidth;
        QWidget* content = page;
        if (auto* area = qobject_cast<QScrollArea*>(page); area && area->widgetResizable() && area->widget())
            content = area->widget();
        const int need = askedWidth(content);
        // Still wider, so the hub's narrowest grows with them (it still fits
        // a 1024 px screen): the settings tabs lay their form rows out in two
        // columns, and the chat page has a fixed sidebar beside its English
        // composer bar.
        QVERIFY2(need <= room, qPrintable(QStringLiteral("%1 needs %2 px, the hub gives it %3 (asking most: %4)")
                                              .arg(QLatin1String(content->metaObject()->className()))
                                              .arg(need)
                                              .arg(room)
                                              .arg(widestAskers(content, room))));

        // At the hub's narrowest no part of the page scrolls sideways inside
        // its own area either.
        hub->resize(hub->minimumWidth(), hub->height());
        QTRY_COMPARE_WITH_TIMEOUT(hub->width(), hub->minimumWidth(), test::windowWaitMs());
        // The head's subtitle runs on two lines at most: actions wide enough
        // to leave it a narrow column beside them (the chat page's pickers)
        // go under the titles.
        const auto* desc = hub->findChild<QLabel*>(QStringLiteral("HubDesc"));
        QVERIFY(desc);
        const int twoLines = 2 * desc->fontMetrics().lineSpacing() + desc->fontMetrics().leading();
        QTRY_VERIFY2_WITH_TIMEOUT(desc->heightForWidth(desc->width()) <= twoLines,
                                  qPrintable(QStringLiteral("the subtitle takes %1 px at %2 px wide, two lines are %3")
                                                 .arg(desc->heightForWidth(desc->width()))
                                                 .arg(desc->width())
                                                 .arg(twoLines)),
                                  test::windowWaitMs());
        // Nor does the window's own frame around navigation and page: on a
        // screen narrower than the hub's narrowest the navigation gives way.
        auto* frame = hub->findChild<QScrollArea*>(QStringLiteral("HubFrameScroll"));
        QVERIFY(frame && frame->widget());
        QTRY_VERIFY2_WITH_TIMEOUT(frame->widget()->width() <= frame->viewport()->width(),
                                  qPrintable(QStringLiteral("the hub's frame shows %1 px of %2 (the navigation %3)")
                                                 .arg(frame->viewport()->width())
                                                 .arg(frame->widget()->width())
                                                 .arg(hub->findChild<QWidget*>(QStringLiteral("HubNav"))->width())),
                                  test::windowWaitMs());
        // Each page of a stack inside it in turn (the settings tabs).
        noAreaScrollsSideways(page);
        if (QTest::currentTestFailed())
            return;
        for (QStackedWidget* stack : page->findChildren<QStackedWidget*>()) {
            if (!stack->isVisible())
                continue;
            const int shown = stack->currentIndex();
            for (int i = 0; i < stack->count(); ++i) {
                if (i == shown)
                    continue;
                stack->setCurrentIndex(i);
                noAreaScrollsSideways(stack->widget(i));
                if (QTest::currentTestFailed())
                    return;
            }
            stack->setCurrentIndex(shown);
        }

        // Nothing in it is squeezed below the height its lines need (a
        // banner over a toolbar whose controls wrap to two lines).
        QTRY_VERIFY2_WITH_TIMEOUT(squeezed(page).isEmpty(), qPrintable(squeezed(page)), test::windowWaitMs());

        // Where the screen has the room, the window is at least the hub's
        // narrowest; where it has not, it is no wider than the screen.
        QVERIFY(hub->width() <= avail.width());
        QVERIFY(hub->minimumWidth() <= avail.width());
    }

private:
    // Where the window manager has the window, frame and all, inside its
    // screen's available area (waited for: it answers the window's moves on
    // its own time).
    static void expectInsideScreen(ControlCenter* hub)
    {
        const QRect avail = hub->screen()->availableGeometry();
        QTRY_VERIFY2_WITH_TIMEOUT(avail.contains(test::placedFrame(hub)),
                                  qPrintable(QStringLiteral("the window manager placed the hub at %1 on a screen "
                                                            "whose available area is %2 (Qt has it at %3)")
                                                 .arg(rectText(test::placedFrame(hub)), rectText(avail),
                                                      rectText(hub->frameGeometry()))),
                                  test::windowWaitMs());
    }

    // Wider content shows a sideways scroll bar or, with the bar turned off,
    // is cut at the right.
    static void noAreaScrollsSideways(QWidget* root)
    {
        QList<QScrollArea*> areas = root->findChildren<QScrollArea*>();
        if (auto* area = qobject_cast<QScrollArea*>(root))
            areas.prepend(area);
        for (QScrollArea* area : std::as_const(areas)) {
            QWidget* inner = area->widget();
            if (!area->isVisible() || !inner)
                continue;
            QTRY_VERIFY2_WITH_TIMEOUT(
                inner->width() <= area->viewport()->width(),
                qPrintable(QStringLiteral("%1#%2 is %3 px wide, its content %4 (asking most: %5)")
                               .arg(QLatin1String(area->metaObject()->className()), area->objectName())
                               .arg(area->viewport()->width())
                               .arg(inner->width())
                               .arg(widestAskers(inner, area->viewport()->width()))),
                test::windowWaitMs());
        }
    }

    int m_argc = 1;
    char m_arg0[12] = "tst_hubfit";
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<Application> m_app;
    std::unique_ptr<SingleInstance> m_lock;
};

TESSARY_TEST_MAIN_NOAPP(TestHubFit)
#include "tst_hubfit.moc"
