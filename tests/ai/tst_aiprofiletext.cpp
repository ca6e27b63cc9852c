// The shareable profile text: the canonical writer checked against jq and
// python's json, the reader's aliases, type checks and error codes, and the
// import and export of our own profiles with the user's sentences for errors.
#include "ai/aiprofile.h"
#include "ai/aiprofileshare.h"
#include "ai/profiletext.h"
#include "tests/ai/aitest.h"
#include "tests/support/english.h"
#include "tests/support/testenv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <limits>

using namespace tessary;
using test::compact;
using namespace tessary::aiprofile;

namespace {

// Text that is not a JSON object yields an empty object, so a broken export shows up as missing
// members in the comparison that follows.
QJsonObject parseObject(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// One result as a comparable text: {"ok": ...} or {"error": ...}.
QJsonObject describe(const ParseResult& r)
{
    // The optional ok decides the shape: set, it holds the profiles that were read; empty, the
    // error member says why the text was refused. Turning both into JSON lets one table hold
    // successes and failures.
    if (r.ok)
        return QJsonObject{{"ok", r.ok->toJson()}};
    return QJsonObject{{"error", r.error.toJson()}};
}

// Lists the seven members a parsed profile writes out. Both the protocol reached and the provider
// word as it stood in the text are given, because the two can differ, as when custom with a claude
// model ends up as anthropic.
QJsonObject prof(const QString& name, const QString& protocol, const QString& raw,
                 const QString& base, const QString& key, const QString& model,
                 bool fallback = false)
{
    return QJsonObject{{"name", name},       {"protocol", protocol}, {"rawProvider", raw},
                       {"baseUrl", base},    {"apiKey", key},        {"model", model},
                       {"modelFallback", fallback}};
}

// The defaults describe a single profile: nothing skipped and no bundle. Bundle rows must pass
// true even when nothing was skipped.
QJsonObject okOf(const QList<QJsonObject>& profiles, int skipped = 0, bool bundle = false)
{
    QJsonArray list;
    for (const auto& p : profiles)
        list.append(p);
    return QJsonObject{
        {"ok", QJsonObject{{"profiles", list}, {"skipped", skipped}, {"bundle", bundle}}}};
}

// Members are compared along with the code, so a row must name exactly what that error writes. The
// order given does not matter, since QJsonObject keeps its keys sorted.
QJsonObject errOf(const QString& code, const QJsonObject& members = {})
{
    QJsonObject e = members;
    e.insert("code", code);
    return QJsonObject{{"error", e}};
}

QJsonObject invalid(const QString& detail)
{
    return errOf("invalid_json", {{"detail", detail}});
}

// The protocol words the reader reports, distinct from the provider words in the text: "openai"
// there becomes openai_compatible here.
const QString kOa = QStringLiteral("openai_compatible");
const QString kAn = QStringLiteral("anthropic");

// Puts the script and its input into two files of the temp folder, under names that each call
// overwrites, and runs python3 with the input's path as its first argument. Returns the exit code,
// or -1 if a file cannot be written, so callers compare with 0. A failed assert in a script gives
// a non-zero code, and its message appears as a warning.
int runPython(const QString& code, const QByteArray& input, QByteArray* out)
{
    QByteArray err;
    const QString script = QDir::temp().filePath("tessary-profiletext-check.py");
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    f.write(code.toUtf8());
    // Closing flushes the text to disk; python3 opens the file by name and could otherwise find it
    // empty or cut short.
    f.close();
    QFile in(QDir::temp().filePath("tessary-profiletext-input.txt"));
    if (!in.open(QIODevice::WriteOnly))
        return -1;
    in.write(input);
    in.close();
    const int rc = test::runProgram("python3", {script, in.fileName()}, out, &err);
    if (rc != 0)
        qWarning("python3: %s", err.constData());
    return rc;
}

}  // namespace

class TestAiProfileText : public QObject {
    Q_OBJECT

private slots:
    void asciiLowerFoldsOnlyAscii()
    {
        // Accented, Greek and full-width letters must come through untouched. A Unicode
        // lower-casing would change Ä, É and Σ, so QString::toLower cannot stand in for this
        // function.
        QCOMPARE(textutil::asciiLower("OpenAI-GPT Ä É Σ ｚ"), QString("openai-gpt Ä É Σ ｚ"));
        QCOMPARE(textutil::asciiLower(""), QString());
    }

    void canonicalText()
    {
        // Keys are sorted at both levels (data, kind, v and apiKey to provider) with no spaces.
        // This is compared as raw text, so a change in order or spacing fails even though the JSON
        // would mean the same.
        const QString want =
            R"({"data":{"apiKey":"sk-1","baseURL":"https://api.deepseek.com/v1","model":"deepseek-flash","name":"DeepSeek","provider":"openai"},"kind":"ai.profile","v":1})";
        QCOMPARE(toProfile("DeepSeek", Protocol::OpenAiCompatible, "https://api.deepseek.com/v1",
                           "sk-1", "deepseek-flash"),
                 want);
        // An empty model is written as an empty string and not left out, so the data section has
        // the same five members in both cases.
        QCOMPARE(parseObject(toProfile("c", Protocol::Anthropic, "b", "k", "")).value("data")
                     .toObject(),
                 QJsonObject({{"apiKey", "k"}, {"baseURL", "b"}, {"model", ""}, {"name", "c"},
                              {"provider", "anthropic"}}));
        // Nothing is trimmed on the way out.
        QCOMPARE(parseObject(toProfile(" n ", Protocol::OpenAiCompatible, " b ", " k ", " m "))
                     .value("data")
                     .toObject()
                     .value("name")
                     .toString(),
                 QString(" n "));
    }

    // jq's own canonical form (sorted keys, compact) equals ours byte for
    // byte, and python's json reads back exactly what was passed in.
    void canonicalTextAgainstPeers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "My service" << "sk-abc";
        QTest::newRow("cjk and emoji") << QString::fromUtf8("深度求索 😀 服务") << "sk-中文";
        QTest::newRow("quotes and backslashes") << "a \"quoted\" \\ name / x" << "k\\\"y";
        // A tab, a line break and the control character 1 must be escaped inside a JSON string.
        // The writer has to choose the same escapes as jq for the texts to match byte for byte.
        QTest::newRow("control characters") << QString("tab\there\nline\x01") << "k\r\n";
        QTest::newRow("empty") << "" << "";
    }
    void canonicalTextAgainstPeers()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        const QString text = toProfile(name, Protocol::Anthropic, "https://h/v1#", key, "claude-x");
        QFile in(QDir::temp().filePath("tessary-profile.json"));
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write(text.toUtf8());
        in.close();
        QByteArray jqOut;
        // The -c option asks for compact output and -S for sorted keys, the two properties the
        // writer promises. jq ends its output with a line break, which trimmed() removes; the text
        // itself ends in a brace, so nothing of it is lost.
        QCOMPARE(test::runProgram("jq", {"-cS", ".", in.fileName()}, &jqOut), 0);
        QCOMPARE(QString::fromUtf8(jqOut).trimmed(), text);

        QByteArray pyOut;
        // In Python both True and 1.0 equal 1, so the script also checks that v is really an int.
        // json.dumps escapes non-ASCII letters by default, which keeps its output independent of
        // the console's encoding.
        QCOMPARE(runPython("import json,sys\n"
                           "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                           "e=d['data']\n"
                           "assert d['kind']=='ai.profile' and d['v']==1 and type(d['v']) is int\n"
                           "sys.stdout.write(json.dumps([e['name'],e['apiKey'],e['provider'],"
                           "e['baseURL'],e['model']]))\n",
                           text.toUtf8(), &pyOut),
                 0);
        QCOMPARE(QJsonDocument::fromJson(pyOut).array(),
                 QJsonArray({name, key, "anthropic", "https://h/v1#", "claude-x"}));
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("model");
        QTest::newRow("openai") << int(Protocol::OpenAiCompatible) << "gpt-4o";
        QTest::newRow("anthropic") << int(Protocol::Anthropic) << "claude-sonnet-5";
        // Neither the address nor the model hints at Anthropic here, so the provider word alone
        // has to carry the protocol through.
        QTest::newRow("anthropic, other model") << int(Protocol::Anthropic) << "my-proxy-model";
        // Our own word decides: a claude model behind an OpenAI-compatible
        // gateway stays OpenAI-compatible.
        QTest::newRow("openai with a claude model")
            << int(Protocol::OpenAiCompatible) << "claude-sonnet-5";
        QTest::newRow("empty model") << int(Protocol::OpenAiCompatible) << "";
    }
    void roundTrip()
    {
        QFETCH(int, protocol);
        QFETCH(QString, model);
        const auto proto = static_cast<Protocol>(protocol);
        // The default model passed in is empty, so a profile without a model comes back empty with
        // modelFallback set. The flag reports that the text named no model, not that a substitute
        // was found.
        const ParseResult r =
            parseProfiles(toProfile("Name", proto, "https://gw.example.com/v1", "sk-9", model), "");
        QVERIFY(r.ok);
        QCOMPARE(r.ok->profiles.size(), 1);
        const ParsedProfile& p = r.ok->profiles.first();
        QCOMPARE(p.name, QString("Name"));
        QCOMPARE(p.baseUrl, QString("https://gw.example.com/v1"));
        QCOMPARE(p.apiKey, QString("sk-9"));
        QCOMPARE(p.model, model);
        QCOMPARE(p.modelFallback, model.isEmpty());
        QCOMPARE(p.protocol, proto);
    }

    void reading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("defaultModel");
        QTest::addColumn<QJsonObject>("expected");

        // Reused further down inside an array, a code fence, trailing text and white space, so
        // those rows differ from a good text only by what surrounds it.
        const QString canonical =
            R"({"kind":"ai.profile","v":1,"data":{"name":"DS","provider":"openai","baseURL":"https://api.deepseek.com/v1","apiKey":"sk-1","model":"deepseek-flash"}})";
        const QJsonObject ds =
            prof("DS", kOa, "openai", "https://api.deepseek.com/v1", "sk-1", "deepseek-flash");
        QTest::newRow("canonical") << canonical << "dflt" << okOf({ds});
        QTest::newRow("aliases baseUrl, api_key")
            << R"({"kind":"ai.profile","v":1,"data":{"name":"DS","provider":"openai","baseUrl":"https://api.deepseek.com/v1","api_key":"sk-1","model":"deepseek-flash"}})"
            << "" << okOf({ds});
        // This text also has no v member, and a missing version is accepted as readable.
        QTest::newRow("alias base_url")
            << R"({"kind":"ai.profile","data":{"name":"DS","provider":"openai","base_url":"https://api.deepseek.com/v1","apiKey":"sk-1","model":"deepseek-flash"}})"
            << "" << okOf({ds});
        // A null member counts as absent, so baseURL and base_url together are no duplicate here
        // and the second one is used. With no provider word the protocol falls back to
        // OpenAI-compatible.
        QTest::newRow("null alias is absent")
            << R"({"kind":"ai.profile","data":{"baseURL":null,"base_url":"b","name":null}})" << ""
            << okOf({prof("", kOa, "", "b", "", "", true)});
        // The default is trimmed and marked as a fallback. It has no say in the protocol: the name
        // begins with claude, yet the profile stays OpenAI-compatible, because only a model
        // written in the text is used as a hint.
        QTest::newRow("no model takes the default")
            << R"({"kind":"ai.profile","v":1,"data":{"provider":"custom","model":""}})"
            << " claude-haiku-4-5 "
            << okOf({prof("", kOa, "custom", "", "", "claude-haiku-4-5", true)});
        QTest::newRow("anthropic word, bare host")
            << R"({"kind":"ai.profile","data":{"provider":"anthropic","baseURL":"https://claude.example.com"}})"
            << "" << okOf({prof("", kAn, "anthropic", "https://claude.example.com", "", "", true)});
        QTest::newRow("other word, claude model")
            << R"({"kind":"ai.profile","data":{"provider":"custom","model":"claude-sonnet-5"}})"
            << "" << okOf({prof("", kAn, "custom", "", "", "claude-sonnet-5")});
        // The exact word openai settles the protocol before model or tool hints are looked at, and
        // the model keeps its capitals.
        QTest::newRow("openai word, claude model")
            << R"({"kind":"ai.profile","data":{"provider":"openai","model":"Claude-Sonnet-5"}})"
            << "" << okOf({prof("", kOa, "openai", "", "", "Claude-Sonnet-5")});
        QTest::newRow("openai word, claude tool")
            << R"({"kind":"ai.profile","data":{"provider":"openai","hints":{"tool_id":"claude-code"}}})"
            << "" << okOf({prof("", kOa, "openai", "", "", "", true)});
        // The match on openai is case-sensitive. OpenAI is treated like any other word, so the
        // claude model decides and the protocol becomes Anthropic.
        QTest::newRow("OpenAI in capitals is another word")
            << R"({"kind":"ai.profile","data":{"provider":"OpenAI","model":"claude-x"}})" << ""
            << okOf({prof("", kAn, "OpenAI", "", "", "claude-x")});
        QTest::newRow("provider containing Claude")
            << R"({"kind":"ai.profile","data":{"provider":"My CLAUDE relay","model":"x"}})" << ""
            << okOf({prof("", kAn, "My CLAUDE relay", "", "", "x")});
        QTest::newRow("hints tool_id")
            << R"({"kind":"ai.profile","data":{"provider":"relay","hints":{"tool_id":"claude-code"}}})"
            << "" << okOf({prof("", kAn, "relay", "", "", "", true)});
        // Tool ids are trimmed and compared without regard to case, and one that contains
        // anthropic points to the protocol just as claude does.
        QTest::newRow("hints toolId")
            << R"({"kind":"ai.profile","data":{"hints":{"toolId":" Anthropic-CLI "}}})" << ""
            << okOf({prof("", kAn, "", "", "", "", true)});
        QTest::newRow("top-level tool_id")
            << R"({"kind":"ai.profile","data":{"tool_id":"claude-code"}})" << ""
            << okOf({prof("", kAn, "", "", "", "", true)});
        // Only one tool id is consulted. The one in hints comes first, so codex is looked at, the
        // claude-code at the top level is ignored and the protocol stays OpenAI-compatible.
        QTest::newRow("hints tool id wins over top level")
            << R"({"kind":"ai.profile","data":{"toolId":"claude-code","hints":{"toolId":"codex"}}})"
            << "" << okOf({prof("", kOa, "", "", "", "", true)});
        // The \n and \t sit in a raw string, so they reach the parser as JSON escapes and become
        // real white space inside the values. Trimming therefore has to happen after parsing.
        QTest::newRow("trimmed fields")
            << R"({"kind":"ai.profile","data":{"name":"  DS ","provider":" openai ","baseURL":" https://h/v1 ","apiKey":"  sk-1\n","model":"\tm "}})"
            << "" << okOf({prof("DS", kOa, "openai", "https://h/v1", "sk-1", "m")});
        // The OAuth mark matters only inside a bundle, where such entries are skipped. A profile
        // shared on its own is read as usual.
        QTest::newRow("single with oauth is read")
            << R"({"kind":"ai.profile","data":{"name":"x","auth_type":"oauth"}})" << ""
            << okOf({prof("x", kOa, "", "", "", "", true)});
        QTest::newRow("unknown members ignored")
            << R"({"kind":"ai.profile","extra":1,"data":{"name":"x","color":5}})" << ""
            << okOf({prof("x", kOa, "", "", "", "", true)});

        QTest::newRow("bundle skips oauth")
            << R"({"kind":"ai.profile.bundle","v":1,"data":{"api_profiles":[{"name":"o","auth_type":"oauth"},{"name":"b","model":"m"}]}})"
            << "" << okOf({prof("b", kOa, "", "", "", "m")}, 1, true);
        // Numbers, strings, null and arrays in the list are passed over without being counted. The
        // skipped count of 1 comes from entry b alone, whose " OAuth " is recognised after
        // trimming and without regard to case.
        QTest::newRow("bundle passes over non-objects")
            << R"({"kind":"ai.profile.bundle","data":{"profiles":[1,"x",null,{"name":"a"},[],{"name":"b","authType":" OAuth "}]}})"
            << "" << okOf({prof("a", kOa, "", "", "", "", true)}, 1, true);
        // With nothing left to import the result is an error, and the skipped count tells a bundle
        // of OAuth entries only from one that is really empty.
        QTest::newRow("bundle of oauth only")
            << R"({"kind":"ai.profile.bundle","v":1,"data":{"profiles":[{"authType":"oauth"}]}})"
            << "" << errOf("empty_bundle", {{"skipped", 1}});
        QTest::newRow("bundle without a list")
            << R"({"kind":"ai.profile.bundle","v":1,"data":{}})" << ""
            << errOf("empty_bundle", {{"skipped", 0}});
        // A null list is absent like any null member, so api_profiles is read instead of being
        // reported as a second list.
        QTest::newRow("bundle profiles null")
            << R"({"kind":"ai.profile.bundle","data":{"profiles":null,"api_profiles":[{"name":"a"}]}})"
            << "" << okOf({prof("a", kOa, "", "", "", "", true)}, 0, true);

        QTest::newRow("v 99") << R"({"kind":"ai.profile","v":99,"data":{}})" << ""
                              << errOf("unsupported_version", {{"found", 99}, {"supported", 1}});
        // The version is judged before the kind's value. A text from a newer format is thus
        // reported as too new, even if its kind is one this reader does not know.
        QTest::newRow("v 99 before the kind")
            << R"({"kind":"other","v":99})" << ""
            << errOf("unsupported_version", {{"found", 99}, {"supported", 1}});
        // Numbers are judged by value, not spelling: 2.0 is version 2 and is refused as too new,
        // while 1.0 further down is accepted as version 1.
        QTest::newRow("v 2.0") << R"({"v":2.0})" << ""
                               << errOf("unsupported_version", {{"found", 2}, {"supported", 1}});
        // Does not fit in 64 bits, so the reported number stops at the largest qint64. The text is
        // still refused as too new rather than as malformed.
        QTest::newRow("v huge") << R"({"v":1e30})" << ""
                                << errOf("unsupported_version",
                                         {{"found", std::numeric_limits<qint64>::max()},
                                          {"supported", 1}});
        QTest::newRow("v 1.0") << R"({"kind":"ai.profile","v":1.0,"data":{"name":"a"}})" << ""
                               << okOf({prof("a", kOa, "", "", "", "", true)});
        QTest::newRow("v 0") << R"({"kind":"ai.profile","v":0,"data":{"name":"a"}})" << ""
                             << okOf({prof("a", kOa, "", "", "", "", true)});
        QTest::newRow("v null") << R"({"kind":"ai.profile","v":null,"data":{"name":"a"}})" << ""
                                << okOf({prof("a", kOa, "", "", "", "", true)});
        // Quoted digits are not converted. Strings, negatives, fractions and booleans are a fault
        // in the text's form, with one shared message, not an unsupported version.
        QTest::newRow("v string") << R"({"kind":"ai.profile","v":"1","data":{}})" << ""
                                  << invalid("`v` 必须是非负整数");
        QTest::newRow("v negative") << R"({"kind":"ai.profile","v":-1})" << ""
                                    << invalid("`v` 必须是非负整数");
        QTest::newRow("v fraction") << R"({"kind":"ai.profile","v":1.5})" << ""
                                    << invalid("`v` 必须是非负整数");
        QTest::newRow("v true") << R"({"kind":"ai.profile","v":true})" << ""
                                << invalid("`v` 必须是非负整数");

        // A missing kind is reported with an empty found, which the user's sentence later turns
        // into its own wording.
        QTest::newRow("no kind") << R"({"hello":"world"})" << ""
                                 << errOf("not_ai_profile", {{"found", ""}});
        // Kinds are matched case-sensitively, and the error repeats the spelling that was found.
        QTest::newRow("other kind") << R"({"kind":"AI.PROFILE","data":{}})" << ""
                                    << errOf("not_ai_profile", {{"found", "AI.PROFILE"}});
        // Both members are malformed and the error names kind, so its type is checked before v is
        // looked at. Together with the row where v is 99 the order is: type of kind, then version,
        // then value of kind.
        QTest::newRow("kind not a string") << R"({"kind":5,"v":"x"})" << ""
                                           << invalid("`kind` 必须是字符串");
        QTest::newRow("empty") << "" << "" << errOf("empty");
        QTest::newRow("white space") << " \t\n\r\n " << "" << errOf("empty");
        // The star stands for the JSON parser's own wording, which reading() replaces before it
        // compares.
        QTest::newRow("not json") << "kind: ai.profile" << "" << invalid("*");
        QTest::newRow("array") << "[" + canonical + "]" << "" << invalid("顶层必须是 JSON 对象");
        // Fences and trailing remarks are not stripped: the text must be one JSON value and
        // nothing else. Only white space around it is forgiven.
        QTest::newRow("markdown fence") << "```json\n" + canonical + "\n```" << "" << invalid("*");
        QTest::newRow("followed by text") << canonical + "\nthanks!" << "" << invalid("*");
        QTest::newRow("surrounded by white space") << "\n\t  " + canonical + "  \n" << "dflt"
                                                   << okOf({ds});
        QTest::newRow("no data") << R"({"kind":"ai.profile","v":1})" << ""
                                 << errOf("missing_data");
        QTest::newRow("data null") << R"({"kind":"ai.profile.bundle","data":null})" << ""
                                   << errOf("missing_data");
        // A single profile with data of the wrong type counts as having none, while a bundle in
        // the same state is reported as invalid JSON. The two kinds differ here on purpose of the
        // table, so a shared check would break one of the rows.
        QTest::newRow("single data string") << R"({"kind":"ai.profile","data":"x"})" << ""
                                            << errOf("missing_data");
        QTest::newRow("bundle data string") << R"({"kind":"ai.profile.bundle","data":"x"})" << ""
                                            << invalid("打包的 `data` 必须是对象");

        QTest::newRow("baseURL twice")
            << R"({"kind":"ai.profile","data":{"baseURL":"a","base_url":"b"}})" << ""
            << invalid("duplicate field `baseURL`");
        // The message names baseURL although the text does not contain that spelling: duplicates
        // are reported under the member's main name.
        QTest::newRow("baseUrl and base_url")
            << R"({"kind":"ai.profile","data":{"baseUrl":"a","base_url":"b"}})" << ""
            << invalid("duplicate field `baseURL`");
        // Two spellings clash even when their values agree, so there is no silent choice between
        // them.
        QTest::newRow("apiKey twice")
            << R"({"kind":"ai.profile","data":{"apiKey":"a","api_key":"a"}})" << ""
            << invalid("duplicate field `apiKey`");
        QTest::newRow("both lists")
            << R"({"kind":"ai.profile.bundle","data":{"profiles":[],"api_profiles":[]}})" << ""
            << invalid("duplicate field `profiles`");
        QTest::newRow("name a number") << R"({"kind":"ai.profile","data":{"name":123}})" << ""
                                       << invalid("invalid type for `name`, expected a string");
        // Type errors, unlike duplicates, name the member as it was spelled in the text, here
        // api_key and not apiKey.
        QTest::newRow("api_key a number")
            << R"({"kind":"ai.profile","data":{"api_key":5}})" << ""
            << invalid("invalid type for `api_key`, expected a string");
        // Both members are wrong. In the text, and in QJsonObject's sorted keys, model comes
        // first, but the error names name, so fields are checked in the reader's own fixed order.
        QTest::newRow("type checked in reading order")
            << R"({"kind":"ai.profile","data":{"model":1,"name":2}})" << ""
            << invalid("invalid type for `name`, expected a string");
        QTest::newRow("hints not an object")
            << R"({"kind":"ai.profile","data":{"hints":"claude"}})" << ""
            << invalid("invalid type for `hints`, expected an object");
        QTest::newRow("hints tool id a number")
            << R"({"kind":"ai.profile","data":{"hints":{"tool_id":1}}})" << ""
            << invalid("invalid type for `tool_id`, expected a string");
        // The good first entry is not returned. A malformed entry refuses the whole bundle, unlike
        // an OAuth entry or a non-object, which is merely left out.
        QTest::newRow("one bad entry fails the bundle")
            << R"({"kind":"ai.profile.bundle","data":{"profiles":[{"name":"ok"},{"name":123}]}})"
            << "" << invalid("invalid type for `name`, expected a string");
        QTest::newRow("profiles a string")
            << R"({"kind":"ai.profile.bundle","data":{"profiles":"x"}})" << ""
            << invalid("`profiles` 必须是数组");
        // The message speaks of profiles for either spelling of the list.
        QTest::newRow("api_profiles an object")
            << R"({"kind":"ai.profile.bundle","data":{"api_profiles":{}}})" << ""
            << invalid("`profiles` 必须是数组");
    }
    void reading()
    {
        QFETCH(QString, text);
        QFETCH(QString, defaultModel);
        QFETCH(QJsonObject, expected);
        const ParseResult r = parseProfiles(text, defaultModel);
        QJsonObject got = describe(r);
        // A parser's own error text is not ours to pin down; it must be there.
        if (expected.value("error").toObject().value("detail") == QJsonValue("*")) {
            const QString detail = got.value("error").toObject().value("detail").toString();
            QVERIFY2(!detail.isEmpty(), qPrintable(compact(got)));
            QJsonObject e = got.value("error").toObject();
            e.insert("detail", "*");
            got.insert("error", e);
        }
        QCOMPARE(compact(got), compact(expected));
        QCOMPARE(bool(r.ok), expected.contains("ok"));
    }

    void errorJsonForms_data()
    {
        // Codes are given as plain numbers, so the table pins the order of the enum as well as the
        // words. Inserting a value in the middle would shift the rows.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("json");
        QTest::newRow("empty") << 0 << R"({"code":"empty"})";
        QTest::newRow("invalid_json") << 1 << R"({"code":"invalid_json","detail":"d"})";
        QTest::newRow("not_ai_profile") << 2 << R"({"code":"not_ai_profile","found":"k"})";
        QTest::newRow("unsupported_version")
            << 3 << R"({"code":"unsupported_version","found":7,"supported":1})";
        QTest::newRow("missing_data") << 4 << R"({"code":"missing_data"})";
        QTest::newRow("empty_bundle") << 5 << R"({"code":"empty_bundle","skipped":3})";
        QTest::newRow("too_large") << 6 << R"({"code":"too_large","count":9,"limit":4})";
        QTest::newRow("too_many_profiles")
            << 7 << R"({"code":"too_many_profiles","count":9,"limit":4})";
        // A value outside the enum still has to give a usable code. It falls back to invalid_json,
        // and without a detail.
        QTest::newRow("out of range") << 8 << R"({"code":"invalid_json"})";
    }
    void errorJsonForms()
    {
        QFETCH(int, code);
        QFETCH(QString, json);
        // Every field is filled in, whatever the code. A row therefore also shows that its error
        // writes only the members that belong to it, for instance no count under empty_bundle.
        ParseError e;
        e.code = static_cast<ParseError::Code>(code);
        e.detail = "d";
        e.found = "k";
        e.foundVersion = 7;
        e.skipped = 3;
        e.count = 9;
        e.limit = 4;
        QCOMPARE(compact(e.toJson()), json);
    }

    // The reader's bounds: the text's length (surrounding white space not
    // counted) and the number of entries of a bundle, OAuth ones included.
    // Past either the text is refused whatever it holds.
    void bounds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");  // "ok" for a text that is read
        QTest::addColumn<qint64>("count");  // profiles read, or the error's count

        // A single profile whose name pads it to exactly `chars` characters.
        const auto single = [](qint64 chars) {
            const QString shell = QStringLiteral(R"({"kind":"ai.profile","data":{"name":"%1"}})");
            // The %1 marker takes two characters that vanish when it is replaced, so the frame is
            // shell.size() - 2, here 42 - 2 = 40. For 100 characters in all the name gets 60
            // letters.
            return shell.arg(QString(chars - (shell.size() - 2), QLatin1Char('n')));
        };
        const auto bundle = [](int ordinary, int oauth) {
            QStringList entries;
            for (int i = 0; i < ordinary; ++i)
                entries << QStringLiteral(R"({"name":"p%1","apiKey":"k"})").arg(i);
            for (int i = 0; i < oauth; ++i)
                entries << QStringLiteral(R"({"name":"o%1","auth_type":"oauth"})").arg(i);
            return QStringLiteral(R"({"kind":"ai.profile.bundle","data":{"profiles":[%1]}})")
                .arg(entries.join(QLatin1Char(',')));
        };
        const qint64 max = kMaxProfileTextChars;
        // The bound itself is allowed and one character more is not; the error then reports the
        // full length of the text.
        QTest::newRow("at the length bound") << single(max) << "ok" << qint64(1);
        QTest::newRow("one over the length bound") << single(max + 1) << "too_large" << max + 1;
        // The whole text is longer than the bound, but white space at both ends comes off before
        // counting.
        QTest::newRow("at the bound, white space around")
            << QStringLiteral("\n\n  %1 \t\n").arg(single(max)) << "ok" << qint64(1);
        QTest::newRow("16 MiB single") << single(16 * max) << "too_large" << 16 * max;
        QTest::newRow("200 profiles") << bundle(200, 0) << "ok" << qint64(200);
        QTest::newRow("201 profiles") << bundle(201, 0) << "too_many_profiles" << qint64(201);
        // OAuth entries count towards the limit although they would be skipped: 200 + 1 = 201 is
        // refused. In the next row 199 + 1 = 200 passes, and 199 profiles are read.
        QTest::newRow("200 and one OAuth") << bundle(200, 1) << "too_many_profiles" << qint64(201);
        QTest::newRow("199 and one OAuth") << bundle(199, 1) << "ok" << qint64(199);
        // Elements that are no entries are passed over and not counted.
        QStringList ones(300000, QStringLiteral("1"));
        QTest::newRow("300000 non-entries")
            << QStringLiteral(R"({"kind":"ai.profile.bundle","data":{"profiles":[%1,{"name":"x"}]}})")
                   .arg(ones.join(QLatin1Char(',')))
            << "ok" << qint64(1);
        QByteArray junk(max + 10, '\0');
        // Gives printable characters from 33 to 122. There is no white space among them, so
        // trimming cannot shorten the text and the reported count is exact. The first is an
        // exclamation mark, which cannot start JSON, so the shorter half of this pair fails in the
        // parser.
        for (qsizetype i = 0; i < junk.size(); ++i)
            junk[i] = char(33 + (i * 7919) % 90);
        QTest::newRow("garbage past the bound") << QString::fromLatin1(junk) << "too_large" << max + 10;
        QTest::newRow("garbage under the bound")
            << QString::fromLatin1(junk.left(max)) << "invalid_json" << qint64(0);
        // Breaks both bounds: 201 keys of 10000 letters make over two million characters. The
        // length is checked first, so the error is too_large. The -1 tells the test not to compare
        // the exact count.
        QTest::newRow("a 2 MiB bundle of 201")
            << bundle(201, 0).replace(QLatin1String("\"k\""), QStringLiteral("\"%1\"").arg(QString(10000, 'k')))
            << "too_large" << qint64(-1);
    }
    void bounds()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(qint64, count);
        const ParseResult r = parseProfiles(text, QStringLiteral("m"));
        if (code == QLatin1String("ok")) {
            QVERIFY2(r.ok, qPrintable(compact(r.error.toJson())));
            QCOMPARE(qint64(r.ok->profiles.size()), count);
            return;
        }
        QVERIFY(!r.ok);
        QCOMPARE(ParseError::codeToString(r.error.code), code);
        // Count and limit belong to the two size errors, so a text refused by the JSON parser has
        // nothing further to compare.
        if (code == QLatin1String("invalid_json"))
            return;
        if (count >= 0)
            QCOMPARE(r.error.count, count);
        // Each size error must carry its own bound, since the sentence shown to the user quotes
        // it.
        QCOMPARE(r.error.limit, code == QLatin1String("too_large") ? kMaxProfileTextChars : kMaxBundleProfiles);
        // The import says the same, in the user's words.
        const AiProfileShare::ImportResult imported = AiProfileShare::parseFromText(text);
        QVERIFY(!imported.ok);
        QVERIFY(imported.items.isEmpty());
        QCOMPARE(imported.error.code, r.error.code);
    }

    // The example our own rule tables ship.
    void shippedExampleImports()
    {
        QFile f(":/aispec/conformance/ai_profile.json");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonArray examples =
            QJsonDocument::fromJson(f.readAll()).object().value("examples").toArray();
        // Without this an empty or missing list would skip the loop and the test would pass having
        // checked nothing.
        QVERIFY(!examples.isEmpty());
        for (const QJsonValue& v : examples) {
            const QJsonObject ex = v.toObject();
            // Examples are stored as JSON objects, so each is written out again as compact text
            // before it goes through the same import as pasted text.
            const QString text = QString::fromUtf8(
                QJsonDocument(ex.value("text").toObject()).toJson(QJsonDocument::Compact));
            const auto r = AiProfileShare::parseFromText(text);
            QVERIFY(r.ok);
            QCOMPARE(r.items.size(), 1);
            QCOMPARE(r.items.first().profile.preset, ex.value("preset").toString());
        }
    }

    void exportWritesWhatIsInEffect()
    {
        const Spec& spec = Spec::instance();
        const Preset* ds = spec.presetByKey("deepseek");
        QVERIFY(ds && ds->baseUrl);
        AiProfile p;
        p.id = "x";
        p.name = "Mine";
        p.preset = "deepseek";
        p.provider = "openai";
        // Endpoint and model are left empty in the profile, so the export has to fill in the
        // preset's address and default model. The text then works for a reader that does not know
        // the preset.
        const QJsonObject data =
            parseObject(AiProfileShare::exportToText(p, "sk-share")).value("data").toObject();
        QCOMPARE(data.value("baseURL").toString(), *ds->baseUrl);
        QCOMPARE(data.value("model").toString(), effectiveModelFor("deepseek", ""));
        QVERIFY(!data.value("model").toString().isEmpty());
        QCOMPARE(data.value("provider").toString(), QString("openai"));
        QCOMPARE(data.value("apiKey").toString(), QString("sk-share"));
        QCOMPARE(data.value("name").toString(), QString("Mine"));

        p.provider = "anthropic";
        p.preset = "anthropic_official";
        // The profile's own address and model take the place of the preset's and are trimmed here.
        // toProfile writes what it is given, as canonicalText shows, so the trimming belongs to
        // the export.
        p.endpoint = "  https://relay.example.com  ";
        p.model = " claude-sonnet-5 ";
        const QJsonObject an =
            parseObject(AiProfileShare::exportToText(p, "k")).value("data").toObject();
        QCOMPARE(an.value("provider").toString(), QString("anthropic"));
        QCOMPARE(an.value("baseURL").toString(), QString("https://relay.example.com"));
        QCOMPARE(an.value("model").toString(), QString("claude-sonnet-5"));
        // The shared text knows the words openai and anthropic. A custom provider is written as
        // openai, even with the Anthropic preset and a claude model still set.
        p.provider = "custom";
        QCOMPARE(parseObject(AiProfileShare::exportToText(p, "k"))
                     .value("data")
                     .toObject()
                     .value("provider")
                     .toString(),
                 QString("openai"));
    }

    // Export then import keeps what reaches the service; ids are fresh
    // version-4 UUIDs, which python's uuid module confirms.
    void exportThenImport()
    {
        QList<AiProfile> originals;
        AiProfile a;
        a.id = "a";
        a.name = "Relay";
        a.preset = kCustomPresetKey;
        // An OpenAI profile at an address of its own stays an OpenAI one.
        a.provider = "openai";
        a.endpoint = "https://relay.example.com/v1";
        a.model = "claude-sonnet-5";
        originals << a;
        AiProfile b;
        b.id = "b";
        b.name = "Anthropic";
        b.preset = "anthropic_official";
        b.provider = "anthropic";
        b.endpoint = "https://api.anthropic.com";
        b.model = "claude-haiku-4-5";
        originals << b;
        QStringList ids;
        for (const AiProfile& o : originals) {
            const QString text = AiProfileShare::exportToText(o, "sk-roundtrip");
            // The same text is imported twice because ids must be fresh on each import, not
            // derived from the content. Two profiles read twice give four ids, which must all
            // differ.
            for (int i = 0; i < 2; ++i) {
                const auto r = AiProfileShare::parseFromText(text);
                QVERIFY(r.ok);
                QVERIFY(!r.bundle);
                QCOMPARE(r.items.size(), 1);
                const auto& item = r.items.first();
                QCOMPARE(item.profile.name, o.name);
                QCOMPARE(item.profile.endpoint, o.endpoint);
                QCOMPARE(item.profile.model, o.model);
                QCOMPARE(item.apiKey, QString("sk-roundtrip"));
                QCOMPARE(aiProtocolOf(item.profile), aiProtocolOf(o));
                QCOMPARE(item.profile.provider, o.provider);
                QCOMPARE(item.profile.preset, o.preset);
                // Window and output limits are not part of the shared text, so an imported profile
                // starts without them, whether set by the user or reported by the service.
                QVERIFY(!item.profile.userContextWindow && !item.profile.userMaxOutput
                        && !item.profile.endpointContextWindow && !item.profile.endpointMaxOutput);
                // QUuid writes braces around an id by default. The plain form is required here,
                // and the script below also insists on it by comparing each id with python's own
                // spelling.
                QVERIFY(!item.profile.id.startsWith('{'));
                ids << item.profile.id;
            }
        }
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
        QByteArray out;
        QCOMPARE(runPython("import sys,uuid\n"
                           "for line in open(sys.argv[1]).read().split():\n"
                           "    u=uuid.UUID(line)\n"
                           "    assert str(u)==line, line\n"
                           "    assert u.version==4 and u.variant==uuid.RFC_4122, line\n"
                           "print('ok')\n",
                           ids.join('\n').toUtf8(), &out),
                 0);
        QCOMPARE(out.trimmed(), QByteArray("ok"));
    }

    void importInfersPresetProviderNameAndModel_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("provider");
        // Markers in angle brackets stand for values looked up in the preset's table at run time,
        // so a new label or default model there needs no change in these rows.
        QTest::addColumn<QString>("name");   // "<label>": the preset's label
        QTest::addColumn<QString>("model");  // "<default>": the preset's default model
        QTest::addColumn<bool>("fallback");
        // The host alone identifies the preset, which then supplies both the name and the model.
        // The fallback flag stays true although a model was found.
        QTest::newRow("known host, no name, no model")
            << R"({"provider":"openai","baseURL":"https://api.deepseek.com/v1"})" << "deepseek"
            << "openai" << "<label>" << "<default>" << true;
        // With no name in the text and no preset to take one from, the provider word becomes the
        // profile's name.
        QTest::newRow("unknown host, no name")
            << R"({"provider":"my-gateway","baseURL":"https://llm.example.org/v1","model":"m"})"
            << kCustomPresetKey << "custom" << "my-gateway" << "m" << false;
        // The custom preset has no default model to offer, so the model stays empty and the flag
        // tells the caller that one is still needed.
        QTest::newRow("unknown host, no model")
            << R"({"name":"n","baseURL":"https://llm.example.org/v1"})" << kCustomPresetKey
            << "custom" << "n" << "" << true;
        // The text's own provider word keeps an OpenAI profile OpenAI (with
        // its tools on the Responses path), wherever it points.
        QTest::newRow("openai, no address at all")
            << R"({"name":"n","provider":"openai","model":"m"})" << kCustomPresetKey << "openai"
            << "n" << "m" << false;
        // Here the provider word counts as openai despite its capitals. The reader treats that
        // spelling as just another word, but this only matters to it when a claude hint is
        // present.
        QTest::newRow("openai at a local server")
            << R"({"name":"n","provider":"OpenAI","baseURL":"http://127.0.0.1:8931/v1","model":"m"})"
            << kCustomPresetKey << "openai" << "n" << "m" << false;
        QTest::newRow("another word, no address")
            << R"({"name":"n","provider":"gateway","model":"m"})" << kCustomPresetKey << "custom"
            << "n" << "m" << false;
        QTest::newRow("anthropic official host")
            << R"({"provider":"anthropic","baseURL":"https://api.anthropic.com"})"
            << "anthropic_official" << "anthropic" << "<label>" << "<default>" << true;
        // The host belongs to a preset that speaks the other protocol, so matching by host alone
        // would be wrong. The protocol taken from "claude relay" rules that preset out and
        // claude_code is chosen.
        QTest::newRow("anthropic protocol at an OpenAI vendor's host")
            << R"({"name":"n","provider":"claude relay","baseURL":"https://api.deepseek.com/anthropic","model":"m"})"
            << "claude_code" << "anthropic" << "n" << "m" << false;
    }
    void importInfersPresetProviderNameAndModel()
    {
        QFETCH(QString, entry);
        QFETCH(QString, preset);
        QFETCH(QString, provider);
        QFETCH(QString, name);
        QFETCH(QString, model);
        QFETCH(bool, fallback);
        const auto r =
            AiProfileShare::parseFromText(R"({"kind":"ai.profile","v":1,"data":)" + entry + "}");
        QVERIFY(r.ok);
        QCOMPARE(r.items.size(), 1);
        const auto& item = r.items.first();
        const Preset* p = Spec::instance().presetByKey(preset);
        QVERIFY(p);
        QCOMPARE(item.profile.preset, preset);
        QCOMPARE(item.profile.provider, provider);
        QCOMPARE(item.profile.name, name == "<label>" ? p->label : name);
        QCOMPARE(item.profile.model, model == "<default>" ? effectiveModelFor(preset, "") : model);
        // Guards the default marker: if the lookup itself gave an empty model, the comparison
        // above would still pass with both sides empty.
        QVERIFY(!item.profile.model.isEmpty() || model.isEmpty());
        QCOMPARE(item.modelFallback, fallback);
    }

    void importBundle()
    {
        const QString text =
            R"({"kind":"ai.profile.bundle","v":1,"data":{"profiles":[{"name":"a","baseURL":"https://api.deepseek.com/v1","apiKey":"k1"},{"name":"o","authType":"oauth","apiKey":"tok"},{"name":"b","provider":"anthropic","apiKey":"k2"}]}})";
        const auto r = AiProfileShare::parseFromText(text);
        QVERIFY(r.ok);
        QVERIFY(r.bundle);
        // The OAuth entry in the middle is counted but leaves no gap: the second item is b with
        // its own key k2, so keys stay with their profiles.
        QCOMPARE(r.skipped, 1u);
        QCOMPARE(r.items.size(), 2);
        QCOMPARE(r.items.at(0).profile.name, QString("a"));
        QCOMPARE(r.items.at(0).apiKey, QString("k1"));
        QCOMPARE(r.items.at(1).profile.name, QString("b"));
        QCOMPARE(r.items.at(1).profile.provider, QString("anthropic"));
        QCOMPARE(r.items.at(1).apiKey, QString("k2"));
        QVERIFY(r.items.at(0).profile.id != r.items.at(1).profile.id);
    }

    void describeErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        QTest::newRow("empty") << "  " << "内容是空的 —— 先复制一段 ai.profile 配置再来。"
                               << "Nothing to import — copy an ai.profile config first.";
        QTest::newRow("invalid json")
            << "{nope" << "这段内容不是合法的 JSON，没法当作配置读取。"
            << "This text is not valid JSON, so it can't be read as a config.";
        // The text parses, so it does not get the sentence about invalid JSON; the reader's detail
        // is quoted in brackets to say which member is wrong.
        QTest::newRow("JSON of the wrong kinds")
            << R"({"kind":1})"
            << "这段 JSON 的内容不是 ai.profile 配置的格式（`kind` 必须是字符串），没法当作配置读取。"
            << "This JSON is not in the form of an ai.profile config (`kind` must be a string), so it can't be read as "
               "a config.";
        QTest::newRow("other kind")
            << R"({"kind":"mcp.server"})" << "这段内容不是 ai.profile 配置 —— 读到的类型是「mcp.server」。"
            << "This is not an ai.profile config — its kind is \"mcp.server\".";
        QTest::newRow("no kind") << "{}" << "这段 JSON 不是 ai.profile 配置（没有 kind 字段）。"
                                 << "This JSON is not an ai.profile config (no kind field).";
        QTest::newRow("v2") << R"({"kind":"ai.profile","v":2})"
                            << "这份配置的协议版本是 v2，本应用只认到 v1 —— 请升级 Tessary。"
                            << "This config uses protocol v2, but this app only supports up to "
                               "v1 — please update Tessary.";
        QTest::newRow("missing data")
            << R"({"kind":"ai.profile"})" << "配置缺少 data 部分，没有可导入的内容。"
            << "The config has no data section, so there is nothing to import.";
        // The two entries spell the member and its value differently and both count, which gives
        // the 2 in the sentence. With nothing skipped, as in the row after, the explanation about
        // OAuth is left out.
        QTest::newRow("oauth only bundle")
            << R"({"kind":"ai.profile.bundle","data":{"profiles":[{"auth_type":"oauth"},{"authType":"OAUTH"}]}})"
            << "打包里没有可导入的配置：2 条 OAuth 档案已跳过（凭据与签发它的设备绑定，换一台机器用不了）。"
            << "No importable configs in this bundle: 2 OAuth profiles skipped (their "
               "credentials are bound to the device that issued them and won't work on another "
               "machine).";
        QTest::newRow("empty bundle") << R"({"kind":"ai.profile.bundle","data":{"profiles":[]}})"
                                      << "打包里没有可导入的配置。"
                                      << "No importable configs in this bundle.";
        // Refused before parsing, whatever else the text holds.
        const QString huge = QStringLiteral(R"({"kind":"ai.profile","data":{"name":"%1"}})")
                                 .arg(QString(8 * 1024 * 1024, QLatin1Char('x')));
        // The number in the sentence is the length of the whole text, 8388608 letters plus 40
        // characters of frame, so it is taken from the text and not written down.
        QTest::newRow("8 MiB text")
            << huge
            << QStringLiteral("这段内容有 %1 个字符，超过了 1048576 个字符的上限，不像是 ai.profile 配置 —— 请只复制配置那一段。")
                   .arg(huge.size())
            << QStringLiteral("This text has %1 characters, over the limit of 1048576 — it does not look like an "
                              "ai.profile config. Copy only the config itself.")
                   .arg(huge.size());
        QStringList entries;
        for (int i = 0; i < 201; ++i)
            entries << QStringLiteral(R"({"name":"p%1","apiKey":"k"})").arg(i);
        QTest::newRow("201 profiles")
            << QStringLiteral(R"({"kind":"ai.profile.bundle","data":{"profiles":[%1]}})").arg(entries.join(','))
            << "打包里有 201 条配置，一次最多导入 200 条 —— 请分几次导入。"
            << "This bundle holds 201 configs; at most 200 can be imported at once — import it in parts.";
    }
    void describeErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        const auto r = AiProfileShare::parseFromText(text);
        QVERIFY(!r.ok);
        QVERIFY(r.items.isEmpty());
        QCOMPARE(AiProfileShare::describeParseError(r.error), chinese);
        // Parsing and describing both happen while the English texts are in force, so a detail
        // worded in either step comes out in English. They are ended before the comparison,
        // because a failing QCOMPARE returns from the slot at once.
        test::English texts;
        QVERIFY(texts.ok());
        // Read again under the translation, as the dialog reads what is pasted.
        const QString translated = AiProfileShare::describeParseError(AiProfileShare::parseFromText(text).error);
        texts.end();
        QCOMPARE(translated, english);
    }

    void describeUnknownCode()
    {
        ParseError e;
        // A number outside the enum stands for a code without a sentence of its own. The user then
        // gets a general message instead of an empty one.
        e.code = static_cast<ParseError::Code>(9);
        QCOMPARE(AiProfileShare::describeParseError(e), QString("无法识别这段配置。"));
    }
};

TESSARY_TEST_MAIN(TestAiProfileText)
#include "tst_aiprofiletext.moc"
