// Tool results and argument readers shared by every tool family.
#include "mcp/mcptools_common.h"

#include "core/filetypes.h"
#include "history/storageservice.h"
#include "mcp/mcpcall.h"
#include "mcp/mcpprotocol.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QByteArray>
#include <QImage>
#include <QPixmap>

#include <climits>
#include <cmath>

namespace tessary::mcptools {

namespace {

// A JSON number as a signed 32-bit integer: whole and in range, else nothing.
bool wholeInt(double d, int* out)
{
    // The range is checked before the conversion, because converting an out-of-range double to int
    // is undefined. 3.0 gives 3; 3.5, an infinity and 2147483648.0 are all rejected, and *out is
    // left untouched.
    if (!std::isfinite(d) || d != std::floor(d) || d < double(INT_MIN) || d > double(INT_MAX))
        return false;
    *out = int(d);
    return true;
}

// An optional sign, then ASCII digits only, in the 32-bit range.
bool decimalInt(const QString& text, int* out)
{
    // Surrounding spaces are allowed, but spaces inside the text are not: " -12 " reads as -12,
    // while "1 2", "0x10" and a lone "-" fail.
    const QString s = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= s.size())
        return false;
    qint64 value = 0;
    for (; i < s.size(); ++i) {
        const ushort c = s[i].unicode();
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        // Stopping here keeps the 64-bit sum from overflowing on a long digit string. The extra 1
        // lets 2147483648 through, since with a minus sign it is INT_MIN; without the sign, the
        // range check after the loop rejects it.
        if (value > qint64(INT_MAX) + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return false;
    *out = int(value);
    return true;
}

}  // namespace

QJsonObject textContent(const QString& text)
{
    return {{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
}

QJsonObject mcpError(const QString& text)
{
    return {{QStringLiteral("content"), QJsonArray{textContent(text)}},
            {QStringLiteral("isError"), true}};
}

// Builds on mcpError, so a refusal is also a failed result with "isError" set. The hidden member
// is what sets it apart from an ordinary failure.
QJsonObject mcpRefused(const QString& text)
{
    QJsonObject result = mcpError(text);
    result.insert(QStringLiteral("_denied"), true);
    return result;
}

QJsonObject mcpOkText(const QString& text)
{
    return {{QStringLiteral("content"), QJsonArray{textContent(text)}}};
}

QJsonObject imageToImageContent(const QImage& image)
{
    // A shallow copy: QImage shares its pixels until one side changes, so the scaling and the
    // ratio reset below do not touch the caller's picture.
    QImage copy = image;
    const qreal ratio = copy.devicePixelRatio();
    // A 301 pixel wide picture with ratio 1.5 becomes 201 wide (200.67 rounded). A ratio of 1 or
    // below keeps its pixels as they are.
    if (!copy.isNull() && ratio > 1.0) {
        // std::lround rounds halves away from zero.
        const int w = int(std::lround(copy.width() / ratio));
        const int h = int(std::lround(copy.height() / ratio));
        copy = copy.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    copy.setDevicePixelRatio(1.0);
    QByteArray bytes;
    // A null image skips the encoding, and the item then carries an empty "data" string.
    if (!copy.isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        copy.save(&buffer, "PNG");
    }
    return {{QStringLiteral("type"), QStringLiteral("image")},
            {QStringLiteral("data"), QString::fromLatin1(bytes.toBase64())},
            {QStringLiteral("mimeType"), QStringLiteral("image/png")}};
}

// QPixmap belongs to the GUI thread, so this form and the mcpOkImage built on a pixmap are called
// there. A caller on another thread uses the QImage forms.
QJsonObject pixmapToImageContent(const QPixmap& pixmap)
{
    return imageToImageContent(pixmap.toImage());
}

QJsonObject mcpOkImage(const QPixmap& pixmap)
{
    return mcpOkImage(pixmap.toImage());
}

QJsonObject mcpOkImage(const QImage& image)
{
    return {{QStringLiteral("content"), QJsonArray{imageToImageContent(image)}}};
}

// Takes the result by value and returns it, so it can wrap a builder call directly. An empty name
// adds no member.
QJsonObject withActedElement(QJsonObject result, const QString& elementName)
{
    if (!elementName.isEmpty())
        result.insert(QStringLiteral("_actedElementName"), elementName);
    return result;
}

bool hasImageItem(const QJsonObject& result)
{
    for (const QJsonValue& v : result.value(QStringLiteral("content")).toArray()) {
        if (v.toObject().value(QStringLiteral("type")).toString() == QLatin1String("image"))
            return true;
    }
    return false;
}

// Judges by the wording of the text items alone and does not look at "_denied". The match is at
// the very start of the text, so changing these prefixes in a message changes what counts as a
// refusal.
bool looksLikeRefusal(const QJsonObject& result)
{
    const QJsonArray content = result.value(QStringLiteral("content")).toArray();
    for (const QJsonValue& item : content) {
        const QString text = item.toObject().value(QStringLiteral("text")).toString();
        if (text.startsWith(QLatin1String("Refused:")) || text.startsWith(QLatin1String("Yielded:")))
            return true;
    }
    return false;
}

// Accepts a number or its decimal text, since clients may send either: 5, 5.0 and "5" all give 5.
// A missing key, 5.5, "5.0" and a value beyond 32 bits give the default.
int argInt(const QJsonObject& arguments, const QString& key, int defaultValue)
{
    const QJsonValue v = arguments.value(key);
    int out = 0;
    if (v.isDouble())
        return wholeInt(v.toDouble(), &out) ? out : defaultValue;
    if (v.isString())
        return decimalInt(v.toString(), &out) ? out : defaultValue;
    return defaultValue;
}

bool argBool(const QJsonObject& arguments, const QString& key, bool defaultValue)
{
    const QJsonValue v = arguments.value(key);
    if (v.isBool())
        return v.toBool();
    // A number decides without the default: a whole non-zero value in the 32-bit range is true,
    // while 0 and 0.5 are both false.
    if (v.isDouble()) {
        int n = 0;
        return wholeInt(v.toDouble(), &n) && n != 0;
    }
    if (v.isString()) {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes"))
            return true;
        if (s == QLatin1String("false") || s == QLatin1String("0") || s == QLatin1String("no"))
            return false;
    }
    return defaultValue;
}

QJsonObject objType(std::initializer_list<std::pair<const char*, QJsonValue>> pairs)
{
    QJsonObject out;
    // Keys are read as Latin-1, so they should be plain ASCII literals. If a key is repeated, the
    // later value replaces the earlier one.
    for (const auto& pair : pairs)
        out.insert(QLatin1String(pair.first), pair.second);
    return out;
}

QJsonObject schemaNoProps()
{
    return {{QStringLiteral("type"), QStringLiteral("object")},
            {QStringLiteral("properties"), QJsonObject()}};
}

// Only the length survives, counted in UTF-16 units, so a character outside the basic plane counts
// as two.
QString redactedTyping(const QString& text)
{
    // The overlay and the audit page show it: in the user's language.
    return QCoreApplication::translate("tessary::mcptools", "%1 字", "typed text, replaced by its length")
        .arg(text.size());
}

// The three output pointers are written without a check and must not be null. *record is
// overwritten even when the call fails, so a caller should use it only after true is returned.
bool loadHistoryShot(qint64 id, ShotRecord* record, QImage* image, QString* error)
{
    *record = onGuiThread([id] { return StorageService::instance().findShot(id); });
    // A record whose id is not positive is how a failed lookup shows itself here. It is tested
    // before the path is used.
    if (record->id <= 0) {
        *error = QStringLiteral("Shot not found: id=") + QString::number(id);
        return false;
    }
    // Only a regular file is opened, without blocking, and only a picture
    // within the editor's size bound is decoded. Read past QPixmap's file
    // cache: a pinned or copied shot would otherwise stay decoded in it.
    QString why;
    *image = readRegularImage(record->path, &why);
    // The reader's reason is appended in brackets only when it gave one, so the message never ends
    // in empty brackets.
    if (image->isNull()) {
        *error = QStringLiteral("Cannot read shot file: ") + record->path
                 + (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'));
        return false;
    }
    return true;
}

QString interfaceLabel(const char* context, const char* source)
{
    return mcpproto::interfaceLabel(context, source);
}

QString mcpPageLabel()
{
    return interfaceLabel("tessary::ControlCenter", "MCP 接入");
}

QString mcpPanelLabel(const char* source)
{
    return interfaceLabel("tessary::McpPanel", source);
}

}  // namespace tessary::mcptools
