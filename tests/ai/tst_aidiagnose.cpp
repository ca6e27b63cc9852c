// Failure diagnosis of a service check: the error record's JSON form, the
// reading of error and success bodies, required preset settings, and which
// addresses may carry a key in the clear.
#include "ai/aispec.h"
#include "ai/keytransport.h"
#include "ai/verifyerror.h"
#include "tests/ai/aitest.h"
#include "tests/support/english.h"
#include "tests/support/testenv.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using test::compact;
using namespace tessary::aiprofile;

namespace {

using Code = VerifyError::Code;
using Extra = QList<QPair<QString, QString>>;

// Appends s as a whole n times, so n counts copies and not UTF-16 units. With a surrogate pair as
// s, 350 copies make a string of size 700. A count of zero or less gives an empty string.
QString repeated(const QString& s, int n)
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

}  // namespace

// Each private slot is a Qt Test case. A slot with a matching _data function runs once per row,
// and the row name identifies the failing case, so a new case usually needs only a new row. QFETCH
// looks columns up by name and type, so both must agree with the addColumn calls.
class TestAiDiagnose : public QObject {
    Q_OBJECT

private slots:
    // Pins the number of each code together with its name. The column is a plain int, so
    // reordering the enum breaks these rows, and values outside the enum can be tested too.
    void codeNames_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << "auth_failed";
        QTest::newRow("1") << 1 << "not_found";
        QTest::newRow("2") << 2 << "unreachable";
        QTest::newRow("3") << 3 << "model_not_found";
        QTest::newRow("4") << 4 << "protocol_mismatch";
        QTest::newRow("5") << 5 << "missing_extra_field";
        QTest::newRow("6") << 6 << "malformed";
        // Seven and minus one lie just past either end of the named codes. Both must fall back to
        // a usable name instead of an empty one.
        QTest::newRow("7 out of range") << 7 << "malformed";
        QTest::newRow("-1 out of range") << -1 << "malformed";
    }
    void codeNames()
    {
        QFETCH(int, value);
        QFETCH(QString, name);
        QCOMPARE(VerifyError::codeToString(static_cast<Code>(value)), name);
    }

    // Every code writes exactly its own members, whatever else the record holds.
    void errorJson_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("json");
        QTest::newRow("auth_failed") << 0 << R"({"code":"auth_failed","detail":"d"})";
        QTest::newRow("not_found")
            << 1 << R"({"code":"not_found","requested_url":"r","suggested_url":"s"})";
        QTest::newRow("unreachable") << 2 << R"({"code":"unreachable","proxy_hint":true})";
        QTest::newRow("model_not_found")
            << 3 << R"({"available":["a","b"],"code":"model_not_found"})";
        QTest::newRow("protocol_mismatch") << 4 << R"({"code":"protocol_mismatch","expect":"e"})";
        QTest::newRow("missing_extra_field")
            << 5 << R"({"code":"missing_extra_field","key":"k"})";
        QTest::newRow("malformed") << 6 << R"({"code":"malformed","detail":"d"})";
        // An unknown value borrows the name "malformed" but not its members: the record below has
        // detail set to "d", yet only the code is written. The name fallback and the choice of
        // members are therefore separate rules.
        QTest::newRow("out of range") << 42 << R"({"code":"malformed"})";
    }
    void errorJson()
    {
        QFETCH(int, value);
        QFETCH(QString, json);
        // Every field gets its own recognisable value, whichever code is under test. A member
        // written for the wrong code then shows up in the output instead of passing as empty.
        VerifyError e;
        e.code = static_cast<Code>(value);
        e.detail = "d";
        e.requestedUrl = "r";
        e.suggestedUrl = QString("s");
        e.key = "k";
        e.proxyHint = true;
        e.available = QStringList{"a", "b"};
        e.expect = "e";
        // The whole text is compared, so an extra member fails as surely as a missing one.
        // QJsonObject keeps its keys sorted, which is why "available" stands before "code" in the
        // expected text.
        QCOMPARE(compact(e.toJson()), json);
    }

    // A suggestion that was never set is still written, as an explicit null. Readers of the record
    // can rely on the member being present for this code.
    void notFoundWithoutSuggestionIsNull()
    {
        VerifyError e;
        e.code = Code::NotFound;
        e.requestedUrl = "https://h/v1/models";
        const QString want =
            R"({"code":"not_found","requested_url":"https://h/v1/models","suggested_url":null})";
        QCOMPARE(compact(e.toJson()), want);
    }

    // Here base is the configured address that a suggestion is derived from, while REQ in the
    // expected JSON stands for the requested address, filled in by the test function.
    void diagnoseAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("json");
        const QString bare = "https://api.example.com";
        QTest::newRow("401 nested message")
            << 401 << R"({"error":{"message":"invalid key"}})" << bare
            << R"({"code":"auth_failed","detail":"invalid key"})";
        // A body that parses but holds no message falls back to the status number, here "HTTP
        // 403".
        QTest::newRow("403 empty object") << 403 << "{}" << bare
                                          << R"({"code":"auth_failed","detail":"HTTP 403"})";
        // For 404 the message in the body is not used. The base has no version segment, so the
        // suggestion is the base with "/v1" appended.
        QTest::newRow("404 bare host")
            << 404 << R"({"error":{"message":"ignored"}})" << bare
            << R"({"code":"not_found","requested_url":"REQ","suggested_url":"https://api.example.com/v1"})";
        QTest::newRow("404 versioned base")
            << 404 << "" << bare + "/v1"
            << R"({"code":"not_found","requested_url":"REQ","suggested_url":null})";
        // The version segment need not come last or be exactly "v1": "/v1beta/openai" already
        // counts as versioned, so no second version is suggested.
        QTest::newRow("404 v1beta in path")
            << 404 << "" << "https://h/v1beta/openai"
            << R"({"code":"not_found","requested_url":"REQ","suggested_url":null})";
        QTest::newRow("400 top-level message") << 400 << R"({"message":"bad request"})" << bare
                                               << R"({"code":"malformed","detail":"bad request"})";
        // The error member may be a string itself instead of an object with a message.
        QTest::newRow("400 error string")
            << 400 << R"({"error":"model not supported"})" << bare
            << R"({"code":"malformed","detail":"model not supported"})";
        QTest::newRow("400 nested wins and is trimmed")
            << 400 << R"({"error":{"message":"  from error  "},"message":"from top"})" << bare
            << R"({"code":"malformed","detail":"from error"})";
        // A nested message that is blank after trimming does not end the search; the top-level one
        // is tried next.
        QTest::newRow("400 blank nested falls to top")
            << 400 << R"({"error":{"message":"  "},"message":"from top"})" << bare
            << R"({"code":"malformed","detail":"from top"})";
        // A number is not turned into text. It counts as no message, and the search goes on.
        QTest::newRow("400 non-string message skipped")
            << 400 << R"({"error":{"message":5},"message":"from top"})" << bare
            << R"({"code":"malformed","detail":"from top"})";
        QTest::newRow("400 blank message") << 400 << R"({"message":"   "})" << bare
                                           << R"({"code":"malformed","detail":"HTTP 400"})";
        // Messages are looked for in a top-level object only, so the one inside this array is not
        // found.
        QTest::newRow("400 array on top") << 400 << R"([{"message":"inside"}])" << bare
                                          << R"({"code":"malformed","detail":"HTTP 400"})";
        QTest::newRow("429 plain text") << 429 << "Too Many Requests" << bare
                                        << R"({"code":"malformed","detail":"HTTP 429"})";
        QTest::newRow("500 empty object") << 500 << "{}" << bare
                                          << R"({"code":"malformed","detail":"HTTP 500"})";
        QTest::newRow("502 html") << 502 << "<html><body>Bad Gateway</body></html>" << bare
                                  << R"({"code":"malformed","detail":"HTTP 502"})";
        QTest::newRow("301 redirect") << 301 << "<html>Moved</html>" << bare
                                      << R"({"code":"malformed","detail":"HTTP 301"})";
    }
    void diagnoseAnswers()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, base);
        QFETCH(QString, json);
        // This host differs from every base above. A suggestion wrongly built from the requested
        // address would therefore not match.
        const QString requested = "https://somewhere.example/models";
        // The replacement is case-sensitive, so it leaves the "requested_url" key alone.
        json.replace("REQ", requested);
        QCOMPARE(compact(diagnose(status, body, requested, base).toJson()), json);
    }

    void detailIsCutToThreeHundredCharacters()
    {
        const QString long400 = repeated("x", 400);
        // The JSON is a template whose %1 takes the message. The addresses "u" and "b" are mere
        // fillers, since these statuses report only a detail.
        const QString topMessage = R"({"message":"%1"})";
        const QString nestedMessage = R"({"error":{"message":"%1"}})";
        VerifyError e = diagnose(400, topMessage.arg(long400), "u", "b");
        QCOMPARE(e.detail, repeated("x", 300));

        // The 300th character is outside the BMP: both halves stay.
        const QString smile = QString::fromUcs4(U"\U0001F600");
        // The pair takes units 299 and 300, so 300 characters need 301 units. A cut at 300 units
        // would leave a lone high surrogate at the end.
        const QString message = repeated("y", 299) + smile + "tail";
        e = diagnose(401, nestedMessage.arg(message), "u", "b");
        QCOMPARE(e.detail, repeated("y", 299) + smile);
        QCOMPARE(e.detail.size(), 301);
        QVERIFY(e.detail.at(300).isLowSurrogate());

        // Pairs before the cut count as one character each.
        const QString pairs = repeated(smile, 350);
        // The input has 700 units and the result 600. Counting units instead of characters would
        // keep only 150 of the pairs.
        e = diagnose(400, topMessage.arg(pairs), "u", "b");
        QCOMPARE(e.detail, repeated(smile, 300));

        // A text of exactly 300 characters stays whole; a cut is not trimmed again.
        const QString spaced = repeated("z", 299) + " " + "after";
        // The input has 299 + 1 + 5 = 305 characters, and the cut falls right after the space.
        // Trimming comes before cutting; the other order would leave 299 characters.
        e = diagnose(400, topMessage.arg(spaced), "u", "b");
        QCOMPARE(e.detail, repeated("z", 299) + " ");
    }

    // A successful answer counts only if its body is a single JSON value of whatever kind.
    // Anything else suggests the address serves something other than the API, and is reported as
    // not_found with the same suggestion rule as a 404.
    void successBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("json");  // empty: a real success
        const QString bare = "https://www.example.com";
        QTest::newRow("html page")
            << QByteArray("<!doctype html><html><body>Welcome</body></html>") << bare
            << R"({"code":"not_found","requested_url":"REQ","suggested_url":"https://www.example.com/v1"})";
        QTest::newRow("empty body")
            << QByteArray() << bare + "/v1"
            << R"({"code":"not_found","requested_url":"REQ","suggested_url":null})";
        QTest::newRow("plain text") << QByteArray("OK") << bare
            << R"({"code":"not_found","requested_url":"REQ","suggested_url":"https://www.example.com/v1"})";
        // Each number is valid JSON by itself, but the body must hold exactly one value. A parser
        // that stops after the first would accept this row and the next.
        QTest::newRow("two values") << QByteArray("1 2") << bare
            << R"({"code":"not_found","requested_url":"REQ","suggested_url":"https://www.example.com/v1"})";
        QTest::newRow("two values with comma") << QByteArray("1,2") << bare
            << R"({"code":"not_found","requested_url":"REQ","suggested_url":"https://www.example.com/v1"})";
        QTest::newRow("empty list") << QByteArray(R"({"data":[]})") << bare << "";
        QTest::newRow("bare array") << QByteArray(R"(["gpt-4o"])") << bare << "";
        QTest::newRow("openai list")
            << QByteArray(R"({"object":"list","data":[{"id":"m"}]})") << bare << "";
        // Lone scalars are complete JSON values too. Accepting only objects and arrays would turn
        // this row and the three after it into failures.
        QTest::newRow("lone string") << QByteArray(R"("hello")") << bare << "";
        QTest::newRow("lone number") << QByteArray("42") << bare << "";
        QTest::newRow("lone null") << QByteArray(" null ") << bare << "";
        QTest::newRow("lone true") << QByteArray("true") << bare << "";
    }
    void successBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, base);
        QFETCH(QString, json);
        const QString requested = base + "/models";
        json.replace("REQ", requested);
        const auto e = diagnoseSuccess(body, requested, base);
        // No error is mapped to an empty string, so success rows and failure rows share one
        // comparison.
        QCOMPARE(e ? compact(e->toJson()) : QString(), json);
    }

    void requiredFields_data()
    {
        QTest::addColumn<QString>("preset");  // "<none>" for no preset key
        QTest::addColumn<Extra>("extra");
        QTest::addColumn<QString>("missing");  // empty: nothing missing
        // volc_tts: "appid" is required, "cluster" is not.
        QTest::newRow("filled") << "volc_tts" << Extra{{"appid", "123"}, {"cluster", ""}} << "";
        QTest::newRow("no appid") << "volc_tts" << Extra{{"cluster", "c"}} << "appid";
        QTest::newRow("nothing at all") << "volc_tts" << Extra{} << "appid";
        QTest::newRow("appid of spaces") << "volc_tts" << Extra{{"appid", "   "}} << "appid";
        // The pairs form an ordered list that may repeat a key. The first "appid" is blank, and
        // the filled one after it does not make up for that.
        QTest::newRow("first pair decides")
            << "volc_tts" << Extra{{"appid", ""}, {"appid", "123"}} << "appid";
        QTest::newRow("key compared exactly") << "volc_tts" << Extra{{"AppId", "123"}} << "appid";
        // A preset that is unknown or absent has no known requirements, so nothing is reported
        // missing.
        QTest::newRow("unknown preset") << "no_such_preset" << Extra{} << "";
        QTest::newRow("no preset key") << "<none>" << Extra{} << "";
        QTest::newRow("preset without extra fields") << "deepseek" << Extra{} << "";
    }
    void requiredFields()
    {
        QFETCH(QString, preset);
        QFETCH(Extra, extra);
        QFETCH(QString, missing);
        const Spec& spec = Spec::instance();
        // An unknown preset yields no error, so without a loaded spec holding volc_tts the rows
        // that expect nothing missing would pass for the wrong reason. Both checks rule that out
        // first.
        QVERIFY2(spec.error.isEmpty(), qPrintable(spec.error));
        QVERIFY(spec.presetByKey("volc_tts"));
        const std::optional<QString> key =
            preset == "<none>" ? std::nullopt : std::optional<QString>(preset);
        const auto e = checkRequiredFields(key, extra, spec);
        if (missing.isEmpty()) {
            QVERIFY(!e);
        } else {
            // QVERIFY returns from the function on failure, so the dereference below is reached
            // only when there is an error.
            QVERIFY(e);
            const QString want = QString(R"({"code":"missing_extra_field","key":"%1"})").arg(missing);
            QCOMPARE(compact(e->toJson()), want);
        }
    }

    // Over plain http a key may go only to the machine itself: localhost, ::1 or an address
    // starting with 127. Every other http host is refused.
    void keyTransport_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("refused");
        QTest::newRow("https anywhere") << "https://api.example.com/v1/models" << false;
        QTest::newRow("http 127.0.0.1") << "http://127.0.0.1:8080/v1/models" << false;
        QTest::newRow("http 127.9.8.7") << "http://127.9.8.7/models" << false;
        QTest::newRow("http localhost") << "http://localhost:11434/v1/models" << false;
        QTest::newRow("http LOCALHOST") << "http://LOCALHOST:1234/v1/models" << false;
        QTest::newRow("http ::1") << "http://[::1]:8000/v1/models" << false;
        QTest::newRow("HTTP scheme upper") << "HTTP://api.example.com/v1/models" << true;
        QTest::newRow("http public host") << "http://api.example.com/v1/models" << true;
        // A private network address is not loopback: the key would still cross the network in the
        // clear.
        QTest::newRow("http private address") << "http://192.168.1.20:8000/v1/models" << true;
        // The first address above the 127 block, which marks its upper edge.
        QTest::newRow("http 128.0.0.1") << "http://128.0.0.1/models" << true;
        // The host merely begins like a loopback address. Comparing prefixes of the text would let
        // this row and the next through.
        QTest::newRow("http 127 lookalike host") << "http://127.0.0.1.example.com/models" << true;
        QTest::newRow("http localhost lookalike") << "http://localhost.example.com/models" << true;
        QTest::newRow("http 0.0.0.0") << "http://0.0.0.0:8000/models" << true;
    }
    void keyTransport()
    {
        QFETCH(QString, url);
        QFETCH(bool, refused);
        const auto refusal = plainHttpKeyRefusal(QUrl(url));
        QCOMPARE(bool(refusal), refused);
        if (refusal) {
            // The refusal must name the host, so that the user can tell which address is meant,
            // and must point to https as the way out.
            QVERIFY2(refusal->contains(QUrl(url).host()), qPrintable(*refusal));
            QVERIFY(refusal->contains("https"));
        }
    }

    void keyRefusalInEnglish()
    {
        test::English texts;
        QVERIFY(texts.ok());
        const auto refusal = plainHttpKeyRefusal(QUrl("http://llm.example.org/v1/models"));
        // The refusal text was already built while English was in force, so it stays English after
        // this call. The last comparison makes the same request again and expects Chinese, which
        // shows that the language is picked at each call.
        texts.end();
        QVERIFY(refusal);
        QCOMPARE(*refusal,
                 QString("The API key is not sent over plain http to llm.example.org — please use https"));
        QCOMPARE(*plainHttpKeyRefusal(QUrl("http://llm.example.org/v1/models")),
                 QString("API Key 不会经明文 http 发往 llm.example.org —— 请改用 https"));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated .moc must be included in this same
// file, after the class definition.
TESSARY_TEST_MAIN(TestAiDiagnose)
#include "tst_aidiagnose.moc"
