// The service check through the program's own network stack: a local
// stand-in service that logs every request's headers, silent listeners for
// the two time-outs, the application proxy, cancelling, and the official
// OpenAI client reading the same model list.
#include "ai/aiprofileshare.h"
#include "ai/verifier.h"
#include "core/logging.h"
#include "tests/ai/aitest.h"
#include "tests/support/eventorder.h"
#include "tests/support/testenv.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>

#include <memory>

using namespace tessary;
using test::compact;
using namespace tessary::aiprofile;

namespace {

// Most tests send this one key, and cleanupTestCase() searches the log files for exactly this
// text. A test that sends a different key is not covered by that search unless its key is added
// there too.
const QString kKey = QStringLiteral("sk-test-key-7c41e9d0");
using Extra = QList<QPair<QString, QString>>;

// Folds success and failure into one JSON object, so a data row can state either outcome and be
// compared as a single string. The latency is left out here, and checks() tests it on its own.
QJsonObject describe(const VerifyResult& r)
{
    if (r.ok) {
        QJsonObject ok = r.ok->toJson();
        ok.remove("latencyMs");  // varies
        return QJsonObject{{"ok", ok}};
    }
    return QJsonObject{{"error", r.error.toJson()}};
}

// Shared between a test and the callback it handed to verify(). The call counter sits beside the
// flag because the flag alone could not show that a callback ran twice.
struct VerifyOutcome {
    bool called = false;
    int calls = 0;
    VerifyResult result;
    // Time from just before verify() was called until the callback ran. timeOuts() uses it to tell
    // the two limits apart.
    qint64 elapsedMs = 0;
};

}  // namespace

class TestAiVerifier : public QObject {
    Q_OBJECT

    QProcess m_server;
    QString m_logPath;
    qint64 m_logOffset = 0;
    QString m_host;  // http://127.0.0.1:PORT
    quint16 m_port = 0;
    QTcpServer m_silent;
    int m_silentTaken = 0;  // connections the silent server has taken so far

    // Waits until the silent server has taken `count` connections more than
    // `before`: the checks that make them are under way.
    void waitForSilentConnections(int before, int count)
    {
        // The waiting macro keeps the event loop running, which is what lets the newConnection
        // handler raise the counter. A plain sleep here would never see it change.
        QTRY_VERIFY_WITH_TIMEOUT(m_silentTaken >= before + count, test::scaledMs(15000));
    }

    // Starts one check and returns its shared outcome; the callback must
    // never run inside verify().
    std::shared_ptr<VerifyOutcome> start(Verifier& verifier, const ServiceConfig& config,
                                   QObject* context)
    {
        // Outcome and clock are held by shared pointers that the callback copies. If a test gives
        // up waiting and returns, a callback arriving later still writes to live memory.
        auto out = std::make_shared<VerifyOutcome>();
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        verifier.verify(config, context, [out, clock](const VerifyResult& r) {
            out->called = true;
            ++out->calls;
            out->result = r;
            out->elapsedMs = clock->elapsed();
        });
        // QVERIFY2 leaves its function with a bare return, which a function returning a value
        // cannot contain, so it is wrapped in a lambda. A failure is recorded, but start() goes on
        // and returns the outcome. check() uses the same form.
        [&] { QVERIFY2(!out->called, "the callback ran inside verify()"); }();
        return out;
    }

    // Runs one check from start to end with its own verifier and context, and returns what the
    // callback received. If no callback comes in time, the failure is recorded and a default
    // VerifyResult is returned.
    VerifyResult check(const ServiceConfig& config)
    {
        Verifier verifier;
        QObject context;
        auto out = start(verifier, config, &context);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(out->called, test::scaledMs(30000)); }();
        // One more turn of the event loop, so that a second callback already waiting in the queue
        // is delivered before the calls are counted.
        QCoreApplication::processEvents();
        [&] { QCOMPARE(out->calls, 1); }();
        return out->result;
    }

    // The requests the stand-in has logged since the last call.
    QList<QJsonObject> takeLog()
    {
        // A log that cannot be opened gives the same empty list as a log without new requests.
        // Tests that expect a request notice this through the entry count.
        QList<QJsonObject> entries;
        QFile f(m_logPath);
        if (!f.open(QIODevice::ReadOnly))
            return entries;
        f.seek(m_logOffset);
        const QByteArray data = f.readAll();
        m_logOffset += data.size();
        // The newline that ends the last entry leaves an empty piece after the split, which the
        // check below drops. A line that is not valid JSON still counts as an entry, as an empty
        // object.
        for (const QByteArray& line : data.split('\n'))
            if (!line.trimmed().isEmpty())
                entries.append(QJsonDocument::fromJson(line).object());
        return entries;
    }

    // Sets only the four common fields. Tests that need a preset or extra settings assign those on
    // the returned copy.
    static ServiceConfig config(Protocol protocol, const QString& base, const QString& key,
                                const QString& model)
    {
        ServiceConfig c;
        c.protocol = protocol;
        c.baseUrl = base;
        c.apiKey = key;
        c.model = model;
        return c;
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName("Tessary");
        QCoreApplication::setOrganizationName("Tessary");
        initLogger();
        // cleanupTestCase() looks for this marker. Finding it proves that the files searched for
        // keys are the ones the logger wrote to; otherwise an empty folder would pass.
        qCInfo(txService) << "verifier test marker";

        m_logPath = QDir(test::testHome()).filePath("verifyserver.log");
        m_server.setProgram("python3");
        m_server.setArguments(
            {QStringLiteral(TESSARY_SOURCE_DIR) + "/tests/support/verifyserver.py", m_logPath});
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start();
        QVERIFY(m_server.waitForStarted(10000));
        // waitForStarted() only shows that python3 was launched. The complete first line is the
        // sign that the port is known, and nothing may use m_host before that.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), test::scaledMs(20000));
        m_port = quint16(m_server.readLine().trimmed().toUInt());
        // toUInt() gives 0 for text that is not a number, so this also catches a first line that
        // is something other than a port.
        QVERIFY(m_port > 0);
        m_host = QStringLiteral("http://127.0.0.1:%1").arg(m_port);

        // Accepts connections (the kernel completes them) and never answers.
        QVERIFY(m_silent.listen(QHostAddress::LocalHost));
        // Taken and kept open (children of the server), never answered.
        connect(&m_silent, &QTcpServer::newConnection, this, [this] {
            // Empties the whole queue on each signal, so connections that arrive together are all
            // counted.
            while (m_silent.nextPendingConnection())
                ++m_silentTaken;
        });
        // The presets named in later rows are looked up in this shared Spec. A load error is
        // reported here once instead of as many puzzling row failures.
        QVERIFY(Spec::instance().error.isEmpty());
    }

    void cleanupTestCase()
    {
        m_server.kill();
        m_server.waitForFinished(5000);
        // The key went through every path above; the log must not hold it.
        const QString logs = QFileInfo(logFilePath()).absolutePath();
        QVERIFY(!logFilePath().isEmpty());
        bool sawMarker = false;
        // Searches every file in the log's folder and below it, not just the current log file, so
        // a key written to a neighbouring file is found as well.
        QDirIterator it(logs, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray text = f.readAll();
            QVERIFY2(!text.contains(kKey.toUtf8()), qPrintable(f.fileName()));
            // The second key is the one sharingLeavesNoKeyInTheLog() exports and parses.
            QVERIFY2(!text.contains("sk-shared-6d2f"), qPrintable(f.fileName()));
            // One file with the marker is enough; the other files in the folder need not contain
            // it.
            sawMarker = sawMarker || text.contains("verifier test marker");
        }
        QVERIFY(sawMarker);
    }

    void effectiveBase_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("expected");  // "<none>": no base
        const int oa = int(Protocol::OpenAiCompatible);
        const int an = int(Protocol::Anthropic);
        QTest::newRow("own base, trimmed") << oa << "  https://h/v1  " << "" << "https://h/v1";
        // A base of blanks counts as empty after trimming, so the preset's endpoint takes over.
        QTest::newRow("preset endpoint") << oa << " " << "deepseek" << "https://api.deepseek.com/v1";
        QTest::newRow("own base wins") << oa << "https://h" << "deepseek" << "https://h";
        QTest::newRow("preset without endpoint") << oa << "" << kCustomPresetKey << "<none>";
        QTest::newRow("unknown preset") << oa << "" << "nope" << "<none>";
        QTest::newRow("nothing") << oa << "" << "" << "<none>";
        QTest::newRow("openai bare host unchanged") << oa << "https://h" << "" << "https://h";
        QTest::newRow("anthropic bare host") << an << "https://h" << "" << "https://h/v1";
        QTest::newRow("anthropic marked") << an << "https://h/raw#" << "" << "https://h/raw";
        QTest::newRow("anthropic versioned") << an << "https://h/v1" << "" << "https://h/v1";
        QTest::newRow("anthropic official preset")
            << an << "" << "anthropic_official" << "https://api.anthropic.com/v1";
    }
    void effectiveBase()
    {
        QFETCH(int, protocol);
        QFETCH(QString, base);
        QFETCH(QString, preset);
        QFETCH(QString, expected);
        ServiceConfig c = config(static_cast<Protocol>(protocol), base, "", "");
        // Rows with an empty preset leave the field at its default instead of storing an empty
        // name.
        if (!preset.isEmpty())
            c.presetKey = preset;
        const auto got = Verifier::effectiveBase(c, Spec::instance());
        // A missing base is turned into the text the rows use for it, so both cases go through one
        // comparison.
        QCOMPARE(got.value_or("<none>"), expected);
    }

    void proxyHint_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("hint");
        QTest::newRow("openai") << "https://api.openai.com/v1/models" << true;
        // Scheme and host are matched without regard to capitals.
        QTest::newRow("anthropic, capitals") << "HTTPS://API.Anthropic.com/v1/models" << true;
        QTest::newRow("google") << "https://generativelanguage.googleapis.com/v1beta/openai/models"
                                << true;
        QTest::newRow("openrouter") << "https://openrouter.ai/api/v1/models" << true;
        QTest::newRow("groq") << "https://api.groq.com/openai/v1/models" << true;
        QTest::newRow("xai") << "https://api.x.ai/v1/models" << true;
        QTest::newRow("deepseek") << "https://api.deepseek.com/v1/models" << false;
        QTest::newRow("local") << "http://127.0.0.1:8000/v1/models" << false;
    }
    void proxyHint()
    {
        QFETCH(QString, url);
        QFETCH(bool, hint);
        QCOMPARE(Verifier::needsProxyHint(url), hint);
    }

    // Refusals that need no request: answered later all the same, never
    // inside verify(), and nothing reaches the stand-in.
    void refusedWithoutRequest_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<Extra>("extra");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonObject>("error");
        QTest::newRow("no base, no preset")
            << "" << "" << Extra{} << kKey
            << QJsonObject{{"code", "missing_extra_field"}, {"key", "base_url"}};
        QTest::newRow("preset without endpoint")
            << " " << kCustomPresetKey << Extra{} << kKey
            << QJsonObject{{"code", "missing_extra_field"}, {"key", "base_url"}};
        QTest::newRow("required extra setting empty")
            << "LOCAL" << "volc_tts" << Extra{{"appid", " "}} << kKey
            << QJsonObject{{"code", "missing_extra_field"}, {"key", "appid"}};
        QTest::newRow("key over plain http to another host")
            << "http://models.example.test/v1" << "" << Extra{} << kKey
            << QJsonObject{{"code", "malformed"},
                           {"detail", "API Key 不会经明文 http 发往 models.example.test —— 请改用 https"}};
        // A private network address gets no exception. The space before the key shows that padding
        // does not hide it from the rule.
        QTest::newRow("key over plain http to a private address")
            << "http://192.168.7.7:8000/v1" << "" << Extra{} << " " + kKey
            << QJsonObject{{"code", "malformed"},
                           {"detail", "API Key 不会经明文 http 发往 192.168.7.7 —— 请改用 https"}};
    }
    void refusedWithoutRequest()
    {
        QFETCH(QString, base);
        QFETCH(QString, preset);
        QFETCH(Extra, extra);
        QFETCH(QString, key);
        QFETCH(QJsonObject, error);
        takeLog();
        ServiceConfig c = config(Protocol::OpenAiCompatible,
                                 base == "LOCAL" ? m_host + "/oa/v1" : base, key, "");
        if (!preset.isEmpty())
            c.presetKey = preset;
        c.extra = extra;
        // Refused before anything is sent: no request exists once verify() returns.
        Verifier verifier;
        QObject context;
        auto out = start(verifier, c, &context);
        // findChildren() searches the whole tree below the verifier, so a reply owned by a helper
        // object inside it would be found too.
        QVERIFY(verifier.findChildren<QNetworkReply*>().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(out->called, test::scaledMs(30000));
        // Lets anything still posted run before the count, so a second answer to the same refusal
        // would show.
        QVERIFY(test::deliverPosted());
        QCOMPARE(out->calls, 1);
        QCOMPARE(compact(describe(out->result)), compact(QJsonObject{{"error", error}}));
        QVERIFY(takeLog().isEmpty());
    }

    void checks_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("base");  // "@" is the stand-in's http://127.0.0.1:PORT
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("path");  // the one request the stand-in must see
        QTest::addColumn<QJsonObject>("expected");
        const int oa = int(Protocol::OpenAiCompatible);
        const int an = int(Protocol::Anthropic);
        // Builds the expected limits with the same toJson() that describe() prints through, so the
        // rows depend on the numbers and the source, not on the JSON layout.
        auto limits = [](qint64 cw, qint64 mo) {
            TokenLimits t = TokenLimits::make(quint32(cw), quint32(mo), LimitSource::Endpoint);
            return t.toJson();
        };
        // Pairs of model id and limits. gpt-4o-mini is in the model list below but not here,
        // because a model without known limits gets no entry.
        const QJsonArray openAiLimits{QJsonArray{"gpt-4o", limits(128000, 16384)},
                                      QJsonArray{"o3-mini", limits(200000, 100000)}};
        const QJsonArray openAiModels{"gpt-4o", "gpt-4o-mini", "o3-mini"};
        // Models the service lists but the check sets aside. They are reported by name, and okOf()
        // derives the count from this list, here 2.
        const QJsonArray openAiDropped{"text-embedding-3-small", "whisper-1"};
        auto okOf = [](const QJsonArray& models, const QJsonArray& dropped, bool inList,
                       const QJsonValue& lim, const QJsonArray& modelLimits) {
            return QJsonObject{{"ok", QJsonObject{{"models", models},
                                                  {"dropped", dropped.size()},
                                                  {"droppedModels", dropped},
                                                  {"modelInList", inList},
                                                  {"limits", lim},
                                                  {"modelLimits", modelLimits}}}};
        };
        const QJsonArray claude{"claude-sonnet-4-5", "claude-haiku-4-5"};
        const QJsonValue none(QJsonValue::Null);

        QTest::newRow("openai list") << oa << "@/oa/v1" << kKey << "gpt-4o" << "/oa/v1/models"
                                     << okOf(openAiModels, openAiDropped, true,
                                             limits(128000, 16384), openAiLimits);
        // The slash at the end of the base must not be doubled: /oa/v1/ still leads to
        // /oa/v1/models. An unlisted model does not fail the check; it gives modelInList false and
        // null limits.
        QTest::newRow("openai, model not listed")
            << oa << "@/oa/v1/" << kKey << "gpt-5" << "/oa/v1/models"
            << okOf(openAiModels, openAiDropped, false, none, openAiLimits);
        // The model name is trimmed before the lookup, so the padded name finds its entry and its
        // limits.
        QTest::newRow("openai, limits from top_provider")
            << oa << "@/oa/v1" << kKey << " o3-mini " << "/oa/v1/models"
            << okOf(openAiModels, openAiDropped, true, limits(200000, 100000), openAiLimits);
        // With no model given there is nothing to miss, so modelInList is true while the limits
        // stay null.
        QTest::newRow("openai, no model, no key") << oa << "@/oa/v1" << "" << "" << "/oa/v1/models"
                                                  << okOf(openAiModels, openAiDropped, true, none,
                                                          openAiLimits);
        QTest::newRow("anthropic, bare host") << an << "@" << kKey << "claude-sonnet-4-5"
                                              << "/v1/models"
                                              << okOf(claude, {}, true, none, {});
        QTest::newRow("anthropic, marked base") << an << "@/anraw#" << kKey << "claude-x"
                                                << "/anraw/models"
                                                << okOf(claude, {}, false, none, {});
        QTest::newRow("anthropic, no key") << an << "@/an/v1" << "  " << "" << "/an/v1/models"
                                           << okOf(claude, {}, true, none, {});
        // An empty list cannot prove that a model is absent, so modelInList is true although "m"
        // was asked for. A JSON answer without any list, in the next row, is treated the same way.
        QTest::newRow("empty model list") << oa << "@/empty" << kKey << "m" << "/empty/models"
                                          << okOf({}, {}, true, none, {});
        QTest::newRow("json without a list") << oa << "@/nolist" << kKey << "m"
                                             << "/nolist/models" << okOf({}, {}, true, none, {});
        QTest::newRow("401") << oa << "@/e401" << kKey << "m" << "/e401/models"
                             << QJsonObject{{"error", QJsonObject{{"code", "auth_failed"},
                                                                  {"detail", "Incorrect API key provided"}}}};
        // The service repeats the key twice in its message, and both places must be masked before
        // the text reaches the caller. The key is configured with leading blanks but sent trimmed,
        // so the masking has to match the trimmed form.
        QTest::newRow("401 quoting the key")
            << oa << "@/echo401" << "  " + kKey << "m" << "/echo401/models"
            << QJsonObject{{"error", QJsonObject{{"code", "auth_failed"},
                                                 {"detail", "Incorrect API key provided: ***. Check *** again."}}}};
        QTest::newRow("401 quoting the key, anthropic")
            << an << "@/echo401#" << kKey << "m" << "/echo401/models"
            << QJsonObject{{"error", QJsonObject{{"code", "auth_failed"},
                                                 {"detail", "Incorrect API key provided: ***. Check *** again."}}}};
        // Gives the same code as a 401, and the message is still picked out although the error
        // body is shaped differently.
        QTest::newRow("403, anthropic-style body")
            << oa << "@/e403" << kKey << "m" << "/e403/models"
            << QJsonObject{{"error", QJsonObject{{"code", "auth_failed"},
                                                 {"detail", "Your key may not list models"}}}};
        // A base without a version gets a suggestion with /v1 added. The next row already ends in
        // /v1, so there is nothing to suggest and the field is null.
        QTest::newRow("404 at a bare host")
            << oa << "@" << kKey << "m" << "/models"
            << QJsonObject{{"error", QJsonObject{{"code", "not_found"},
                                                 {"requested_url", "@/models"},
                                                 {"suggested_url", "@/v1"}}}};
        QTest::newRow("404 at a versioned base")
            << oa << "@/nothing/v1" << kKey << "m" << "/nothing/v1/models"
            << QJsonObject{{"error", QJsonObject{{"code", "not_found"},
                                                 {"requested_url", "@/nothing/v1/models"},
                                                 {"suggested_url", none}}}};
        // A redirect ends the check with only its status as detail. The path column together with
        // the count of one request shows that the target was not visited.
        QTest::newRow("301 not followed")
            << oa << "@/r301" << kKey << "m" << "/r301/models"
            << QJsonObject{{"error", QJsonObject{{"code", "malformed"}, {"detail", "HTTP 301"}}}};
        QTest::newRow("302 not followed")
            << an << "@/r302#" << kKey << "m" << "/r302/models"
            << QJsonObject{{"error", QJsonObject{{"code", "malformed"}, {"detail", "HTTP 302"}}}};
        // A web page instead of JSON is taken as a sign of a wrong address, despite status 200. It
        // is reported like a 404, with the /v1 suggestion.
        QTest::newRow("html page at 200")
            << oa << "@/html" << kKey << "m" << "/html/models"
            << QJsonObject{{"error", QJsonObject{{"code", "not_found"},
                                                 {"requested_url", "@/html/models"},
                                                 {"suggested_url", "@/html/v1"}}}};
        // A transfer that stops halfway counts as a connection problem, not as a malformed answer.
        QTest::newRow("body breaks off")
            << oa << "@/cut" << kKey << "m" << "/cut/models"
            << QJsonObject{{"error", QJsonObject{{"code", "unreachable"}, {"proxy_hint", false}}}};
    }
    void checks()
    {
        QFETCH(int, protocol);
        QFETCH(QString, base);
        QFETCH(QString, key);
        QFETCH(QString, model);
        QFETCH(QString, path);
        QFETCH(QJsonObject, expected);
        takeLog();
        const auto proto = static_cast<Protocol>(protocol);
        // replace() changes base in place. The expected text gets the same replacement two lines
        // on, so addresses with the run's own port compare equal.
        const VerifyResult r = check(config(proto, base.replace("@", m_host), key, model));
        QString want = compact(expected);
        want.replace("@", m_host);
        QCOMPARE(compact(describe(r)), want);
        if (r.ok)
            QVERIFY(r.ok->latencyMs < test::scaledMs(30000));

        // Exactly one GET, with exactly the headers the protocol asks for.
        const QList<QJsonObject> log = takeLog();
        // A count of one rules out silent retries as well as followed redirects.
        QCOMPARE(log.size(), 1);
        const QJsonObject request = log.first();
        QCOMPARE(request.value("method").toString(), QString("GET"));
        QCOMPARE(request.value("path").toString(), path);
        const QJsonObject headers = request.value("headers").toObject();
        const QString trimmedKey = key.trimmed();
        if (proto == Protocol::Anthropic) {
            QCOMPARE(headers.value("anthropic-version").toString(), QString("2023-06-01"));
            // Without a key the header must be missing altogether, not sent empty. The other
            // protocol's branch holds authorization to the same rule.
            QCOMPARE(headers.contains("x-api-key"), !trimmedKey.isEmpty());
            if (!trimmedKey.isEmpty())
                QCOMPARE(headers.value("x-api-key").toString(), trimmedKey);
            QVERIFY(!headers.contains("authorization"));
        } else {
            QVERIFY(!headers.contains("anthropic-version"));
            QVERIFY(!headers.contains("x-api-key"));
            QCOMPARE(headers.contains("authorization"), !trimmedKey.isEmpty());
            if (!trimmedKey.isEmpty())
                QCOMPARE(headers.value("authorization").toString(), "Bearer " + trimmedKey);
        }
    }

    // What curl sees is a redirect with somewhere to go; the check reports it
    // as it came instead of going there.
    void redirectAsCurlSeesIt()
    {
        QByteArray headers;
        QCOMPARE(test::runProgram("curl", {"-s", "-D", "-", "-o", "/dev/null",
                                           m_host + "/r302/models"},
                                  &headers),
                 0);
        QVERIFY2(headers.startsWith("HTTP/1.1 302"), headers.constData());
        QVERIFY2(headers.contains(("Location: " + m_host + "/oa/v1/models").toUtf8()),
                 headers.constData());
        // Discards the log entry that curl's own request has just made.
        takeLog();
        const VerifyResult r = check(config(Protocol::OpenAiCompatible, m_host + "/r302", kKey, ""));
        QVERIFY(!r.ok);
        QCOMPARE(r.error.code, VerifyError::Code::Malformed);
        QCOMPARE(r.error.detail, QString("HTTP 302"));
        const QList<QJsonObject> log = takeLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().value("path").toString(), QString("/r302/models"));
    }

    void refusedConnectionIsUnreachable()
    {
        // Listening briefly and closing again yields a port number that was free a moment ago, so
        // the connection is refused at once instead of running into a time-out.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closed = probe.serverPort();
        probe.close();
        const VerifyResult r = check(config(Protocol::OpenAiCompatible,
                                            QStringLiteral("http://127.0.0.1:%1/v1").arg(closed),
                                            kKey, "m"));
        const QString want = R"({"error":{"code":"unreachable","proxy_hint":false}})";
        QCOMPARE(compact(describe(r)), want);
    }

    // The check has no proxy of its own: it goes wherever the application's
    // proxy sends it. The stand-in answers absolute-form requests as a proxy.
    void usesTheApplicationProxy()
    {
        takeLog();
        // This setting holds for the whole process. It is put back right after the check and
        // before the first assertion, because a failing assertion returns from the test and would
        // leave later tests going through the proxy.
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", m_port));
        // The key has to be empty here, since a key over plain http to this host is refused before
        // anything is sent.
        const VerifyResult r =
            check(config(Protocol::OpenAiCompatible, "http://models.example.test/oa/v1", "", ""));
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        QVERIFY2(r.ok, qPrintable(compact(describe(r))));
        QCOMPARE(r.ok->models, QStringList({"gpt-4o", "gpt-4o-mini", "o3-mini"}));
        const QList<QJsonObject> log = takeLog();
        QCOMPARE(log.size(), 1);
        // A client that talks to a proxy puts the full address in its request line. Seeing it in
        // the log shows that the request came by way of the proxy.
        QCOMPARE(log.first().value("target").toString(),
                 QString("http://models.example.test/oa/v1/models"));
    }

    // The official OpenAI client reads the same ids from the same server.
    void openAiClientReadsTheSameList_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("protocol");
        QTest::newRow("openai-style list") << "/oa/v1" << int(Protocol::OpenAiCompatible);
        QTest::newRow("anthropic-style list") << "/an/v1" << int(Protocol::Anthropic);
    }
    void openAiClientReadsTheSameList()
    {
        QFETCH(QString, path);
        QFETCH(int, protocol);
        const QString script = QStringLiteral(TESSARY_BINARY_DIR) + "/tests/ai/node-verify/models.cjs";
        QVERIFY2(QFile::exists(QStringLiteral(TESSARY_BINARY_DIR)
                               + "/tests/ai/node-verify/node_modules/openai/package.json"),
                 "the pinned openai package is not installed (fixture tst_aiverifier_npm)");
        QByteArray out;
        QByteArray err;
        QCOMPARE(test::runProgram("node", {script, m_host + path, kKey}, &out, &err, 30000), 0);
        const QJsonArray peerIds = QJsonDocument::fromJson(out).array();
        // Two empty lists would compare equal at the end, so an empty answer from the client has
        // to fail here.
        QVERIFY2(!peerIds.isEmpty(), err.constData());
        QStringList peer;
        for (const QJsonValue& v : peerIds)
            peer << v.toString();

        const VerifyResult r = check(config(static_cast<Protocol>(protocol), m_host + path, kKey, ""));
        QVERIFY(r.ok);
        // The client returns every id the service lists, while the check splits them into kept and
        // dropped ones. Joining the two parts and sorting both sides makes the comparison
        // independent of that split and of the order.
        QStringList ours = r.ok->models + r.ok->droppedModels;
        ours.sort();
        peer.sort();
        QCOMPARE(ours, peer);
    }

    // A listener that accepts and never answers: over http the request is
    // sent, so only the overall limit ends it; over https the handshake never
    // finishes, so the send limit does. Both run at once.
    void timeOuts()
    {
        Verifier verifier;
        QObject context;
        const QString silent = QStringLiteral("127.0.0.1:%1/v1").arg(m_silent.serverPort());
        auto plain = start(verifier, config(Protocol::OpenAiCompatible, "http://" + silent, kKey, "m"),
                           &context);
        auto tls = start(verifier, config(Protocol::Anthropic, "https://" + silent, kKey, "m"),
                         &context);
        QTRY_VERIFY_WITH_TIMEOUT(tls->called, test::scaledMs(60000));
        // The http check must still be running when the https one ends, which shows that the two
        // were not ended by one common limit.
        QVERIFY(!plain->called);
        QTRY_VERIFY_WITH_TIMEOUT(plain->called, test::scaledMs(60000));
        const QString unreachable = R"({"error":{"code":"unreachable","proxy_hint":false}})";
        QCOMPARE(compact(describe(tls->result)), unreachable);
        QCOMPARE(compact(describe(plain->result)), unreachable);
        qInfo("send limit after %lld ms, overall limit after %lld ms", tls->elapsedMs,
              plain->elapsedMs);
        // Neither limit early, and the send limit (the https call) before the
        // overall one: each ended by its own limit, however busy the machine.
        QVERIFY2(tls->elapsedMs >= 9900 && tls->elapsedMs < plain->elapsedMs,
                 qPrintable(QString::number(tls->elapsedMs)));
        QVERIFY2(plain->elapsedMs >= 19900, qPrintable(QString::number(plain->elapsedMs)));
        QCOMPARE(tls->calls, 1);
        QCOMPARE(plain->calls, 1);
    }

    void cancelAllDropsRunningChecksOnly()
    {
        Verifier verifier;
        QObject context;
        const QString silent = QStringLiteral("http://127.0.0.1:%1/v1").arg(m_silent.serverPort());
        // The counter is never reset, so its present value is the starting point for the wait
        // below.
        const int taken = m_silentTaken;
        auto a = start(verifier, config(Protocol::OpenAiCompatible, silent, kKey, ""), &context);
        auto b = start(verifier, config(Protocol::Anthropic, silent, kKey, ""), &context);
        // Both checks must have reached the server before cancelAll(), or the test would not show
        // what happens to checks already on their way.
        waitForSilentConnections(taken, 2);
        // A refusal is posted to the context at once; once posted it is
        // delivered, cancelled or not.
        auto posted = start(verifier, config(Protocol::OpenAiCompatible, "", kKey, ""), &context);
        verifier.cancelAll();
        // Cancelling does not use the verifier up: a check started afterwards runs to a normal
        // answer. Waiting for it also gives a stray callback from the cancelled ones time to
        // appear.
        auto after = start(verifier, config(Protocol::OpenAiCompatible, m_host + "/oa/v1", kKey, ""),
                           &context);
        QTRY_VERIFY_WITH_TIMEOUT(after->called, test::scaledMs(15000));
        QVERIFY(after->result.ok);
        // The replies have to be settled before the two negative assertions, which would otherwise
        // prove only that nothing had arrived yet.
        QVERIFY(test::repliesSettled(&verifier));
        QVERIFY(!a->called);
        QVERIFY(!b->called);
        QVERIFY(posted->called);
        QCOMPARE(after->calls, 1);
    }

    void destroyedContextGetsNoCallback()
    {
        Verifier verifier;
        QObject live;
        auto* doomed = new QObject;
        auto gone = start(verifier, config(Protocol::OpenAiCompatible, m_host + "/oa/v1", kKey, ""),
                          doomed);
        // The same doomed context takes one check that needs the network and one that is refused
        // at once, so both ways of answering are covered. No event loop runs between these calls
        // and the delete.
        auto goneEarly = start(verifier, config(Protocol::OpenAiCompatible, "", kKey, ""), doomed);
        delete doomed;
        // A null context means that the callback is never run, not that it runs without an owner.
        auto noContext = start(verifier, config(Protocol::OpenAiCompatible, m_host + "/oa/v1", kKey, ""),
                               nullptr);
        auto other = start(verifier, config(Protocol::OpenAiCompatible, m_host + "/oa/v1", kKey, ""),
                           &live);
        QTRY_VERIFY_WITH_TIMEOUT(other->called, test::scaledMs(15000));
        QVERIFY(test::repliesSettled(&verifier));
        QVERIFY(!gone->called);
        QVERIFY(!goneEarly->called);
        QVERIFY(!noContext->called);
    }

    // A context destroyed after the answer was posted to it still gets no call.
    void contextDestroyedAfterPosting()
    {
        Verifier verifier;
        auto* doomed = new QObject;
        auto out = start(verifier, config(Protocol::OpenAiCompatible, "", kKey, ""), doomed);
        // The refusal is posted at once; the context goes before the event loop runs.
        delete doomed;
        // Without this step the posted answer would never get its chance to run, and the assertion
        // below would hold for the wrong reason.
        QVERIFY(test::deliverPosted());
        QVERIFY(!out->called);
    }

    void destroyingTheVerifierEndsItsChecks()
    {
        QObject context;
        auto verifier = std::make_unique<Verifier>();
        const QString silent = QStringLiteral("http://127.0.0.1:%1/v1").arg(m_silent.serverPort());
        const int taken = m_silentTaken;
        auto a = start(*verifier, config(Protocol::OpenAiCompatible, silent, kKey, ""), &context);
        // mid(4) cuts off "http", so the same address is used again with https in front. One check
        // is then waiting for an answer and the other is still in its handshake when the verifier
        // goes.
        auto b = start(*verifier, config(Protocol::Anthropic, "https" + silent.mid(4), kKey, ""),
                       &context);
        waitForSilentConnections(taken, 2);
        // The context outlives the verifier here, so the silence that follows is due to the
        // verifier's end and not to a missing receiver.
        verifier.reset();
        QVERIFY(test::deliverPosted());
        QVERIFY(!a->called);
        QVERIFY(!b->called);
    }

    // Sharing a profile carries its key in the text; nothing of it may reach the log.
    void sharingLeavesNoKeyInTheLog()
    {
        AiProfile p;
        p.name = "Shared";
        p.provider = "custom";
        p.endpoint = m_host + "/oa/v1";
        p.model = "gpt-4o";
        const QString text = AiProfileShare::exportToText(p, "sk-shared-6d2f");
        const auto r = AiProfileShare::parseFromText(text);
        QVERIFY(r.ok);
        // Getting the key back proves that the exported text really carries it, which gives the
        // log search in cleanupTestCase() something to find.
        QCOMPARE(r.items.first().apiKey, QString("sk-shared-6d2f"));
        // The appended words make the text unreadable and repeat the key in the part that cannot
        // be parsed, where an error message might quote it.
        const auto bad = AiProfileShare::parseFromText(text + " trailing sk-shared-6d2f");
        QVERIFY(!bad.ok);
        // Looks for the beginning of the key only, so a message that quotes it cut short fails as
        // well.
        QVERIFY(!AiProfileShare::describeParseError(bad.error).contains("sk-shared"));
    }
};

TESSARY_TEST_MAIN(TestAiVerifier)
#include "tst_aiverifier.moc"
