// The kit's window bases. FramelessDialog: the band drags by its height (the
// inclusive edge only where asked), Escape rejects, the band's close button
// does what its spec says, the restyle runs again on a theme change, and the
// painted frame makes the window translucent. HubPage: its scaffold and a
// notice that floats over the page without moving the page's controls. The
// scroll body both build on: its area, names and column, the height it stops
// at, value controls added later that wait for focus before the wheel, and a
// body that follows its foot while it grows there.
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "tests/ui/kitfixture.h"
#include "ui/banner.h"
#include "ui/floatingnotice.h"
#include "ui/framelessdialog.h"
#include "ui/hubpage.h"
#include "ui/palette.h"
#include "ui/scrollbody.h"
#include "ui/titlebar.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace tessary;
using ui::FramelessDialog;

namespace {

FramelessDialog::TitleBandSpec band(int height = 36)
{
    FramelessDialog::TitleBandSpec spec;
    spec.title = QStringLiteral("标题");
    spec.bandName = QStringLiteral("Band");
    spec.textName = QStringLiteral("BandText");
    spec.height = height;
    return spec;
}

// Presses at y inside the dialog, moves by (30, 20) and releases.
QPoint dragFrom(QDialog& dlg, int y)
{
    const QPoint start = dlg.pos();
    QTest::mousePress(&dlg, Qt::LeftButton, {}, QPoint(10, y));
    QTest::mouseMove(&dlg, QPoint(40, y + 20));
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, QPoint(40, y + 20));
    QCoreApplication::processEvents();
    return dlg.pos() - start;
}

}  // namespace

class TestFramelessDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_kit = std::make_unique<test::KitApp>("tst_framelessdialog"); }

    void dragBand_data()
    {
        QTest::addColumn<int>("edge");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("drags");
        const int ex = int(FramelessDialog::BandEdge::Exclusive);
        const int in = int(FramelessDialog::BandEdge::Inclusive);
        QTest::newRow("inside") << ex << 10 << true;
        QTest::newRow("last row of the band") << ex << 35 << true;
        QTest::newRow("edge, exclusive") << ex << 36 << false;
        QTest::newRow("edge, inclusive") << in << 36 << true;
        QTest::newRow("below, inclusive") << in << 37 << false;
        QTest::newRow("body") << ex << 120 << false;
    }
    void dragBand()
    {
        QFETCH(int, edge);
        QFETCH(int, y);
        QFETCH(bool, drags);
        FramelessDialog::Options options;
        options.bandEdge = FramelessDialog::BandEdge(edge);
        FramelessDialog dlg(nullptr, options);
        dlg.addTitleBand(band());
        dlg.rootLayout()->addStretch(1);
        dlg.resize(300, 200);
        dlg.move(100, 100);
        dlg.show();
        QVERIFY(test::waitExposed(&dlg));
        QVERIFY(dlg.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(dlg.dragBandHeight(), 36);
        const QPoint moved = dragFrom(dlg, y);
        QCOMPARE(moved, drags ? QPoint(30, 20) : QPoint(0, 0));
    }

    void titleBarDragsItself()
    {
        // With the kit's title bar the dialog has no band of its own.
        FramelessDialog dlg;
        ui::TitleBar* bar = dlg.addTitleBar(QStringLiteral("标题"));
        QVERIFY(bar);
        QCOMPARE(dlg.dragBandHeight(), 0);
        QSignalSpy rejected(&dlg, &QDialog::rejected);
        Q_EMIT bar->closeRequested();
        QCOMPARE(rejected.count(), 1);
    }

    void closeButtonAndEscape_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("reject") << int(FramelessDialog::CloseAction::Reject) << int(QDialog::Rejected);
        QTest::newRow("accept") << int(FramelessDialog::CloseAction::Accept) << int(QDialog::Accepted);
        QTest::newRow("close") << int(FramelessDialog::CloseAction::Close) << int(QDialog::Rejected);
    }
    void closeButtonAndEscape()
    {
        QFETCH(int, action);
        QFETCH(int, result);
        FramelessDialog dlg;
        FramelessDialog::TitleBandSpec spec = band();
        spec.closeAction = FramelessDialog::CloseAction(action);
        const FramelessDialog::TitleBand made = dlg.addTitleBand(spec);
        QCOMPARE(made.band->objectName(), QStringLiteral("Band"));
        QCOMPARE(made.text->text(), QStringLiteral("标题"));
        QCOMPARE(made.close->objectName(), QStringLiteral("TitleClose"));
        dlg.show();
        QVERIFY(test::waitExposed(&dlg));
        made.close->click();
        QTRY_VERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), result);

        // Escape rejects, with or without a modifier.
        dlg.setResult(-1);
        dlg.show();
        QVERIFY(test::waitExposed(&dlg));
        QTest::keyClick(&dlg, Qt::Key_Escape, Qt::ShiftModifier);
        QTRY_VERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    void restyleFollowsTheTheme()
    {
        test::KitApp::setDark(true);
        FramelessDialog dlg;
        int runs = 0;
        dlg.setRestyle([&] {
            ++runs;
            dlg.setStyleSheet(QStringLiteral("QDialog{background:%1;}")
                                  .arg(ui::c(ui::Role::SurfaceBase).name()));
        });
        QCOMPARE(runs, 1);
        const QString dark = dlg.styleSheet();
        test::KitApp::setDark(false);
        QTRY_COMPARE(runs, 2);
        QVERIFY(dlg.styleSheet() != dark);
        test::KitApp::setDark(true);
        QTRY_COMPARE(runs, 3);
        QCOMPARE(dlg.styleSheet(), dark);
    }

    void paintedFrameIsTranslucent()
    {
        FramelessDialog plain;
        QVERIFY(!plain.testAttribute(Qt::WA_TranslucentBackground));
        FramelessDialog::Options options;
        options.frame = FramelessDialog::Frame::PaintedRounded;
        options.modality = Qt::ApplicationModal;
        FramelessDialog rounded(nullptr, options);
        QVERIFY(rounded.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(rounded.windowModality(), Qt::ApplicationModal);
    }

    // Hub page ---------------------------------------------------------------

    void hubPageScaffold()
    {
        ui::HubPage page({QStringLiteral("PageRoot"), QStringLiteral("PageScroll"), QMargins(16, 16, 16, 16), 10});
        QCOMPARE(page.objectName(), QStringLiteral("PageRoot"));
        QVERIFY(page.testAttribute(Qt::WA_StyledBackground));
        QCOMPARE(page.scrollArea()->objectName(), QStringLiteral("PageScroll"));
        QVERIFY(page.scrollArea()->widgetResizable());
        QVERIFY(!page.scrollArea()->viewport()->autoFillBackground());
        QCOMPARE(page.scrollArea()->widget(), page.content());
        QCOMPARE(page.column()->spacing(), 10);
        QVERIFY(!page.noticeBanner());  // asked for by pages that show notices

        page.setHeading(QStringLiteral("<b>标题</b>"));
        QCOMPARE(page.headingTitle()->textFormat(), Qt::PlainText);
        QVERIFY(page.headingSubtitle()->isHidden());
        page.setHeading(QStringLiteral("标题"), QStringLiteral("说明"));
        QVERIFY(!page.headingSubtitle()->isHidden());
        QCOMPARE(page.column()->indexOf(page.headingTitle()), 0);
    }

    // A page of panes over lists that scroll themselves, standing alone
    // until the hub embeds it; a page of tabs that scroll themselves.
    void hubPageSelfScrolling()
    {
        ui::HubPage page(ui::HubPage::Options::selfScrolling(QStringLiteral("PageRoot")));
        QCOMPARE(page.objectName(), QStringLiteral("PageRoot"));
        QVERIFY(!page.scrollArea());
        QVERIFY(page.findChildren<QScrollArea*>().isEmpty());
        QCOMPARE(page.content(), &page);
        QCOMPARE(page.column(), page.pageLayout());
        QCOMPARE(page.layout(), page.pageLayout());
        QCOMPARE(page.column()->contentsMargins(), QMargins());
        QCOMPARE(page.column()->spacing(), 0);
        QVERIFY(page.isWindow());
        QVERIFY(page.windowFlags().testFlag(Qt::FramelessWindowHint));

        // Closing its window hides the one instance, which comes back as it was.
        auto* label = new QLabel(QStringLiteral("内容"), &page);
        page.column()->addWidget(label);
        page.show();
        QVERIFY(test::waitExposed(&page));
        QVERIFY(!page.close());
        QVERIFY(page.isHidden());
        page.show();
        QVERIFY(test::waitExposed(&page));
        QVERIFY(label->isVisible());

        // A scrolling page closes as any widget does.
        ui::HubPage plain({QStringLiteral("Plain"), QStringLiteral("PlainScroll")});
        QVERIFY(!plain.windowFlags().testFlag(Qt::FramelessWindowHint));
        plain.show();
        QVERIFY(test::waitExposed(&plain));
        QVERIFY(plain.close());

        // A page of tabs has the same bare column, but is never a window of
        // its own: it lives in the hub from the start.
        ui::HubPage tabs(ui::HubPage::Options::tabbed(QStringLiteral("Tabs")));
        QCOMPARE(tabs.objectName(), QStringLiteral("Tabs"));
        QVERIFY(!tabs.scrollArea());
        QCOMPARE(tabs.column(), tabs.pageLayout());
        QCOMPARE(tabs.column()->contentsMargins(), QMargins());
        QCOMPARE(tabs.column()->spacing(), 0);
        QVERIFY(!tabs.windowFlags().testFlag(Qt::FramelessWindowHint));
    }

    void noticeFloatsWithoutMovingControls_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 420;
        QTest::newRow("wide") << 900;
    }
    void noticeFloatsWithoutMovingControls()
    {
        QFETCH(int, width);
        ui::HubPage page({QStringLiteral("PageRoot"), QStringLiteral("PageScroll"), QMargins(16, 16, 16, 16), 12,
                          true});
        QList<QPushButton*> buttons;
        for (int i = 0; i < 8; ++i) {
            buttons << new QPushButton(QStringLiteral("按钮 %1").arg(i), page.content());
            page.column()->addWidget(buttons.last());
        }
        page.column()->addStretch(1);
        page.resize(width, 400);
        page.show();
        QVERIFY(test::waitExposed(&page));
        ui::Banner* notice = page.noticeBanner();
        QVERIFY(notice);
        QVERIFY(notice->isHidden());
        QList<QRect> before;
        for (QPushButton* b : buttons)
            before << QRect(b->mapTo(&page, QPoint(0, 0)), b->size());

        page.showNotice(ui::Banner::Kind::Success, QStringLiteral("已添加一项，这一行字足够长，会在窄页里折成两行显示出来"), 5000);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->kind(), ui::Banner::Kind::Success);
        QCoreApplication::processEvents();
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(QRect(buttons[i]->mapTo(&page, QPoint(0, 0)), buttons[i]->size()), before[i]);
        // Over the page's foot, inside its width, tall enough for its text.
        const QRect at = notice->geometry();
        QCOMPARE(at.left(), 16);
        QCOMPARE(at.width(), width - 32);
        QCOMPARE(at.bottom(), page.height() - 16 - 1);
        QVERIFY(at.height() >= notice->heightForWidth(at.width()));

        // A wider page: the notice follows.
        page.resize(width + 100, 400);
        QTRY_COMPARE(notice->width(), width + 100 - 32);

        // Its time up, it goes; the controls stayed where they were.
        QTimer* timer = nullptr;
        for (QTimer* t : page.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            if (t->isSingleShot())
                timer = t;
        QVERIFY(timer && timer->isActive());
        timer->start(10);
        QTRY_VERIFY(notice->isHidden());
    }

    void noticeOverAnAnchor()
    {
        // A notice over one part of its host (a page's stack below its tabs).
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        auto* tabs = new QLabel(QStringLiteral("tabs"), &host);
        tabs->setFixedHeight(40);
        auto* body = new QWidget(&host);
        column->addWidget(tabs);
        column->addWidget(body, 1);
        auto* label = new QLabel(QStringLiteral("已保存"));
        ui::FloatingNotice notice(label, &host, ui::FloatingNotice::Edge::Top, 8);
        notice.setAnchor(body);
        host.resize(500, 300);
        host.show();
        QVERIFY(test::waitExposed(&host));
        notice.showFor(3000);
        QCOMPARE(label->parentWidget(), &host);
        QCOMPARE(label->geometry().top(), body->geometry().top() + 8);
        QCOMPARE(label->geometry().left(), body->geometry().left() + 8);
        QVERIFY(notice.timer()->isActive());
        notice.hide();
        QVERIFY(label->isHidden());
        QVERIFY(!notice.timer()->isActive());
    }

    void keptSpaceHoldsTheButtonBelow()
    {
        // A progress bar that comes and goes above a button: with its space
        // kept, the button stays under the pointer; without, it jumps.
        for (const bool keep : {true, false}) {
            QWidget host;
            auto* column = new QVBoxLayout(&host);
            auto* progress = new QLabel(QStringLiteral("progress"), &host);
            progress->setFixedHeight(30);
            if (keep)
                ui::keepSpaceWhenHidden(progress);
            progress->hide();
            auto* button = new QPushButton(QStringLiteral("cancel"), &host);
            column->addWidget(progress);
            column->addWidget(button);
            column->addStretch(1);
            host.resize(300, 200);
            host.show();
            QVERIFY(test::waitExposed(&host));
            const int before = button->y();
            progress->show();
            column->activate();
            QCOMPARE(button->y() == before, keep);
        }
    }

    // A dialog's scroll body under its band: the kit's area and column, the
    // list stopping at its height, and a value control added after the body
    // was built taking the wheel only once focused.
    void scrollBodyInADialog()
    {
        FramelessDialog dlg;
        dlg.addTitleBand(band());
        ui::ScrollBodySpec spec;
        spec.areaName = QStringLiteral("BodyScroll");
        spec.bodyName = QStringLiteral("Body");
        spec.margins = QMargins(20, 16, 20, 16);
        spec.spacing = 6;
        spec.maximumHeight = 120;
        const ui::ScrollBody body = ui::addScrollBody(dlg.rootLayout(), spec);
        QCOMPARE(body.area->objectName(), QStringLiteral("BodyScroll"));
        QCOMPARE(body.body->objectName(), QStringLiteral("Body"));
        QCOMPARE(body.area->widget(), body.body);
        QCOMPARE(body.area->parentWidget(), &dlg);
        QVERIFY(body.area->widgetResizable());
        QCOMPARE(body.area->frameShape(), QFrame::NoFrame);
        QVERIFY(!body.area->viewport()->autoFillBackground());
        QCOMPARE(body.column->contentsMargins(), QMargins(20, 16, 20, 16));
        QCOMPARE(body.column->spacing(), 6);
        // Under the band, taking the height left.
        QCOMPARE(dlg.rootLayout()->indexOf(body.area), 1);
        QCOMPARE(dlg.rootLayout()->stretch(1), 1);

        for (int i = 0; i < 20; ++i)
            body.column->addWidget(new QLabel(QStringLiteral("行 %1").arg(i)));
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("一"), QStringLiteral("二")});
        body.column->addWidget(combo);
        dlg.resize(360, 400);
        dlg.show();
        QVERIFY(test::waitExposed(&dlg));
        QTRY_VERIFY(body.area->height() <= 120);
        QVERIFY(body.area->verticalScrollBar()->maximum() > 0);
        QCOMPARE(combo->focusPolicy(), Qt::StrongFocus);
    }

    // A list that grows at its foot (a reply streaming in): the area stays at
    // the foot while the reader is there, keeps the reader's place once they
    // scroll up, and goes back to the foot when asked. Its rows wrap, so it
    // never shows a horizontal bar; a body that asks for neither has the
    // usual bars and no follower.
    void scrollBodyFollowsItsFoot()
    {
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        // Made for the caller to place: in no layout yet.
        const ui::ScrollBody plain = ui::makeScrollBody(ui::ScrollBodySpec{}, &host);
        QCOMPARE(plain.area->parentWidget(), &host);
        QCOMPARE(column->indexOf(plain.area), -1);
        QVERIFY(!plain.follower);
        QCOMPARE(plain.area->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

        ui::ScrollBodySpec spec;
        spec.horizontalBar = false;
        spec.followsFoot = true;
        const ui::ScrollBody body = ui::addScrollBody(column, spec);
        QVERIFY(body.follower);
        QCOMPARE(body.area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QScrollBar* bar = body.area->verticalScrollBar();
        auto addRows = [&](int n) {
            for (int i = 0; i < n; ++i)
                body.column->addWidget(new QLabel(QStringLiteral("行 %1").arg(i)));
        };

        host.resize(300, 400);
        host.show();
        QVERIFY(test::waitExposed(&host));
        addRows(40);
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());
        QVERIFY(body.follower->following());

        // More rows while at the foot: still at the foot.
        const int before = bar->maximum();
        addRows(20);
        QTRY_VERIFY(bar->maximum() > before);
        QTRY_COMPARE(bar->value(), bar->maximum());

        // The reader scrolls up: rows that arrive then leave the place alone.
        bar->setValue(0);
        QVERIFY(!body.follower->following());
        const int grown = bar->maximum();
        addRows(20);
        QTRY_VERIFY(bar->maximum() > grown);
        QCOMPARE(bar->value(), 0);
        QVERIFY(!body.follower->following());

        body.follower->follow();
        QVERIFY(body.follower->following());
        QTRY_COMPARE(bar->value(), bar->maximum());
    }

    void cleanupTestCase() { m_kit.reset(); }

private:
    std::unique_ptr<test::KitApp> m_kit;
};

TESSARY_TEST_MAIN_NOAPP(TestFramelessDialog)
#include "tst_framelessdialog.moc"
