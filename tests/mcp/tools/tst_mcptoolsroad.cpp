// The fourteen history and capture tools as an AI client reaches them: the
// official MCP SDK's client starts tessary-mcp, which talks to the running
// tray program over its bridge. Checked with the peers nobody here wrote:
// import, compare, pngcheck and identify for the images, sqlite3 for the
// new shots and audit rows, xclip for the clipboard, wmctrl for the pin
// window, xrandr for the screen layout.
#include "core/identity.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace tessary;
using namespace tessary::test;

namespace {

const QString kNodeDir = QStringLiteral(TESSARY_SIDECAR_NODE_DIR);

struct CallResult {
    QString name;
    bool isError = false;
    QStringList texts;
    QStringList images;
    double ms = 0;
};

QString run(const QString& program, const QStringList& args)
{
    QByteArray out;
    QByteArray err;
    const int rc = runProgram(program, args, &out, &err, 30000);
    if (rc != 0)
        qWarning() << program << args << "failed" << rc << err;
    return QString::fromUtf8(out + err).trimmed();
}

class Pattern : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (int y = 0; y < height(); y += 10) {
            for (int x = 0; x < width(); x += 10)
                p.fillRect(x, y, 10, 10, QColor((x * 3) & 255, (y * 5) & 255, ((x + y) * 7) & 255));
        }
    }
};

qint64 noteShotId(const CallResult& r)
{
    static const QRegularExpression re(QStringLiteral("^Saved to history as shot id=(\\d+) "));
    for (const QString& t : r.texts) {
        const QRegularExpressionMatch m = re.match(t);
        if (m.hasMatch())
            return m.captured(1).toLongLong();
    }
    return -1;
}

}  // namespace

class TestMcpToolsRoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void captureTools();
    void historyTools();
    void headlessServer();
    void gates();
    void scaleFactor2();
    void twoMonitorsWithGap();

private:
    QList<CallResult> callTools(const QJsonArray& calls, QStringList* listed = nullptr,
                                const QStringList& server = {QStringLiteral(TESSARY_MCP_EXE)});
    QString sqlite(const QString& sql) const
    {
        return run(QStringLiteral("sqlite3"), {m_dataFolder + QStringLiteral("/history.db"), sql});
    }
    void setGate(const char* key, bool on)
    {
        QSettings ini(m_dataFolder + QStringLiteral("/config.ini"), QSettings::IniFormat);
        ini.setValue(QLatin1String(key), on);
        ini.sync();
        // The dispatcher reads the file again once 200 ms have passed.
        QTest::qWait(260);
    }

    void restartTessary(const QStringList& extraEnv);

    QProcess m_tessary;
    QString m_dataFolder;
    QStringList m_env;
    QTemporaryDir m_out;
    Pattern m_pattern;
    qint64 m_regionShot = -1;
};

void TestMcpToolsRoad::initTestCase()
{
    QVERIFY2(QFile::exists(kNodeDir + QStringLiteral("/node_modules/@modelcontextprotocol/sdk/package.json")),
             "the SDK is installed by the mcp_node_sdk fixture");
    // ES modules find packages beside themselves only.
    QFile::remove(kNodeDir + QStringLiteral("/toolcalls.mjs"));
    QVERIFY(QFile::copy(QStringLiteral(TESSARY_SOURCE_DIR "/tests/mcp/tools/node/toolcalls.mjs"),
                        kNodeDir + QStringLiteral("/toolcalls.mjs")));
    const bool dev = identity::looksLikeDevBuildPath(QStringLiteral(TESSARY_EXE));
    if (dev)
        m_env << QStringLiteral("TESSARY_DEV=1");
    m_dataFolder = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
                   (dev ? QStringLiteral("/Morvane/Tessary-Dev") : QStringLiteral("/Morvane/Tessary"));

    m_pattern.setWindowFlag(Qt::FramelessWindowHint);
    m_pattern.setGeometry(40, 50, 500, 300);
    m_pattern.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_pattern));

    m_tessary.setProcessChannelMode(QProcess::ForwardedChannels);
    m_tessary.start(QStringLiteral(TESSARY_EXE), {QStringLiteral("--minimized")});
    QVERIFY(m_tessary.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_dataFolder + QStringLiteral("/mcp-tools.json")), 60000);
    QTest::qWait(500);
}

void TestMcpToolsRoad::cleanupTestCase()
{
    if (m_tessary.state() == QProcess::NotRunning)
        return;
    runProgram(QStringLiteral(TESSARY_EXE), {QStringLiteral("--quit")}, nullptr, nullptr, 30000, m_env);
    if (!m_tessary.waitForFinished(30000))
        m_tessary.kill();
}

QList<CallResult> TestMcpToolsRoad::callTools(const QJsonArray& calls, QStringList* listed, const QStringList& server)
{
    static int serial = 0;
    const QString file = m_out.filePath(QStringLiteral("calls-%1.json").arg(++serial));
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(QJsonDocument(calls).toJson());
    f.close();
    const QString dir = m_out.filePath(QStringLiteral("out-%1").arg(serial));
    QDir().mkpath(dir);
    QByteArray out;
    QByteArray err;
    const int rc = runProgram(QStringLiteral("node"),
                              QStringList{kNodeDir + QStringLiteral("/toolcalls.mjs"), server.first(), file, dir} + server.mid(1),
                              &out, &err, 120000, m_env);
    if (rc != 0)
        qWarning().noquote() << "node failed" << rc << out << err;
    QList<CallResult> results;
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("TOOLS ") && listed) {
            for (const QJsonValue& v : QJsonDocument::fromJson(line.mid(6)).array())
                *listed << v.toString();
        }
        if (!line.startsWith("CALL "))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line.mid(5)).object();
        CallResult r;
        r.name = o.value("name").toString();
        r.isError = o.value("isError").toBool();
        for (const QJsonValue& v : o.value("texts").toArray())
            r.texts << v.toString();
        for (const QJsonValue& v : o.value("images").toArray())
            r.images << v.toObject().value("file").toString();
        r.ms = o.value("ms").toDouble();
        results << r;
    }
    return results;
}

void TestMcpToolsRoad::captureTools()
{
    QStringList listed;
    const QList<CallResult> r = callTools(
        QJsonArray{QJsonObject{{"name", "screenshot_region"}, {"arguments", QJsonObject{{"x", 20}, {"y", 30}, {"w", 400}, {"h", 250}}}},
                   QJsonObject{{"name", "screenshot_fullscreen"}},
                   QJsonObject{{"name", "get_screen_info"}},
                   QJsonObject{{"name", "screenshot_element"}, {"arguments", QJsonObject{{"id", "e1"}}}}},
        &listed);
    QCOMPARE(r.size(), 4);
    for (const char* tool : {"list_recent_shots", "get_shot", "search_shots", "delete_shot", "count_shots",
                             "get_shot_ocr_text", "pin_shot", "copy_shot_to_clipboard", "screenshot_fullscreen",
                             "screenshot_region", "screenshot_element", "get_screen_info", "compare_screenshots",
                             "annotate_image"})
        QVERIFY2(listed.contains(QLatin1String(tool)), tool);

    // The region: a PNG equal to the same crop of import's root window.
    const CallResult& region = r[0];
    QVERIFY2(!region.isError && region.images.size() == 1, qPrintable(region.texts.join('\n')));
    QCOMPARE(run(QStringLiteral("pngcheck"), {QStringLiteral("-q"), region.images.first()}), QString());
    const QString theirs = m_out.filePath(QStringLiteral("import-region.png"));
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                                   QStringLiteral("400x250+20+30"), QStringLiteral("+repage"), theirs});
    QCOMPARE(run(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), region.images.first(),
                                             theirs, QStringLiteral("null:")}),
             QStringLiteral("0"));
    m_regionShot = noteShotId(region);
    QVERIFY2(m_regionShot > 0, qPrintable(region.texts.join('\n')));
    QCOMPARE(sqlite(QStringLiteral("SELECT category || ' ' || width || 'x' || height FROM shots WHERE id = %1").arg(m_regionShot)),
             QStringLiteral("ai 400x250"));
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM mcp_audit WHERE source = 'external_mcp' AND tool = "
                                   "'screenshot_region' AND verdict = 'auto'")),
             QStringLiteral("1"));

    const CallResult& full = r[1];
    QCOMPARE(full.images.size(), 1);
    QCOMPARE(run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %wx%h"), full.images.first()}),
             QStringLiteral("PNG 1920x1080"));
    QVERIFY(noteShotId(full) > m_regionShot);

    // get_screen_info as xrandr lists the monitors.
    const QString info = r[2].texts.value(0);
    QVERIFY2(info.startsWith(QStringLiteral("1 screen(s). Cursor at (")), qPrintable(info));
    const QJsonObject layout =
        QJsonDocument::fromJson(info.mid(info.indexOf(QStringLiteral("JSON:\n")) + 6).toUtf8()).object();
    const QJsonObject screen = layout.value("screens").toArray().first().toObject();
    const QString monitors = run(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
    QVERIFY2(monitors.contains(QStringLiteral("%1/").arg(screen.value("w").toInt())) &&
                 monitors.contains(QStringLiteral("x%1/").arg(screen.value("h").toInt())) &&
                 monitors.contains(QStringLiteral("+%1+%2 ").arg(screen.value("x").toInt()).arg(screen.value("y").toInt())),
             qPrintable(monitors + QLatin1Char('\n') + info));

    QVERIFY(r[3].isError);
    QCOMPARE(r[3].texts, QStringList{QStringLiteral("elementCaptureInfoById not supported on this platform")});
}

void TestMcpToolsRoad::historyTools()
{
    QVERIFY(m_regionShot > 0);
    const QJsonObject id{{"id", m_regionShot}};
    const QString count = sqlite(QStringLiteral("SELECT count(*) FROM shots"));
    const QString filename = sqlite(QStringLiteral("SELECT filename FROM shots WHERE id = %1").arg(m_regionShot));
    QVERIFY(!filename.isEmpty());
    const QString windowsBefore = run(QStringLiteral("wmctrl"), {QStringLiteral("-l")});
    const QJsonArray marks = QJsonDocument::fromJson(QByteArray(
        R"([{"type":"rect","x":10,"y":10,"w":120,"h":60,"color":"#00F"},)"
        R"({"type":"ellipse","x":150,"y":10,"w":100,"h":60,"color":"lime","thickness":4},)"
        R"({"type":"arrow","x":30,"y":200,"w":120,"h":-60},)"
        R"({"type":"line","x":280,"y":20,"w":0,"h":200,"color":"#000","thickness":6},)"
        R"({"type":"highlight","x":20,"y":120,"w":300,"h":0},)"
        R"({"type":"text","x":200,"y":160,"text":"Tessary","fontPx":30,"color":"white"}])")).array();
    const QList<CallResult> r = callTools(QJsonArray{
        QJsonObject{{"name", "count_shots"}},
        QJsonObject{{"name", "list_recent_shots"}, {"arguments", QJsonObject{{"count", 5}}}},
        QJsonObject{{"name", "get_shot"}, {"arguments", id}},
        QJsonObject{{"name", "search_shots"}, {"arguments", QJsonObject{{"keyword", filename.left(filename.lastIndexOf('.'))}}}},
        QJsonObject{{"name", "get_shot_ocr_text"}, {"arguments", id}},
        QJsonObject{{"name", "copy_shot_to_clipboard"}, {"arguments", id}},
        QJsonObject{{"name", "pin_shot"}, {"arguments", id}},
        QJsonObject{{"name", "annotate_image"}, {"arguments", QJsonObject{{"id", m_regionShot}, {"annotations", marks}}}},
        QJsonObject{{"name", "compare_screenshots"}, {"arguments", QJsonObject{{"before_id", m_regionShot}, {"after_id", m_regionShot}}}},
        QJsonObject{{"name", "delete_shot"}, {"arguments", QJsonObject{{"id", 987654321}}}}});
    QCOMPARE(r.size(), 10);
    QCOMPARE(r[0].texts.value(0), QStringLiteral("Total shots in history: ") + count);
    QVERIFY2(r[1].texts.value(0).contains(QStringLiteral("  id=%1 \u00b7 ").arg(m_regionShot)), qPrintable(r[1].texts.value(0)));
    // get_shot hands back an existing shot: no new shot, no note.
    QCOMPARE(r[2].images.size(), 1);
    QCOMPARE(r[2].texts.size(), 0);
    QCOMPARE(run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), r[2].images.first()}),
             QStringLiteral("400x250"));
    QVERIFY2(r[3].texts.value(0).contains(QStringLiteral("  id=%1 \u00b7 ").arg(m_regionShot)), qPrintable(r[3].texts.value(0)));
    QCOMPARE(r[4].texts.value(0), QStringLiteral("(no OCR text stored for shot id=%1; run OCR from Tessary UI first)").arg(m_regionShot));
    QCOMPARE(r[5].texts.value(0), QStringLiteral("Copied shot id=%1 (400x250) to clipboard").arg(m_regionShot));
    {
        QProcess xclip;
        QProcess identify;
        xclip.setStandardOutputProcess(&identify);
        identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), QStringLiteral("-")});
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                              QStringLiteral("image/png"), QStringLiteral("-o")});
        QVERIFY(identify.waitForFinished(15000));
        QCOMPARE(QString::fromUtf8(identify.readAllStandardOutput()).trimmed(), QStringLiteral("400x250"));
    }
    QCOMPARE(r[6].texts.value(0), QStringLiteral("Pinned shot id=%1 (400x250) to desktop").arg(m_regionShot));
    QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("wmctrl"), {QStringLiteral("-l")}).count(QLatin1Char('\n')) >
                                 windowsBefore.count(QLatin1Char('\n')),
                             10000);
    QTest::qWait(500);
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), m_out.filePath(QStringLiteral("pinned.png"))});
    if (qEnvironmentVariableIsSet("TESSARY_ROAD_SHOTS")) {
        QFile::copy(m_out.filePath(QStringLiteral("pinned.png")), qEnvironmentVariable("TESSARY_ROAD_SHOTS") + QStringLiteral("/pinned.png"));
        QFile::copy(r[7].images.value(0), qEnvironmentVariable("TESSARY_ROAD_SHOTS") + QStringLiteral("/annotated.png"));
    }

    // annotate_image: the stored size, each kind counted, a new shot.
    const CallResult& annotated = r[7];
    QVERIFY2(!annotated.isError && annotated.images.size() == 1, qPrintable(annotated.texts.join('\n')));
    QCOMPARE(run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), annotated.images.first()}),
             QStringLiteral("400x250"));
    QCOMPARE(annotated.texts.value(0), QStringLiteral("Annotated shot id=%1 · 1 rect / 1 ellipse / 1 arrow / 1 line / 1 "
                                                      "highlight / 1 text")
                                           .arg(m_regionShot));
    const qint64 annotatedShot = noteShotId(annotated);
    QVERIFY(annotatedShot > m_regionShot);
    QCOMPARE(run(QStringLiteral("convert"), {annotated.images.first(), QStringLiteral("-format"),
                                             QStringLiteral("%[fx:int(255*p{10,40}.b)]"), QStringLiteral("info:")}),
             QStringLiteral("255"));

    QCOMPARE(r[8].texts.value(0), QStringLiteral("Compared shot #%1 (before) vs #%1 (after): IDENTICAL \u2014 no visible "
                                                 "change between the two shots.")
                                      .arg(m_regionShot));
    QVERIFY(r[9].isError);
    QCOMPARE(r[9].texts.value(0), QStringLiteral("Failed to delete shot id=987654321 (not found?)"));
    // Only annotate_image added a shot.
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM shots")), QString::number(count.toInt() + 1));
}

void TestMcpToolsRoad::headlessServer()
{
    // "tessary --mcp" hands the calls to the running program too.
    const QString count = sqlite(QStringLiteral("SELECT count(*) FROM shots"));
    const QList<CallResult> r = callTools(
        QJsonArray{QJsonObject{{"name", "count_shots"}},
                   QJsonObject{{"name", "screenshot_region"}, {"arguments", QJsonObject{{"x", 20}, {"y", 30}, {"w", 40}, {"h", 25}}}},
                   QJsonObject{{"name", "get_shot_ocr_text"}, {"arguments", QJsonObject{{"id", "1"}}}}},
        nullptr, {QStringLiteral(TESSARY_EXE), QStringLiteral("--mcp")});
    QCOMPARE(r.size(), 3);
    QCOMPARE(r[0].texts.value(0), QStringLiteral("Total shots in history: ") + count);
    QCOMPARE(r[1].images.size(), 1);
    QCOMPARE(run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), r[1].images.first()}),
             QStringLiteral("40x25"));
    QVERIFY(noteShotId(r[1]) > 0);
    QVERIFY(r[2].isError);
    QCOMPARE(r[2].texts.value(0), QStringLiteral("Shot not found: id=0"));
}

void TestMcpToolsRoad::gates()
{
    QVERIFY(m_regionShot > 0);
    const QString count = sqlite(QStringLiteral("SELECT count(*) FROM shots"));
    setGate("ai/mcpAllowScreenshot", false);
    setGate("ai/mcpAllowDelete", false);
    QList<CallResult> r = callTools(QJsonArray{
        QJsonObject{{"name", "screenshot_region"}, {"arguments", QJsonObject{{"x", 0}, {"y", 0}, {"w", 10}, {"h", 10}}}},
        QJsonObject{{"name", "delete_shot"}, {"arguments", QJsonObject{{"id", m_regionShot}}}}});
    QCOMPARE(r.size(), 2);
    QVERIFY(r[0].isError);
    QCOMPARE(r[0].texts.value(0),
             QStringLiteral("Screenshot via AI is disabled by the user. Ask them to turn on 「允许 AI 截屏」 on Tessary's "
                            "「MCP 接入」 page (「安全门控」 section). Do not retry before that."));
    qInfo() << "refused screenshot_region answered in" << r[0].ms << "ms";
    QVERIFY(r[1].isError);
    QVERIFY2(r[1].texts.value(0).startsWith(QStringLiteral("Delete via AI is disabled by the user.")), qPrintable(r[1].texts.value(0)));
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM shots")), count);
    QCOMPARE(sqlite(QStringLiteral("SELECT group_concat(tool || ' ' || verdict, ', ') FROM (SELECT tool, verdict FROM "
                                   "mcp_audit ORDER BY id DESC LIMIT 2)")),
             QStringLiteral("delete_shot denied, screenshot_region denied"));

    setGate("ai/mcpAllowScreenshot", true);
    setGate("ai/mcpAllowDelete", true);
    r = callTools(QJsonArray{QJsonObject{{"name", "delete_shot"}, {"arguments", QJsonObject{{"id", m_regionShot}}}}});
    QCOMPARE(r.value(0).texts.value(0), QStringLiteral("Deleted shot id=%1").arg(m_regionShot));
    QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM shots")), QString::number(count.toInt() - 1));
}

void TestMcpToolsRoad::restartTessary(const QStringList& extraEnv)
{
    runProgram(QStringLiteral(TESSARY_EXE), {QStringLiteral("--quit")}, nullptr, nullptr, 30000, m_env);
    QVERIFY(m_tessary.waitForFinished(30000));
    // The bridge writes the catalogue when it listens again.
    const QString catalogue = m_dataFolder + QStringLiteral("/mcp-tools.json");
    QFile::remove(catalogue);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& pair : extraEnv)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    m_tessary.setProcessEnvironment(env);
    m_tessary.start(QStringLiteral(TESSARY_EXE), {QStringLiteral("--minimized")});
    QVERIFY(m_tessary.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(catalogue), 60000);
    QTest::qWait(500);
}

void TestMcpToolsRoad::scaleFactor2()
{
    // The program at interface scale 2: logical coordinates are half the
    // physical ones, and the image has one pixel per logical pixel.
    restartTessary({QStringLiteral("QT_SCALE_FACTOR=2")});
    const QList<CallResult> r = callTools(QJsonArray{
        QJsonObject{{"name", "screenshot_region"}, {"arguments", QJsonObject{{"x", 30}, {"y", 40}, {"w", 200}, {"h", 100}}}},
        QJsonObject{{"name", "get_screen_info"}}});
    QCOMPARE(r.size(), 2);
    QCOMPARE(r[0].images.size(), 1);
    QCOMPARE(run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), r[0].images.first()}),
             QStringLiteral("200x100"));
    const QString info = r[1].texts.value(0);
    const QJsonObject layout =
        QJsonDocument::fromJson(info.mid(info.indexOf(QStringLiteral("JSON:\n")) + 6).toUtf8()).object();
    const QJsonObject screen = layout.value("screens").toArray().first().toObject();
    QCOMPARE(screen.value("dpr").toDouble(), 2.0);
    QCOMPARE(screen.value("w").toInt(), 960);
    QCOMPARE(screen.value("h").toInt(), 540);
}

void TestMcpToolsRoad::twoMonitorsWithGap()
{
    // Two monitors on the one X screen with 160 pixels between them; the
    // program starts after them, so it sees both.
    const QString outputs = run(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
    static const QRegularExpression outRe(QStringLiteral("\\s(\\S+)\\s*$"));
    const QString output = outRe.match(outputs).captured(1);
    QVERIFY2(!output.isEmpty(), qPrintable(outputs));
    run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("RoadLeft"),
                                   QStringLiteral("960/254x1080/286+0+0"), output});
    run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("RoadRight"),
                                   QStringLiteral("800/212x1080/286+1120+0"), QStringLiteral("none")});
    const QString monitors = run(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
    QVERIFY2(monitors.startsWith(QStringLiteral("Monitors: 2")), qPrintable(monitors));
    m_pattern.setGeometry(850, 150, 400, 300);
    QTRY_COMPARE(m_pattern.pos(), QPoint(850, 150));
    QTest::qWait(300);
    restartTessary({});

    const QList<CallResult> r = callTools(QJsonArray{
        QJsonObject{{"name", "screenshot_region"}, {"arguments", QJsonObject{{"x", 900}, {"y", 200}, {"w", 300}, {"h", 100}}}},
        QJsonObject{{"name", "get_screen_info"}}});
    run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("RoadLeft")});
    run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("RoadRight")});
    QCOMPARE(r.size(), 2);
    QCOMPARE(r[0].images.size(), 1);

    // get_screen_info as xrandr listed the monitors.
    const QString info = r[1].texts.value(0);
    QVERIFY2(info.startsWith(QStringLiteral("2 screen(s).")), qPrintable(info));
    const QJsonObject layout =
        QJsonDocument::fromJson(info.mid(info.indexOf(QStringLiteral("JSON:\n")) + 6).toUtf8()).object();
    static const QRegularExpression monRe(QStringLiteral("(\\d+)/\\d+x(\\d+)/\\d+\\+(-?\\d+)\\+(-?\\d+)"));
    QList<QRect> listed;
    for (QRegularExpressionMatchIterator it = monRe.globalMatch(monitors); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        listed << QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    }
    QList<QRect> reported;
    for (const QJsonValue& v : layout.value("screens").toArray()) {
        const QJsonObject s = v.toObject();
        reported << QRect(s.value("x").toInt(), s.value("y").toInt(), s.value("w").toInt(), s.value("h").toInt());
    }
    QCOMPARE(reported, listed);

    // The region across the gap: black where no monitor is (columns 60 to
    // 219), the root window's pixels as import reads them elsewhere.
    const QImage got = QImage(r[0].images.first()).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(got.size(), QSize(300, 100));
    const QString theirs = m_out.filePath(QStringLiteral("import-gap.png"));
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                                   QStringLiteral("300x100+900+200"), QStringLiteral("+repage"), theirs});
    const QImage root = QImage(theirs).convertToFormat(QImage::Format_RGB32);
    int gapNonBlack = 0;
    int rootGapNonBlack = 0;
    int monitorDiffers = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 300; ++x) {
            if (x >= 60 && x < 220) {
                gapNonBlack += got.pixel(x, y) != qRgb(0, 0, 0);
                rootGapNonBlack += root.pixel(x, y) != qRgb(0, 0, 0);
            } else {
                monitorDiffers += got.pixel(x, y) != root.pixel(x, y);
            }
        }
    }
    QCOMPARE(gapNonBlack, 0);
    QVERIFY(rootGapNonBlack > 1000);
    QCOMPARE(monitorDiffers, 0);
}

TESSARY_TEST_MAIN(TestMcpToolsRoad)
#include "tst_mcptoolsroad.moc"
