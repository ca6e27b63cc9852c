/*
 * Converts the record of a chat turn to and from JSON, derives texts and counts from its rounds,
 * and prepares tool arguments and refusal texts for it. toJson and fromJson mirror each other and
 * share the text tables for turn ends and step states. Writing leaves out some members when they
 * are empty, and reading takes a missing one as empty. Once the JSON has parsed, reading refuses
 * only a version other than 1 or rounds that are not an array. toJson writes args as they stand,
 * so sanitizeArgs has to run before they are put into a step.
 */
#include "ai/aiturnrecord.h"

#include "ai/asciicase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

namespace tessary {

namespace {

// Both limits count UTF-16 units of the original text; the suffix that aiClipText adds comes on
// top.
constexpr int kTextValueLimit = 200;
constexpr int kArgsLimit = 2000;

// Indexed by the values of AiTurnEnd, 0 to 6, so the order must follow the enum. The texts go into
// stored records: after a change here, older records with the former text would read as Running.
const char* const kEndTexts[] = {"running", "completed", "stopped", "truncated",
                                 "loop_limit", "stuck", "error"};
// Indexed by AiToolStep::State, 0 to 3; stateFromString spells the same texts out again, so change
// both together.
const char* const kStateTexts[] = {"running", "ok", "error", "denied"};

QString clip(const QString& text, int limit)
{
    return aiClipText(text, limit);
}

// Looks for a needle anywhere in the key, so "page_token" and "max_tokens" both count as secret.
// New needles must be lower case, since they are compared with the lowered key.
bool isSecretKey(const QString& key)
{
    static const char* const kNeedles[] = {"password", "passwd", "pwd", "secret",
                                           "token", "api_key", "apikey", "credential"};
    const QString lower = aiprofile::detail::asciiLower(key);
    for (const char* needle : kNeedles) {
        if (lower.contains(QLatin1String(needle)))
            return true;
    }
    return false;
}

// Walks the value recursively and rebuilds objects and arrays, so the input stays untouched.
// Numbers, booleans and nulls under ordinary keys pass through unchanged.
QJsonValue sanitizeValue(const QString& key, const QJsonValue& value)
{
    // This comes before the type tests so that an object or array under a secret key is replaced
    // whole and not descended into. Null stays visible, which shows that no value was given.
    if (!key.isEmpty() && isSecretKey(key) && !value.isNull() && !value.isUndefined())
        return QStringLiteral("[REDACTED]");
    if (value.isString())
        return clip(value.toString(), kTextValueLimit);
    if (value.isObject()) {
        const QJsonObject in = value.toObject();
        QJsonObject out;
        for (auto it = in.begin(); it != in.end(); ++it)
            out.insert(it.key(), sanitizeValue(it.key(), it.value()));
        return out;
    }
    if (value.isArray()) {
        QJsonArray out;
        // Elements have no key of their own, so the key test is skipped for them; objects inside
        // the array are still checked by their own keys.
        for (const QJsonValue& v : value.toArray())
            out.append(sanitizeValue(QString(), v));
        return out;
    }
    return value;
}

// A whole JSON number, else nothing.
std::optional<qint64> wholeNumber(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // The range test must precede the cast, which is undefined for a double outside qint64. The
    // lower bound, -2^63, fits and is allowed; the upper, 2^63, is one past the largest qint64 and
    // is refused.
    if (!std::isfinite(d) || d != std::floor(d) || d < -9223372036854775808.0
        || d >= 9223372036854775808.0)
        return std::nullopt;
    // toInteger returns an integer held by the value exactly, where the double loses digits above
    // 2^53: 9007199254740993 would come out of d as 9007199254740992.
    return v.toInteger(qint64(d));
}

// A missing, fractional or out-of-range number reads as 0, so callers cannot tell it from a real
// 0.
qint64 readInt64(const QJsonValue& v)
{
    return wholeNumber(v).value_or(0);
}

// Token counts span the whole unsigned 32-bit range; anything outside reads as 0.
quint32 readCount(const QJsonValue& v)
{
    const qint64 n = readInt64(v);
    return n >= 0 && n <= qint64(0xFFFFFFFFLL) ? quint32(n) : 0u;
}

// An unknown or missing state reads as Running, and such a step makes keepsProcessOpen true.
AiToolStep::State stateFromString(const QString& s)
{
    if (s == QLatin1String("ok"))
        return AiToolStep::State::Ok;
    if (s == QLatin1String("error"))
        return AiToolStep::State::Error;
    if (s == QLatin1String("denied"))
        return AiToolStep::State::Denied;
    return AiToolStep::State::Running;
}

// The range check keeps a state cast from a stray integer from indexing past the table.
QString stateToString(AiToolStep::State state)
{
    const int v = int(state);
    return QString::fromLatin1(v >= 0 && v <= 3 ? kStateTexts[v] : kStateTexts[0]);
}

}  // namespace

QString aiClipText(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    return text.left(limit) + QStringLiteral("…(共 %1 字)").arg(text.size());
}

// The cut comes before the trim, so a result that starts with a newline has an empty headline. The
// trim also drops the "\r" of a CRLF line end.
QString AiToolStep::resultHeadline() const
{
    const qsizetype nl = result.indexOf(QLatin1Char('\n'));
    return (nl < 0 ? result : result.left(nl)).trimmed();
}

// A last round with steps means the model was still calling tools, so its text is not the answer.
// Earlier rounds are not searched.
QString AiTurnRecord::answerText() const
{
    if (rounds.isEmpty() || !rounds.last().steps.isEmpty())
        return QString();
    return rounds.last().shownText();
}

int AiTurnRecord::toolCount() const
{
    int n = 0;
    for (const AiTurnRound& r : rounds)
        n += int(r.steps.size());
    return n;
}

int AiTurnRecord::countSteps(AiToolStep::State state) const
{
    int n = 0;
    for (const AiTurnRound& r : rounds) {
        for (const AiToolStep& s : r.steps)
            n += s.state == state ? 1 : 0;
    }
    return n;
}

bool AiTurnRecord::keepsProcessOpen() const
{
    // Checked first, because a step can still be marked running in a turn whose end says
    // Completed.
    if (countSteps(AiToolStep::State::Running) > 0)
        return true;
    return end != AiTurnEnd::Completed && end != AiTurnEnd::Truncated;
}

namespace {

// The callable picks which text of a round to use. Blank rounds are dropped before joining, so
// they leave no doubled gaps: "a", " ", "b" becomes "a", a blank line, "b".
template <typename Text>
QString joinRounds(const QList<AiTurnRound>& rounds, Text text)
{
    QStringList parts;
    for (const AiTurnRound& r : rounds) {
        const QString t = text(r).trimmed();
        if (!t.isEmpty())
            parts << t;
    }
    return parts.join(QStringLiteral("\n\n"));
}

}  // namespace

QString AiTurnRecord::fullText() const
{
    return joinRounds(rounds, [](const AiTurnRound& r) { return r.shownText(); });
}

QString AiTurnRecord::modelText() const
{
    return joinRounds(rounds, [](const AiTurnRound& r) { return r.text; });
}

QJsonObject AiTurnRecord::toJson() const
{
    QJsonArray roundArray;
    for (const AiTurnRound& r : rounds) {
        QJsonArray stepArray;
        for (const AiToolStep& s : r.steps) {
            QJsonObject step{{QStringLiteral("id"), s.id},
                             {QStringLiteral("name"), s.name},
                             {QStringLiteral("args"), s.args},
                             {QStringLiteral("result"), s.result},
                             {QStringLiteral("state"), stateToString(s.state)},
                             {QStringLiteral("ms"), s.ms}};
            // An absent member reads back as empty in fromJson, so leaving it out loses nothing.
            if (!s.gate.isEmpty())
                step.insert(QStringLiteral("gate"), s.gate);
            if (!s.shots.isEmpty()) {
                QJsonArray shots;
                for (qint64 id : s.shots)
                    shots.append(id);
                step.insert(QStringLiteral("shots"), shots);
            }
            stepArray.append(step);
        }
        QJsonObject round{{QStringLiteral("text"), r.text}, {QStringLiteral("steps"), stepArray}};
        if (!r.note.isEmpty())
            round.insert(QStringLiteral("note"), r.note);
        roundArray.append(round);
    }
    // "v" is the format version that fromJson demands. The token counts are widened to qint64
    // because QJsonValue has no unsigned constructor and a plain quint32 would be ambiguous.
    QJsonObject o{{QStringLiteral("v"), 1},
                  {QStringLiteral("end"), endToString(end)},
                  {QStringLiteral("model"), model},
                  {QStringLiteral("ms"), ms},
                  {QStringLiteral("in"), qint64(inputTokens)},
                  {QStringLiteral("out"), qint64(outputTokens)},
                  {QStringLiteral("rounds"), roundArray}};
    if (!error.isEmpty())
        o.insert(QStringLiteral("error"), error);
    if (!errorDetail.isEmpty())
        o.insert(QStringLiteral("errorDetail"), errorDetail);
    return o;
}

QString AiTurnRecord::toJsonString() const
{
    return QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}

std::optional<AiTurnRecord> AiTurnRecord::fromJson(const QJsonObject& object)
{
    // A missing version reads as 0 and is refused like any other number but 1.
    if (readInt64(object.value(QLatin1String("v"))) != 1)
        return std::nullopt;
    const QJsonValue roundsValue = object.value(QLatin1String("rounds"));
    if (!roundsValue.isArray())
        return std::nullopt;
    AiTurnRecord r;
    r.end = endFromString(object.value(QLatin1String("end")).toString());
    r.error = object.value(QLatin1String("error")).toString();
    r.errorDetail = object.value(QLatin1String("errorDetail")).toString();
    r.model = object.value(QLatin1String("model")).toString();
    r.ms = readInt64(object.value(QLatin1String("ms")));
    r.inputTokens = readCount(object.value(QLatin1String("in")));
    r.outputTokens = readCount(object.value(QLatin1String("out")));
    // Entries of the wrong type are not skipped: a round or step that is not an object becomes one
    // with empty fields, which keeps the number and order of the entries.
    for (const QJsonValue& rv : roundsValue.toArray()) {
        const QJsonObject ro = rv.toObject();
        AiTurnRound round;
        round.note = ro.value(QLatin1String("note")).toString();
        round.text = ro.value(QLatin1String("text")).toString();
        for (const QJsonValue& sv : ro.value(QLatin1String("steps")).toArray()) {
            const QJsonObject so = sv.toObject();
            AiToolStep s;
            s.id = so.value(QLatin1String("id")).toString();
            s.name = so.value(QLatin1String("name")).toString();
            s.args = so.value(QLatin1String("args")).toString();
            s.result = so.value(QLatin1String("result")).toString();
            s.gate = so.value(QLatin1String("gate")).toString();
            s.state = stateFromString(so.value(QLatin1String("state")).toString());
            s.ms = readInt64(so.value(QLatin1String("ms")));
            for (const QJsonValue& id : so.value(QLatin1String("shots")).toArray())
                s.shots.append(readInt64(id));
            round.steps.append(s);
        }
        r.rounds.append(round);
    }
    return r;
}

// Blank text, malformed JSON and a top-level array all give nullopt, with no word on which it was.
std::optional<AiTurnRecord> AiTurnRecord::fromJsonString(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return fromJson(doc.object());
}

QString AiTurnRecord::endToString(AiTurnEnd end)
{
    const int v = int(end);
    return QString::fromLatin1(v >= 0 && v <= 6 ? kEndTexts[v] : kEndTexts[0]);
}

// Unknown or empty text falls back to Running, which is also what endToString writes for a value
// outside the enum.
AiTurnEnd AiTurnRecord::endFromString(const QString& text)
{
    for (int v = 0; v <= 6; ++v) {
        if (text == QLatin1String(kEndTexts[v]))
            return AiTurnEnd(v);
    }
    return AiTurnEnd::Running;
}

// Only "max_tokens" means the answer was cut off; any other reason, an empty one included, counts
// as Completed.
AiTurnEnd AiTurnRecord::endFromStopReason(const QString& stopReason)
{
    return stopReason == QLatin1String("max_tokens") ? AiTurnEnd::Truncated : AiTurnEnd::Completed;
}

QString AiTurnRecord::deniedGate(const QString& resultText)
{
    struct Phrase {
        const char* text;
        const char* gate;
    };
    // Searched in order, first hit wins. The two screenshot phrases are both needed, as neither
    // contains the other. Phrases must be lower case to match the lowered result.
    static const Phrase kPhrases[] = {
        {"automation is not armed", "automation"},
        {"automation via ai is disabled", "automation"},
        {"recording via ai is disabled", "recording"},
        {"screenshot via ai is disabled", "screenshot"},
        {"screenshot access via ai is disabled", "screenshot"},
        {"delete via ai is disabled", "delete"},
    };
    // The phrase may stand anywhere in the result: "error: delete via ai is disabled" gives
    // "delete".
    const QString lower = aiprofile::detail::asciiLower(resultText);
    for (const Phrase& p : kPhrases) {
        if (lower.contains(QLatin1String(p.text)))
            return QString::fromLatin1(p.gate);
    }
    return QString();
}

QString AiTurnRecord::sanitizeArgs(const QJsonObject& args)
{
    const QJsonObject clean = sanitizeValue(QString(), args).toObject();
    // Clipped last, over the whole JSON: twenty texts of 300 units are each cut to 200 plus
    // suffix, still over 4000 together, and so cut again at 2000. Text clipped here no longer
    // parses as JSON, so treat it as something to show.
    return clip(QString::fromUtf8(QJsonDocument(clean).toJson(QJsonDocument::Compact)), kArgsLimit);
}

}  // namespace tessary
