#pragma once

// Shared by the tool tests of this folder: a tool call through the
// dispatcher, readers of its result, a dispatcher that neither yields to the
// user nor waits for a permission, and the peers the tests check against
// (sqlite3, xclip, ImageMagick).

#include "core/configmanager.h"
#include "history/storageservice.h"
#include "mcp/mcptooldispatcher.h"
#include "mcp/tools/mcptools_families.h"
#include "tests/mcp/mcptest.h"
#include "tests/support/testenv.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QDebug>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QRect>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QVariant>

namespace tessary::toolstest {

inline QJsonObject call(const QString& tool, const QJsonObject& arguments = {},
                        const QString& source = QStringLiteral("external_mcp"))
{
    return McpToolDispatcher::instance().dispatch(source, tool, arguments);
}

inline bool isError(const QJsonObject& r)
{
    return r.value(QStringLiteral("isError")).toBool();
}

inline QString lastText(const QJsonObject& r)
{
    const QJsonArray content = r.value(QStringLiteral("content")).toArray();
    return content.isEmpty() ? QString() : content.last().toObject().value(QStringLiteral("text")).toString();
}

// The first image of a result, decoded.
inline QImage imageOf(const QJsonObject& result)
{
    for (const QJsonValue& v : result.value(QStringLiteral("content")).toArray()) {
        const QJsonObject item = v.toObject();
        if (item.value(QStringLiteral("type")).toString() == QLatin1String("image"))
            return QImage::fromData(QByteArray::fromBase64(item.value(QStringLiteral("data")).toString().toLatin1()),
                                    "PNG");
    }
    return QImage();
}

// The JSON after the last "\nJSON: " of a tool text.
inline QJsonValue jsonTail(const QString& text)
{
    const int at = text.lastIndexOf(QStringLiteral("\nJSON: "));
    const QJsonDocument d = QJsonDocument::fromJson(text.mid(at + 7).toUtf8());
    return d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
}

// The user is never present: nothing yields, no secure desktop, no recent
// input.
inline void userAway()
{
    McpToolDispatcher::PresenceChecks p;
    p.shouldYield = [](int) { return false; };
    p.isSecureContext = [] { return false; };
    p.msSinceLastUserInput = [] { return qint64(100000); };
    McpToolDispatcher::setPresenceChecks(p);
}

// Automation and screenshots allowed, always, and armed for the next hour.
// The settings loaded, the history store open and every built-in tool
// registered, as the program starts them; false when the store did not open.
inline bool startTools()
{
    ConfigManager::instance().load();
    StorageService::instance().initialize();
    mcptools::installBuiltinToolFamilies();
    McpToolDispatcher::instance().registerBuiltinTools();
    return StorageService::instance().isReady();
}

inline void armAutomation()
{
    ConfigManager& c = ConfigManager::instance();
    c.setMcpAllowAutomation(true);
    c.setMcpAutomationAlwaysAllow(true);
    c.setMcpAllowScreenshot(true);
    c.setMcpAutomationArmedUntil(QDateTime::currentSecsSinceEpoch() + 3600);
}

inline QPixmap solid(int w, int h, QColor c)
{
    QPixmap p(w, h);
    p.fill(c);
    return p;
}

// A program's output and errors, trimmed. A failure is warned of unless the
// caller takes the exit code.
inline QString run(const QString& program, const QStringList& args, int* rc = nullptr)
{
    QByteArray out;
    QByteArray err;
    const int code = test::runProgram(program, args, &out, &err, 30000);
    if (rc)
        *rc = code;
    if (code != 0 && !rc)
        qWarning() << program << args << "failed" << code << err;
    return QString::fromUtf8(out + err).trimmed();
}

// Splits the session's one X screen into the monitors <prefix>Left (960 wide)
// and <prefix>Right (800 wide, from x 1120), 160 pixels apart. Returns what
// xrandr lists then; empty, with its listing in *why, when it showed no
// output to split.
inline QString splitMonitorsWithGap(const QString& prefix, QString* why)
{
    const QString outputs = run(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
    static const QRegularExpression outRe(QStringLiteral("\\s(\\S+)\\s*$"));
    const QString output = outRe.match(outputs).captured(1);
    if (output.isEmpty()) {
        *why = outputs;
        return QString();
    }
    run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), prefix + QStringLiteral("Left"),
                                   QStringLiteral("960/254x1080/286+0+0"), output});
    run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), prefix + QStringLiteral("Right"),
                                   QStringLiteral("800/212x1080/286+1120+0"), QStringLiteral("none")});
    return run(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
}

// The monitors of an `xrandr --listmonitors` listing, and the screens of a
// get_screen_info layout, as rectangles in the order given.
inline QList<QRect> listedMonitors(const QString& listing)
{
    static const QRegularExpression monRe(QStringLiteral("(\\d+)/\\d+x(\\d+)/\\d+\\+(-?\\d+)\\+(-?\\d+)"));
    QList<QRect> listed;
    for (QRegularExpressionMatchIterator it = monRe.globalMatch(listing); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        listed << QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    }
    return listed;
}

inline QList<QRect> reportedScreens(const QJsonArray& screens)
{
    QList<QRect> reported;
    for (const QJsonValue& v : screens) {
        const QJsonObject s = v.toObject();
        reported << QRect(s.value("x").toInt(), s.value("y").toInt(), s.value("w").toInt(), s.value("h").toInt());
    }
    return reported;
}

// xclip keeps serving the selection until another owner takes it.
// Puts data on the clipboard through xclip, then waits until this process
// has handled the news that another client owns it: Qt learns the owner's
// time from that event, and a set of its own before it would be refused by
// the X server as older than the owner's.
inline void xclipIn(const QString& target, const QByteArray& data)
{
    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    QProcess p;
    p.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                      QStringLiteral("-t"), target, QStringLiteral("-i")});
    QVERIFY(p.waitForStarted(test::scaledMs(10000)));
    p.write(data);
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(test::scaledMs(10000)));
    QVERIFY(changed.count() > 0 || changed.wait(test::scaledMs(10000)));
}

}  // namespace tessary::toolstest
