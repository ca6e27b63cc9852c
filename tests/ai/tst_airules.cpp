// Endpoint joining, token limit layers, model listings and overflow detection:
// the pure rules, run against the shipped rule tables.
#include "ai/aispec.h"
#include "ai/endpointrules.h"
#include "ai/modellist.h"
#include "ai/tokenlimits.h"
#include "tests/ai/aitest.h"
#include "tests/support/testenv.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using test::kNone;
using namespace tessary::aiprofile;

// Test columns of type TokenLimits and QList<TokenLimits> store their cells through QMetaType, so
// the type is registered here. The macro has to stand outside any namespace, which is why the name
// is written in full.
Q_DECLARE_METATYPE(tessary::aiprofile::TokenLimits)

namespace {

// Shared base without a path or trailing slash, so a row can append exactly the ending it tests
// and the bare value doubles as the "host only" case.
const QString B = QStringLiteral("https://api.example.com");

// Limits written compactly for table rows: -1 means absent.
std::optional<quint32> opt(qint64 v)
{
    // The cast keeps only the low 32 bits, so a row value above 4294967295 would wrap silently.
    // Counts have to stay in range here; oversized ones are tested through JSON text instead.
    return v < 0 ? std::nullopt : std::optional<quint32>(quint32(v));
}

// Flattens limits to "window/source output/source overall", so one string compare covers all five
// fields and a failure prints readably. For example, a user window of 64000 with an endpoint
// output of 8192 gives "64000/user 8192/endpoint user". A count whose own source is missing shows
// as "8000/-", which keeps it distinct from an absent count, "-/-".
QString describe(const TokenLimits& t)
{
    auto n = [](const std::optional<quint32>& v) {
        return v ? QString::number(*v) : QStringLiteral("-");
    };
    auto s = [](const std::optional<LimitSource>& v) {
        return v ? limitSourceToString(*v) : QStringLiteral("-");
    };
    return QStringLiteral("%1/%2 %3/%4 %5")
        .arg(n(t.contextWindow), s(t.contextWindowSource), n(t.maxOutput), s(t.maxOutputSource),
             limitSourceToString(t.source));
}

// Returns a reference into the Spec singleton, so nothing is copied or reloaded per row. The
// results mean something only if the tables loaded without error, which initTestCase checks first.
const Rules& rules() { return Spec::instance().rules; }

}  // namespace

// QtTest finds the private slots through the meta-object: initTestCase runs first, then the tests
// in declaration order. A slot named like a test plus "_data" fills that test's table, and the
// test body then runs once per row. The tests share no mutable state, so rows and tests can be
// added or reordered freely, but a data slot that loses its matching name is no longer picked up.
class TestAiRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void joinApiPath_data();
    void joinApiPath();
    void joinChatEndpoint_data();
    void joinChatEndpoint();
    void anthropicBaseUrl_data();
    void anthropicBaseUrl();
    void endsWithVersionSegment_data();
    void endsWithVersionSegment();
    void storedBaseUrl_data();
    void storedBaseUrl();
    void suggestUrl_data();
    void suggestUrl();

    void limitSourceText();
    void makeTagsPresentValuesOnly();
    void mergeLayers_data();
    void mergeLayers();
    void mergeEmptyList();
    void limitsJsonWritesEveryKey();
    void limitsFromJson_data();
    void limitsFromJson();
    void limitsRoundTrip_data();
    void limitsRoundTrip();

    void parseModelIds_data();
    void parseModelIds();
    void parseModelLimits_data();
    void parseModelLimits();
    void chatModelFilter_data();
    void chatModelFilter();
    void cleanFetchedModels_data();
    void cleanFetchedModels();
    void contextOverflow_data();
    void contextOverflow();
    void emptyRulesAreHarmless();
};

void TestAiRules::initTestCase()
{
    // A failure in initTestCase makes QtTest skip the remaining tests, so a broken rule table
    // shows up once with its load error instead of as many unrelated mismatches.
    QVERIFY2(Spec::instance().error.isEmpty(), qPrintable(Spec::instance().error));
}

// ---- endpoint rules ------------------------------------------------------

void TestAiRules::joinApiPath_data()
{
    // Column names and types must agree with the QFETCH lines of the test, which looks them up at
    // run time. Plain string literals may fill a QString column because QtTest converts them.
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    const QString m = QStringLiteral("models");
    QTest::newRow("v1") << B + "/v1" << m << B + "/v1/models";
    QTest::newRow("v1 slash") << B + "/v1/" << m << B + "/v1/models";
    // Outer blanks are trimmed before joining; otherwise the path would be appended after the
    // trailing spaces.
    QTest::newRow("spaces") << "  " + B + "/v1  " << m << B + "/v1/models";
    // No version segment is inserted here: a bare host gives "/models", not "/v1/models". Only the
    // messages path in joinChatEndpoint adds one.
    QTest::newRow("bare host") << B << m << B + "/models";
    QTest::newRow("paas v4") << B + "/api/paas/v4" << m << B + "/api/paas/v4/models";
    QTest::newRow("v1beta openai") << B + "/v1beta/openai" << m << B + "/v1beta/openai/models";
    // A trailing '#' is a marker on the base, not part of the address, and must be gone from the
    // joined result.
    QTest::newRow("v1beta openai marked") << B + "/v1beta/openai#" << m << B + "/v1beta/openai/models";
    // A base that is already a full endpoint is cut back before the path is added:
    // "/v1/chat/completions" becomes "/v1", then "/v1/models".
    QTest::newRow("chat endpoint") << B + "/v1/chat/completions" << m << B + "/v1/models";
    QTest::newRow("messages endpoint") << B + "/v1/messages" << m << B + "/v1/models";
    // Marker and slash have to come off before the endpoint ending is looked for. The steps are
    // "/v1/chat/completions/#", "/v1/chat/completions", "/v1", and finally "/v1/models".
    QTest::newRow("chat endpoint slash marked") << B + "/v1/chat/completions/#" << m << B + "/v1/models";
    // Other endpoint-like endings, here and in the next row, count as ordinary path and stay. A
    // wider suffix list would change these results.
    QTest::newRow("completions not a suffix") << B + "/v1/completions" << m << B + "/v1/completions/models";
    QTest::newRow("responses not a suffix") << B + "/v1/responses" << m << B + "/v1/responses/models";
    // Stripping the ending and then appending the same path gives back the input, so joining an
    // already complete endpoint does not double it.
    QTest::newRow("no doubled suffix") << B + "/v1/chat/completions" << "chat/completions"
                                       << B + "/v1/chat/completions";
    // An empty base is not an error; the result is just the path with its leading slash and no
    // host.
    QTest::newRow("empty base") << QString() << m << "/models";
}

void TestAiRules::joinApiPath()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(aiprofile::joinApiPath(base, path), expected);
}

void TestAiRules::joinChatEndpoint_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    const QString cc = QStringLiteral("chat/completions");
    const QString msg = QStringLiteral("messages");
    const QString port = QStringLiteral("http://127.0.0.1:8080");
    QTest::newRow("v1 chat") << B + "/v1" << cc << B + "/v1/chat/completions";
    QTest::newRow("v1 messages") << B + "/v1" << msg << B + "/v1/messages";
    QTest::newRow("host chat") << B << cc << B + "/chat/completions";
    // The messages path needs a version segment before it, so "/v1" is inserted when the base does
    // not end in one. The chat row above shows that chat/completions gets no such addition.
    QTest::newRow("host messages") << B << msg << B + "/v1/messages";
    QTest::newRow("host port messages") << port << msg << port + "/v1/messages";
    QTest::newRow("anthropic path messages") << B + "/anthropic" << msg << B + "/anthropic/v1/messages";
    QTest::newRow("anthropic path chat") << B + "/anthropic" << cc << B + "/anthropic/chat/completions";
    // A base holding the other protocol's endpoint is switched over: it is cut to "/v1", which
    // already ends in a version, so only "/messages" is added.
    QTest::newRow("chat endpoint asked messages") << B + "/v1/chat/completions" << msg << B + "/v1/messages";
    QTest::newRow("messages endpoint asked chat") << B + "/v1/messages" << cc << B + "/v1/chat/completions";
    QTest::newRow("own chat endpoint") << B + "/v1/chat/completions" << cc << B + "/v1/chat/completions";
    QTest::newRow("own messages endpoint") << B + "/v1/messages" << msg << B + "/v1/messages";
    QTest::newRow("marker chat") << B + "/raw#" << cc << B + "/raw/chat/completions";
    // The marker turns off the "/v1" insertion: "/raw#" gives "/raw/messages", while an unmarked
    // path such as "/anthropic" gives "/anthropic/v1/messages".
    QTest::newRow("marker messages") << B + "/raw#" << msg << B + "/raw/messages";
    // Marker and endpoint ending can occur together. The ending is still stripped, leaving "/raw",
    // and the marker still suppresses "/v1", as the next row shows for messages.
    QTest::newRow("marked messages endpoint chat") << B + "/raw/messages#" << cc << B + "/raw/chat/completions";
    QTest::newRow("marked messages endpoint messages") << B + "/raw/messages#" << msg << B + "/raw/messages";
    // Version detection is case-sensitive, so "/V1" is taken as a plain path segment and a
    // lower-case "v1" follows it.
    QTest::newRow("upper V1 messages") << B + "/V1" << msg << B + "/V1/v1/messages";
    // The endpoint ending is matched as a whole path segment. Comparing only the trailing letters
    // would cut "mymessages" down to "my".
    QTest::newRow("mymessages messages") << B + "/v1/mymessages" << msg << B + "/v1/mymessages/v1/messages";
    QTest::newRow("mymessages chat") << B + "/v1/mymessages" << cc << B + "/v1/mymessages/chat/completions";
    QTest::newRow("empty chat") << QString() << cc << "/chat/completions";
    // With no base there is nothing to version, so "/v1" is not inserted even for messages.
    QTest::newRow("empty messages") << QString() << msg << "/messages";
}

void TestAiRules::joinChatEndpoint()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const QString url = aiprofile::joinChatEndpoint(base, path);
    QCOMPARE(url, expected);
    // A '#' left in the URL would start a fragment, which HTTP clients do not send, so the path
    // behind it would be lost. Checking it apart from the expected text also catches a row whose
    // expected value holds one by mistake.
    QVERIFY(!url.contains(QLatin1Char('#')));
}

void TestAiRules::anthropicBaseUrl_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");
    // For the bases in this table, the result plus "/messages" equals what joinChatEndpoint
    // returns for the messages path. A change to one function's version or marker handling has to
    // keep the other in step.
    QTest::newRow("v1 stays") << B + "/v1" << B + "/v1";
    QTest::newRow("bare host") << B << B + "/v1";
    QTest::newRow("host port") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080/v1";
    QTest::newRow("chat endpoint") << B + "/v1/chat/completions" << B + "/v1";
    QTest::newRow("messages endpoint") << B + "/v1/messages" << B + "/v1";
    QTest::newRow("anthropic path") << B + "/anthropic" << B + "/anthropic/v1";
    // The marker is removed but still obeyed: "/raw#" becomes "/raw", without the "/v1" an
    // unmarked path would get.
    QTest::newRow("marker") << B + "/raw#" << B + "/raw";
    QTest::newRow("marked endpoint") << B + "/raw/messages#" << B + "/raw";
    QTest::newRow("upper V1") << B + "/V1" << B + "/V1/v1";
    QTest::newRow("mymessages") << B + "/v1/mymessages" << B + "/v1/mymessages/v1";
    // Empty stays empty, so an unset base does not turn into the bare path "/v1".
    QTest::newRow("empty") << QString() << QString();
}

void TestAiRules::anthropicBaseUrl()
{
    QFETCH(QString, base);
    QFETCH(QString, expected);
    QCOMPARE(aiprofile::anthropicBaseUrl(base), expected);
}

void TestAiRules::endsWithVersionSegment_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("expected");
    // The rule is a last segment made of a lower-case 'v' followed by digits only, with trailing
    // slashes ignored. So "v20" counts, while "v1beta", "V1" and a lone "v" do not.
    QTest::newRow("v1") << B + "/v1" << true;
    QTest::newRow("v1 slash") << B + "/v1/" << true;
    QTest::newRow("paas v4") << B + "/api/paas/v4" << true;
    QTest::newRow("v1 slashes") << B + "/v1//" << true;
    QTest::newRow("v20") << B + "/v20" << true;
    // The last segment is taken by slash alone, without telling host from path, so a host named
    // just "v4" counts. "v4.example.com" does not, since more than digits follows the 'v'.
    QTest::newRow("host is v4") << "https://v4" << true;
    QTest::newRow("v1beta openai") << B + "/v1beta/openai" << false;
    QTest::newRow("v1beta") << B + "/v1beta" << false;
    QTest::newRow("upper V1") << B + "/V1" << false;
    QTest::newRow("v alone") << B + "/v" << false;
    QTest::newRow("bare host") << B << false;
    QTest::newRow("dotted host v4") << "https://v4.example.com" << false;
    QTest::newRow("empty") << QString() << false;
}

void TestAiRules::endsWithVersionSegment()
{
    QFETCH(QString, base);
    QFETCH(bool, expected);
    QCOMPARE(aiprofile::endsWithVersionSegment(base), expected);
}

void TestAiRules::storedBaseUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    // Unlike the join functions, the stored form keeps the marker while the endpoint ending is
    // removed: "/v1/chat/completions#" becomes "/v1#". Dropping the marker here would change how
    // later joins treat the base.
    QTest::newRow("marked chat endpoint") << B + "/v1/chat/completions#" << B + "/v1#";
    QTest::newRow("messages slash") << B + "/v1/messages/" << B + "/v1";
    // Repeated markers collapse to a single one, so the stored form has one spelling.
    QTest::newRow("double marker") << B + "/raw##" << B + "/raw#";
    QTest::newRow("mymessages kept") << B + "/v1/mymessages" << B + "/v1/mymessages";
    QTest::newRow("trimmed") << "  " + B + "/v1/  " << B + "/v1";
}

void TestAiRules::storedBaseUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(aiprofile::storedBaseUrl(url), expected);
}

void TestAiRules::suggestUrl_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");  // kNone: no suggestion
    QTest::newRow("bare host") << B << B + "/v1";
    QTest::newRow("bare host slash") << B + "/" << B + "/v1";
    QTest::newRow("api") << B + "/api" << B + "/api/v1";
    // An "/openai" ending alone does not prevent a suggestion: this base gets one, while
    // "/v1beta/openai" below gets none.
    QTest::newRow("v2beta openai") << B + "/v2beta/openai" << B + "/v2beta/openai/v1";
    QTest::newRow("v1") << B + "/v1" << kNone;
    QTest::newRow("paas v4") << B + "/api/paas/v4" << kNone;
    QTest::newRow("v1beta openai") << B + "/v1beta/openai" << kNone;
    // No suggestion is a wider case than endsWithVersionSegment. "/v1beta", "/v1beta/openai" and
    // "/v1/extra" do not end in a version segment, yet adding "/v1" to them is not proposed.
    QTest::newRow("v1beta") << B + "/v1beta" << kNone;
    QTest::newRow("v1beta slash") << B + "/v1beta/" << kNone;
    QTest::newRow("v1 extra") << B + "/v1/extra" << kNone;
    QTest::newRow("empty") << QString() << kNone;
}

void TestAiRules::suggestUrl()
{
    QFETCH(QString, base);
    QFETCH(QString, expected);
    // value_or turns a missing suggestion into kNone, so one string column can express both
    // outcomes.
    QCOMPARE(aiprofile::suggestUrl(base).value_or(kNone), expected);
}

// ---- token limits -----------------------------------------------------------

void TestAiRules::limitSourceText()
{
    // Each named source must survive the trip to text and back, because the JSON form stores
    // sources by these names.
    for (LimitSource s : {LimitSource::User, LimitSource::Endpoint, LimitSource::Preset})
        QCOMPARE(limitSourceFromString(limitSourceToString(s)), std::optional<LimitSource>(s));
    QCOMPARE(limitSourceToString(LimitSource::User), QStringLiteral("user"));
    QCOMPARE(limitSourceToString(LimitSource::Endpoint), QStringLiteral("endpoint"));
    // A value outside the enum falls back to "preset" rather than to empty text, so the output is
    // still a name that limitSourceFromString accepts.
    QCOMPARE(limitSourceToString(LimitSource(7)), QStringLiteral("preset"));
    // Parsing is exact: no case folding, no trimming, and an empty string is not read as a
    // default.
    QVERIFY(!limitSourceFromString(QStringLiteral("User")));
    QVERIFY(!limitSourceFromString(QString()));
    QVERIFY(!limitSourceFromString(QStringLiteral(" user")));
}

void TestAiRules::makeTagsPresentValuesOnly()
{
    // Only the output count is given, so only that one may carry a source. A tag on the absent
    // window would claim an origin for a value that does not exist.
    const TokenLimits t = TokenLimits::make(std::nullopt, 4096u, LimitSource::User);
    QVERIFY(!t.contextWindow);
    QVERIFY(!t.contextWindowSource);
    QCOMPARE(t.maxOutput, std::optional<quint32>(4096));
    QCOMPARE(t.maxOutputSource, std::optional<LimitSource>(LimitSource::User));
    // The overall source is set even though one of the counts is missing.
    QCOMPARE(t.source, LimitSource::User);
}

void TestAiRules::mergeLayers_data()
{
    // Each layer: contextWindow, maxOutput (-1 absent), source; highest first.
    QTest::addColumn<QList<TokenLimits>>("layers");
    QTest::addColumn<QString>("expected");
    // Builds a layer whose present counts are tagged with the layer's own source, so the merged
    // text shows which layer each value came from.
    auto L = [](qint64 cw, qint64 mo, LimitSource s) { return TokenLimits::make(opt(cw), opt(mo), s); };
    const auto U = LimitSource::User, E = LimitSource::Endpoint, P = LimitSource::Preset;
    // Each count is picked separately from the highest layer that has it. The window 64000 comes
    // from the user; the user gives no output, so 8192 comes from the endpoint and the preset's
    // 384000 is not reached. The overall source is the highest layer that supplied something.
    QTest::newRow("three layers") << QList<TokenLimits>{L(64000, -1, U), L(128000, 8192, E), L(1000000, 384000, P)}
                                  << "64000/user 8192/endpoint user";
    QTest::newRow("endpoint over preset") << QList<TokenLimits>{L(128000, -1, E), L(1000000, 384000, P)}
                                          << "128000/endpoint 384000/preset endpoint";
    // The overall source follows layer order, not the window: the window is the preset's, but the
    // user layer supplied the output, so the whole is marked user.
    QTest::newRow("user output, preset window") << QList<TokenLimits>{L(-1, 4096, U), L(200000, -1, P)}
                                                << "200000/preset 4096/user user";
    QTest::newRow("preset alone") << QList<TokenLimits>{L(1000000, 384000, P)}
                                  << "1000000/preset 384000/preset preset";
    // With no values in either layer, the overall source is that of the last layer, not the first.
    QTest::newRow("empty layers") << QList<TokenLimits>{L(-1, -1, U), L(-1, -1, E)} << "-/- -/- endpoint";
}

void TestAiRules::mergeLayers()
{
    QFETCH(QList<TokenLimits>, layers);
    QFETCH(QString, expected);
    QCOMPARE(describe(mergeLimits(layers)), expected);
    // The list form is the left fold of the pairwise form.
    TokenLimits folded = layers.first();
    // The accumulated result goes in as the first, higher-priority argument; swapping the
    // arguments would let lower layers win. The fold is seeded with first(), which needs a
    // non-empty list, so the empty case has its own test.
    for (qsizetype i = 1; i < layers.size(); ++i)
        folded = mergeLimits(folded, layers.at(i));
    QCOMPARE(describe(folded), expected);
}

void TestAiRules::mergeEmptyList()
{
    // With no layers at all there is no source to take over, and the result is empty limits marked
    // preset.
    QCOMPARE(describe(mergeLimits(QList<TokenLimits>{})), QStringLiteral("-/- -/- preset"));
}

void TestAiRules::limitsJsonWritesEveryKey()
{
    const QJsonObject o = TokenLimits::make(std::nullopt, std::nullopt, LimitSource::Endpoint).toJson().toObject();
    // QJsonObject returns its keys sorted, so this fixed alphabetical list is stable whatever the
    // insertion order.
    QCOMPARE(o.keys(), (QStringList{"contextWindow", "contextWindowSource", "maxOutput", "maxOutputSource", "source"}));
    // isNull is true only for a key written as null; a missing key reads as undefined and would
    // fail. These checks therefore tell "written as null" from "left out".
    QVERIFY(o.value("contextWindow").isNull());
    QVERIFY(o.value("contextWindowSource").isNull());
    QVERIFY(o.value("maxOutput").isNull());
    QVERIFY(o.value("maxOutputSource").isNull());
    QCOMPARE(o.value("source").toString(), QStringLiteral("endpoint"));
    // 4294967295 is the largest quint32. Passing through a signed 32-bit integer on the way to
    // JSON would turn it into -1.
    const QJsonObject full = TokenLimits::make(4294967295u, 8192u, LimitSource::User).toJson().toObject();
    QCOMPARE(QJsonDocument(full).toJson(QJsonDocument::Compact),
             QByteArray(R"({"contextWindow":4294967295,"contextWindowSource":"user","maxOutput":8192,"maxOutputSource":"user","source":"user"})"));
}

void TestAiRules::limitsFromJson_data()
{
    // These columns hold QByteArray, so each literal is wrapped explicitly; a bare literal would
    // be stored as a QString and not match the column type.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");  // kNone: rejected
    QTest::newRow("not an object") << QByteArray("[1]") << kNone;
    // Without a valid overall source the whole object is rejected, even though its count is
    // usable. The name is matched exactly, so capitals fail too.
    QTest::newRow("source in capitals") << QByteArray(R"({"source":"USER","contextWindow":8000})") << kNone;
    QTest::newRow("no source") << QByteArray(R"({"contextWindow":8000})") << kNone;
    QTest::newRow("source not text") << QByteArray(R"({"source":2,"contextWindow":8000})") << kNone;
    // A bad count is only dropped, unlike a bad overall source: the object is still accepted, with
    // both counts absent.
    QTest::newRow("fraction and negative") << QByteArray(R"({"source":"preset","contextWindow":128000.5,"maxOutput":-1})")
                                           << "-/- -/- preset";
    // 4294967296 is one above the quint32 range and would wrap to 0 in a plain cast, so it has to
    // be treated as absent. The next row is the last value that fits.
    QTest::newRow("too large") << QByteArray(R"({"source":"user","contextWindow":4294967296})") << "-/- -/- user";
    QTest::newRow("largest") << QByteArray(R"({"source":"user","contextWindow":4294967295})") << "4294967295/user -/- user";
    // Counts must be JSON numbers here. parseModelLimits is more lenient and reads "65536" given
    // as text.
    QTest::newRow("text and bool counts") << QByteArray(R"({"source":"user","contextWindow":"8000","maxOutput":true})")
                                          << "-/- -/- user";
    // A missing field source falls back to the overall one, as in the "largest" row, but an
    // explicit null does not: the count is kept and its source stays unknown. That way the null
    // written by toJson is read back as null.
    QTest::newRow("null field source") << QByteArray(R"({"source":"user","contextWindow":8000,"contextWindowSource":null})")
                                       << "8000/- -/- user";
    QTest::newRow("own field sources") << QByteArray(R"({"source":"user","contextWindow":8000,"contextWindowSource":"preset","maxOutput":100,"maxOutputSource":"endpoint"})")
                                       << "8000/preset 100/endpoint user";
    // An unrecognised field source is handled like null: it neither rejects the object nor borrows
    // the overall source.
    QTest::newRow("unknown field source") << QByteArray(R"({"source":"endpoint","maxOutput":100,"maxOutputSource":"nope"})")
                                          << "-/- 100/- endpoint";
    // Zero is a real value in this format and must not be confused with absent. In model listings,
    // by contrast, zero means no limit was given.
    QTest::newRow("zero is a count") << QByteArray(R"({"source":"endpoint","maxOutput":0})") << "-/- 0/endpoint endpoint";
}

void TestAiRules::limitsFromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    // Makes sure the row itself is valid JSON, so a kNone result comes from fromJson and not from
    // a typing slip in the table.
    QCOMPARE(pe.error, QJsonParseError::NoError);
    // A QJsonDocument holds either an object or an array, so the right one is wrapped in a
    // QJsonValue. This lets the "[1]" row reach fromJson as an array.
    const QJsonValue v = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    const auto t = TokenLimits::fromJson(v);
    QCOMPARE(t ? describe(*t) : kNone, expected);
}

void TestAiRules::limitsRoundTrip_data()
{
    QTest::addColumn<TokenLimits>("limits");
    auto L = [](qint64 cw, qint64 mo, LimitSource s) { return TokenLimits::make(opt(cw), opt(mo), s); };
    QTest::newRow("nothing known") << L(-1, -1, LimitSource::Preset);
    QTest::newRow("made") << L(200000, -1, LimitSource::Endpoint);
    // Merging gives fields with different sources: window 1000000 from preset, output 4096 from
    // user, overall user. If the field sources were not stored separately, reading back would tag
    // both as user.
    QTest::newRow("merged") << mergeLimits({L(-1, 4096, LimitSource::User), L(1000000, 384000, LimitSource::Preset)});
    // Covers both ends of the range at once; the zero output must come back as zero and not as
    // absent.
    QTest::newRow("largest") << L(4294967295, 0, LimitSource::User);
}

void TestAiRules::limitsRoundTrip()
{
    QFETCH(TokenLimits, limits);
    const auto back = TokenLimits::fromJson(limits.toJson());
    QVERIFY(back);
    // Compared as text first because a mismatch then shows the differing fields; the equality
    // check after it would only report false.
    QCOMPARE(describe(*back), describe(limits));
    QVERIFY(*back == limits);
}

// ---- model listings ------------------------------------------------------

void TestAiRules::parseModelIds_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("openai list") << QByteArray(R"({"object":"list","data":[{"id":"gpt-4o","object":"model","owned_by":"system"},{"id":"gpt-4o-mini","object":"model"}]})")
                                 << QStringList{"gpt-4o", "gpt-4o-mini"};
    // Three listing shapes are accepted: an object with a "data" array, a top-level array of
    // strings, and a top-level array of objects with an "id".
    QTest::newRow("array of strings") << QByteArray(R"(["gpt-4o","deepseek-flash"])") << QStringList{"gpt-4o", "deepseek-flash"};
    QTest::newRow("array of objects") << QByteArray(R"([{"id":"a"},{"id":"b"}])") << QStringList{"a", "b"};
    // A body that is not JSON gives an empty list instead of an error, so a caller cannot tell it
    // from a listing with no models.
    QTest::newRow("html page") << QByteArray("<html><body>Not Found</body></html>") << QStringList{};
    // Ids are returned raw, including blank ones. Trimming and removing blanks and duplicates is
    // left to cleanFetchedModels.
    QTest::newRow("strings kept as they are") << QByteArray(R"([" spaced ","",{"id":" x "}])") << QStringList{" spaced ", "", " x "};
    // An unusable entry is skipped by itself and does not end the parse: the valid id after the
    // number, null and nested array is still found.
    QTest::newRow("skips others") << QByteArray(R"({"data":[{"id":5},{"name":"n"},3,null,["a"],{"id":"ok"}]})") << QStringList{"ok"};
    QTest::newRow("data not an array") << QByteArray(R"({"data":{"id":"a"}})") << QStringList{};
    QTest::newRow("top-level number") << QByteArray("42") << QStringList{};
    QTest::newRow("empty body") << QByteArray() << QStringList{};
}

void TestAiRules::parseModelIds()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, ids);
    QCOMPARE(aiprofile::parseModelIds(body), ids);
}

void TestAiRules::parseModelLimits_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");  // "id cw/mo", "-" for absent
    // Models without a usable limit are left out of the result entirely, so it can be shorter than
    // the list of ids.
    QTest::newRow("no limits") << QByteArray(R"({"object":"list","data":[{"id":"gpt-4o"},{"id":"gpt-4o-mini"}]})") << QStringList{};
    QTest::newRow("window and output") << QByteArray(R"({"data":[{"id":"deepseek-flash","context_window":1048576,"max_output_tokens":393216}]})")
                                       << QStringList{"deepseek-flash 1048576/393216"};
    // Values nested under "top_provider" take precedence over the model's own: 200000 is used
    // although the entry also says 1000000.
    QTest::newRow("nested first") << QByteArray(R"({"data":[{"id":"m","context_length":1000000,"top_provider":{"context_length":200000,"max_completion_tokens":32000}}]})")
                                  << QStringList{"m 200000/32000"};
    // Nested and own values are chosen per field. The window comes from the nested object, and the
    // output, missing there, falls back to the entry's 8192.
    QTest::newRow("nested and own") << QByteArray(R"({"data":[{"id":"m","context_length":1000000,"max_completion_tokens":8192,"top_provider":{"context_length":200000}}]})")
                                    << QStringList{"m 200000/8192"};
    QTest::newRow("string count") << QByteArray(R"([{"id":"s","context_length":"65536"}])") << QStringList{"s 65536/-"};
    QTest::newRow("string count spaced") << QByteArray(R"([{"id":"s","context_length":" 65536 "}])") << QStringList{"s 65536/-"};
    // Text must be a whole number, apart from outer blanks, whereas a JSON number with a fraction
    // is rounded down: 131072.9 gives 131072 further below.
    QTest::newRow("string with fraction") << QByteArray(R"([{"id":"s","context_length":"65536.0"}])") << QStringList{};
    // Zero counts as not given, so the window is absent, but the entry stays because its output
    // limit is usable.
    QTest::newRow("zero window") << QByteArray(R"([{"id":"z","context_length":0,"max_tokens":4096}])") << QStringList{"z -/4096"};
    QTest::newRow("negative alone") << QByteArray(R"([{"id":"n","context_length":-1}])") << QStringList{};
    QTest::newRow("fraction floored") << QByteArray(R"([{"id":"f","context_length":131072.9}])") << QStringList{"f 131072/-"};
    // 0.9 rounds down to 0, which counts as absent, and with no other limit the model is left out.
    QTest::newRow("below one") << QByteArray(R"([{"id":"f","context_length":0.9}])") << QStringList{};
    QTest::newRow("too large") << QByteArray(R"([{"id":"f","context_length":4294967296,"max_tokens":"4294967296"}])") << QStringList{};
    QTest::newRow("largest") << QByteArray(R"([{"id":"f","context_length":4294967295}])") << QStringList{"f 4294967295/-"};
    // When several names are present, the order in the rule table decides: context_window (200)
    // beats max_input_tokens (100), and max_output_tokens (20) beats max_tokens (10).
    QTest::newRow("table order of names") << QByteArray(R"([{"id":"o","max_input_tokens":100,"context_window":200,"max_tokens":10,"max_output_tokens":20}])")
                                          << QStringList{"o 200/20"};
    // An unusable value does not end the search; the next name is tried, so "big" is passed over
    // and 300 is used.
    QTest::newRow("invalid first name falls through") << QByteArray(R"([{"id":"o","context_length":"big","context_window":300}])")
                                                      << QStringList{"o 300/-"};
    QTest::newRow("nested not an object") << QByteArray(R"([{"id":"o","top_provider":7,"max_tokens":5}])") << QStringList{"o -/5"};
    // The result is a list, not a map: both entries for "a" are kept in order, ids are not
    // trimmed, and the bare string has no limits to report.
    QTest::newRow("order kept, ids raw") << QByteArray(R"(["str",{"id":" b ","max_tokens":1},{"id":"a","max_tokens":2},{"id":"a","max_tokens":3}])")
                                         << QStringList{" b  -/1", "a -/2", "a -/3"};
}

void TestAiRules::parseModelLimits()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    QStringList got;
    for (const auto& [id, t] : aiprofile::parseModelLimits(body, rules())) {
        QCOMPARE(t.source, LimitSource::Endpoint);
        // Value and source must be present or absent together. The conversion to bool compares
        // presence only; the source itself is checked next, once it is known to exist.
        QCOMPARE(bool(t.contextWindowSource), bool(t.contextWindow));
        QCOMPARE(bool(t.maxOutputSource), bool(t.maxOutput));
        if (t.contextWindowSource)
            QCOMPARE(*t.contextWindowSource, LimitSource::Endpoint);
        if (t.maxOutputSource)
            QCOMPARE(*t.maxOutputSource, LimitSource::Endpoint);
        got << QStringLiteral("%1 %2/%3")
                   .arg(id, t.contextWindow ? QString::number(*t.contextWindow) : "-",
                        t.maxOutput ? QString::number(*t.maxOutput) : "-");
    }
    QCOMPARE(got, expected);
}

void TestAiRules::chatModelFilter_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("chat");
    // Each id doubles as the row name, so a failure names the model. Several of these sit close to
    // rejected ones: "Qwen3-Omni…Instruct" against "…Captioner", "doubao-seed" against
    // "doubao-seedream", and "gpt-4o-audio-preview" against "gpt-4o-transcribe". A broader pattern
    // could easily catch them.
    for (const char* id : {"deepseek-flash", "gpt-4o", "gpt-6-sol", "claude-opus-5", "qwen-plus", "glm-4.6",
                           "Qwen/Qwen3-VL-32B-Instruct", "Qwen3-Omni-30B-A3B-Instruct", "doubao-seed-1-6-250615",
                           "gpt-4o-audio-preview"})
        QTest::newRow(id) << QString::fromUtf8(id) << true;
    // "bge-m3" and "BGE-M3" are both listed because matching ignores case. The "LoRA/" entry is
    // rejected even though the rest of its name looks like an ordinary chat model.
    for (const char* id : {"Qwen3-Omni-30B-A3B-Captioner", "Qwen/Qwen-Image-Edit-2509", "BAAI/bge-large-zh-v1.5", "bge-m3",
                           "BGE-M3", "BAAI/bge-reranker-v2-m3", "text-embedding-3-large", "FunAudioLLM/CosyVoice2-0.5B",
                           "Kwai-Kolors/Kolors", "black-forest-labs/FLUX.1-dev", "whisper-1", "gpt-4o-transcribe", "tts-1",
                           "dall-e-3", "doubao-seedream-4-0-250828", "doubao-seedance-1-0-pro-250528", "wan2.2-t2i-flash",
                           "Wan-AI/Wan2.2-I2V-A14B", "vidu/viduq3-pro_img2video", "cogvideox-3", "MiniMax-Hailuo-02",
                           "fishaudio/fish-speech-1.5", "omni-moderation-latest", "Llama-Guard-4-12B",
                           "LoRA/Qwen/Qwen2.5-7B-Instruct"})
        QTest::newRow(id) << QString::fromUtf8(id) << false;
    // A blank id is never a chat model, whatever the patterns say; emptyRulesAreHarmless checks
    // the same with no rules.
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("spaces") << QStringLiteral("   ") << false;
}

void TestAiRules::chatModelFilter()
{
    QFETCH(QString, id);
    QFETCH(bool, chat);
    QCOMPARE(aiprofile::isChatModelId(id, rules()), chat);
}

void TestAiRules::cleanFetchedModels_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("models");
    QTest::addColumn<QStringList>("droppedModels");
    // Both output lists keep the order of the input; nothing is sorted or grouped.
    QTest::newRow("mixed") << QStringList{"deepseek-flash", "BAAI/bge-large-zh-v1.5", "Qwen/Qwen3-VL-32B-Instruct",
                                          "FunAudioLLM/CosyVoice2-0.5B", "Kwai-Kolors/Kolors"}
                           << QStringList{"deepseek-flash", "Qwen/Qwen3-VL-32B-Instruct"}
                           << QStringList{"BAAI/bge-large-zh-v1.5", "FunAudioLLM/CosyVoice2-0.5B", "Kwai-Kolors/Kolors"};
    // Trimming comes before duplicate removal, otherwise " gpt-4o " and "gpt-4o" would both
    // survive. Removed duplicates are not reported as dropped.
    QTest::newRow("trim and dedupe") << QStringList{" gpt-4o ", "gpt-4o", "gpt-4o"} << QStringList{"gpt-4o"} << QStringList{};
    // If filtering would leave nothing, everything is kept and nothing is reported as dropped, so
    // a listing without recognised chat models does not end up empty.
    QTest::newRow("only non-chat keeps all") << QStringList{"bge-m3", "text-embedding-3-large"}
                                             << QStringList{"bge-m3", "text-embedding-3-large"} << QStringList{};
    QTest::newRow("empty") << QStringList{} << QStringList{} << QStringList{};
    // Unlike the chat patterns, duplicate detection respects case, so "GPT-4O" and "gpt-4o" both
    // stay. Blank ids vanish without counting as dropped.
    QTest::newRow("case-sensitive dedupe, no sorting") << QStringList{"Zeta", "GPT-4O", "gpt-4o", "", "  "}
                                                       << QStringList{"Zeta", "GPT-4O", "gpt-4o"} << QStringList{};
    // " tts-1" is the same id as "tts-1" once trimmed, so it is listed and counted as dropped
    // once, not twice.
    QTest::newRow("dropped deduped too") << QStringList{"tts-1", "gpt-4o", " tts-1"} << QStringList{"gpt-4o"}
                                         << QStringList{"tts-1"};
}

void TestAiRules::cleanFetchedModels()
{
    QFETCH(QStringList, ids);
    QFETCH(QStringList, models);
    QFETCH(QStringList, droppedModels);
    const CleanedModels c = aiprofile::cleanFetchedModels(ids, rules());
    QCOMPARE(c.models, models);
    QCOMPARE(c.droppedModels, droppedModels);
    // The count must match the list after duplicates are removed, not the number of raw input
    // entries that were filtered.
    QCOMPARE(c.dropped, int(droppedModels.size()));
}

void TestAiRules::contextOverflow_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("overflow");
    QTest::newRow("openai style") << 400
        << R"({"error":{"message":"This model's maximum context length is 131072 tokens. However, you requested 140000 tokens.","type":"invalid_request_error","code":"context_length_exceeded"}})" << true;
    QTest::newRow("anthropic style") << 400
        << R"({"type":"error","error":{"type":"invalid_request_error","message":"prompt is too long: 215000 tokens > 200000 maximum"}})" << true;
    // The body is examined as text, so an error wrapped in an array is recognised just like an
    // object or a plain sentence.
    QTest::newRow("gemini array") << 400
        << R"([{"error":{"code":400,"message":"The input token count (1200000) exceeds the maximum number of tokens allowed (1048576).","status":"INVALID_ARGUMENT"}}])" << true;
    QTest::newRow("token limit") << 400 << "Your request exceeded model token limit: 131072" << true;
    QTest::newRow("input length range") << 400 << "Range of input length should be [1, 129024]" << true;
    QTest::newRow("endpoint maximum") << 400 << "This endpoint's maximum context length is 200000 tokens." << true;
    QTest::newRow("chinese") << 400 << QStringLiteral("Prompt 超长") << true;
    QTest::newRow("capitals") << 400 << "CONTEXT WINDOW EXCEEDED" << true;
    // Mentioning max_tokens does not rule out an overflow: here the messages and the requested
    // output together exceed the context. The "max_tokens too large" rows below concern the output
    // limit alone.
    QTest::newRow("max_tokens with context") << 400 << "max_tokens + messages exceed the context length" << true;
    QTest::newRow("422 input too long") << 422 << "Input is too long for requested model." << true;
    // Status 413 is enough by itself, whatever the body says, even when it is empty.
    QTest::newRow("413 anything") << 413 << "<html>Request Entity Too Large</html>" << true;
    QTest::newRow("413 empty") << 413 << QString() << true;
    // "Too many tokens" here is about a rate, not the size of the prompt. Treating it as an
    // overflow would blame the conversation length for a limit that passes with time.
    QTest::newRow("429 rate limit") << 429 << "Rate limit reached: too many tokens per minute" << false;
    // The request asks for more output than the model allows, 50000 against 8192. The prompt may
    // well fit, so this must not be reported as a context overflow.
    QTest::newRow("max_tokens too large") << 400 << "max_tokens is too large: 50000. This model supports at most 8192 completion tokens." << false;
    QTest::newRow("max_tokens over output") << 400 << "max_tokens: 64000 > 32000, which is the maximum allowed number of output tokens" << false;
    // The wording would match under status 400; the status rules it out. The 500 row below works
    // the same way.
    QTest::newRow("401") << 401 << "maximum context length" << false;
    QTest::newRow("500") << 500 << "context length exceeded" << false;
    QTest::newRow("400 unrelated") << 400 << "invalid api key" << false;
}

void TestAiRules::contextOverflow()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(bool, overflow);
    QCOMPARE(aiprofile::isContextOverflow(status, body, rules()), overflow);
}

void TestAiRules::emptyRulesAreHarmless()
{
    // Default-constructed rules have no patterns or field names, which shows what each function
    // does by itself, apart from the tables.
    const Rules none;
    // With no patterns to exclude it, any id that is not blank passes as a chat model, even an
    // embedding model.
    QVERIFY(aiprofile::isChatModelId(QStringLiteral("text-embedding-3-large"), none));
    QVERIFY(!aiprofile::isChatModelId(QStringLiteral("  "), none));
    const CleanedModels c = aiprofile::cleanFetchedModels({"bge-m3", "gpt-4o"}, none);
    QCOMPARE(c.models, (QStringList{"bge-m3", "gpt-4o"}));
    QCOMPARE(c.dropped, 0);
    // The field names to look for come from the rules, so with none given, limits present in the
    // body go unnoticed.
    QVERIFY(aiprofile::parseModelLimits(R"([{"id":"a","context_length":100,"max_tokens":5}])", none).isEmpty());
    // The 413 case is built into the function, while recognising status 400 by its wording depends
    // on the rules.
    QVERIFY(aiprofile::isContextOverflow(413, QString(), none));
    QVERIFY(!aiprofile::isContextOverflow(400, QStringLiteral("maximum context length"), none));
}

// The .moc include after this is needed because the Q_OBJECT class is declared in this source
// file; without it the class's meta-object code would be missing at link time.
TESSARY_TEST_MAIN_NOAPP(TestAiRules)
#include "tst_airules.moc"
