/*
 * Checks the arguments of a tool call against the tool's JSON Schema and builds a cleaned copy of
 * them. checkObject takes the required keys first, then each given property; checkValue tests one
 * value and calls checkObject for nested objects and itself for array elements, carrying a path
 * such as "points[2].x" for the message. The first problem ends the whole check and is described
 * in one sentence. A checked value is passed out only when everything in it has passed.
 */
#include "mcp/mcpargcheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <cmath>
#include <limits>

namespace tessary::mcptools {

namespace {

// The schema may give one type or a list. An empty list means that no type is declared, and
// checkValue then skips the type test.
QStringList typesOf(const QJsonObject& schema)
{
    const QJsonValue t = schema.value(QStringLiteral("type"));
    if (t.isString())
        return {t.toString()};
    QStringList out;
    for (const QJsonValue& v : t.toArray())
        out << v.toString();
    return out;
}

bool isWhole(double v)
{
    // 5.0 counts as whole and 5.5 does not. Infinity equals its own floor, so it has to be ruled
    // out separately.
    return std::isfinite(v) && v == std::floor(v);
}

// Each JSON Schema type this program declares: its test and its words.
struct TypeRow {
    const char* name;
    bool (*has)(const QJsonValue&);
    const char* words;
};

constexpr TypeRow kTypes[] = {
    {"integer", [](const QJsonValue& v) { return v.isDouble() && isWhole(v.toDouble()); }, "an integer"},
    {"number", [](const QJsonValue& v) { return v.isDouble(); }, "a number"},
    {"string", [](const QJsonValue& v) { return v.isString(); }, "a string"},
    {"boolean", [](const QJsonValue& v) { return v.isBool(); }, "true or false"},
    {"object", [](const QJsonValue& v) { return v.isObject(); }, "an object"},
    {"array", [](const QJsonValue& v) { return v.isArray(); }, "an array"},
    {"null", [](const QJsonValue& v) { return v.isNull(); }, "null"},
};

const TypeRow* typeRow(const QString& type)
{
    for (const TypeRow& row : kTypes) {
        if (type == QLatin1String(row.name))
            return &row;
    }
    return nullptr;
}

bool hasType(const QJsonValue& v, const QString& type)
{
    const TypeRow* row = typeRow(type);
    return !row || row->has(v);  // a type this program does not declare: not ours to judge
}

QString typeWords(const QString& type)
{
    const TypeRow* row = typeRow(type);
    return row ? QString::fromLatin1(row->words) : type;
}

QString expectedWords(const QStringList& types)
{
    QStringList words;
    for (const QString& t : types)
        words << typeWords(t);
    return words.join(QStringLiteral(" or "));
}

QString shortJson(const QJsonValue& v)
{
    // QJsonDocument takes an array or an object at the top, so the value is wrapped in an array
    // and the two brackets are cut off again: ["a"] becomes "a".
    const QByteArray json = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    QString text = QString::fromUtf8(json.mid(1, json.size() - 2));
    if (text.size() > 40)
        text = text.left(40) + QChar(0x2026);
    return text;
}

QString valueWords(const QJsonValue& v)
{
    if (v.isString())
        return QStringLiteral("the string ") + shortJson(v);
    if (v.isDouble())
        return QStringLiteral("the number ") + shortJson(v);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isNull())
        return QStringLiteral("null");
    if (v.isArray())
        return QStringLiteral("an array");
    return QStringLiteral("an object");
}

QString quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// A string of an optional sign and decimal digits, white space around it
// allowed: as the tools' own integer readers take it.
bool wholeNumberText(const QString& text, qint64* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // isDigit() also accepts the digits of other scripts, which the limit of 128 keeps out.
        if (c.isDigit() && c.unicode() < 128)
            continue;
        // A sign counts only in first place and with something after it, so "-" alone fails, as do
        // "1.5" and "1e3".
        if (i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+')) && t.size() > 1)
            continue;
        return false;
    }
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    // Beyond 2^53 a JSON number no longer holds every whole number.
    constexpr qint64 kExact = qint64(1) << 53;
    // 9007199254740992 still passes and 9007199254740993 does not. A number too long for 64 bits
    // has already cleared ok.
    if (!ok || v > kExact || v < -kExact)
        return false;
    *out = v;
    return true;
}

// Declared ahead because checkObject and checkValue call each other.
bool checkValue(const QJsonObject& schema, const QJsonValue& given, const QString& path, QJsonValue* out,
                QString* problem);

bool checkObject(const QJsonObject& schema, const QJsonObject& given, const QString& prefix, QJsonObject* out,
                 QString* problem)
{
    const QJsonObject properties = schema.value(QStringLiteral("properties")).toObject();
    // Starts as a full copy, so undeclared keys are passed on. The loop below walks given and
    // changes only this copy, which keeps its iterators valid.
    QJsonObject checked = given;
    for (const QJsonValue& r : schema.value(QStringLiteral("required")).toArray()) {
        const QString key = r.toString();
        // A required key given as null counts as missing, even where its type allows null.
        if (!given.contains(key) || given.value(key).isNull()) {
            const QStringList types = typesOf(properties.value(key).toObject());
            *problem = quoted(prefix + key) + QStringLiteral(" is required")
                       + (types.isEmpty() ? QString() : QStringLiteral(" (") + expectedWords(types) + QLatin1Char(')'))
                       + QStringLiteral(" but was not given");
            return false;
        }
    }
    for (auto it = given.begin(); it != given.end(); ++it) {
        const auto p = properties.constFind(it.key());
        if (p == properties.constEnd())
            continue;  // not declared: the handler ignores it, as before
        // An optional null is treated as not given: the key is dropped from the copy. Only a
        // property whose types name "null" keeps it; one without a declared type loses it too.
        if (it.value().isNull() && !typesOf(p->toObject()).contains(QLatin1String("null"))) {
            checked.remove(it.key());
            continue;
        }
        QJsonValue value;
        if (!checkValue(p->toObject(), it.value(), prefix + it.key(), &value, problem))
            return false;
        checked.insert(it.key(), value);
    }
    *out = checked;
    return true;
}

bool checkValue(const QJsonObject& schema, const QJsonValue& given, const QString& path, QJsonValue* out,
                QString* problem)
{
    const QStringList types = typesOf(schema);
    QJsonValue v = given;
    qint64 whole = 0;
    // Text becomes a number only where an integer is allowed and a string is not, so a string
    // property keeps "12" as text. This must come first, since the tests below work on v: with a
    // minimum of 1, "0" turns into 0 and fails with "must be at least 1, got 0".
    if (v.isString() && types.contains(QLatin1String("integer")) && !types.contains(QLatin1String("string"))
        && wholeNumberText(v.toString(), &whole))
        v = QJsonValue(whole);
    if (!types.isEmpty()) {
        bool matches = false;
        for (const QString& t : types)
            matches = matches || hasType(v, t);
        if (!matches) {
            *problem = quoted(path) + QStringLiteral(" must be ") + expectedWords(types) + QStringLiteral(", got ")
                       + valueWords(given);
            return false;
        }
    }
    const QJsonValue choices = schema.value(QStringLiteral("enum"));
    // Compares the converted value, so the text "2" fits an integer enum of 1, 2 and 3.
    if (choices.isArray() && !choices.toArray().contains(v)) {
        QStringList listed;
        for (const QJsonValue& c : choices.toArray())
            listed << shortJson(c);
        *problem = quoted(path) + QStringLiteral(" must be one of ") + listed.join(QStringLiteral(", "))
                   + QStringLiteral(", got ") + valueWords(given);
        return false;
    }
    if (v.isDouble()) {
        const double n = v.toDouble();
        const QJsonValue lo = schema.value(QStringLiteral("minimum"));
        const QJsonValue hi = schema.value(QStringLiteral("maximum"));
        // Both limits are inclusive, and one that is absent or not a number is skipped.
        if (lo.isDouble() && n < lo.toDouble()) {
            *problem = quoted(path) + QStringLiteral(" must be at least ") + shortJson(lo) + QStringLiteral(", got ")
                       + shortJson(v);
            return false;
        }
        if (hi.isDouble() && n > hi.toDouble()) {
            *problem = quoted(path) + QStringLiteral(" must be at most ") + shortJson(hi) + QStringLiteral(", got ")
                       + shortJson(v);
            return false;
        }
    }
    // An object whose schema declares no properties is passed on as it is. Otherwise the inner
    // copy replaces v, so nested nulls and numeric strings are cleaned too.
    if (v.isObject() && schema.contains(QStringLiteral("properties"))) {
        QJsonObject inner;
        if (!checkObject(schema, v.toObject(), path + QLatin1Char('.'), &inner, problem))
            return false;
        v = inner;
    }
    const QJsonValue fewest = schema.value(QStringLiteral("minItems"));
    if (v.isArray() && fewest.isDouble() && v.toArray().size() < fewest.toDouble()) {
        *problem = quoted(path) + QStringLiteral(" must hold at least ") + shortJson(fewest)
                   + QStringLiteral(" item(s), got ") + QString::number(v.toArray().size());
        return false;
    }
    const QJsonObject items = schema.value(QStringLiteral("items")).toObject();
    if (v.isArray() && !items.isEmpty()) {
        QJsonArray checked;
        const QJsonArray array = v.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            QJsonValue element;
            // A null element is not dropped like a null property; it has to match the item schema
            // as the others do.
            if (!checkValue(items, array.at(i), QStringLiteral("%1[%2]").arg(path).arg(i), &element, problem))
                return false;
            checked.append(element);
        }
        v = checked;
    }
    *out = v;
    return true;
}

}  // namespace

ArgumentCheck checkArguments(const QJsonObject& inputSchema, const QJsonObject& arguments)
{
    ArgumentCheck check;
    check.ok = checkObject(inputSchema, arguments, QString(), &check.arguments, &check.problem);
    // checkObject leaves its output untouched on failure, so the caller gets the arguments as they
    // came in, not a half-checked set.
    if (!check.ok)
        check.arguments = arguments;
    return check;
}

}  // namespace tessary::mcptools
