// The turn card on its own: the duration, token and line formats; the status
// text of every end; a live turn driven as the chat window drives it (rounds,
// text, steps running and finished, the final record); the header's pill,
// warning and statistics; the footer on the latest, older, failed and legacy
// cards; the process section's summary, chips and the user's own choice;
// outside text shown literally.
#include "ai/ui/turncard.h"
#include "tests/support/english.h"
#include "tests/support/testenv.h"
#include "tests/support/windowwait.h"

#include "ui/iconfactory.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace tessary;

namespace {

// Builds a step with a fixed time of 40 ms, which is where the "40ms" in the expected rows and
// copies comes from. Arguments and image ids stay empty; tests that need them set them afterwards.
// The gate names the permission that was missing and matters for refused steps.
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

// Reads the labels that exist in the card at this moment, so the list also holds the "×3" counts
// and the closing "+4" chip just as they are shown.
QStringList chipTexts(TurnCard& card)
{
    QStringList out;
    for (QLabel* l : card.findChildren<QLabel*>(QStringLiteral("TurnChip")))
        out << l->text();
    return out;
}

}  // namespace

// The tests drive cards through their public calls and read them back through the ForTesting
// methods or by object name. Object names and the "state" property are thus part of what is
// tested, and renaming one in the card breaks tests here. Each test makes its own cards.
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
        // Still under a minute, so it is written in seconds with one decimal: 59.999 rounds up to
        // 60.0s. One millisecond more switches to the minutes form, 01:00.
        QTest::newRow("ms 59999") << "ms" << qint64(59999) << "60.0s";
        QTest::newRow("ms 60000") << "ms" << qint64(60000) << "01:00";
        QTest::newRow("ms 61000") << "ms" << qint64(61000) << "01:01";
        QTest::newRow("ms 3600000") << "ms" << qint64(3600000) << "1:00:00";
        // 3,723 seconds are one hour, two minutes and three seconds. From an hour on, the hours
        // stand without a leading zero while minutes and seconds keep two digits.
        QTest::newRow("ms 3723000") << "ms" << qint64(3723000) << "1:02:03";
        QTest::newRow("tok 999") << "tok" << qint64(999) << "999";
        QTest::newRow("tok 1000") << "tok" << qint64(1000) << "1.0k";
        QTest::newRow("tok 1500") << "tok" << qint64(1500) << "1.5k";
        // From 1,000 on, tokens are divided by 1,000 and shown with one decimal: 14,600 gives
        // 14.6k.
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
        // The limit counts the kept characters and the ellipsis comes on top, so a limit of 3 can
        // give four characters. The next row, exactly 3 long, gets no ellipsis.
        QTest::newRow("clipped") << "abcdef" << 3 << QString("abc") + QChar(0x2026);
        QTest::newRow("exact") << "abc" << 3 << "abc";
        // Line feeds become spaces and nothing else is touched, so the carriage return of a
        // Windows line end stays in the text.
        QTest::newRow("cr kept") << "a\r\nb" << 10 << "a\r b";
        // A character outside the basic plane is kept whole or not at all.
        QTest::newRow("surrogate pair not split") << QString::fromUtf8("ab😀c") << 3 << QString("ab") + QChar(0x2026);
        // The emoji takes two UTF-16 units, so the text is 5 long. A limit of 4 holds "ab" and
        // both halves, and the dropped "c" still brings the ellipsis. With the limit of 3 in the
        // row above, the cut would fall between the halves and moves back to 2.
        QTest::newRow("surrogate pair kept") << QString::fromUtf8("ab😀c") << 4 << QString::fromUtf8("ab😀") + QChar(0x2026);
    }
    void clipLineCases()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, expected);
        QCOMPARE(clipLine(text, max), expected);
    }

    // The ends travel through the table as int and are cast back in the test. The third column is
    // the pill's "state" property: both pauses and the truncated answer share "wait", as the user
    // can carry on from each.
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
        // Two labels carry the name TurnPill: the first is the status and the second the warning.
        // value(0) gives nullptr on an empty list, where at(0) would abort the program.
        QLabel* pillLabel = card.findChildren<QLabel*>(QStringLiteral("TurnPill")).value(0);
        QVERIFY(pillLabel);
        QCOMPARE(pillLabel->property("state").toString(), pill);
        // Compared at the end only, because a glyph stands before the status, as in "✓ 已完成";
        // headerOfEveryEnd() checks the glyphs.
        QVERIFY(pillLabel->text().endsWith(status));
        QVERIFY(!card.stopVisibleForTesting());
    }

    // A card nobody has filled answers with empty texts, yet its header, process bar and footer
    // exist from the constructor on, so later calls can fill them in any state.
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
        // The question is set before the turn starts. The card shows it and keeps it, and the
        // regenerate button sends this same text back near the end of the test.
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
        // Streamed text shows at the next refresh, not at each piece.
        QTRY_COMPARE(card.answerTextForTesting(), QStringLiteral("先看一下。"));
        card.stepStarted(step("t1", "list_visible_windows", AiToolStep::State::Running));
        QCOMPARE(card.answerTextForTesting(), QString());  // the narration moves into the steps
        card.beginRound(2);
        // The second round opens with a tool call and no text. While a step runs, the status names
        // the tool phase and the current round instead of the thinking text.
        card.stepStarted(step("t2", "click", AiToolStep::State::Running));
        QCOMPARE(card.statusText(), QStringLiteral("调用工具 · 第 2 轮"));
        // This step belongs to round 1 but finishes after round 2 has begun, so a finished step
        // has to be found by its id and not in the current round. Of the two result lines the row
        // shows the first.
        card.stepFinished(step("t1", "list_visible_windows", AiToolStep::State::Ok, "3 个窗口\n更多"));
        card.stepFinished(step("t2", "click", AiToolStep::State::Denied, "Refused: automation is not armed",
                               "automation"));
        // With no step running any more, the card goes back to the thinking status, although the
        // round itself is still open.
        QCOMPARE(card.statusText(), QStringLiteral("思考中"));
        card.stepFinished(step("nope", "x", AiToolStep::State::Ok));  // unknown id: nothing changes
        QCOMPARE(card.record().toolCount(), 2);
        const QStringList lines = card.stepLinesForTesting();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QStringLiteral("list_visible_windows|3 个窗口|40ms"));
        // For a refused step the row text is chosen by the gate, not taken from the result, so the
        // English refusal does not show here.
        QCOMPARE(lines.at(1), QStringLiteral("click|没有操作电脑的许可 · 未执行|40ms"));
        card.beginRound(3);
        card.appendText(QStringLiteral("需要授权。"));
        QTRY_COMPARE(card.answerTextForTesting(), QStringLiteral("需要授权。"));

        // The final record starts as a copy of the card's own, so the rounds and steps gathered
        // live stay in it. Just the end, the time and the token counts are added.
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
        // Three rounds were begun, the last without a tool, and two steps ran: t1 succeeded and t2
        // was refused. The unknown step "nope" is in neither count.
        QCOMPARE(card.processSummary(), QStringLiteral("3 轮 · 2 个工具 · 1 成功 1 未获许可"));
        // A completed turn folds its steps away, refused ones included.
        QVERIFY(!card.isProcessOpen());

        QSignalSpy resend(&card, &TurnCard::resendRequested);
        card.clickFooterActionForTesting(QStringLiteral("重新生成"));
        QCOMPARE(resend.count(), 1);
        QCOMPARE(resend.at(0).at(0).toString(), QStringLiteral("看看窗口"));

        // Regenerating is offered on the latest card alone, since an older turn already has others
        // after it; the two copy actions stay.
        card.setIsLatest(false);
        QCOMPARE(card.footerActionsForTesting(), (QStringList{"复制", "复制含工具过程"}));
    }

    // A long answer streams into pieces cut at line feeds, brought up to date
    // once per refresh however many pieces of text arrive; together they are
    // the text, and the final answer is Markdown pieces of bounded size.
    void longLiveAnswer()
    {
        TurnCard card;
        card.start(QStringLiteral("m"));
        // The 1,200 lines make 28,890 characters, sent in 7,223 parts of up to four characters
        // that break anywhere, even within a word.
        QString text;
        for (int i = 0; i < 1200; ++i)
            text += QStringLiteral("第 %1 行 some words here\n").arg(i);
        for (int i = 0; i < text.size(); i += 4)
            card.appendText(text.mid(i, 4));
        // Nothing laid out yet: the 7,000 pieces of text wait for the refresh.
        QCOMPARE(card.answerTextForTesting(), QString());
        // The retrying comparison runs the event loop, which lets the delayed refresh happen. The
        // live text keeps its last line feed, while the finished answer below is trimmed.
        QTRY_COMPARE(card.answerTextForTesting(), text);
        const QList<AnswerText*> live = card.answerPiecesForTesting();
        QVERIFY(live.size() > 3);
        for (AnswerText* piece : live) {
            QCOMPARE(piece->kind(), AnswerText::Kind::Plain);
            // At no more than 4,000 characters each, the 28,890 need at least eight pieces. The
            // bound keeps the cost of laying out one piece small while text is still arriving.
            QVERIFY(piece->source().size() <= 4000);
            // A piece ends at a line feed, the last one wherever the text is.
            QVERIFY(piece == live.last() || piece->source().endsWith(QLatin1Char('\n')));
        }
        AiTurnRecord r = card.record();
        r.end = AiTurnEnd::Completed;
        card.finish(r);
        const QList<AnswerText*> pieces = card.answerPiecesForTesting();
        QVERIFY(pieces.size() >= 3);
        QStringList sources;
        for (AnswerText* piece : pieces) {
            QCOMPARE(piece->kind(), AnswerText::Kind::Markdown);
            QVERIFY(piece->source().size() <= 4000);
            sources << piece->source();
        }
        // A cut between two finished pieces swallows the one line feed it falls on, so joining
        // with line feeds must give the whole answer back. Anything lost or doubled at a cut would
        // show here.
        QCOMPARE(sources.join(QLatin1Char('\n')), text.trimmed());
        QCOMPARE(card.answerTextForTesting(), text.trimmed());
    }

    // The pieces of a long answer are laid out when they come into view, not
    // before; a word longer than the card wraps inside the card.
    void longAnswerLaidOutAsSeen()
    {
        QScrollArea area;
        // Lets the area give the card the width of the viewport. Without it the card would keep
        // its own width and the wrapping checks at the end would mean nothing.
        area.setWidgetResizable(true);
        area.resize(700, 500);
        // Allocated on the heap because setWidget() hands the card to the scroll area, which
        // deletes it.
        auto* card = new TurnCard;
        area.setWidget(card);
        QString text;
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("段落 %1：这是一段很长的回答 with some English words.\n\n").arg(i);
        text += QString(6000, QLatin1Char('x'));  // one word, longer than the card is wide
        AiTurnRecord r;
        r.end = AiTurnEnd::Completed;
        r.rounds.append(AiTurnRound{text, {}});
        card->setRecord(r);
        area.show();
        QVERIFY(test::waitExposed(&area));
        const QList<AnswerText*> pieces = card->answerPiecesForTesting();
        // The text has about 137,000 characters, which is some 35 pieces at 4,000 each.
        QVERIFY(pieces.size() > 30);
        QTRY_VERIFY(pieces.first()->isBuiltForTesting());
        int built = 0;
        for (AnswerText* piece : pieces)
            built += piece->isBuiltForTesting() ? 1 : 0;
        // The area is 500 px high, so just the first few pieces are in view. A high count would
        // mean the whole answer is laid out at once, which is what makes opening a long chat slow.
        QVERIFY2(built < 5, qPrintable(QString::number(built)));
        // At the end: the long word is there, wrapped within the card.
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        // Scrolling to the end brings the last piece into view, and it is built in the event loop
        // after that, hence the wait.
        QTRY_VERIFY(pieces.last()->isBuiltForTesting());
        AnswerText* word = pieces.last();
        // Its real height is known now; the end moved with it.
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        QVERIFY(card->width() <= area.viewport()->width());
        QVERIFY(word->width() < card->width());
        const int line = word->fontMetrics().lineSpacing();
        // A word that did not wrap would be one line high. More than five lines show that it was
        // broken within the card's width, and the wait gives the layout time to settle.
        QTRY_VERIFY(word->height() > 5 * line);
    }

    void summaryAndWarnings()
    {
        TurnCard card;
        AiTurnRecord r;
        r.end = AiTurnEnd::Completed;
        // Two successes and a failure here, one success and one refusal in the next round: five
        // tools with 3, 1 and 1. The tool name "a" is used twice, so the summary has to count
        // steps and not names.
        r.rounds.append(AiTurnRound{QString(), {step("1", "a", AiToolStep::State::Ok), step("2", "b", AiToolStep::State::Ok),
                                               step("3", "c", AiToolStep::State::Error)}});
        r.rounds.append(AiTurnRound{QString(), {step("4", "a", AiToolStep::State::Ok), step("5", "d", AiToolStep::State::Denied)}});
        card.setRecord(r);
        QCOMPARE(card.processSummary(), QStringLiteral("2 轮 · 5 个工具 · 3 成功 1 失败 1 未获许可"));
        // One step failed and one was refused, and the warning pill speaks of the refusal alone.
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
        // The card is the latest and has a question, yet regenerate is missing: after an error the
        // retry button in the notice takes its place.
        QCOMPARE(bad.footerActionsForTesting(), (QStringList{"复制", "复制含工具过程"}));
        // Qt labels guess the format by default and would render these tags. Outside text must
        // therefore be set as plain text, which this loop checks wherever the tags turn up.
        for (QLabel* l : bad.findChildren<QLabel*>())
            if (l->text().contains("<b>"))
                QCOMPARE(l->textFormat(), Qt::PlainText);
        // Without an error text the notice falls back to the general words for a failed request,
        // so it is never an empty frame.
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
        // Nine steps with seven names. Equal names are gathered into one chip with a count, three
        // chips are shown, and n4 to n7 remain, which gives "+4".
        const QStringList names{"n1", "n2", "n2", "n2", "n3", "n4", "n5", "n6", "n7"};
        for (int i = 0; i < names.size(); ++i)
            round.steps.append(step(QString::number(i), names.at(i), AiToolStep::State::Ok));
        r.rounds.append(round);
        card.setRecord(r);
        QVERIFY(!card.isProcessOpen());  // all fine: closed
        QCOMPARE(chipTexts(card), (QStringList{"n1", QStringLiteral("n2 ×3"), "n3", "+4"}));
        // The open section lists the steps themselves, so the chips on the bar would say the same
        // twice and are taken away at once.
        card.setProcessExpanded(true);
        QCOMPARE(chipTexts(card).size(), 0);
        QTRY_COMPARE(chipTexts(card).size(), 0);

        // The user's choice survives the end of a later turn.
        card.start(QStringLiteral("m"));
        // Closed is also what a completed turn chooses by itself, so this round alone proves
        // little. The following one, opened by hand and still open after finish(), shows that the
        // user's choice wins over the automatic folding.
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
        // A completed turn without any round: the model returned nothing. The card says so in
        // place of an answer, and with no steps there is no copy that includes them.
        AiTurnRecord done;
        done.end = AiTurnEnd::Completed;
        card.finish(done);
        QCOMPARE(card.answerTextForTesting(), QStringLiteral("（模型没有返回任何内容）"));
        QCOMPARE(card.footerActionsForTesting(), (QStringList{"复制", "重新生成"}));

        TurnCard legacy;
        legacy.setUserText(QStringLiteral("q"));
        // A legacy entry is nothing but text, without rounds or times. The header therefore ends
        // in an empty statistics part, after the last bar, and the tags in the text are shown as
        // written.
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
        // The blanks around the narration are trimmed before it becomes a quoted line in the copy.
        // The step has neither arguments nor a result, so its line holds just the mark, the name
        // and the time.
        r.rounds.append(AiTurnRound{QStringLiteral(" 先看看 "), {step("1", "list_visible_windows", AiToolStep::State::Ok)}});
        r.rounds.append(AiTurnRound{QStringLiteral("有 3 个窗口。"), {}});
        card.setRecord(r);
        // The answer is the last round's text; the narration belongs to the steps.
        QCOMPARE(card.toMarkdown(false), QStringLiteral("有 3 个窗口。"));
        QCOMPARE(card.toMarkdown(true), QStringLiteral("#### 执行过程\n> 先看看\n- ✓ `list_visible_windows`(40ms)\n\n"
                                                       "有 3 个窗口。"));
    }

    // ---- answers ----

    void splitAtRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("rule between blank lines") << "one\n\n---\n\ntwo" << QStringList{"one", "two"};
        // In Markdown, hyphens directly under a line of text make that line a heading, so this is
        // no rule and the text must not be cut there.
        QTest::newRow("hyphens under text stay") << "one\n---\ntwo" << QStringList{"one\n---\ntwo"};
        QTest::newRow("spaced asterisks") << "a\n\n* * *\nb" << QStringList{"a", "b"};
        QTest::newRow("underscores") << "a\n\n___\nb" << QStringList{"a", "b"};
        QTest::newRow("hyphens two spaces apart") << "a\n\n-  -  -\nb" << QStringList{"a", "b"};
        QTest::newRow("three spaces in") << "a\n\n   ***\nb" << QStringList{"a", "b"};
        QTest::newRow("tabs between and after") << "a\n\n-\t-\t- \t\nb" << QStringList{"a", "b"};
        // Up to three leading spaces still make a rule, as in the "three spaces in" row; with four
        // the line is indented code and stays in the text.
        QTest::newRow("four spaces in") << "a\n\n    ---\nb" << QStringList{"a\n\n    ---\nb"};
        QTest::newRow("two hyphens") << "a\n\n--\nb" << QStringList{"a\n\n--\nb"};
        // A rule needs at least three marks of one and the same character, so neither this mixture
        // nor the two hyphens above it cut anything.
        QTest::newRow("mixed characters") << "a\n\n-*-\nb" << QStringList{"a\n\n-*-\nb"};
        QTest::newRow("followed by a word") << "a\n\n--- x\nb" << QStringList{"a\n\n--- x\nb"};
        QTest::newRow("inside backticks") << "```\n\n---\n```\nz" << QStringList{"```\n\n---\n```\nz"};
        // A fence that is not closed runs to the end of the text, so neither the hyphens nor the
        // asterisks after it count as rules.
        QTest::newRow("unclosed tildes") << "~~~ py\n\n---\n\n***\nz" << QStringList{"~~~ py\n\n---\n\n***\nz"};
        // The tildes end a block opened with backticks, so the rule after them does cut.
        // splitAtRules() does not ask that both fences use the same character.
        QTest::newRow("backticks closed by tildes") << "```\ncode\n~~~\n\n---\nb" << QStringList{"```\ncode\n~~~", "b"};
        // The part between two neighbouring rules is empty and is dropped, as is one before a
        // leading rule. Text made of rules or blanks alone gives an empty list and not a list with
        // an empty piece.
        QTest::newRow("two rules in a row") << "a\n\n---\n***\nb" << QStringList{"a", "b"};
        QTest::newRow("rule first") << "---\nb" << QStringList{"b"};
        QTest::newRow("only rules") << "---\n\n***\n" << QStringList{};
        QTest::newRow("blank text") << " \n\n" << QStringList{};
        QTest::newRow("pieces trimmed") << "  a  \n\n___\n\n  b\n" << QStringList{"a", "b"};
    }
    void splitAtRules()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        QCOMPARE(markdown::splitAtRules(text), pieces);
    }

    // Where a long Markdown answer is cut: each piece is a document of its
    // own and numbers its first list from 1, so a cut inside a numbered list
    // is avoided when another is near the end of the piece.
    void pieceLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<QString>("nextStarts");  // what the second piece begins with
        // Builds numbered lines such as "1. item 1"; arg() replaces both %1 marks with the number.
        // Items 1 to 9 take 10 characters each with their line feed, from 10 on they take 12.
        auto items = [](int from, int to) {
            QString list;
            for (int i = from; i <= to; ++i)
                list += QStringLiteral("%1. item %1\n").arg(i);
            return list;
        };
        const QString para = QString(60, QLatin1Char('x')) + QStringLiteral("\n\n");
        // The paragraph takes 62 characters and three items would still fit, up to 92. The cut
        // goes back to 62 all the same, so that the list starts whole in the next piece.
        QTest::newRow("before a list that would be cut") << para + items(1, 9) << 100 << "1. item 1";
        QTest::newRow("line feed before the first item") << QString(60, QLatin1Char('x')) + QStringLiteral("\n") + items(1, 9)
                                                         << 100 << "1. item 1";
        // The blank line after item 3 ends at 93, inside the limit of 100, and would be the
        // natural place for a cut. It lies within the list, though, so the cut is again at 62.
        QTest::newRow("a blank line inside a list is no cut")
            << para + items(1, 3) + QStringLiteral("\n") + items(4, 9) << 100 << "1. item 1";
        QTest::newRow("item text on an indented line") << para + QStringLiteral("1. one\n   more of one\n2. two\n") + items(3, 9)
                                                       << 100 << "1. one";
        // There is no better place before the list, so it must be cut. Nine items take 90
        // characters and the tenth would reach 102, so the next piece begins with item 10.
        QTest::newRow("a list longer than a piece is cut") << items(1, 30) << 100 << "10. item 10";
        // Items written "1)" count as a list too. Each takes 5 characters, so with a limit of 80
        // three would fit after the paragraph, but the cut stays in front of the list.
        QTest::newRow("a list numbered with brackets") << para + QStringLiteral("1) a\n2) b\n3) c\n4) d\n5) e\n6) f\n7) g\n")
                                                       << 80 << "1) a";
        // The two blank lines end at 62 and 84. Both are within 100 and the later one is taken,
        // which fills the piece as far as possible.
        QTest::newRow("plain paragraphs at the last blank line")
            << QString(60, QLatin1Char('a')) + QStringLiteral("\n\n") + QString(20, QLatin1Char('b')) + QStringLiteral("\n\n") +
                   QString(60, QLatin1Char('c'))
            << 100 << "ccc";
    }
    void pieceLength()
    {
        QFETCH(QString, text);
        QFETCH(int, maxChars);
        QFETCH(QString, nextStarts);
        const int n = markdown::pieceLength(text, 0, maxChars);
        // The length must be above zero, or a caller that cuts piece after piece would not
        // advance, and must not exceed the limit.
        QVERIFY(n > 0 && n <= maxChars);
        QVERIFY2(text.mid(n).startsWith(nextStarts), qPrintable(text.mid(n, 20)));
    }

    void splitCodeBlocks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("segments");  // "code:" or "text:" and the text
        QTest::newRow("no fence") << "a\n\nb" << QStringList{"text:a\n\nb"};
        // The word after the opening fence is dropped and the blanks at the start of a code line
        // are kept, as they carry meaning in code.
        QTest::newRow("between text") << "Run:\n```bash\necho hi\n  ls\n```\nDone."
                                      << QStringList{"text:Run:", "code:echo hi\n  ls", "text:Done."};
        QTest::newRow("tildes, indented fence") << "   ~~~\nx\n   ~~~" << QStringList{"code:x"};
        QTest::newRow("unclosed runs to the end") << "a\n```\nb\n\nc" << QStringList{"text:a", "code:b\n\nc"};
        // An empty block still gives a segment, so a block the model wrote does not vanish from
        // the answer.
        QTest::newRow("empty block kept") << "```\n```" << QStringList{"code:"};
        QTest::newRow("markdown inside stays raw") << "```\n**no** <b>x</b>\n```"
                                                  << QStringList{"code:**no** <b>x</b>"};
        // Four leading spaces make no fence, so the backticks remain as text. The text segment is
        // trimmed, which is why its leading spaces are gone.
        QTest::newRow("four spaces is no fence") << "    ```\nx" << QStringList{"text:```\nx"};
    }
    void splitCodeBlocks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, segments);
        // Kind and text are joined into one string per segment, so a failing comparison prints
        // both and shows which segment differs.
        QStringList got;
        for (const markdown::Segment& s : markdown::splitCodeBlocks(text))
            got << (s.code ? QStringLiteral("code:") : QStringLiteral("text:")) + s.text;
        QCOMPARE(got, segments);
    }

    // A fenced block of a finished answer is shown as code: its own piece, in
    // a fixed-width font, the text as written (never Markdown or HTML).
    void codeBlockShownAsCode()
    {
        TurnCard card;
        AiTurnRecord r;
        r.end = AiTurnEnd::Completed;
        r.rounds.append(AiTurnRound{QStringLiteral("Run **this**:\n\n```bash\necho <b>hi</b>\n  ls -l\n```\n\nDone."), {}});
        card.setRecord(r);
        const QList<AnswerText*> pieces = card.answerPiecesForTesting();
        // The paragraph before the block, the block and the paragraph after it. The code is the
        // middle one, without its fences and the language word.
        QCOMPARE(pieces.size(), 3);
        AnswerText* code = pieces.at(1);
        QCOMPARE(code->kind(), AnswerText::Kind::Code);
        QVERIFY(code->property("tvCode").toBool());
        QVERIFY(!pieces.at(0)->property("tvCode").toBool());
        QCOMPARE(code->source(), QStringLiteral("echo <b>hi</b>\n  ls -l"));
        QVERIFY(!code->htmlForTesting().contains(QStringLiteral("<b>hi")));
        // The tags must be there in escaped form. The check above alone would also pass if they
        // had been removed from the code.
        QVERIFY(code->htmlForTesting().contains(QStringLiteral("&lt;b&gt;hi")));
        // QFontInfo describes the font really used after matching, while the font itself would
        // just repeat what was asked for.
        QVERIFY(QFontInfo(code->font()).fixedPitch());
        QVERIFY(pieces.at(0)->htmlForTesting().contains(QStringLiteral("font-weight")));
        QCOMPARE(pieces.at(2)->source(), QStringLiteral("Done."));
    }

    // A finished answer is cut at its rules, one piece per part with a rule
    // between; the rendering keeps its Markdown look (bold, tables, links).
    void renderedAnswer()
    {
        TurnCard card;
        AiTurnRecord r;
        r.end = AiTurnEnd::Completed;
        r.rounds.append(AiTurnRound{QStringLiteral("**one** [site](https://example.com/a)\n\n---\n\n| a | b |\n|---|---|\n| 1 | 2 |"), {}});
        card.setRecord(r);
        const QList<AnswerText*> pieces = card.answerPiecesForTesting();
        // The line of bars and hyphens below the table's heading is not taken for a rule, as it
        // holds other characters. The answer therefore falls into two pieces, with a single rule
        // widget between them.
        QCOMPARE(pieces.size(), 2);
        QCOMPARE(card.findChildren<QFrame*>(QStringLiteral("TurnRule")).size(), 1);
        QCOMPARE(pieces.at(0)->source(), QStringLiteral("**one** [site](https://example.com/a)"));
        QVERIFY(pieces.at(0)->htmlForTesting().contains(QStringLiteral("font-weight")));
        QVERIFY(pieces.at(0)->htmlForTesting().contains(QStringLiteral("href=\"https://example.com/a\"")));
        QVERIFY(pieces.at(1)->htmlForTesting().contains(QStringLiteral("<table")));
    }

    // Text of an answer is selected and copied as the user sees it; a link
    // asks before it opens and a click that selects opens nothing.
    void answerSelectionAndLinks()
    {
        TurnCard card;
        card.resize(600, 300);
        AiTurnRecord r;
        r.end = AiTurnEnd::Completed;
        r.rounds.append(AiTurnRound{QStringLiteral("[go](https://example.com/x) and **more** text"), {}});
        card.setRecord(r);
        card.show();
        QVERIFY(test::waitExposed(&card));
        AnswerText* piece = card.answerPiecesForTesting().value(0);
        QVERIFY(piece);
        // A piece is laid out once it is in view; before that there is no link under the cursor
        // and the click would hit nothing.
        QTRY_VERIFY(piece->isBuiltForTesting());
        // The confirmation is tested on its own (linkConfirmation); here only
        // whether the click asks for it.
        disconnect(piece, &AnswerText::linkActivated, piece, nullptr);
        // Listens to the piece's own signal. The address is its first argument, compared below
        // with the one written in the Markdown.
        QSignalSpy links(piece, &AnswerText::linkActivated);
        // Clicking the link's first letters: one activation, after the click.
        const QPoint onLink = piece->contentsRect().topLeft() + QPoint(4, piece->fontMetrics().height() / 2);
        QTest::mouseClick(piece, Qt::LeftButton, Qt::NoModifier, onLink);
        QTRY_COMPARE(links.size(), 1);
        QCOMPARE(links.at(0).at(0).toString(), QStringLiteral("https://example.com/x"));
        piece->selectAll();
        // The selection holds the words as rendered: no asterisks, no brackets and no address of
        // the link.
        QCOMPARE(piece->selectedText(), QStringLiteral("go and more text"));
    }

    // Answers come from a remote model: raw HTML stays text, images become
    // their alt text and nothing is ever fetched, links stay links.
    void hostileMarkdown()
    {
        // Three kinds of input in one text: raw HTML, images with and without alt text, and links
        // of several schemes. The case-insensitive searches below also catch a tag written in
        // capitals.
        const QString html = markdown::toSafeHtml(QStringLiteral(
            "<img src=\"file:///etc/passwd\"> <script>alert(1)</script>\n\n"
            "![a cat](http://127.0.0.1:9/cat.png) ![](file:///tmp/x.png)\n\n"
            "[go](javascript:alert(1)) [share](smb://host/s) [site](https://example.com/a?b=1)"));
        QVERIFY2(!html.contains(QStringLiteral("<img"), Qt::CaseInsensitive), qPrintable(html));
        QVERIFY(!html.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
        QVERIFY(html.contains(QStringLiteral("&lt;script&gt;")));
        QVERIFY(html.contains(QStringLiteral("&lt;img src=")));
        QVERIFY(html.contains(QStringLiteral("a cat")));
        // The image's address must be gone altogether. As long as it stood in an image tag, the
        // text document could try to load it.
        QVERIFY(!html.contains(QStringLiteral("cat.png")));
        // Only the web link is checked here. Whether an address may be opened is decided at the
        // click, by the rules that linksThatMayOpen() tests.
        QVERIFY(html.contains(QStringLiteral("href=\"https://example.com/a?b=1\"")));
    }

    void linksThatMayOpen_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("mayOpen");
        QTest::newRow("http") << "http://example.com/x" << true;
        QTest::newRow("https") << "https://example.com/" << true;
        // A web address needs a host; the scheme alone is not enough.
        QTest::newRow("http without host") << "http:///x" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("smb") << "smb://host/share" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("ftp") << "ftp://example.com/f" << false;
        QTest::newRow("relative") << "notes.txt" << false;
        // The marks between at signs stand for paths in a temporary folder that does not exist yet
        // when the table is filled. The test puts the real paths in.
        QTest::newRow("plain file") << "file:@PLAIN@" << true;
        QTest::newRow("executable file") << "file:@EXEC@" << false;
        QTest::newRow("folder") << "file:@DIR@" << false;
        QTest::newRow("missing file") << "file:@DIR@/missing.txt" << false;
        // A file address that names another machine is refused, even though a file of that path
        // may exist on this one.
        QTest::newRow("remote file") << "file://otherhost/etc/hosts" << false;
    }
    void linksThatMayOpen()
    {
        QFETCH(QString, link);
        QFETCH(bool, mayOpen);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile plain(dir.filePath(QStringLiteral("plain.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("x");
        plain.close();
        QFile exec(dir.filePath(QStringLiteral("run.sh")));
        QVERIFY(exec.open(QIODevice::WriteOnly));
        exec.write("#!/bin/sh\n");
        exec.close();
        // The execute permission is added to the ones the new file already has, so the file stays
        // readable and differs from the plain one in this respect.
        QVERIFY(exec.setPermissions(exec.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser));
        // In rows without these marks the three replacements change nothing. The result for a
        // plain file is a form like file:/folder/plain.txt, with an absolute path.
        link.replace(QStringLiteral("@PLAIN@"), plain.fileName());
        link.replace(QStringLiteral("@EXEC@"), exec.fileName());
        link.replace(QStringLiteral("@DIR@"), dir.path());
        QCOMPARE(markdown::linkMayOpen(QUrl(link)), mayOpen);
    }

    // A link the rules refuse is never opened and nothing asks to open it;
    // an allowed one asks first, showing the whole address, and a "no" opens nothing.
    void linkConfirmation()
    {
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        int boxes = 0;
        // Must be called before the line that opens the box, because that line blocks until the
        // box is closed. The timer fires inside the box's event loop, notes what it shows and
        // answers it.
        auto answerNextBox = [&](bool accept) {
            // The answer is captured by value since the parameter is gone when the timer fires.
            // The locals of the test are taken by reference and are still alive then.
            QTimer::singleShot(0, this, [&, accept] {
                // If no box has come up there is nothing to answer and the count stays as it was,
                // so the comparisons of boxes after the call report it.
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                ++boxes;
                if (QLabel* body = dialog->findChild<QLabel*>(QStringLiteral("MsgBody"))) {
                    shown = body->text();
                    format = body->textFormat();
                }
                accept ? dialog->accept() : dialog->reject();
            });
        };
        // Has a user name, a port, a query with escaped angle brackets and a fragment. The box
        // must show all of it unchanged: a shortened address could hide where the link leads, and
        // decoding %3Cb%3E would turn it into a tag.
        const QString address = QStringLiteral("https://user@example.com:8443/a/very/long/path?x=1&y=%3Cb%3E#frag");
        answerNextBox(false);
        // The return value tells whether the link was opened, so a "no" must give false.
        QVERIFY(!markdown::openLinkAfterConfirm(nullptr, address));
        QCOMPARE(boxes, 1);
        QVERIFY2(shown.contains(address), qPrintable(shown));
        QCOMPARE(format, Qt::PlainText);
        // A refused scheme: a notice, never an opening, whatever the answer.
        answerNextBox(true);
        QVERIFY(!markdown::openLinkAfterConfirm(nullptr, QStringLiteral("javascript:alert(1)")));
        QCOMPARE(boxes, 2);
        // The notice names the refused address, so the user sees what was clicked.
        QVERIFY(shown.contains(QStringLiteral("javascript:alert(1)")));
    }

    void toMarkdownLines_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("state");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("line");
        // A line is built from the mark, the name, the arguments in backticks, the first line of
        // the result after an arrow, and the time. Here "at 1,1" is on the second line and is left
        // out.
        QTest::newRow("all parts") << "{\"x\":1}" << "clicked\nat 1,1" << int(AiToolStep::State::Ok) << qint64(40)
                                   << "- ✓ `click` `{\"x\":1}` → clicked(40ms)";
        // Parts without content are left out together with their signs: an empty object counts as
        // no arguments, an empty result brings no arrow and 0 ms brings no brackets.
        QTest::newRow("empty object, no time") << "{}" << "" << int(AiToolStep::State::Error) << qint64(0)
                                               << "- ✗ `click`";
        QTest::newRow("denied") << "" << "Refused" << int(AiToolStep::State::Denied) << qint64(1500)
                                << "- ⊘ `click` → Refused(1.5s)";
        QTest::newRow("running") << "" << "" << int(AiToolStep::State::Running) << qint64(0) << "- … `click`";
        // 130 characters are cut to 120 and an ellipsis, and the closing backtick comes after it,
        // so the clipped arguments still end as code.
        QTest::newRow("long arguments clipped")
            << QString(130, QLatin1Char('a')) << "" << int(AiToolStep::State::Ok) << qint64(0)
            << QStringLiteral("- ✓ `click` `") + QString(120, QLatin1Char('a')) + QChar(0x2026) + QLatin1Char('`');
    }
    void toMarkdownLines()
    {
        QFETCH(QString, args);
        QFETCH(QString, result);
        QFETCH(int, state);
        QFETCH(qint64, ms);
        QFETCH(QString, line);
        AiToolStep s = step("1", "click", AiToolStep::State(state), result);
        s.args = args;
        s.ms = ms;
        AiTurnRecord r;
        r.end = AiTurnEnd::Stopped;
        r.rounds.append(AiTurnRound{QStringLiteral("点一下"), {s}});
        TurnCard card;
        card.setRecord(r);
        // The one round has a step, so its text is the narration, and no round follows with an
        // answer. The same text then also stands below the steps, where the answer would be.
        QCOMPARE(card.toMarkdown(true), QStringLiteral("#### 执行过程\n> 点一下\n") + line + QStringLiteral("\n\n点一下"));
        // No final answer: the plain copy is every round's text.
        QCOMPARE(card.toMarkdown(false), QStringLiteral("点一下"));
    }

    // A step's time in brackets as other texts put theirs: right after the
    // line in Chinese, after a space in English.
    void toMarkdownStepTime_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("line");
        QTest::newRow("Chinese") << false << "- ✓ `click` → clicked(40ms)";
        QTest::newRow("English") << true << "- ✓ `click` → clicked (40ms)";
    }
    void toMarkdownStepTime()
    {
        QFETCH(bool, english);
        QFETCH(QString, line);
        // Made before the card, and checked, because the row in English would otherwise compare a
        // text that was never switched.
        test::English texts(english);
        QVERIFY(texts.ok());
        AiToolStep s = step("1", "click", AiToolStep::State::Ok, QStringLiteral("clicked"));
        s.ms = 40;
        AiTurnRecord r;
        r.end = AiTurnEnd::Stopped;
        r.rounds.append(AiTurnRound{QStringLiteral("点一下"), {s}});
        TurnCard card;
        card.setRecord(r);
        // The heading above the steps depends on the language, so the copy is split into lines and
        // just the step's line is looked for.
        const QStringList lines = card.toMarkdown(true).split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(line), qPrintable(lines.join(QLatin1Char('|'))));
    }

    void toMarkdownWithoutSteps()
    {
        TurnCard card;
        AiTurnRecord r;
        r.end = AiTurnEnd::Completed;
        r.rounds.append(AiTurnRound{QStringLiteral("  answer\n\n---\n\nmore "), {}});
        card.setRecord(r);
        QCOMPARE(card.toMarkdown(true), card.toMarkdown(false));
        // The copy is made from the text of the round and not from the pieces on screen, so the
        // rule at which the display is cut stays in it. Just the outer blanks are trimmed.
        QCOMPARE(card.toMarkdown(false), QStringLiteral("answer\n\n---\n\nmore"));
    }

    // ---- header ----

    // Pill glyph and state, the card's state and the warning pill for every
    // end, with a refused and a failed step.
    void headerOfEveryEnd_data()
    {
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("gate");
        QTest::addColumn<bool>("latest");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("cardState");
        QTest::addColumn<QString>("warning");
        const QString deniedWarn = QStringLiteral("⚠ 1 步未获许可");
        QTest::newRow("completed") << int(AiTurnEnd::Completed) << "screenshot" << true << "✓ 已完成|ok" << "" << deniedWarn;
        QTest::newRow("stopped") << int(AiTurnEnd::Stopped) << "screenshot" << true << "■ 已停止|mute" << "" << deniedWarn;
        QTest::newRow("truncated") << int(AiTurnEnd::Truncated) << "screenshot" << true << "✂ 输出被截断|wait" << ""
                                   << deniedWarn;
        QTest::newRow("loop limit") << int(AiTurnEnd::LoopLimit) << "screenshot" << true
                                    << "‖ 达到批次上限，已暂停|wait" << "" << deniedWarn;
        QTest::newRow("stuck") << int(AiTurnEnd::Stuck) << "screenshot" << true << "⚠ 原地打转，已暂停|wait" << ""
                               << deniedWarn;
        // A failed turn takes the "error" state and shows no warning pill, so the header points to
        // one problem at a time.
        QTest::newRow("error") << int(AiTurnEnd::Error) << "screenshot" << true << "✗ 请求失败|err" << "error" << "";
        // Among the finished turns, just a refusal by the "automation" gate on the latest card
        // makes it wait, since that is the one the card itself can ask about. Refused screenshots
        // bring the warning alone.
        QTest::newRow("automation waits") << int(AiTurnEnd::Completed) << "automation" << true << "✓ 已完成|ok"
                                          << "waiting" << deniedWarn;
        QTest::newRow("automation, error") << int(AiTurnEnd::Error) << "automation" << true << "✗ 请求失败|err"
                                           << "error" << "";
        // The same gate on an older card does not wait for anybody; the warning remains as a
        // record of what happened.
        QTest::newRow("automation, older card") << int(AiTurnEnd::Stopped) << "automation" << false
                                                << "■ 已停止|mute" << "" << deniedWarn;
        QTest::newRow("running") << int(AiTurnEnd::Running) << "automation" << true << "⟳ 思考中|run" << "running"
                                 << "";
    }
    void headerOfEveryEnd()
    {
        QFETCH(int, end);
        QFETCH(QString, gate);
        QFETCH(bool, latest);
        QFETCH(QString, pill);
        QFETCH(QString, cardState);
        QFETCH(QString, warning);
        TurnCard card;
        card.setIsLatest(latest);
        AiTurnRecord r;
        r.end = AiTurnEnd(end);
        r.rounds.append(AiTurnRound{QString(), {step("1", "screenshot", AiToolStep::State::Denied, "no", gate),
                                               step("2", "x", AiToolStep::State::Error, "bad")}});
        // A running turn is not set from a record but driven by the live calls. Once the refused
        // step has finished no step runs, hence the thinking text in the pill; the warning waits
        // for the end of the turn.
        if (r.end == AiTurnEnd::Running) {
            card.start(QString());
            card.beginRound(1);
            card.stepStarted(r.rounds.first().steps.at(0));
            card.stepFinished(r.rounds.first().steps.at(0));
        } else {
            card.setRecord(r);
        }
        QLabel* pillLabel = card.findChildren<QLabel*>(QStringLiteral("TurnPill")).value(0);
        QCOMPARE(pillLabel->text() + QLatin1Char('|') + pillLabel->property("state").toString(), pill);
        QCOMPARE(card.property("state").toString(), cardState);
        QLabel* warn = card.findChildren<QLabel*>(QStringLiteral("TurnPill")).value(1);
        // The card is never shown in this test, so isVisible() would be false for the label in any
        // case. isVisibleTo() tells whether it would appear along with the card.
        QCOMPARE(warn->isVisibleTo(&card) ? warn->text() : QString(), warning);
        QCOMPARE(warn->property("state").toString(), QStringLiteral("mute"));
        QCOMPARE(card.stopVisibleForTesting(), r.end == AiTurnEnd::Running);
    }

    // While a turn runs, the statistics count whole seconds from its start.
    void runningClock()
    {
        TurnCard card;
        card.start(QString());
        // (1.0s, or more when a busy machine held the event loop up that long)
        const QRegularExpression wholeSeconds(QStringLiteral("^⟳ 思考中\\|[1-9][0-9]*\\.0s$"));
        // The header begins with the pill because the turn was started without a model name. The
        // pattern wants a first digit above zero and ".0", so it matches from the first full
        // second on and not at the start.
        QTRY_VERIFY_WITH_TIMEOUT(wholeSeconds.match(card.headerTextForTesting()).hasMatch(), 3000);
        AiTurnRecord r = card.record();
        r.end = AiTurnEnd::Stopped;
        // The time of the final record replaces the running clock: 1,234 ms are shown as 1.2s,
        // however long the test itself took.
        r.ms = 1234;
        card.finish(r);
        QCOMPARE(card.headerTextForTesting(), QStringLiteral("■ 已停止|1.2s"));
    }

    // Failed steps warn only when none was refused; one round and two tools
    // show no round count.
    void failedStepsWarn()
    {
        TurnCard card;
        AiTurnRecord r;
        r.end = AiTurnEnd::Completed;
        r.ms = 61000;
        r.rounds.append(AiTurnRound{QString(), {step("1", "a", AiToolStep::State::Error, "x"),
                                               step("2", "b", AiToolStep::State::Error, "y")}});
        card.setRecord(r);
        // With one round the header leaves the number of rounds out, while the process bar below
        // still names it. 61,000 ms are one minute and one second, 01:01.
        QCOMPARE(card.headerTextForTesting(), QStringLiteral("✓ 已完成|⚠ 2 步失败|2 次工具 · 01:01"));
        QCOMPARE(card.processSummary(), QStringLiteral("1 轮 · 2 个工具 · 0 成功 2 失败"));
    }

    // ---- process bar ----

    void processSummaries_data()
    {
        // The numbers are AiToolStep::State values. As the expected texts show, 0 is running, 1
        // succeeded, 2 failed and 3 refused, so a change in the order of that enum needs a change
        // here.
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<QString>("summary");
        QTest::newRow("all fine") << QList<int>{1, 1} << "1 轮 · 2 个工具 · 全部成功";
        QTest::newRow("denied only") << QList<int>{1, 3} << "1 轮 · 2 个工具 · 1 成功 1 未获许可";
        // The three tools are one running, one fine and one failed. The running one is part of the
        // total but of none of the results, so the numbers need not add up to it.
        QTest::newRow("running counts as a tool only") << QList<int>{0, 1, 2} << "1 轮 · 3 个工具 · 1 成功 1 失败";
        QTest::newRow("none ok") << QList<int>{2} << "1 轮 · 1 个工具 · 0 成功 1 失败";
    }
    void processSummaries()
    {
        QFETCH(QList<int>, states);
        QFETCH(QString, summary);
        AiTurnRecord r;
        r.end = AiTurnEnd::Stopped;
        AiTurnRound round;
        for (int i = 0; i < states.size(); ++i)
            round.steps.append(step(QString::number(i), "t", AiToolStep::State(states.at(i))));
        r.rounds.append(round);
        TurnCard card;
        card.setRecord(r);
        QCOMPARE(card.processSummary(), summary);
        // A new turn on the same card replaces the counts with a fixed text that tells the user
        // the section will fold by itself.
        card.start(QString());
        QCOMPARE(card.processSummary(), QStringLiteral("进行中 · 正常完成后自动收起"));
    }

    // Thumbnails on the closed bar: the first three shot ids only, a missing
    // image skipped and not replaced; the row shows its first image, the
    // detail every image that loads.
    void stepImages()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QImage img(80, 40, QImage::Format_RGB32);
        img.fill(Qt::red);
        const auto path = [&dir](int id) { return dir.filePath(QStringLiteral("s%1.png").arg(id)); };
        for (int id = 2; id <= 4; ++id)  // the image of shot 1 is missing
            QVERIFY(img.save(path(id)));
        AiTurnRecord r;
        r.end = AiTurnEnd::Completed;
        AiTurnRound round;
        for (int i = 1; i <= 5; ++i) {
            AiToolStep s = step(QString::number(i), QStringLiteral("screenshot"), AiToolStep::State::Ok, "ok");
            // Steps 1 to 5 get the image id of their own number at first; after the loop the last
            // one is changed to 2, 1, 3. Id 5 is therefore not used in the end.
            s.shots = {qint64(i)};
            round.steps.append(s);
        }
        round.steps[4].shots = {2, 1, 3};  // the last step: three images, the middle one missing
        r.rounds.append(round);
        TurnCard card;
        card.start(QStringLiteral("m"));
        card.beginRound(1);
        // Announces four paths though the file of the first does not exist: the card has to cope
        // with an image that cannot be loaded. The two calls that follow have an id of 0 and an
        // empty path.
        for (int id = 1; id <= 4; ++id)
            card.stepImage(id, path(id));
        card.stepImage(0, path(2));     // ignored
        card.stepImage(9, QString());   // ignored
        card.finish(r);
        QVERIFY(!card.isProcessOpen());
        // Shot ids in step order 1, 2, 3, 4, …: the first three are tried,
        // the missing first one is skipped and not replaced by the fourth.
        QCOMPARE(card.thumbCountForTesting(), 2);
        for (QLabel* t : card.findChild<QWidget*>(QStringLiteral("TurnProcChips"))->findChildren<QLabel*>(QStringLiteral("TurnThumb")))
            QCOMPARE(t->pixmap().size(), QSize(30, 20));
        card.setProcessExpanded(true);
        // Counts the thumbnails on the bar; once the section is open they move to the rows of the
        // steps.
        QCOMPARE(card.thumbCountForTesting(), 0);
        QList<QLabel*> rowThumbs;
        for (QWidget* row : card.findChildren<QWidget*>(QStringLiteral("TurnStepRow")))
            rowThumbs += row->findChildren<QLabel*>(QStringLiteral("TurnThumb"));
        // Steps 2, 3 and 4 show their own image and step 5 shows id 2, the first of its three.
        // Step 1 has just the missing one.
        QCOMPARE(rowThumbs.size(), 4);  // every row but the first
        QCOMPARE(rowThumbs.first()->pixmap().size(), QSize(36, 22));
        card.clickStepForTesting(QStringLiteral("5"));
        QTRY_COMPARE(card.detailTextsForTesting().size(), 1);
        QWidget* detail = card.findChild<QWidget*>(QStringLiteral("TurnDetail"));
        QVERIFY(detail);
        // Of the ids 2, 1 and 3 in the last step, the missing 1 is left out and the other two are
        // shown.
        QCOMPARE(detail->findChildren<QLabel*>(QStringLiteral("TurnThumb")).size(), 2);
        // The first copy button belongs to the result text. Then come copy, edit and preview for
        // each of the two images.
        QCOMPARE(card.detailTextsForTesting().first(), QStringLiteral("结果|ok|复制|复制|编辑|预览|复制|编辑|预览"));
        QSignalSpy edit(&card, &TurnCard::editImageRequested);
        for (QPushButton* b : detail->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("编辑")) {
                b->click();
                // Both images have an edit button. Leaving the loop after the first keeps the
                // count of signals at one.
                break;
            }
        QCOMPARE(edit.count(), 1);
        QCOMPARE(edit.at(0).at(0).value<QPixmap>().size(), QSize(80, 40));  // as loaded, not the thumbnail
    }

    void barClicks()
    {
        TurnCard card;
        AiTurnRecord r;
        r.end = AiTurnEnd::Completed;
        r.rounds.append(AiTurnRound{QString(), {step("1", "a", AiToolStep::State::Ok)}});
        card.setRecord(r);
        QWidget* bar = card.findChild<QWidget*>(QStringLiteral("TurnProcBar"));
        QLabel* hint = card.findChild<QLabel*>(QStringLiteral("TurnProcHint"));
        // The hint names what a click will do and not the present state, so it changes each time
        // the section opens or closes.
        QCOMPARE(hint->text(), QStringLiteral("点击展开"));
        QTest::mouseClick(bar, Qt::LeftButton);
        QVERIFY(card.isProcessOpen());
        QCOMPARE(hint->text(), QStringLiteral("点击收起"));
        // A right click must not toggle the section; the left one before it opened it, and it has
        // to be open still.
        QTest::mouseClick(bar, Qt::RightButton);
        QVERIFY(card.isProcessOpen());
        QTest::mouseDClick(bar, Qt::LeftButton);  // two releases: back as it was
        QVERIFY(card.isProcessOpen());
    }

    // ---- step rows and details ----

    void deniedRows_data()
    {
        QTest::addColumn<QString>("gate");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("mcpButton");
        // The automation gate has no button to the settings page, since the authorisation box on
        // the card deals with it. The other gates, an empty one and an unknown one lead to that
        // page.
        QTest::newRow("automation") << "automation" << "没有操作电脑的许可 · 未执行" << false;
        QTest::newRow("screenshot") << "screenshot" << "读屏未开启 · 未执行" << true;
        QTest::newRow("recording") << "recording" << "录屏未开启 · 未执行" << true;
        QTest::newRow("delete") << "delete" << "删除未开启 · 未执行" << true;
        QTest::newRow("empty gate") << "" << "未获许可 · 未执行" << true;
        QTest::newRow("unknown gate") << "network" << "未获许可 · 未执行" << true;
    }
    void deniedRows()
    {
        QFETCH(QString, gate);
        QFETCH(QString, text);
        QFETCH(bool, mcpButton);
        TurnCard card;
        // Set before the record arrives, as the box is offered on the latest card.
        card.setIsLatest(false);  // no authorisation box in the way
        AiTurnRecord r;
        r.end = AiTurnEnd::Completed;
        AiToolStep s = step("d", "click", AiToolStep::State::Denied, "Refused: gate is off", gate);
        s.args = QStringLiteral("{}");
        // A step that was not run has no time, and the row shows a dash in place of "0ms".
        s.ms = 0;
        r.rounds.append(AiTurnRound{QString(), {s}});
        card.setRecord(r);
        QCOMPARE(card.stepLinesForTesting(), QStringList{QStringLiteral("click|") + text + QStringLiteral("|—")});
        QLabel* res = card.findChild<QLabel*>(QStringLiteral("TurnStepResWait"));
        QVERIFY(res);
        card.clickStepForTesting(QStringLiteral("d"));
        // A click on a row opens its detail in the event loop and not within the call, so the test
        // waits for it here and again when it closes.
        QTRY_COMPARE(card.detailTextsForTesting().size(), 1);
        // No arguments section for "{}"; the refusal under "错误" in normal style.
        const QString mcp = mcpButton ? QStringLiteral("|去 MCP 页开启") : QString();
        QCOMPARE(card.detailTextsForTesting().first(), QStringLiteral("错误|Refused: gate is off|复制") + mcp);
        QVERIFY(card.findChild<QLabel*>(QStringLiteral("TurnDetailPre")));
        // A refusal is not a failure of the tool, so the label with the error style must not
        // exist, even though the heading above the text is the one for errors.
        QVERIFY(!card.findChild<QLabel*>(QStringLiteral("TurnDetailPreErr")));
        if (mcpButton) {
            QSignalSpy spy(&card, &TurnCard::mcpSettingsRequested);
            for (QPushButton* b : card.findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("去 MCP 页开启"))
                    b->click();
            QCOMPARE(spy.count(), 1);
        }
        card.clickStepForTesting(QStringLiteral("d"));
        QTRY_COMPARE(card.detailTextsForTesting().size(), 0);
    }

    void stepRowsAndDetails()
    {
        TurnCard card;
        card.start(QStringLiteral("m"));
        card.beginRound(1);
        AiToolStep a = step("a", "list_windows", AiToolStep::State::Running);
        // Arguments with tags in them, to see that the row and the detail show them as written.
        a.args = QStringLiteral("{\"filter\":\"<b>x</b>\"}");
        card.stepStarted(a);
        card.stepStarted(step("b", "b", AiToolStep::State::Running));
        card.stepStarted(step("c", "c", AiToolStep::State::Running));
        QCOMPARE(card.findChild<QLabel*>(QStringLiteral("TurnRound"))->text(),
                 QStringLiteral("第 1 轮 · 本轮 3 个工具，依次执行"));
        // Running: "执行中…" and no duration.
        QCOMPARE(card.stepLinesForTesting().first(),
                 QStringLiteral("list_windows|{\"filter\":\"<b>x</b>\"}|执行中…"));
        QString many;
        for (int i = 1; i <= 25; ++i)
            many += QStringLiteral("line %1\n").arg(i);
        // Takes the last line feed away, so that the text has exactly 25 lines and no empty one at
        // the end, which would change the count of hidden lines.
        many.chop(1);
        AiToolStep done = step("a", "list_windows", AiToolStep::State::Error, many);
        // The finished step replaces the one that was started, and step() leaves the arguments
        // empty, so they have to be given again.
        done.args = a.args;
        card.stepFinished(done);
        QVERIFY(card.findChild<QLabel*>(QStringLiteral("TurnToolNameErr")));
        QCOMPARE(card.stepLinesForTesting().first(),
                 QStringLiteral("list_windows|{\"filter\":\"<b>x</b>\"}|line 1|40ms"));
        card.clickStepForTesting(QStringLiteral("a"));
        QTRY_COMPARE(card.detailTextsForTesting().size(), 1);
        QString shown;
        // The detail shows the first 20 lines and counts the rest, 25 - 20 = 5. The note points to
        // the copy button for the whole text.
        for (int i = 1; i <= 20; ++i)
            shown += QStringLiteral("line %1\n").arg(i);
        shown += QStringLiteral("… 还有 5 行，点「复制」拿到完整内容");
        // The detail is read as its texts first, heading before content, and then its buttons: one
        // copy button for the arguments and one for the result.
        QCOMPARE(card.detailTextsForTesting().first(),
                 QStringLiteral("参数|{\"filter\":\"<b>x</b>\"}|错误|") + shown + QStringLiteral("|复制|复制"));
        QLabel* err = card.findChild<QLabel*>(QStringLiteral("TurnDetailPreErr"));
        QVERIFY(err);
        QCOMPARE(err->textFormat(), Qt::PlainText);
        // Every outside text of the card is plain text.
        for (QLabel* l : card.findChildren<QLabel*>())
            if (l->text().contains(QStringLiteral("<b>")))
                QCOMPARE(l->textFormat(), Qt::PlainText);
        // The rail of the last step of the last round stops at 14; others run on.
        QList<StepRail*> rails;
        // The rails are collected in the order of the rows, so index 0 is step a, which failed,
        // and index 1 is step b, which still runs. Their icons differ for that reason.
        for (QWidget* row : card.findChildren<QWidget*>(QStringLiteral("TurnStepRow")))
            for (QWidget* w : row->findChildren<QWidget*>())  // the rail has no meta-object of its own
                if (auto* rail = dynamic_cast<StepRail*>(w))
                    rails << rail;
        QCOMPARE(rails.size(), 3);
        QCOMPARE(rails.at(2)->isLast(), true);
        QCOMPARE(rails.at(0)->isLast(), false);
        QCOMPARE(rails.at(0)->kind(), int(IconFactory::Kind::Close));
        QCOMPARE(rails.at(1)->kind(), int(IconFactory::Kind::Refresh));
        // A new turn on the card starts with every detail closed.
        card.start(QStringLiteral("m"));
        card.beginRound(1);
        // The same id as the step whose detail was open before, so a card that remembered open
        // details by id alone would show it again.
        card.stepStarted(a);
        QCOMPARE(card.detailTextsForTesting().size(), 0);
    }

    // ---- notices and the authorisation box ----

    void notices_data()
    {
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<QString>("userText");
        QTest::addColumn<bool>("latest");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("buttons");
        // The part before the colon is the button's object name. TurnActOn marks the action that
        // carries the turn on, and TurnAct the error's own tools, which remain on an older card.
        const QStringList errTools{"TurnAct:去 AI 设置", "TurnAct:复制错误"};
        // Stopped before any round had begun: the text still speaks of round 1, since a "round 0"
        // would make no sense to the user.
        QTest::newRow("stopped before a round")
            << int(AiTurnEnd::Stopped) << 0 << "q" << true << "TurnNoticeInfo"
            << "你在第 1 轮停止了这次回复，已收到的内容和工具结果都保留了。" << QStringList{"TurnActOn:继续"};
        QTest::newRow("stopped, older") << int(AiTurnEnd::Stopped) << 2 << "q" << false << "TurnNoticeInfo"
                                        << "你在第 2 轮停止了这次回复，已收到的内容和工具结果都保留了。" << QStringList{};
        QTest::newRow("truncated") << int(AiTurnEnd::Truncated) << 1 << "q" << true << "TurnNoticeWarn"
                                   << "达到单次输出上限，回答没写完。" << QStringList{"TurnActOn:继续生成"};
        QTest::newRow("truncated, older") << int(AiTurnEnd::Truncated) << 1 << "q" << false << "TurnNoticeWarn"
                                          << "达到单次输出上限，回答没写完。" << QStringList{};
        // The number in the text is the count of rounds in the record, here 3.
        QTest::newRow("loop limit") << int(AiTurnEnd::LoopLimit) << 3 << "q" << true << "TurnNoticeWarn"
                                    << "这次任务已连续跑了 3 轮，按批次自动暂停，防止单次无限消耗 token。"
                                    << QStringList{"TurnActOn:接着跑一批"};
        QTest::newRow("stuck, older") << int(AiTurnEnd::Stuck) << 1 << "q" << false << "TurnNoticeWarn"
                                      << "同一个动作连续几轮都得到同样的结果，判断为卡住，已停下。可能某一步没成功——换个说法，或告诉它屏幕上现在是什么样。"
                                      << QStringList{};
        QTest::newRow("error") << int(AiTurnEnd::Error) << 1 << "q" << true << "TurnNoticeErr" << "请求失败"
                               << QStringList{"TurnActOn:重试"} + errTools;
        // Without the user's question there is nothing to send again, so retry is missing while
        // the two tools stay.
        QTest::newRow("error, no user text") << int(AiTurnEnd::Error) << 1 << "" << true << "TurnNoticeErr"
                                             << "请求失败" << errTools;
        QTest::newRow("error, older") << int(AiTurnEnd::Error) << 1 << "q" << false << "TurnNoticeErr" << "请求失败"
                                      << errTools;
    }
    void notices()
    {
        QFETCH(int, end);
        QFETCH(int, rounds);
        QFETCH(QString, userText);
        QFETCH(bool, latest);
        QFETCH(QString, frame);
        QFETCH(QString, text);
        QFETCH(QStringList, buttons);
        TurnCard card;
        card.setUserText(userText);
        card.setIsLatest(latest);
        AiTurnRecord r;
        r.end = AiTurnEnd(end);
        for (int i = 0; i < rounds; ++i)
            r.rounds.append(AiTurnRound{QStringLiteral("t"), {}});
        card.setRecord(r);
        QCOMPARE(card.noticeTextForTesting(), text);
        QVERIFY(card.findChild<QFrame*>(frame));
        QCOMPARE(card.noticeButtonsForTesting(), buttons);
        // Only the error notice's own tools stay once a newer card appears.
        card.setIsLatest(false);
        // The expected list is made from the row's own by keeping the TurnAct entries. For rows
        // that were older from the start it is the same list once more.
        QStringList older;
        for (const QString& b : buttons)
            if (b.startsWith(QLatin1String("TurnAct:")))
                older << b;
        QCOMPARE(card.noticeButtonsForTesting(), older);
    }

    // A failed turn shows what failed and the service's words; what the
    // service sent comes only behind the toggle, and the copy takes both.
    void failureShowsWordsWithRawBehindToggle()
    {
        TurnCard card;
        card.setUserText(QStringLiteral("q"));
        AiTurnRecord r;
        r.end = AiTurnEnd::Error;
        r.rounds.append(AiTurnRound{QStringLiteral("partial"), {}});
        // The first line says what failed and the second carries the words of the service. The
        // backticks in it must come through, as a notice is not Markdown.
        r.error = QStringLiteral("AI 请求失败 · Bad Request (HTTP 400)\nThe model `gpt-9` does not exist");
        r.errorDetail = QStringLiteral("event: error\ndata: {\"error\":{\"message\":\"The model `gpt-9` does not exist\"}}");
        card.setRecord(r);
        QCOMPARE(card.noticeTextForTesting(), r.error);
        QCOMPARE(card.errorDetailForTesting(), QString());
        // The toggle's label names what a click will do, and so changes to the hiding text once
        // the detail is open.
        QVERIFY(card.noticeButtonsForTesting().contains(QStringLiteral("TurnDetailToggle:显示原始内容")));
        card.clickNoticeButtonForTesting(QStringLiteral("显示原始内容"));
        QCOMPARE(card.errorDetailForTesting(), r.errorDetail);
        QVERIFY(card.noticeButtonsForTesting().contains(QStringLiteral("TurnDetailToggle:收起原始内容")));
        card.clickNoticeButtonForTesting(QStringLiteral("复制错误"));
        // The error and the raw detail are joined by a blank line. The retry allows for a
        // clipboard that is filled a moment later.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), r.error + QStringLiteral("\n\n") + r.errorDetail);
        card.clickNoticeButtonForTesting(QStringLiteral("收起原始内容"));
        QCOMPARE(card.errorDetailForTesting(), QString());
        // The detail is kept with the turn.
        const std::optional<AiTurnRecord> back = AiTurnRecord::fromJsonString(card.record().toJsonString());
        // Parsing gives an optional; checking it first keeps a failed round trip from being read
        // through an empty value below.
        QVERIFY(back);
        QCOMPARE(back->errorDetail, r.errorDetail);
        // Without a detail there is nothing to toggle.
        r.errorDetail.clear();
        card.setRecord(r);
        QVERIFY(!card.noticeButtonsForTesting().join(QLatin1Char(' ')).contains(QStringLiteral("TurnDetailToggle")));
    }

    // While the transport waits to retry, the running card says how long and
    // why; the note goes once text arrives.
    void retryWaitShown()
    {
        TurnCard card;
        card.start(QStringLiteral("m"));
        card.beginRound(1);
        // The wait is given in milliseconds, then the HTTP status, then whether the service itself
        // asked for this wait. 7,000 ms become 7 seconds, and the last value chooses the wording.
        card.noteRetryWait(7000, 429, true);
        QCOMPARE(card.noticeTextForTesting(), QStringLiteral("服务暂时不能应答（HTTP 429），按它的要求 7 秒后重试…"));
        // A status of 0 means there was no HTTP answer, so the text speaks of a failed connection.
        // The new note takes the place of the earlier one.
        card.noteRetryWait(1000, 0, false);
        QCOMPARE(card.noticeTextForTesting(), QStringLiteral("服务暂时不能应答（连接失败），1 秒后自动重试…"));
        card.appendText(QStringLiteral("好"));
        // Checked without a wait: the note goes with the call itself, although the text that
        // arrived is shown at the next refresh.
        QCOMPARE(card.noticeTextForTesting(), QString());
    }

    void noticeActions()
    {
        TurnCard card;
        card.setUserText(QStringLiteral("原来的问题"));
        // The four spies stay connected through all records set on this card, so the counts also
        // show that no button sends a signal meant for another.
        QSignalSpy send(&card, &TurnCard::sendRequested);
        QSignalSpy resend(&card, &TurnCard::resendRequested);
        QSignalSpy focus(&card, &TurnCard::focusInputRequested);
        QSignalSpy settings(&card, &TurnCard::aiSettingsRequested);
        AiTurnRecord r;
        r.rounds.append(AiTurnRound{QStringLiteral("t"), {}});
        r.end = AiTurnEnd::LoopLimit;
        card.setRecord(r);
        card.clickNoticeButtonForTesting(QStringLiteral("接着跑一批"));
        QCOMPARE(send.count(), 1);
        // Running another batch sends a fixed word as a new message and does not repeat the
        // question.
        QCOMPARE(send.at(0).at(0).toString(), QStringLiteral("继续"));
        r.end = AiTurnEnd::Stuck;
        card.setRecord(r);
        // A stuck turn needs something new from the user, so this button moves to the input field
        // and sends nothing. The last line of the test confirms that one message went out in all.
        card.clickNoticeButtonForTesting(QStringLiteral("补充说明后继续"));
        QCOMPARE(focus.count(), 1);
        r.end = AiTurnEnd::Error;
        card.setRecord(r);
        card.clickNoticeButtonForTesting(QStringLiteral("重试"));
        QCOMPARE(resend.count(), 1);
        // Retry sends the original question again, taken from setUserText() and not from the
        // record.
        QCOMPARE(resend.at(0).at(0).toString(), QStringLiteral("原来的问题"));
        card.clickNoticeButtonForTesting(QStringLiteral("去 AI 设置"));
        QCOMPARE(settings.count(), 1);
        card.clickNoticeButtonForTesting(QStringLiteral("复制错误"));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("请求失败"));
        QCOMPARE(send.count(), 1);
    }

    void armDuration_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        // Zero is raised to one second, so the text never promises a grant without length.
        QTest::newRow("0") << 0 << "1 秒";
        QTest::newRow("1") << 1 << "1 秒";
        QTest::newRow("2") << 2 << "2 秒";
        QTest::newRow("45") << 45 << "45 秒";
        QTest::newRow("59") << 59 << "59 秒";
        QTest::newRow("60") << 60 << "1 分钟";
        QTest::newRow("90") << 90 << "1 分钟";
        // Minutes are rounded down: 119 seconds are one full minute, and 300 are five. The user is
        // thus not told more time than the grant has.
        QTest::newRow("119") << 119 << "1 分钟";
        QTest::newRow("300") << 300 << "5 分钟";
    }
    void armDuration()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(TurnCard::armDurationText(seconds), text);
    }

    // The box follows the first step refused for want of computer control,
    // once, on the latest finished card, and says what the grant reaches.
    void authBox()
    {
        AiTurnRecord r;
        r.end = AiTurnEnd::Completed;
        r.rounds.append(AiTurnRound{QString(), {step("1", "screenshot", AiToolStep::State::Ok, "ok")}});
        // Two refused steps with the same gate, so that the test can tell one box per card from
        // one box per step.
        r.rounds.append(AiTurnRound{QString(), {step("2", "click", AiToolStep::State::Denied, "no", "automation"),
                                               step("3", "type_text", AiToolStep::State::Denied, "no", "automation")}});
        TurnCard card;
        card.setRecord(r);
        QVERIFY(card.authBoxVisibleForTesting());
        QCOMPARE(card.findChildren<QFrame*>(QStringLiteral("TurnAuth")).size(), 1);
        // Placed right after the row of the first gated step.
        QLayout* body = card.findChild<QLabel*>(QStringLiteral("TurnRound"))->parentWidget()->layout();
        QStringList order;
        // Walks the layout, since the order of child objects need not be the order on screen. Rows
        // are known by their step id property; the box sits inside a wrapper widget and is
        // therefore looked for within it.
        for (int i = 0; i < body->count(); ++i) {
            QWidget* w = body->itemAt(i)->widget();
            if (!w)
                continue;
            if (w->property("tvTurnStepId").isValid())
                order << w->property("tvTurnStepId").toString();
            else if (w->findChild<QFrame*>(QStringLiteral("TurnAuth")))
                order << QStringLiteral("box");
        }
        QCOMPARE(order, (QStringList{"1", "2", "box", "3"}));
        const QString desc = card.findChild<QLabel*>(QStringLiteral("TurnAuthDesc"))->text();
        QVERIFY2(desc.contains(QStringLiteral("MCP 客户端")), qPrintable(desc));
        QVERIFY(desc.contains(QStringLiteral("允许操作电脑")));
        // The description must not promise the shortcut or the words for giving way, so the test
        // makes sure that neither appears.
        QVERIFY(!desc.contains(QStringLiteral("Ctrl+Alt+Esc")));
        QVERIFY(!desc.contains(QStringLiteral("让路")));
        QCOMPARE(card.property("state").toString(), QStringLiteral("waiting"));

        QSignalSpy auth(&card, &TurnCard::authorizeRequested);
        card.clickAuthButtonForTesting(QStringLiteral("TurnBtnPrimary"));
        QCOMPARE(auth.count(), 1);
        // The signal's argument says whether the grant has no time limit; this button gives the
        // limited one, so it is false.
        QCOMPARE(auth.at(0).at(0).toBool(), false);
        QTRY_VERIFY(!card.authBoxVisibleForTesting());
        // With the question answered the card leaves its waiting state, even though the refused
        // steps are still in the record.
        QCOMPARE(card.property("state").toString(), QString());
        card.setIsLatest(false);
        card.setIsLatest(true);
        QVERIFY(!card.authBoxVisibleForTesting());  // answered once, never offered again

        // "不允许" removes it and emits nothing.
        TurnCard second;
        second.setRecord(r);
        QSignalSpy auth2(&second, &TurnCard::authorizeRequested);
        // The link is the "no" of the box. It takes the box away like an answer does, but no
        // signal goes out.
        second.clickAuthButtonForTesting(QStringLiteral("TurnLink"));
        QTRY_VERIFY(!second.authBoxVisibleForTesting());
        QCOMPARE(auth2.count(), 0);

        // Not on an older card, nor while the turn runs.
        TurnCard older;
        older.setIsLatest(false);
        older.setRecord(r);
        QVERIFY(!older.authBoxVisibleForTesting());
        TurnCard running;
        running.start(QString());
        running.beginRound(1);
        running.stepStarted(r.rounds.at(1).steps.at(0));
        running.stepFinished(r.rounds.at(1).steps.at(0));
        // The refusal is already known here, but the turn goes on and the model may still react to
        // it, so the card asks nothing until the end.
        QVERIFY(!running.authBoxVisibleForTesting());
        QCOMPARE(running.noticeTextForTesting(), QString());
    }

    // "一直允许" grants nothing until a second question about its reach is
    // answered yes.
    void alwaysAllowAsksFirst()
    {
        AiTurnRecord r;
        r.end = AiTurnEnd::Completed;
        r.rounds.append(AiTurnRound{QString(), {step("2", "click", AiToolStep::State::Denied, "no", "automation")}});
        TurnCard card;
        card.setRecord(r);
        QSignalSpy auth(&card, &TurnCard::authorizeRequested);
        QString asked;
        // Queued before the click, because the click blocks in the second question until it is
        // closed. The text is read before the answer, as the box may be gone after it.
        auto answer = [&](bool yes) {
            QTimer::singleShot(0, this, [&, yes] {
                auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                asked = box->findChild<QLabel*>(QStringLiteral("MsgBody"))->text();
                yes ? box->accept() : box->reject();
            });
        };
        answer(false);
        card.clickAuthButtonForTesting(QStringLiteral("TurnBtn"));
        // The question has to say that the grant has no time limit and that MCP clients are
        // reached by it too, as this is what the user agrees to.
        QVERIFY2(asked.contains(QStringLiteral("没有时间限制")), qPrintable(asked));
        QVERIFY(asked.contains(QStringLiteral("MCP 客户端")));
        QCOMPARE(auth.count(), 0);
        // A "no" to the second question is no answer to the first: the box stays, and the user can
        // still choose another button or try again.
        QVERIFY(card.authBoxVisibleForTesting());
        answer(true);
        card.clickAuthButtonForTesting(QStringLiteral("TurnBtn"));
        QCOMPARE(auth.count(), 1);
        // True stands for the grant without a time limit, in contrast to the main button in
        // authBox().
        QCOMPARE(auth.at(0).at(0).toBool(), true);
        QTRY_VERIFY(!card.authBoxVisibleForTesting());
    }
};

// The generated moc code is included after this line, since the test class is declared in this
// source file.
TESSARY_TEST_MAIN(TestTurnCard)
#include "tst_turncard.moc"
