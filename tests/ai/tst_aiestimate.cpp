// Token estimates, budgets and the choice of what to keep, on neutral
// history items and on whole chat requests (messages plus raw tool rounds
// in both shapes), with the budget taken from the active profile.
#include "ai/aihistory.h"
#include "ai/aiprofile.h"
#include "ai/historytrim.h"
#include "core/configmanager.h"
#include "tests/support/testenv.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using aiprofile::HistoryItem;

namespace {

// Largest value a quint32 can hold. Sums that would pass it are expected to stay here instead of
// wrapping round to a small number, which would make a huge history look cheap.
constexpr quint32 kMax = 0xFFFFFFFFu;

// QJsonDocument takes only an object or an array at the top, so a bare value is wrapped in
// brackets first: "hello" is parsed as ["hello"] and its first element handed back. Text that does
// not parse gives an empty array, and at(0) then yields an undefined value instead of an error.
QJsonValue jsonValue(const QString& text)
{
    return QJsonDocument::fromJson(("[" + text + "]").toUtf8()).array().at(0);
}

// "u20 c30 r500 a40": a plain user question, a tool call, a tool result and
// an answer, each padded to the given estimate.
QList<HistoryItem> history(const QString& spec)
{
    QList<HistoryItem> items;
    for (const QString& part : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        HistoryItem item;
        // One letter names the kind and the digits after it give the total: "r500" is kind r with
        // target 500. Letters other than u, a and c land in the last branch and make a tool
        // result.
        const QChar kind = part.at(0);
        const quint32 target = part.mid(1).toUInt();
        if (kind == QLatin1Char('u')) {
            item.role = QStringLiteral("user");
            item.content = QStringLiteral("q");
        } else if (kind == QLatin1Char('a')) {
            item.role = QStringLiteral("assistant");
            item.content = QStringLiteral("a");
        } else if (kind == QLatin1Char('c')) {
            item.role = QStringLiteral("assistant");
            item.content = QJsonArray{QJsonObject{{"type", "tool_use"}}};
        } else {
            item.role = QStringLiteral("user");
            item.content = QJsonArray{QJsonObject{{"type", "tool_result"}}};
        }
        // Measured while extraTokens is still 0, so role and content must be set before this. By
        // the sizes in messageTokens_data a "q" from the user costs 11, and u20 therefore gets 9
        // extra. The lowest usable targets come out as 11 for u, 14 for a, 23 for c and 22 for r;
        // below them the unsigned subtraction would wrap, which the assert catches in debug
        // builds.
        const quint32 base = aiprofile::messageTokens(item);
        Q_ASSERT(target >= base);
        item.extraTokens = target - base;
        items.append(item);
    }
    return items;
}

// Writes kept indices as "0,3" so they compare directly with the keep column. An empty list gives
// an empty string, which the rows use for nothing kept.
QString joined(const QList<int>& list)
{
    QStringList parts;
    for (int i : list)
        parts << QString::number(i);
    return parts.join(QLatin1Char(','));
}

// Text that is not a JSON object comes back as an empty object without any error, so a slip in a
// literal shows up only as a wrong estimate further on.
QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The empty third member leaves the pixmap null, so messages built here carry no image and add no
// image cost.
AiMessage user(const QString& text)
{
    return AiMessage{AiMessage::User, text, {}};
}

AiMessage assistant(const QString& text)
{
    return AiMessage{AiMessage::Assistant, text, {}};
}

// Expected request costs go through the same messageTokens as the real ones. The request tests
// therefore check how a request is split and which content is measured, while the formula itself
// is pinned by the plain numbers in messageTokens_data.
quint32 cost(const QString& role, const QJsonValue& content, quint32 extra = 0)
{
    return aiprofile::messageTokens(HistoryItem{role, content, extra});
}

}  // namespace

// QtTest runs the private slots in the order they are declared and feeds each test from the slot
// of the same name ending in _data. The class sits in a .cpp file, so the moc output has to be
// included at the end of the file.
class TestAiEstimate : public QObject {
    Q_OBJECT
private slots:
    // Runs once ahead of the other slots. proactiveBudget later stores its profile in this same
    // shared instance, so the configuration has to be loaded by then.
    void initTestCase() { ConfigManager::instance().load(); }

    void messageTokens_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("content");  // JSON text of the content
        // A value streamed into a row must have exactly the column's type, hence the u suffixes
        // here and the qint64 casts in the later tables; a plain 0 is an int and QtTest would stop
        // on it.
        QTest::addColumn<quint32>("extra");
        QTest::addColumn<quint32>("expected");
        // The plain rows fit half the bytes of compact JSON content plus role, rounded down, plus
        // 8. Here "hello" with its quotes is 7 bytes and user is 4, so 11 / 2 = 5 and 5 + 8 = 13.
        QTest::newRow("hello") << "user" << "\"hello\"" << 0u << 13u;
        QTest::newRow("hello with an image") << "user" << "\"hello\"" << 1600u << 1613u;
        QTest::newRow("empty text") << "user" << "\"\"" << 0u << 11u;
        QTest::newRow("escapes count") << "user" << "\"a\\nb\"" << 0u << 13u;  // 6 + 4 bytes
        QTest::newRow("utf-8 bytes") << "assistant" << "\"世界\"" << 0u << 16u;  // 8 + 9 bytes
        QTest::newRow("blocks") << "user" << "[{\"type\":\"text\",\"text\":\"hi\"}]" << 0u << 24u;  // 29 + 4 bytes
        // The text costs 13 and the extra is 5 short of the top, so the true sum would be 8 past
        // it and has to clamp.
        QTest::newRow("saturates") << "user" << "\"hello\"" << (kMax - 5) << kMax;
        QTest::newRow("extra at the top") << "user" << "\"\"" << kMax << kMax;
    }
    void messageTokens()
    {
        QFETCH(QString, role);
        QFETCH(QString, content);
        QFETCH(quint32, extra);
        QFETCH(quint32, expected);
        QCOMPARE(aiprofile::messageTokens(HistoryItem{role, jsonValue(content), extra}), expected);
    }

    void estimateSaturates()
    {
        QCOMPARE(aiprofile::estimateTokens({}), 0u);
        const QList<HistoryItem> items = history("u20 a40");
        QCOMPARE(aiprofile::estimateTokens(items), 60u);
        QList<HistoryItem> big = items;
        // Each item alone stays below the ceiling. Only the running total passes it: the two
        // halves make kMax - 1, and the added 100 goes over. This checks the summing, not the cost
        // of one item.
        big[0].extraTokens = kMax / 2;
        big[1].extraTokens = kMax / 2 + 100;
        QCOMPARE(aiprofile::estimateTokens(big), kMax);
        QCOMPARE(aiprofile::saturatingAdd(kMax, 1), kMax);
        // Lands exactly on the ceiling without passing it, the edge between a plain sum and a
        // clamped one.
        QCOMPARE(aiprofile::saturatingAdd(kMax - 1, 1), kMax);
        QCOMPARE(aiprofile::saturatingAdd(2, 3), 5u);
    }

    void historyBudget_data()
    {
        QTest::addColumn<qint64>("window");  // -1: unknown
        QTest::addColumn<quint32>("reserve");
        QTest::addColumn<qint64>("expected");  // -1: no budget
        // The budget is the window less the reserve less a fixed margin of 8192: 128000 - 4096 -
        // 8192 = 115712.
        QTest::newRow("128k") << qint64(128000) << 4096u << qint64(115712);
        // 12000 - 4000 leaves 8000, less than the margin, so the budget is 0. That is a real
        // budget which forces trimming, unlike the missing budget of an unknown window.
        QTest::newRow("below the margin") << qint64(12000) << 4000u << qint64(0);
        QTest::newRow("reserve equals the window") << qint64(4096) << 4096u << qint64(0);
        // Subtracting 5000 from 4000 in unsigned numbers would wrap to an enormous budget, so the
        // result has to stop at 0.
        QTest::newRow("reserve above the window") << qint64(4000) << 5000u << qint64(0);
        QTest::newRow("just above the margin") << qint64(8193) << 0u << qint64(1);
        QTest::newRow("largest window") << qint64(kMax) << 0u << qint64(kMax - 8192);
        QTest::newRow("unknown window") << qint64(-1) << 4096u << qint64(-1);
    }
    void historyBudget()
    {
        QFETCH(qint64, window);
        QFETCH(quint32, reserve);
        QFETCH(qint64, expected);
        aiprofile::TokenLimits limits;
        if (window >= 0)
            limits.contextWindow = quint32(window);
        const std::optional<quint32> got = aiprofile::historyBudget(&limits, reserve);
        QCOMPARE(got.has_value(), expected >= 0);
        if (got)
            QCOMPARE(qint64(*got), expected);
        // Limits that are missing altogether count the same as limits without a window: no budget,
        // whatever the reserve.
        QVERIFY(!aiprofile::historyBudget(nullptr, reserve).has_value());
    }

    void retryBudget()
    {
        QList<HistoryItem> items = history("u20");
        // The item already holds padding up to 20, so adding 8981 brings it to 9001. The odd total
        // shows that halving rounds down to 4500.
        items[0].extraTokens += 9001 - 20;
        QCOMPARE(aiprofile::estimateTokens(items), 9001u);
        QCOMPARE(aiprofile::retryBudget(items), 4500u);
    }

    void trimHistory_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<qint64>("budget");  // -1: none
        QTest::addColumn<QString>("keep");
        QTest::addColumn<int>("dropped");
        QTest::newRow("fits") << "u20 a40" << qint64(100) << "0,1" << 0;
        QTest::newRow("no budget") << "u20 c30 r500 a40" << qint64(-1) << "0,1,2,3" << 0;
        QTest::newRow("empty") << "" << qint64(10) << "" << 0;
        QTest::newRow("empty without budget") << "" << qint64(-1) << "" << 0;
        // The question at index 0 is held on to while items are taken from the newest back. 20 +
        // 40 fits in 300, but r500 would make 560, so the result goes, and its call goes with it.
        QTest::newRow("big result dropped") << "u20 c30 r500 a40" << qint64(300) << "0,3" << 2;
        // The walk can afford r100, as 20 + 40 + 100 = 160, but not c300. A result must not open
        // the kept run without its call, so it is dropped although it fits.
        QTest::newRow("run starting on a result") << "u20 c300 r100 a40" << qint64(300) << "0,3" << 2;
        QTest::newRow("only results left") << "a30 u20 c300 r100 r100" << qint64(250) << "1" << 4;
        // c30 is counted during the walk and left out only afterwards. 20 + 30 + 30 = 80 fits and
        // the older a30 would make 110, so it goes. Leaving the call out first would have kept
        // index 1 as well.
        QTest::newRow("newest call left out") << "u20 a30 a30 c30" << qint64(100) << "0,2" << 2;
        QTest::newRow("newest call, nothing else") << "u20 a40 c30" << qint64(60) << "1" << 2;
        QTest::newRow("question too big to pin") << "u200 a30 a30 a30" << qint64(150) << "1,2,3" << 1;
        // When nothing fits, the newest item that is neither call nor result stays even though it
        // breaks the budget, so a request is not emptied while it still holds plain text. The
        // budget 0 row ends the same way, on index 1.
        QTest::newRow("newest alone too big") << "u20 a500" << qint64(100) << "1" << 1;
        QTest::newRow("one item too big") << "u500" << qint64(100) << "0" << 0;
        QTest::newRow("only tool items") << "c30 r500" << qint64(10) << "" << 2;
        QTest::newRow("budget 0") << "u20 a40 c30 r30" << qint64(0) << "1" << 3;
    }
    void trimHistory()
    {
        QFETCH(QString, items);
        QFETCH(qint64, budget);
        QFETCH(QString, keep);
        QFETCH(int, dropped);
        const QList<HistoryItem> list = history(items);
        const QList<HistoryItem> before = list;
        // Stays empty for a budget of -1. Passing 0 instead would ask for the hardest trimming,
        // not for none.
        std::optional<quint32> b;
        if (budget >= 0)
            b = quint32(budget);
        const aiprofile::TrimResult r = aiprofile::trimHistory(list, b);
        QCOMPARE(joined(r.keep), keep);
        QCOMPARE(r.dropped, dropped);
        QCOMPARE(r.dropped, int(list.size() - r.keep.size()));
    }

    // Whole requests: units of messages and raw items, images at a fixed cost.
    void requestEstimates()
    {
        using aihistory::RawFormat;
        QImage img(8, 8, QImage::Format_ARGB32);
        img.fill(Qt::red);
        AiRequest r;
        r.messages.append(AiMessage{AiMessage::User, QStringLiteral("hi"), QPixmap::fromImage(img)});
        const QJsonArray twoBlocks{QJsonObject{{"type", "image"}},
                                   QJsonObject{{"type", "text"}, {"text", "hi"}}};
        // The picture is measured as a bare image block beside the text, plus a flat 1600. Its
        // pixel size and encoded length do not enter the estimate.
        QCOMPARE(aihistory::estimate(r, RawFormat::Messages), cost("user", twoBlocks, 1600));

        // Two images with a source in one raw tool result: 3200 on top; a bare
        // {"type":"image"} is no image block.
        AiRequest raw;
        raw.rawHistory.append(obj(R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"t",
            "content":[{"type":"image","source":{"type":"base64","data":"AAAA"}},
                       {"type":"image","source":{"type":"base64","data":"BBBBBBBB"}},
                       {"type":"image"}]}]})"));
        // What is left to measure once each source is taken out. The base64 text adds nothing by
        // length; the two blocks that had a source add 1600 each, and the third, which had none,
        // adds only its own few bytes.
        const QJsonValue stripped = jsonValue(R"([{"type":"tool_result","tool_use_id":"t",
            "content":[{"type":"image"},{"type":"image"},{"type":"image"}]}])");
        QCOMPARE(aihistory::estimate(raw, RawFormat::Messages), cost("user", stripped, 3200));
        QCOMPARE(aihistory::retryBudget(raw, RawFormat::Messages), cost("user", stripped, 3200) / 2);

        // Messages form: a function_call item is an ordinary unit, measured whole.
        AiRequest fc;
        const QJsonObject call = obj(R"({"type":"function_call","call_id":"c1","name":"x","arguments":"{}"})");
        fc.rawHistory.append(call);
        QCOMPARE(aihistory::estimate(fc, RawFormat::Messages), cost("assistant", call));

        // Responses: a run of calls is one unit, its outputs another.
        AiRequest resp;
        resp.messages.append(user(QStringLiteral("q")));
        QJsonArray calls, outputs;
        for (int i = 0; i < 3; ++i) {
            QJsonObject c{{"type", "function_call"}, {"call_id", QStringLiteral("c%1").arg(i)}, {"name", "x"}, {"arguments", "{}"}};
            QJsonObject o{{"type", "function_call_output"}, {"call_id", QStringLiteral("c%1").arg(i)},
                          {"output", QJsonArray{QJsonObject{{"type", "input_image"}, {"image_url", "data:image/png;base64,AAAA"}}}}};
            // The calls go in first and the outputs follow in a second loop. Responses groups
            // neighbouring items of one kind, so alternating them would give six units instead of
            // two.
            resp.rawHistory.append(c);
            QJsonObject cc = c;
            // The cost is expected under the type names of the other shape: function_call is
            // measured as tool_use and function_call_output as tool_result. Inserting into the
            // copy leaves the item already appended to the raw history as it was.
            cc.insert("type", "tool_use");
            calls.append(cc);
            QJsonObject oo{{"type", "tool_result"}, {"call_id", QStringLiteral("c%1").arg(i)},
                           {"output", QJsonArray{QJsonObject{{"type", "input_image"}}}}};
            outputs.append(oo);
            Q_UNUSED(o);
        }
        for (int i = 0; i < 3; ++i)
            resp.rawHistory.append(QJsonObject{{"type", "function_call_output"}, {"call_id", QStringLiteral("c%1").arg(i)},
                                               {"output", QJsonArray{QJsonObject{{"type", "input_image"}, {"image_url", "data:image/png;base64,AAAA"}}}}});
        const quint32 expected = aiprofile::saturatingAdd(
            aiprofile::saturatingAdd(cost("user", QStringLiteral("q")), cost("assistant", calls)),
            cost("user", outputs, 3 * 1600));
        QCOMPARE(aihistory::estimate(resp, RawFormat::Responses), expected);
        // Budget 0 keeps only the question: two units dropped, all six items gone.
        AiRequest cut = resp;
        QCOMPARE(aihistory::trim(cut, RawFormat::Responses, 0u), 2);
        QCOMPARE(cut.messages.size(), 1);
        QVERIFY(cut.rawHistory.isEmpty());
    }

    void trimRequest_data()
    {
        QTest::addColumn<QString>("case_");
        // Counts dropped units, not raw items. In the Messages form used here each message and
        // each raw item is a unit of its own.
        QTest::addColumn<int>("returned");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("rawLeft");
        QTest::newRow("no budget") << "nobudget" << 0 << QStringList{"q"} << 3;
        QTest::newRow("fits") << "fits" << 0 << QStringList{"q"} << 3;
        // The answer costs 16 and fits; the 600-letter result does not, so the walk ends with four
        // units dropped. The question then costs only 11, and 11 + 16 is within 120, so it returns
        // and the count falls to 3.
        QTest::newRow("short question put back") << "short" << 3 << QStringList{"q"} << 1;
        // Same walk, but 200 letters cost 111, and 111 + 16 = 127 is over 120, so the question
        // stays out and the count stays 4.
        QTest::newRow("long question stays dropped") << "long" << 4 << QStringList{} << 1;
        // With a budget of 30, q2 at 12 and the assistant's a at 14 both fit. The history would
        // then open on an assistant message, so that one is dropped too, and only q2 remains.
        QTest::newRow("leading assistant dropped") << "leading" << 2 << QStringList{"q2"} << 0;
        QTest::newRow("nothing kept") << "nothing" << 2 << QStringList{} << 0;
    }
    void trimRequest()
    {
        QFETCH(QString, case_);
        QFETCH(int, returned);
        QFETCH(QStringList, messages);
        QFETCH(int, rawLeft);
        AiRequest r;
        r.model = QStringLiteral("m");
        const QJsonObject callItem = obj(R"({"role":"assistant","content":[{"type":"tool_use","id":"t1","name":"x","input":{}}]})");
        QJsonObject resultItem = obj(R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"t1"}]})");
        // Qt's JSON classes hand out copies, so the long text is put into the block, the block
        // back into the array and the array back into the item. Leaving out a step would keep the
        // result short enough to fit.
        QJsonArray blocks = resultItem.value("content").toArray();
        QJsonObject block = blocks.at(0).toObject();
        block.insert("content", QJsonArray{QJsonObject{{"type", "text"}, {"text", QString(600, QLatin1Char('r'))}}});
        blocks[0] = block;
        resultItem.insert("content", blocks);
        const QJsonObject answerItem{{"role", "assistant"}, {"content", "answer"}};
        std::optional<quint32> budget = 120u;
        if (case_ == QLatin1String("nobudget") || case_ == QLatin1String("fits")) {
            r.messages = {user(QStringLiteral("q"))};
            r.rawHistory = {callItem, resultItem, answerItem};
            if (case_ == QLatin1String("nobudget"))
                budget.reset();
            else
                budget = 100000u;
        } else if (case_ == QLatin1String("short") || case_ == QLatin1String("long")) {
            // The first plain user message is too big to pin; the question
            // after it is dropped by the newest-first walk.
            r.messages = {user(QString(400, QLatin1Char('x'))),
                          user(case_ == QLatin1String("short") ? QStringLiteral("q") : QString(200, QLatin1Char('q')))};
            r.rawHistory = {callItem, resultItem, answerItem};
            if (case_ == QLatin1String("long"))
                messages.clear();
        } else if (case_ == QLatin1String("leading")) {
            r.messages = {user(QString(400, QLatin1Char('x'))), assistant(QStringLiteral("a")), user(QStringLiteral("q2"))};
            budget = 30u;
        } else {
            r.rawHistory = {callItem, resultItem};
            budget = 0u;
        }
        const AiRequest before = r;
        QCOMPARE(aihistory::trim(r, aihistory::RawFormat::Messages, budget), returned);
        QStringList texts;
        // Long texts are cut to their first letter and length, so a failure prints x400 instead of
        // 400 letters.
        for (const AiMessage& m : r.messages)
            texts << (m.text.size() > 10 ? m.text.left(1) + QString::number(m.text.size()) : m.text);
        if (case_ == QLatin1String("short") || case_ == QLatin1String("nobudget") || case_ == QLatin1String("fits")
            || case_ == QLatin1String("leading"))
            QCOMPARE(texts, messages);
        else
            QVERIFY2(texts.isEmpty(), qPrintable(texts.join(',')));
        QCOMPARE(int(r.rawHistory.size()), rawLeft);
        if (returned == 0)
            QCOMPARE(r.rawHistory, before.rawHistory);
        // The one raw item that survives must be the answer; a tool result left without its call
        // could not stand there.
        if (rawLeft == 1 && returned > 0)
            QCOMPARE(r.rawHistory.at(0).toObject(), answerItem);
    }

    // The budget follows the active profile; limits the service reported
    // belong to the profile's own model only.
    void proactiveBudget_data()
    {
        QTest::addColumn<qint64>("user");      // -1: not set
        QTest::addColumn<qint64>("endpoint");  // -1: not set
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("maxTokens");
        QTest::addColumn<qint64>("expected");  // -1: no budget
        // The window the service reported applies because the request uses the profile's own
        // model: 100000 - 1000 - 8192 = 90808, with maxTokens as the reserve.
        QTest::newRow("endpoint, same model") << qint64(-1) << qint64(100000) << "m1" << 1000 << qint64(90808);
        QTest::newRow("endpoint, other model") << qint64(-1) << qint64(100000) << "m2" << 1000 << qint64(-1);
        // A window set by the user holds for any model and wins over the reported one: 50000 -
        // 1000 - 8192 = 40808.
        QTest::newRow("user, other model") << qint64(50000) << qint64(100000) << "m2" << 1000 << qint64(40808);
        QTest::newRow("reserve above window") << qint64(4000) << qint64(-1) << "m1" << 5000 << qint64(0);
        QTest::newRow("nothing known") << qint64(-1) << qint64(-1) << "m1" << 1000 << qint64(-1);
    }
    void proactiveBudget()
    {
        QFETCH(qint64, user);
        QFETCH(qint64, endpoint);
        QFETCH(QString, model);
        QFETCH(int, maxTokens);
        QFETCH(qint64, expected);
        AiProfile p;
        p.id = QStringLiteral("p1");
        p.name = QStringLiteral("local");
        p.preset = aiprofile::kCustomPresetKey;
        p.provider = QStringLiteral("custom");
        p.endpoint = QStringLiteral("http://127.0.0.1:9/v1");
        p.model = QStringLiteral("m1");
        if (user >= 0)
            p.userContextWindow = quint32(user);
        if (endpoint >= 0)
            p.endpointContextWindow = quint32(endpoint);
        ConfigManager& config = ConfigManager::instance();
        // Replaces the whole profile list, so rows do not see each other's profile. The profile
        // must be stored before its id can be made the active one.
        QVERIFY(config.setAiProfiles({p}));
        QVERIFY(config.setActiveAiProfileId(p.id));
        AiRequest r;
        r.model = model;
        r.maxTokens = maxTokens;
        // The fetched variable user hides the helper of that name inside this slot, so the message
        // is spelled out. Its 5000 letters play no part in the expected budget.
        r.messages = {tessary::AiMessage{AiMessage::User, QString(5000, QLatin1Char('z')), {}}};
        const std::optional<quint32> got = aihistory::proactiveBudget(r);
        QCOMPARE(got.has_value(), expected >= 0);
        if (got)
            QCOMPARE(qint64(*got), expected);
        // Without a budget nothing is ever trimmed.
        if (!got) {
            AiRequest copy = r;
            QCOMPARE(aihistory::trim(copy, aihistory::RawFormat::Messages, got), 0);
            QCOMPARE(copy.messages.size(), 1);
        }
    }
};

TESSARY_TEST_MAIN(TestAiEstimate)
#include "tst_aiestimate.moc"
