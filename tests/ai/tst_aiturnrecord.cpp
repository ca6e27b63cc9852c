// The turn record: derived texts, redaction of tool arguments, the gate a
// refusal names, the stored JSON form (read back, and normalised by jq the
// same both ways); and the tool-result shapes for the model with the
// thinning of old screenshots.
#include "ai/aichatsession.h"
#include "ai/aiturnrecord.h"
#include "tests/support/testenv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace tessary;

namespace {

// A parse failure yields a null document and so an empty object, which means a typo in a literal
// shows up as a failed comparison and not as an error here. QJsonObject also keeps its keys
// sorted, which is why the expected texts list members alphabetically.
QJsonObject obj(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// Serialises a bare value. QJsonDocument takes only an array or object at the top, so the value is
// wrapped in a one-element array and the outer brackets are cut off again: 5 becomes "[5]" and
// then "5".
QString compactValue(const QJsonValue& v)
{
    const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

// Builds a round whose steps all share one state. Step ids restart at t0 in each round, so two
// rounds from this helper can hold the same ids.
AiTurnRound round(const QString& text, int steps = 0, AiToolStep::State state = AiToolStep::State::Ok)
{
    AiTurnRound r;
    r.text = text;
    for (int i = 0; i < steps; ++i) {
        AiToolStep s;
        s.id = QStringLiteral("t%1").arg(i);
        s.name = QStringLiteral("tool");
        s.state = state;
        r.steps.append(s);
    }
    return r;
}

// Returns the text as jq prints it with compact output and sorted keys. A failed run is returned
// as a string starting with "jq failed", so callers must check for that prefix before comparing:
// two failures with the same message would compare equal.
QString jqNormal(const QString& json)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("turn.json"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(json.toUtf8());
    // Closing flushes the buffered bytes to disk; without it jq could read an empty or partial
    // file.
    f.close();
    QByteArray out;
    QByteArray err;
    const int rc = test::runProgram(QStringLiteral("jq"), {QStringLiteral("-cS"), QStringLiteral("."), path}, &out, &err);
    return rc == 0 ? QString::fromUtf8(out).trimmed() : QStringLiteral("jq failed: ") + QString::fromUtf8(err);
}

const QString kPng = QStringLiteral("iVBORw0KGgo=");

}  // namespace

// Qt Test runs each private slot as a test, and a slot named with the suffix _data supplies the
// rows for the slot without it. QFETCH names must match the column names and types declared there.
class TestAiTurnRecord : public QObject {
    Q_OBJECT
private slots:
    void derivedTexts()
    {
        AiTurnRecord empty;
        QVERIFY(empty.answerText().isEmpty());
        QVERIFY(empty.fullText().isEmpty());
        QCOMPARE(empty.toolCount(), 0);
        // A missing key would also give size 0, since toArray() falls back to an empty array. The
        // isArray() check that follows is what proves the key is written even for an empty record,
        // while an empty error is left out.
        QCOMPARE(empty.toJson().value("rounds").toArray().size(), 0);
        QVERIFY(empty.toJson().value("rounds").isArray());
        QVERIFY(!empty.toJson().contains("error"));

        AiTurnRecord r;
        // Each round's text is trimmed and the blank middle round adds no separator, so exactly
        // one empty line stands between "first" and "second".
        r.rounds = {round(QStringLiteral("  first  ")), round(QString()), round(QStringLiteral("second"))};
        QCOMPARE(r.fullText(), QStringLiteral("first\n\nsecond"));
        QCOMPARE(r.answerText(), QStringLiteral("second"));
        // The answer is the text of the last round alone. Once a round with two steps and no text
        // follows, the answer is empty even though "second" is still in the record.
        r.rounds.append(round(QString(), 2));
        QVERIFY(r.answerText().isEmpty());
        QCOMPARE(r.toolCount(), 2);
        QCOMPARE(r.countSteps(AiToolStep::State::Ok), 2);
        QCOMPARE(r.countSteps(AiToolStep::State::Denied), 0);
    }

    void keepsProcessOpen_data()
    {
        // The end travels as an int, so the enum need not be a declared metatype to serve as a
        // column.
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("open");
        QTest::newRow("completed") << int(AiTurnEnd::Completed) << false << false;
        QTest::newRow("truncated") << int(AiTurnEnd::Truncated) << false << false;
        // A step still running keeps the process open even when the turn itself is marked
        // completed.
        QTest::newRow("completed, step running") << int(AiTurnEnd::Completed) << true << true;
        QTest::newRow("stopped") << int(AiTurnEnd::Stopped) << false << true;
        QTest::newRow("stuck") << int(AiTurnEnd::Stuck) << false << true;
        QTest::newRow("error") << int(AiTurnEnd::Error) << false << true;
        QTest::newRow("running") << int(AiTurnEnd::Running) << false << true;
    }
    void keepsProcessOpen()
    {
        QFETCH(int, end);
        QFETCH(bool, running);
        QFETCH(bool, open);
        AiTurnRecord r;
        r.end = AiTurnEnd(end);
        // The varying step sits in the second round, so looking at the first round alone would
        // miss it. The other choice is Error, which shows that a failed step does not keep a
        // completed turn open.
        r.rounds = {round(QStringLiteral("x"), 1), round(QString(), 1, running ? AiToolStep::State::Running : AiToolStep::State::Error)};
        QCOMPARE(r.keepsProcessOpen(), open);
    }

    void headline_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("headline");
        // Only the first line counts, and it is trimmed after the split.
        QTest::newRow("several lines") << "  Saved shot 12  \nsecond line\nthird" << "Saved shot 12";
        QTest::newRow("one line") << "   only   " << "only";
        QTest::newRow("empty") << "" << "";
    }
    void headline()
    {
        QFETCH(QString, result);
        QFETCH(QString, headline);
        AiToolStep s;
        s.result = result;
        QCOMPARE(s.resultHeadline(), headline);
    }

    // The limit applies to the kept characters, not to the whole result: 250 characters clipped at
    // 200 give 200 plus a 10-character suffix stating the original length. A text exactly at the
    // limit is returned unchanged.
    void clip()
    {
        const QString t250(250, QLatin1Char('x'));
        QCOMPARE(aiClipText(t250, 200), QString(200, QLatin1Char('x')) + QStringLiteral("…(共 250 字)"));
        const QString t200(200, QLatin1Char('y'));
        QCOMPARE(aiClipText(t200, 200), t200);
    }

    void sanitizeArgs_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("expected");
        // Redaction descends into objects and arrays and ignores the case of keys. The replacement
        // is always a string, so the number 5 under "Password" changes type.
        QTest::newRow("nested secrets")
            << R"({"path":"/home/u/a.png","api_key":"sk-1","nested":{"Password":5},"list":[{"token":"t"},"plain"]})"
            << R"({"api_key":"[REDACTED]","list":[{"token":"[REDACTED]"},"plain"],"nested":{"Password":"[REDACTED]"},"path":"/home/u/a.png"})";
        // A key matches when it merely contains a needle, so "max_tokens" is redacted although it
        // holds a count. A matching key loses its whole value, arrays and objects included,
        // without a look inside.
        QTest::newRow("contained needles")
            << R"({"max_tokens":100,"access_token":"a","my_pwd_x":[1,2],"credentials":{"a":1}})"
            << R"({"access_token":"[REDACTED]","credentials":"[REDACTED]","max_tokens":"[REDACTED]","my_pwd_x":"[REDACTED]"})";
        // Null under a matching key is kept, so the stored text still shows that no value was
        // given.
        QTest::newRow("null stays null") << R"({"secret":null,"n":1.5,"b":true})" << R"({"b":true,"n":1.5,"secret":null})";
        // Only keys are matched; the string "password" as an array element is a value and stays.
        QTest::newRow("array elements match no key") << R"({"list":["password","x"]})" << R"({"list":["password","x"]})";
        QTest::newRow("empty") << "{}" << "{}";
    }
    void sanitizeArgs()
    {
        QFETCH(QString, args);
        QFETCH(QString, expected);
        QCOMPARE(AiTurnRecord::sanitizeArgs(obj(args)), expected);
    }

    void sanitizeClips()
    {
        // First limit: a single string value is cut at 200 characters inside the JSON, which stays
        // parseable, as reading "note" back shows.
        const QString long300(300, QLatin1Char('a'));
        const QString got = AiTurnRecord::sanitizeArgs(QJsonObject{{"note", long300}});
        QCOMPARE(obj(got).value("note").toString(), QString(200, QLatin1Char('a')) + QStringLiteral("…(共 300 字)"));
        // Second limit: the whole serialised text is cut at 2000. Each value has 150 characters
        // and so escapes the first limit, but 30 members of 158 characters, 29 commas and 2 braces
        // make 4771. The cut result is no longer valid JSON, so it is compared as plain text.
        QJsonObject many;
        for (int i = 0; i < 30; ++i)
            many.insert(QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')), QString(150, QLatin1Char('b')));
        const QString whole = AiTurnRecord::sanitizeArgs(many);
        const QString full = QString::fromUtf8(QJsonDocument(many).toJson(QJsonDocument::Compact));
        QCOMPARE(whole, full.left(2000) + QStringLiteral("…(共 %1 字)").arg(full.size()));
    }

    void deniedGate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("gate");
        // Two different wordings lead to the same gate: "not armed" and "disabled" both name
        // automation.
        QTest::newRow("not armed") << "Refused: Automation is not armed. Ask the user..." << "automation";
        QTest::newRow("automation off") << "Mouse/keyboard automation via AI is disabled by the user." << "automation";
        // Matching ignores case, and text after the known phrase does not matter.
        QTest::newRow("recording in capitals") << "Screen RECORDING via AI is disabled (this one is OFF out of the box" << "recording";
        QTest::newRow("screenshot") << "Screenshot via AI is disabled by the user." << "screenshot";
        QTest::newRow("screenshot resource") << "Screenshot access via AI is disabled" << "screenshot";
        QTest::newRow("delete") << "Delete via AI is disabled by the user." << "delete";
        // An empty gate means the text names no switch. The "Refused:" prefix is not enough by
        // itself, as the next row shows.
        QTest::newRow("yield") << "Yielded: the user is interacting with the screen right now" << "";
        QTest::newRow("own refusal") << "Refused: no such window" << "";
        QTest::newRow("ordinary error") << "Internal exception: boom" << "";
    }
    void deniedGate()
    {
        QFETCH(QString, text);
        QFETCH(QString, gate);
        QCOMPARE(AiTurnRecord::deniedGate(text), gate);
    }

    void endTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("end");
        const char* names[] = {"running", "completed", "stopped", "truncated", "loop_limit", "stuck", "error"};
        // The loop index doubles as the numeric enum value, so the order of the names must follow
        // the order of AiTurnEnd. Reordering the enum breaks these rows.
        for (int i = 0; i < 7; ++i)
            QTest::newRow(names[i]) << names[i] << i;
        // Matching is case-sensitive here, and unknown or empty text falls back to 0, which is
        // Running.
        QTest::newRow("capital C") << "Completed" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void endTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, end);
        QCOMPARE(int(AiTurnRecord::endFromString(text)), end);
        // The way back is checked only for recognised names. "Completed" and the empty text both
        // read as Running, whose name is "running", so comparing them with the input would fail.
        if (AiTurnRecord::endFromString(text) != AiTurnEnd::Running || text == QLatin1String("running"))
            QCOMPARE(AiTurnRecord::endToString(AiTurnEnd(end)), text);
        // A value outside the enum is also written as "running", the same fallback as for reading.
        QCOMPARE(AiTurnRecord::endToString(AiTurnEnd(9)), QStringLiteral("running"));
        QCOMPARE(AiTurnRecord::endFromStopReason(QStringLiteral("max_tokens")), AiTurnEnd::Truncated);
        QCOMPARE(AiTurnRecord::endFromStopReason(QStringLiteral("end_turn")), AiTurnEnd::Completed);
        // A missing stop reason counts as a normal completion.
        QCOMPARE(AiTurnRecord::endFromStopReason(QString()), AiTurnEnd::Completed);
    }

    void fromJson_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("expected");  // toJsonString of what was read
        // The version must be the number 1 and "rounds" must be an array, otherwise nothing is
        // read. The expected text in these refused rows is never compared.
        QTest::newRow("v 2") << R"({"v":2,"rounds":[]})" << false << "";
        QTest::newRow("no rounds") << R"({"v":1})" << false << "";
        QTest::newRow("rounds not an array") << R"({"v":1,"rounds":{}})" << false << "";
        QTest::newRow("v as text") << R"({"v":"1","rounds":[]})" << false << "";
        QTest::newRow("v fraction") << R"({"v":1.5,"rounds":[]})" << false << "";
        // Past those two checks reading is lenient: an unknown state and an absent end both become
        // "running", and other absent members get empty or zero values. Empty gate, shots and
        // error are not written back.
        QTest::newRow("unknown state, no end")
            << R"({"v":1,"rounds":[{"text":"a","steps":[{"id":"x","state":"weird"}]}]})" << true
            << R"({"end":"running","in":0,"model":"","ms":0,"out":0,"rounds":[{"steps":[{"args":"","id":"x","ms":0,"name":"","result":"","state":"running"}],"text":"a"}],"v":1})";
        // Mistyped members fall back one by one without failing the record. The 7 in "rounds"
        // becomes an empty round, and "2" and 3.5 in "shots" become 0, so the remaining entries
        // keep their positions. A negative or fractional token count also reads as 0.
        QTest::newRow("mistyped members")
            << R"({"v":1,"end":5,"model":3,"ms":"9","in":1.5,"out":-1,"rounds":[7,{"steps":[{"shots":[1,"2",3.5,4]}]}]})" << true
            << R"({"end":"running","in":0,"model":"","ms":0,"out":0,"rounds":[{"steps":[],"text":""},{"steps":[{"args":"","id":"","ms":0,"name":"","result":"","shots":[1,0,0,4],"state":"running"}],"text":""}],"v":1})";
        // 4294967295 is the largest unsigned 32-bit value, and 9007199254740993 is 2^53 + 1, which
        // a double cannot hold. The row passes only if both directions go through integers.
        QTest::newRow("counts above 2^31")
            << R"({"v":1,"end":"completed","in":4294967295,"out":2147483648,"ms":9007199254740993,"rounds":[]})" << true
            << R"({"end":"completed","in":4294967295,"model":"","ms":9007199254740993,"out":2147483648,"rounds":[],"v":1})";
        // 4294967296 is one more than 32 bits can hold; it reads as 0 and is not capped at the
        // maximum.
        QTest::newRow("count past 32 bits") << R"({"v":1,"in":4294967296,"rounds":[]})" << true
                                            << R"({"end":"running","in":0,"model":"","ms":0,"out":0,"rounds":[],"v":1})";
    }
    void fromJson()
    {
        QFETCH(QString, json);
        QFETCH(bool, read);
        QFETCH(QString, expected);
        const std::optional<AiTurnRecord> r = AiTurnRecord::fromJsonString(json);
        QCOMPARE(r.has_value(), read);
        if (r)
            QCOMPARE(r->toJsonString(), expected);
    }

    void fromJsonString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("spaces") << "   ";
        QTest::newRow("empty") << "";
        // The top level must be an object; a valid record wrapped in an array is still refused.
        QTest::newRow("array") << R"([{"v":1,"rounds":[]}])";
        QTest::newRow("broken") << R"({"v":1,"rounds":[)";
    }
    void fromJsonString()
    {
        QFETCH(QString, text);
        QVERIFY(!AiTurnRecord::fromJsonString(text).has_value());
    }

    // A record of values in their ranges comes back equal, and its text is the
    // same as jq normalises it, before and after the trip.
    void roundTrip()
    {
        AiTurnRecord r;
        r.end = AiTurnEnd::Stuck;
        r.error = QStringLiteral("boom \"quoted\" 世界");
        r.model = QStringLiteral("claude-x");
        // Needs more than 32 bits, as the duration is not a token count and has a wider range.
        r.ms = 123456789012;
        r.inputTokens = 4294967295u;
        r.outputTokens = 3000000000u;
        AiTurnRound a = round(QStringLiteral("Let me look.\n"), 0);
        AiToolStep s;
        s.id = QStringLiteral("toolu_1");
        s.name = QStringLiteral("screenshot_fullscreen");
        // The arguments are stored as text that itself holds JSON, so their quotes are escaped a
        // second time inside the record, and the trip must undo exactly one level.
        s.args = AiTurnRecord::sanitizeArgs(obj(R"({"token":"x","n":2})"));
        s.result = QStringLiteral("[image/png]");
        s.state = AiToolStep::State::Denied;
        s.ms = 42;
        s.gate = QStringLiteral("screenshot");
        s.shots = {7, 9007199254740993LL};
        // Two copies of one step, the second stripped of gate and shots, so that one record covers
        // these optional members both present and absent.
        a.steps = {s, s};
        a.steps[1].state = AiToolStep::State::Error;
        a.steps[1].gate.clear();
        a.steps[1].shots.clear();
        r.rounds = {a, round(QStringLiteral("Done."))};
        const QString text = r.toJsonString();
        QVERIFY(!text.contains(QLatin1Char(' ')) || text.contains(QStringLiteral("boom ")));
        const std::optional<AiTurnRecord> back = AiTurnRecord::fromJsonString(text);
        QVERIFY(back.has_value());
        // Equality of the records comes before equality of the texts: a value lost in writing
        // would give matching texts on both sides, yet a record that differs from the original.
        QCOMPARE(*back, r);
        QCOMPARE(back->toJsonString(), text);
        const QString normal = jqNormal(text);
        // Has to precede the comparison, and prints jq's own message when the program is absent or
        // rejects the text.
        QVERIFY2(!normal.startsWith(QStringLiteral("jq failed")), qPrintable(normal));
        QCOMPARE(jqNormal(back->toJsonString()), normal);
        QCOMPARE(obj(text).value("in").toVariant().toLongLong(), 4294967295LL);
        // An empty gate leaves no key at all, not an empty string.
        QVERIFY(!obj(text).value("rounds").toArray().at(0).toObject().value("steps").toArray().at(1).toObject().contains("gate"));
    }

    // The four shapes of a dispatcher result.
    void conversions_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("anthropic");
        QTest::addColumn<QString>("responses");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("summary");
        // The Anthropic form passes a text item through with its extra members, while the
        // Responses form rebuilds it with type and text only. The image's mimeType moves to
        // media_type in the one and into a data URL in the other.
        QTest::newRow("text and png")
            << QStringLiteral(R"({"content":[{"type":"text","text":"Saved","extra":1},{"type":"image","data":"%1","mimeType":"image/png"}]})").arg(kPng)
            << QStringLiteral(R"([{"extra":1,"text":"Saved","type":"text"},{"source":{"data":"%1","media_type":"image/png","type":"base64"},"type":"image"}])").arg(kPng)
            << QStringLiteral(R"([{"text":"Saved","type":"input_text"},{"image_url":"data:image/png;base64,%1","type":"input_image"}])").arg(kPng)
            << "Saved\n[image/png]" << "Saved · image/png";
        // Without a mime type the two forms differ: Anthropic gets an empty media_type, Responses
        // falls back to image/png. The plain text shows empty brackets and the summary falls back
        // to "ok".
        QTest::newRow("image without mime type")
            << R"({"content":[{"type":"image","data":"QUJD"}]})"
            << R"([{"source":{"data":"QUJD","media_type":"","type":"base64"},"type":"image"}])"
            << R"([{"image_url":"data:image/png;base64,QUJD","type":"input_image"}])"
            << "[]" << "ok";
        // With no usable item the model still gets one "(empty)" text item, while text and summary
        // say "ok". The J delimiter is needed because the literal contains a parenthesis followed
        // by a quote, which would end a plain raw string.
        QTest::newRow("no content") << R"({"isError":false})" << R"J([{"text":"(empty)","type":"text"}])J"
                                    << R"J([{"text":"(empty)","type":"input_text"}])J" << "ok" << "ok";
        QTest::newRow("other types only") << R"({"content":[{"type":"resource","uri":"x"}]})"
                                          << R"J([{"text":"(empty)","type":"text"}])J"
                                          << R"J([{"text":"(empty)","type":"input_text"}])J" << "ok" << "ok";
        // The model forms keep the whitespace. The text joins items with a newline and trims the
        // whole; the summary turns newlines into spaces and joins with " · " untrimmed, so the
        // empty second item leaves a trailing separator.
        QTest::newRow("lines kept, ends trimmed") << R"({"content":[{"type":"text","text":"  a\nb  "},{"type":"text","text":""}]})"
                                                  << R"([{"text":"  a\nb  ","type":"text"},{"text":"","type":"text"}])"
                                                  << R"([{"text":"  a\nb  ","type":"input_text"},{"text":"","type":"input_text"}])"
                                                  << "a\nb" << "  a b   · ";
    }
    void conversions()
    {
        QFETCH(QString, result);
        QFETCH(QString, anthropic);
        QFETCH(QString, responses);
        QFETCH(QString, text);
        QFETCH(QString, summary);
        AiChatSession s;
        const QJsonObject r = obj(result);
        QCOMPARE(compactValue(s.buildToolResultContentFromDispatch(r)), anthropic);
        QCOMPARE(compactValue(s.buildResponsesToolOutputFromDispatch(r)), responses);
        QCOMPARE(s.resultTextFromDispatch(r), text);
        QCOMPARE(s.summarizeDispatchResult(r), summary);
    }

    void longResults()
    {
        AiChatSession s;
        const QString t5000(5000, QLatin1Char('z'));
        const QJsonObject big{{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", t5000}}}}};
        // The 4000-character limit holds for the stored text only; the content built for the model
        // carries all 5000 characters.
        QCOMPARE(s.resultTextFromDispatch(big), QString(4000, QLatin1Char('z')) + QStringLiteral("…(共 5000 字)"));
        QCOMPARE(s.buildToolResultContentFromDispatch(big).at(0).toObject().value("text").toString(), t5000);
        const QString t150(150, QLatin1Char('w'));
        const QJsonObject one{{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", t150}}}}};
        // Each item is cut at 120 in the summary, with no mark to show the cut.
        QCOMPARE(s.summarizeDispatchResult(one), QString(120, QLatin1Char('w')));
        QJsonObject two = one;
        two.insert("content", QJsonArray{one.value("content").toArray().at(0), one.value("content").toArray().at(0)});
        const QString sum = s.summarizeDispatchResult(two);
        // After the cut per item comes one for the whole: 120 + 3 + 120 makes 243 characters,
        // which is cut to 200 and then given an ellipsis, 201 in all.
        QCOMPARE(sum, (QString(120, QLatin1Char('w')) + QStringLiteral(" · ") + QString(120, QLatin1Char('w'))).left(200) + QChar(0x2026));
        const QString multiline = QStringLiteral("a\nb");
        QCOMPARE(s.summarizeDispatchResult(QJsonObject{{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", multiline}}}}}),
                 QStringLiteral("a b"));
    }

    // Only the newest tool-result images stay; pictures outside tool results
    // are never counted.
    void slimOldScreenshots_data()
    {
        QTest::addColumn<QString>("history");
        QTest::addColumn<int>("keep");
        QTest::addColumn<QString>("expected");  // "" : unchanged
        // The number filled in for %1 makes each picture distinct, so a test can tell which one
        // survived and not just how many.
        const QString img = R"({"type":"image","source":{"type":"base64","media_type":"image/png","data":"D%1"}})";
        const QString ph = AiChatSession::oldScreenshotPlaceholder();
        auto msgResult = [&](const QString& id, const QString& item) {
            return QStringLiteral(R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"%1","content":[%2]}]})").arg(id, item);
        };
        const QString three = QStringLiteral("[%1,%2,%3]").arg(msgResult("a", img.arg(1)), msgResult("b", img.arg(2)), msgResult("c", img.arg(3)));
        // The placeholder goes into the JSON literal unescaped, so it must not contain quotes or
        // backslashes; otherwise the expected text would not parse.
        const QString phText = QStringLiteral(R"({"type":"text","text":"%1"})").arg(ph);
        // Counting runs from the newest end: with keep 1, D1 and D2 are replaced by text and D3
        // stays. The tool_result wrappers and their ids remain, so each result still answers its
        // call.
        QTest::newRow("three screenshots, keep 1")
            << three << 1 << QStringLiteral("[%1,%2,%3]").arg(msgResult("a", phText), msgResult("b", phText), msgResult("c", img.arg(3)));
        QTest::newRow("one image") << QStringLiteral("[%1]").arg(msgResult("a", img.arg(1))) << 1 << "";
        QTest::newRow("keep 3") << three << 3 << "";
        const QString outImg = R"({"type":"input_image","image_url":"data:image/png;base64,X%1"})";
        auto output = [&](const QString& id, const QString& items) {
            return QStringLiteral(R"({"type":"function_call_output","call_id":"%1","output":[%2]})").arg(id, items);
        };
        const QString phInput = QStringLiteral(R"({"type":"input_text","text":"%1"})").arg(ph);
        // Here the placeholder has the type input_text to suit this form. The text item beside the
        // replaced image and the function_call entry are left as they are.
        QTest::newRow("responses form")
            << QStringLiteral(R"([{"type":"function_call","call_id":"a","name":"s","arguments":"{}"},%1,%2])")
                   .arg(output("a", outImg.arg(1) + "," + R"({"type":"input_text","text":"t"})"), output("b", outImg.arg(2)))
            << 1
            << QStringLiteral(R"([{"type":"function_call","call_id":"a","name":"s","arguments":"{}"},%1,%2])")
                   .arg(output("a", phInput + "," + R"({"type":"input_text","text":"t"})"), output("b", outImg.arg(2)));
        // Picture 9 was sent by the user directly. If it counted, there would be two images
        // against a limit of one and something would be replaced; the history must come back
        // unchanged.
        QTest::newRow("images outside tool results")
            << QStringLiteral(R"([{"role":"user","content":[%1]},%2])").arg(img.arg(9), msgResult("a", img.arg(1))) << 1 << "";
    }
    void slimOldScreenshots()
    {
        QFETCH(QString, history);
        QFETCH(int, keep);
        QFETCH(QString, expected);
        AiChatSession s;
        const QJsonArray in = QJsonDocument::fromJson(history.toUtf8()).array();
        // Guards the unchanged rows: a history that failed to parse would be an empty array, and
        // comparing empty with empty would pass without testing anything.
        QVERIFY(!in.isEmpty());
        const QJsonArray out = s.slimOldScreenshots(in, keep);
        if (expected.isEmpty())
            QCOMPARE(out, in);
        else
            QCOMPARE(out, QJsonDocument::fromJson(expected.toUtf8()).array());
    }
};

TESSARY_TEST_MAIN(TestAiTurnRecord)
#include "tst_aiturnrecord.moc"
