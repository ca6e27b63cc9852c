// The recording badge on a real X server with a window manager: texts, the
// stop button, eliding, the corner, blinking, the dark look in any theme, and
// that showing it never takes the focus.
#include "core/darkflag.h"
#include "tests/support/testbounds.h"
#include "tests/support/testenv.h"
#include "tests/support/timerorder.h"
#include "tests/support/windowwait.h"
#include "workflow/workflowrecordbadge.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tessary;
using Initiator = WorkflowRecorder::Initiator;

class TestWorkflowBadge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statusTexts_data();
    void statusTexts();
    void stopButtonOnlyForUser();
    void longToolNameIsElided();
    void cornerBlinkAndFocus();
    void darkLookInLightTheme();
};

void TestWorkflowBadge::statusTexts_data()
{
    QTest::addColumn<int>("initiator");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("ai, none yet") << int(Initiator::Ai) << 0 << "AI 正在录制操作流";
    QTest::newRow("ai, three") << int(Initiator::Ai) << 3 << "AI 正在录制操作流 · 已记 3 步";
    QTest::newRow("user, none yet") << int(Initiator::User) << -1 << "正在录制操作流";
    QTest::newRow("user, one") << int(Initiator::User) << 1 << "正在录制操作流 · 已记 1 步";
}

void TestWorkflowBadge::statusTexts()
{
    QFETCH(int, initiator);
    QFETCH(int, count);
    QFETCH(QString, text);
    WorkflowRecordBadge badge;
    badge.setInitiator(Initiator(initiator));
    badge.setStepCount(count);
    QCOMPARE(badge.statusText(), text);
    QCOMPARE(badge.findChild<QLabel*>("WfRecText")->text(), text);
}

void TestWorkflowBadge::stopButtonOnlyForUser()
{
    WorkflowRecordBadge badge;
    auto* stop = badge.findChild<QPushButton*>("WfRecStop");
    QVERIFY(stop);
    QCOMPARE(stop->accessibleName(), QStringLiteral("停止并保存操作流录制"));
    QCOMPARE(stop->focusPolicy(), Qt::NoFocus);
    // Registered with the recorder, so a tool click on it is never a step.
    QVERIFY(WorkflowRecorder::instance().controlElementNames().contains(stop->accessibleName()));
    badge.showAtCorner();
    QVERIFY(test::waitExposed(&badge));
    QVERIFY(!stop->isVisible());
    badge.setInitiator(Initiator::User);
    QVERIFY(stop->isVisible());
    QSignalSpy stopped(&badge, &WorkflowRecordBadge::stopRequested);
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(stopped.count(), 1);
    QVERIFY(badge.isVisible());  // the badge itself does nothing more
    badge.setInitiator(Initiator::Ai);
    QVERIFY(!stop->isVisible());
}

void TestWorkflowBadge::longToolNameIsElided()
{
    WorkflowRecordBadge badge;
    auto* last = badge.findChild<QLabel*>("WfRecLast");
    badge.showAtCorner();
    QVERIFY(!last->isVisible());
    badge.setLastTool(QStringLiteral("click"));
    QVERIFY(last->isVisible());
    QCOMPARE(last->text(), QStringLiteral("刚刚：click"));
    const QString longName = QStringLiteral("begin_") + QString(80, QLatin1Char('x')) + QStringLiteral("_end");
    badge.setLastTool(longName);
    QVERIFY(last->text().contains(QChar(0x2026)));
    QVERIFY(last->text().startsWith(QStringLiteral("刚刚：begin")));
    QVERIFY(last->text().endsWith(QStringLiteral("_end")));
    QVERIFY(QFontMetrics(last->font()).horizontalAdvance(last->text()) <= 260);
    badge.setLastTool(QString());
    QVERIFY(!last->isVisible());
}

void TestWorkflowBadge::cornerBlinkAndFocus()
{
    QLineEdit editor;
    editor.setWindowTitle(QStringLiteral("focused editor"));
    editor.show();
    editor.activateWindow();
    QVERIFY(test::waitActive(&editor));

    WorkflowRecordBadge badge;
    QVERIFY(badge.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(badge.testAttribute(Qt::WA_ShowWithoutActivating));
    badge.setStepCount(2);
    badge.showAtCorner();
    QVERIFY(test::waitExposed(&badge));
    QTest::qWait(300);
    QVERIFY(editor.isActiveWindow());
    QVERIFY(!badge.isActiveWindow());

    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    QCOMPARE(badge.pos(), QPoint(area.right() - badge.width() - 16, area.top() + 16));
    // A wider text moves the left edge so the right gap stays.
    badge.setLastTool(QStringLiteral("background_list_windows_and_more"));
    QCOMPARE(badge.x(), area.right() - badge.width() - 16);

    // The dot blinks (it may have blinked already on a busy machine: that it
    // starts visible is checked right after a show, below).
    auto* dot = badge.findChild<QLabel*>("WfRecDot");
    QTRY_COMPARE_WITH_TIMEOUT(dot->styleSheet(), QStringLiteral("color: transparent;"), test::eventWaitMs());
    QTRY_COMPARE_WITH_TIMEOUT(dot->styleSheet(), QString(), test::eventWaitMs());
    QTRY_COMPARE_WITH_TIMEOUT(dot->styleSheet(), QStringLiteral("color: transparent;"), test::eventWaitMs());
    badge.hide();
    // A blink still running would come before a timer of its length ends.
    QVERIFY(test::timerOfLengthFired(WorkflowRecordBadge::kBlinkMs, Qt::CoarseTimer));
    QCOMPARE(dot->styleSheet(), QStringLiteral("color: transparent;"));  // stopped blinking
    badge.showAtCorner();
    QCOMPARE(dot->styleSheet(), QString());  // starts visible again
}

void TestWorkflowBadge::darkLookInLightTheme()
{
    ui::detail::darkFlag = false;
    const QString sheet = WorkflowRecordBadge::badgeStyleSheet();
    for (const char* needle : {"#2c2820", "#3a342a", "#ff9f45", "#f0ebe3", "#b5ac9c", "#e5484d", "#17140f",
                               "rgba(229,72,77,0.863)"})
        QVERIFY2(sheet.contains(QLatin1String(needle)), needle);
    WorkflowRecordBadge badge;
    badge.showAtCorner();
    QVERIFY(test::waitExposed(&badge));
    const QImage shot = badge.grab().toImage();
    QCOMPARE(QColor(shot.pixel(shot.width() / 2, 3)), QColor(0x2c, 0x28, 0x20));
}

TESSARY_TEST_MAIN(TestWorkflowBadge)
#include "tst_workflowbadge.moc"
