// The turn card on its own: the duration, token and line formats; the status
// text of every end; a live turn driven as the chat window drives it (rounds,
// text, steps running and finished, the final record); the header's pill,
// warning and statistics; the footer on the latest, older, failed and legacy
// cards; the process section's summary, chips and the user's own choice;
// outside text shown literally.
#include "ai/ui/turncard.h"
#include "tests/support/testenv.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace tessary;

namespace {

AiToolStep step(const QString& id, const QString& name, AiToolStep::State state, const QString& result = {},
                const QString& gate = {})
{
    AiToolStep s;
    s.id = id;
    s.name = name;
    s.state = state;
    s.result = result;
    s.gate = gate;
    s.ms = 40;
    return s;
}

QStringList chipTexts(TurnCard& card)
{
    QStringList out;
    for (QLabel* l : card.findChildren<QLabel*>(QStringLiteral("TurnChip")))
        out << l->text();
    return out;
}

}  // namespace

class TestTurnCard : public QObject {
    Q_OBJECT

private slots:
    void formats_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ms 0") << "ms" << qint64(0) << "0ms";
        QTest::newRow("ms 250") << "ms" << qint64(250) << "250ms";
        QTest::newRow("ms 999") << "ms" << qint64(999) << "999ms";
        QTest::newRow("ms 1000") << "ms" << qint64(1000) << "1.0s";
        QTest::newRow("ms 2500") << "ms" << qint64(2500) << "2.5s";
        QTest::newRow("ms 59999") << "ms" << qint64(59999) << "60.0s";
        QTest::newRow("ms 60000") << "ms" << qint64(60000) << "01:00";
        QTest::newRow("ms 61000") << "ms" << qint64(61000) << "01:01";
        QTest::newRow("ms 3600000") << "ms" << qint64(3600000) << "1:00:00";
        QTest::newRow("ms 3723000") << "ms" << qint64(3723000) << "1:02:03";
        QTest::newRow("tok 999") << "tok" << qint64(999) << "999";
        QTest::newRow("tok 1000") << "tok" << qint64(1000) << "1.0k";
        QTest::newRow("tok 1500") << "tok" << qint64(1500) << "1.5k";
        QTest::newRow("tok 14600") << "tok" << qint64(14600) << "14.6k";
    }
    void formats()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, value);
        QFETCH(QString, expected);
        QCOMPARE(kind == "ms" ? fmtMs(value) : fmtTokens(int(value)), expected);
    }

    void clipLineCases_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("expected");
        QTest::newRow("line feed") << "a\nb" << 10 << "a b";
        QTest::newRow("clipped") << "abcdef" << 3 << QString("abc") + QChar(0x2026);
        QTest::newRow("exact") << "abc" << 3 << "abc";
        QTest::newRow("cr kept") << "a\r\nb" << 10 << "a\r b";
    }
    void clipLineCases()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, expected);
        QCOMPARE(clipLine(text, max), expected);
    }

    void statusOfEveryEnd_data()
    {
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("pill");
        QTest::newRow("completed") << int(AiTurnEnd::Completed) << "已完成" << "ok";
        QTest::newRow("stopped") << int(AiTurnEnd::Stopped) << "已停止" << "mute";
        QTest::newRow("truncated") << int(AiTurnEnd::Truncated) << "输出被截断" << "wait";
        QTest::newRow("loop") << int(AiTurnEnd::LoopLimit) << "达到批次上限，已暂停" << "wait";
        QTest::newRow("stuck") << int(AiTurnEnd::Stuck) << "原地打转，已暂停" << "wait";
        QTest::newRow("error") << int(AiTurnEnd::Error) << "请求失败" << "err";
    }
    void statusOfEveryEnd()
    {
        QFETCH(int, end);
        QFETCH(QString, status);
        QFETCH(QString, pill);
        TurnCard card;
        AiTurnRecord r;
        r.end = AiTurnEnd(end);
        r.rounds.append(AiTurnRound{QStringLiteral("x"), {}});
        card.setRecord(r);
        QCOMPARE(card.statusText(), status);
        QLabel* pillLabel = card.findChildren<QLabel*>(QStringLiteral("TurnPill")).value(0);
        QVERIFY(pillLabel);
        QCOMPARE(pillLabel->property("state").toString(), pill);
        QVERIFY(pillLabel->text().endsWith(status));
        QVERIFY(!card.stopVisibleForTesting());
    }

    void blankCardShowsNothing()
    {
        TurnCard card;
        QCOMPARE(card.footerActionsForTesting(), QStringList());
        QCOMPARE(card.answerTextForTesting(), QString());
        QCOMPARE(card.noticeTextForTesting(), QString());
        QVERIFY(card.findChild<QFrame*>(QStringLiteral("TurnHead")));
        QVERIFY(card.findChild<QWidget*>(QStringLiteral("TurnProcBar")));
        QVERIFY(card.findChild<QFrame*>(QStringLiteral("TurnFoot")));
    }

    // The chat window's order of calls for a live turn with two tool rounds.
    void liveTurn()
    {
        TurnCard card;
        card.setUserText(QStringLiteral("看看窗口"));
        card.start(QStringLiteral("model-x"));
        QVERIFY(card.isRunning());
        QVERIFY(card.stopVisibleForTesting());
        QCOMPARE(card.statusText(), QStringLiteral("思考中"));
        QCOMPARE(card.footerActionsForTesting(), QStringList());
        QCOMPARE(card.property("state").toString(), QStringLiteral("running"));

        card.beginRound(1);
        card.appendText(QStringLiteral("先看"));
        card.appendText(QStringLiteral("一下。"));
        QCOMPARE(card.answerTextForTesting(), QStringLiteral("先看一下。"));
        card.stepStarted(step("t1", "list_visible_windows", AiToolStep::State::Running));
        QCOMPARE(card.answerTextForTesting(), QString());  // the narration moves into the steps
        card.beginRound(2);
        card.stepStarted(step("t2", "click", AiToolStep::State::Running));
        QCOMPARE(card.statusText(), QStringLiteral("调用工具 · 第 2 轮"));
        card.stepFinished(step("t1", "list_visible_windows", AiToolStep::State::Ok, "3 个窗口\n更多"));
        card.stepFinished(step("t2", "click", AiToolStep::State::Denied, "Refused: automation is not armed",
                               "automation"));
        QCOMPARE(card.statusText(), QStringLiteral("思考中"));
        card.stepFinished(step("nope", "x", AiToolStep::State::Ok));  // unknown id: nothing changes
        QCOMPARE(card.record().toolCount(), 2);
        const QStringList lines = card.stepLinesForTesting();
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).startsWith("list_visible_windows|成功 · 3 个窗口|"), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).contains("未获许可 · Refused: automation is not armed"), qPrintable(lines.at(1)));
        card.beginRound(3);
        card.appendText(QStringLiteral("需要授权。"));
        QCOMPARE(card.answerTextForTesting(), QStringLiteral("需要授权。"));

        AiTurnRecord final = card.record();
        final.end = AiTurnEnd::Completed;
        final.ms = 2500;
        final.inputTokens = 1500;
        final.outputTokens = 20;
        card.finish(final);
        QVERIFY(!card.isRunning());
        QVERIFY(!card.stopVisibleForTesting());
        QCOMPARE(card.answerTextForTesting(), QStringLiteral("需要授权。"));
        QCOMPARE(card.footerActionsForTesting(), (QStringList{"复制", "复制含工具过程", "重新生成"}));
        // The latest card with a step refused for control waits for an answer.
        QCOMPARE(card.property("state").toString(), QStringLiteral("waiting"));
        QCOMPARE(card.headerTextForTesting(),
                 QStringLiteral("model-x|✓ 已完成|⚠ 1 步未获许可|3 轮 · 2 次工具 · 2.5s · 1.5k↑ 20↓"));
        QCOMPARE(card.processSummary(), QStringLiteral("3 轮 · 2 个工具 · 1 成功 1 未获许可"));
        // A completed turn folds its steps away, refused ones included.
        QVERIFY(!card.isProcessOpen());

        QSignalSpy resend(&card, &TurnCard::resendRequested);
        card.clickFooterActionForTesting(QStringLiteral("重新生成"));
        QCOMPARE(resend.count(), 1);
        QCOMPARE(resend.at(0).at(0).toString(), QStringLiteral("看看窗口"));

        card.setIsLatest(false);
        QCOMPARE(card.footerActionsForTesting(), (QStringList{"复制", "复制含工具过程"}));
    }

    // A long answer streams into pieces cut at line feeds; together they are
    // the text, and the final answer is one label again.
    void longLiveAnswer()
    {
        TurnCard card;
        card.start(QStringLiteral("m"));
        QString text;
        for (int i = 0; i < 400; ++i)
            text += QStringLiteral("第 %1 行 some words here\n").arg(i);
        for (int i = 0; i < text.size(); i += 4)
            card.appendText(text.mid(i, 4));
        QVERIFY(card.findChildren<QLabel*>(QStringLiteral("TurnAnswer")).size() > 3);
        QCOMPARE(card.answerTextForTesting(), text);
        AiTurnRecord r = card.record();
        r.end = AiTurnEnd::Completed;
        card.finish(r);
        QCOMPARE(card.findChildren<QLabel*>(QStringLiteral("TurnAnswer")).size(), 1);
        QCOMPARE(card.answerTextForTesting(), text.trimmed());
    }

    void summaryAndWarnings()
    {
        TurnCard card;
        AiTurnRecord r;
        r.end = AiTurnEnd::Completed;
        r.rounds.append(AiTurnRound{QString(), {step("1", "a", AiToolStep::State::Ok), step("2", "b", AiToolStep::State::Ok),
                                               step("3", "c", AiToolStep::State::Error)}});
        r.rounds.append(AiTurnRound{QString(), {step("4", "a", AiToolStep::State::Ok), step("5", "d", AiToolStep::State::Denied)}});
        card.setRecord(r);
        QCOMPARE(card.processSummary(), QStringLiteral("2 轮 · 5 个工具 · 3 成功 1 失败 1 未获许可"));
        QVERIFY(card.headerTextForTesting().contains(QStringLiteral("⚠ 1 步未获许可")));
        QVERIFY(card.headerTextForTesting().contains(QStringLiteral("2 轮 · 5 次工具")));

        // An error turn shows its error, no warning pill and no regenerate.
        AiTurnRecord failed = r;
        failed.end = AiTurnEnd::Error;
        failed.error = QStringLiteral("HTTP 503 <b>busy</b>");
        TurnCard bad;
        bad.setUserText(QStringLiteral("hi"));
        bad.setRecord(failed);
        QVERIFY(!bad.headerTextForTesting().contains(QStringLiteral("⚠")));
        QCOMPARE(bad.property("state").toString(), QStringLiteral("error"));
        QCOMPARE(bad.noticeTextForTesting(), QStringLiteral("HTTP 503 <b>busy</b>"));
        QCOMPARE(bad.footerActionsForTesting(), (QStringList{"复制", "复制含工具过程"}));
        for (QLabel* l : bad.findChildren<QLabel*>())
            if (l->text().contains("<b>"))
                QCOMPARE(l->textFormat(), Qt::PlainText);
        failed.error.clear();
        bad.setRecord(failed);
        QCOMPARE(bad.noticeTextForTesting(), QStringLiteral("请求失败"));
    }

    void chipsWhenClosed()
    {
        TurnCard card;
        AiTurnRecord r;
        r.end = AiTurnEnd::Completed;
        AiTurnRound round;
        const QStringList names{"n1", "n2", "n2", "n2", "n3", "n4", "n5", "n6", "n7"};
        for (int i = 0; i < names.size(); ++i)
            round.steps.append(step(QString::number(i), names.at(i), AiToolStep::State::Ok));
        r.rounds.append(round);
        card.setRecord(r);
        QVERIFY(!card.isProcessOpen());  // all fine: closed
        QCOMPARE(chipTexts(card), (QStringList{"n1", QStringLiteral("n2 ×3"), "n3", "+4"}));
        card.setProcessExpanded(true);
        QCOMPARE(chipTexts(card).size(), 0);
        QTRY_COMPARE(chipTexts(card).size(), 0);

        // The user's choice survives the end of a later turn.
        card.start(QStringLiteral("m"));
        card.setProcessExpanded(false);
        card.finish(r);
        QVERIFY(!card.isProcessOpen());
        card.start(QStringLiteral("m"));
        card.setProcessExpanded(true);
        AiTurnRecord fine = r;
        card.finish(fine);
        QVERIFY(card.isProcessOpen());
    }

    void emptyAndLegacy()
    {
        TurnCard card;
        card.setUserText(QStringLiteral("q"));
        card.start(QStringLiteral("m"));
        AiTurnRecord done;
        done.end = AiTurnEnd::Completed;
        card.finish(done);
        QCOMPARE(card.answerTextForTesting(), QStringLiteral("（模型没有返回任何内容）"));
        QCOMPARE(card.footerActionsForTesting(), (QStringList{"复制", "重新生成"}));

        TurnCard legacy;
        legacy.setUserText(QStringLiteral("q"));
        legacy.setLegacyText(QStringLiteral("old <i>answer</i>"));
        QCOMPARE(legacy.statusText(), QStringLiteral("旧版记录"));
        QVERIFY(legacy.headerTextForTesting().endsWith(QStringLiteral("○ 旧版记录|")));
        QCOMPARE(legacy.answerTextForTesting(), QStringLiteral("old <i>answer</i>"));
        QCOMPARE(legacy.toMarkdown(false), QStringLiteral("old <i>answer</i>"));
        QCOMPARE(legacy.footerActionsForTesting(), (QStringList{"复制", "重新生成"}));
    }

    void markdownText()
    {
        TurnCard card;
        AiTurnRecord r;
        r.end = AiTurnEnd::Completed;
        r.rounds.append(AiTurnRound{QStringLiteral(" 先看看 "), {step("1", "list_visible_windows", AiToolStep::State::Ok)}});
        r.rounds.append(AiTurnRound{QStringLiteral("有 3 个窗口。"), {}});
        card.setRecord(r);
        QCOMPARE(card.toMarkdown(false), QStringLiteral("先看看\n\n有 3 个窗口。"));
        QVERIFY(card.toMarkdown(true).startsWith(QStringLiteral("- `list_visible_windows`")));
        QVERIFY(card.toMarkdown(true).endsWith(card.toMarkdown(false)));
    }
};

TESSARY_TEST_MAIN(TestTurnCard)
#include "tst_turncard.moc"
