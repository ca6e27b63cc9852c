// The wheel guard: over a guarded page the wheel scrolls the page and leaves a
// combo box, spin box or slider as it was, unless that control has the focus
// and the page lets a focused control take the wheel. Controls added to the
// page later are guarded too; unguarded windows keep Qt's behaviour.
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"
#include "ui/hubpage.h"
#include "ui/wheelguard.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

using namespace tessary;
using ui::WheelPolicy;

namespace {

// A tall scrollable page with one control of each kind in its middle.
struct Page {
    std::unique_ptr<QScrollArea> area{new QScrollArea};
    QWidget* content = new QWidget;
    QLineEdit* focusSink = new QLineEdit;
    QComboBox* combo = new QComboBox;
    QSpinBox* spin = new QSpinBox;
    QSlider* slider = new QSlider(Qt::Horizontal);

    Page()
    {
        auto* col = new QVBoxLayout(content);
        col->addWidget(focusSink);
        col->addSpacing(600);
        for (int i = 0; i < 5; ++i)
            combo->addItem(QString::number(i));
        combo->setCurrentIndex(2);
        spin->setRange(0, 100);
        spin->setValue(50);
        slider->setRange(0, 100);
        slider->setValue(50);
        col->addWidget(combo);
        col->addWidget(spin);
        col->addWidget(slider);
        col->addSpacing(600);
        area->setWidgetResizable(true);
        area->setWidget(content);
        area->resize(300, 300);
    }

    QWidget* control(const QString& kind) const
    {
        if (kind == QLatin1String("combo"))
            return combo;
        if (kind == QLatin1String("spin"))
            return spin;
        return slider;
    }
    int valueOf(const QString& kind) const
    {
        if (kind == QLatin1String("combo"))
            return combo->currentIndex();
        if (kind == QLatin1String("spin"))
            return spin->value();
        return slider->value();
    }
    QScrollBar* bar() const { return area->verticalScrollBar(); }
};

// One notch down, aimed at the control. (A synthetic wheel event is not passed
// on to parents, so it goes to the control itself, not to a child of it.)
void wheelDown(QWidget* target)
{
    const QPoint at = target->rect().center();
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

}  // namespace

class TestWheelGuard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wheelOverControl_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("policy");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("controlChanges");
        for (const char* kind : {"combo", "spin", "slider"}) {
            const QString k = QLatin1String(kind);
            QTest::addRow("%s unfocused", kind) << k << int(WheelPolicy::FocusedControlTakes) << false << false;
            QTest::addRow("%s focused", kind) << k << int(WheelPolicy::FocusedControlTakes) << true << true;
            QTest::addRow("%s focused, page always scrolls", kind)
                << k << int(WheelPolicy::PageAlwaysScrolls) << true << false;
        }
    }
    void wheelOverControl()
    {
        QFETCH(QString, kind);
        QFETCH(int, policy);
        QFETCH(bool, focused);
        QFETCH(bool, controlChanges);
        Page page;
        ui::guardWheel(page.content, WheelPolicy(policy));
        page.area->show();
        QVERIFY(test::waitExposed(page.area.get()));
        QWidget* control = page.control(kind);
        page.area->ensureWidgetVisible(control);
        QApplication::processEvents();
        page.area->activateWindow();
        QWidget* focus = focused ? control : page.focusSink;
        focus->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(focus->hasFocus(), test::windowWaitMs());
        const int value = page.valueOf(kind);
        const int scrolled = page.bar()->value();
        wheelDown(control);
        if (controlChanges) {
            QVERIFY(page.valueOf(kind) != value);
            QCOMPARE(page.bar()->value(), scrolled);
        } else {
            QCOMPARE(page.valueOf(kind), value);
            QCOMPARE(page.bar()->value(),
                     std::min(page.bar()->maximum(),
                              scrolled + page.bar()->singleStep() * QApplication::wheelScrollLines()));
            QVERIFY(page.bar()->value() > scrolled);
            QCOMPARE(control->hasFocus(), focused);
        }
    }

    void wheelFocusBecomesStrongFocus()
    {
        Page page;
        ui::guardWheel(page.content);
        QCOMPARE(page.combo->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(page.spin->focusPolicy(), Qt::StrongFocus);
        // A control added after the page was guarded, once it is shown.
        auto* later = new QComboBox;
        later->addItems({QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(later->focusPolicy(), Qt::WheelFocus);
        page.content->layout()->addWidget(later);
        // Polished (sized) before it joined the guarded page, as a control
        // built inside a row that is added to the page afterwards.
        auto* early = new QSpinBox;
        (void)early->sizeHint();
        QCOMPARE(early->focusPolicy(), Qt::WheelFocus);
        page.content->layout()->addWidget(early);
        page.area->show();
        QVERIFY(test::waitExposed(page.area.get()));
        QCOMPARE(later->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(early->focusPolicy(), Qt::StrongFocus);
        page.area->ensureWidgetVisible(later);
        QApplication::processEvents();
        wheelDown(later);
        QCOMPARE(later->currentIndex(), 0);
    }

    void unguardedControlsKeepQtBehaviour()
    {
        Page page;
        page.area->show();
        QVERIFY(test::waitExposed(page.area.get()));
        page.area->ensureWidgetVisible(page.combo);
        QApplication::processEvents();
        QCOMPARE(page.combo->focusPolicy(), Qt::WheelFocus);
        wheelDown(page.combo);
        QCOMPARE(page.combo->currentIndex(), 3);
    }

    void controlOutsideScrollAreaKeepsQtBehaviour()
    {
        // A guarded window without a scrolling page: nothing to scroll, so
        // the combo keeps Qt's wheel.
        QWidget window;
        auto* col = new QVBoxLayout(&window);
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
        col->addWidget(combo);
        ui::guardWheel(&window);
        window.show();
        QVERIFY(test::waitExposed(&window));
        wheelDown(combo);
        QCOMPARE(combo->currentIndex(), 1);
    }

    void innerAreaThatCannotScrollPassesToPage()
    {
        // A combo in a small card-sized scroll area that has nothing to
        // scroll, inside the long page: the page scrolls.
        Page page;
        auto* inner = new QScrollArea;
        auto* innerContent = new QWidget;
        auto* innerCol = new QVBoxLayout(innerContent);
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
        innerCol->addWidget(combo);
        inner->setWidgetResizable(true);
        inner->setWidget(innerContent);
        inner->setMinimumHeight(80);
        static_cast<QVBoxLayout*>(page.content->layout())->insertWidget(2, inner);
        ui::guardWheel(page.content);
        page.area->show();
        QVERIFY(test::waitExposed(page.area.get()));
        page.area->ensureWidgetVisible(combo);
        QApplication::processEvents();
        page.focusSink->setFocus();
        const int scrolled = page.bar()->value();
        wheelDown(combo);
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(page.bar()->value() > scrolled);
    }

    void hubPageGuardsItsControls()
    {
        // Every hub page is guarded by its base, controls added after it was
        // built included.
        ui::HubPage page(ui::HubPage::Options{});
        page.resize(300, 300);
        page.column()->addSpacing(600);
        auto* spin = new QSpinBox;
        spin->setRange(0, 10);
        spin->setValue(5);
        page.column()->addWidget(spin);
        page.column()->addSpacing(600);
        page.show();
        QVERIFY(test::waitExposed(&page));
        page.scrollArea()->ensureWidgetVisible(spin);
        QApplication::processEvents();
        QScrollBar* bar = page.scrollArea()->verticalScrollBar();
        const int scrolled = bar->value();
        wheelDown(spin);
        QCOMPARE(spin->value(), 5);
        QVERIFY(bar->value() > scrolled);
        page.activateWindow();
        spin->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(spin->hasFocus(), test::windowWaitMs());
        wheelDown(spin);
        QCOMPARE(spin->value(), 4);
    }

    void scrollBarsAreNoControls()
    {
        QScrollBar bar;
        QVERIFY(!ui::isWheelValueControl(&bar));
        QSlider slider;
        QVERIFY(ui::isWheelValueControl(&slider));
    }
};

TESSARY_TEST_MAIN(TestWheelGuard)
#include "tst_wheelguard.moc"
