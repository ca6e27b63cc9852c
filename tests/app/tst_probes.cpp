// The developer rendering probes as a developer runs them: each in Chinese
// and in English, writing the files it names, at the sizes it promises, and
// leaving the theme setting as it found it.
#include "tests/app/apptest.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tessary;
using test::kExe;

namespace {

// A file a probe writes per theme: the name with %1 for the theme, and its
// size (invalid: any size, for dialogs that size themselves).
struct Shot {
    QString pattern;
    QSize size;
};
using Shots = QList<Shot>;

// The data folders a start of tessary may use: a run from a build folder is
// a developer instance with a folder of its own.
QStringList dataFolders()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/Morvane/");
    return {base + QStringLiteral("Tessary"), base + QStringLiteral("Tessary-Dev")};
}

// A fresh data folder with only config.ini: this language, the light theme.
void startFresh(const QString& language)
{
    for (const QString& folder : dataFolders()) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QFile ini(folder + QStringLiteral("/config.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[ui]\nlanguage=" + language.toUtf8() + "\ntheme=light\n");
    }
}

// One history entry, written by sqlite3 itself, for the history list view.
void seedHistory(const QString& imageFolder)
{
    const QString image = imageFolder + QStringLiteral("/Tessary_20261217_100000.png");
    QImage pixels(320, 200, QImage::Format_RGB32);
    pixels.fill(QColor(40, 120, 200));
    QVERIFY(pixels.save(image));
    const QString sql =
        QStringLiteral("CREATE TABLE shots (id INTEGER PRIMARY KEY AUTOINCREMENT, filename TEXT NOT NULL UNIQUE, "
                       "path TEXT NOT NULL, width INTEGER NOT NULL, height INTEGER NOT NULL, size_bytes INTEGER "
                       "NOT NULL, format TEXT NOT NULL, sha256 TEXT NOT NULL, ocr_text TEXT, created_at DATETIME "
                       "NOT NULL, pinned INTEGER DEFAULT 0, category TEXT NOT NULL DEFAULT 'screenshot');"
                       "INSERT INTO shots(filename, path, width, height, size_bytes, format, sha256, created_at) "
                       "VALUES('%1', '%2', 320, 200, %3, 'png', '', '2026-12-17T10:00:00.000');")
            .arg(QFileInfo(image).fileName(), image)
            .arg(QFileInfo(image).size());
    for (const QString& folder : dataFolders()) {
        QByteArray err;
        QCOMPARE(test::runProgram(QStringLiteral("sqlite3"), {folder + QStringLiteral("/history.db"), sql},
                                  nullptr, &err),
                 0);
    }
}

Shots settingsTabs()
{
    Shots shots;
    for (const char* key : {"general", "hotkeys", "capture", "pin", "ai", "privacy", "about"})
        shots.append({QStringLiteral("settings_%1_") + QLatin1String(key), QSize(980, 720)});
    return shots;
}

}  // namespace

Q_DECLARE_METATYPE(Shots)

class TestProbes : public QObject {
    Q_OBJECT
private slots:
    void probeWritesItsFiles_data();
    void probeWritesItsFiles();
    void softsProbeRendersBothThemes();
    void aiSettingsProbeChecksItsConversation();
};

void TestProbes::probeWritesItsFiles_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("history");  // one entry in the history first
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<Shots>("shots");

    const struct {
        const char* name;
        const char* option;
        bool history;
        int exitCode;
        Shots shots;
    } probes[] = {
        {"hubpanels", "--dump-hubpanels", false, 0,
         {{QStringLiteral("workflow_%1"), QSize(980, 600)}, {QStringLiteral("sandbox_%1"), QSize(980, 700)}}},
        {"softs", "--dump-softs", false, 0, {{QStringLiteral("softs_%1"), QSize(760, 368)}}},
        {"mcppin", "--dump-mcppin", false, 0,
         {{QStringLiteral("mcp_%1"), QSize(1000, 900)}, {QStringLiteral("setpin_%1"), QSize(1000, 760)}}},
        {"histlist", "--dump-histlist", true, 0, {{QStringLiteral("histlist_%1"), QSize(1200, 760)}}},
        {"histlist empty", "--dump-histlist", false, 1, {}},
        {"aiset", "--dump-aiset", false, 0,
         {{QStringLiteral("setai_%1"), QSize(1000, 1180)},
          {QStringLiteral("hubai_%1"), QSize(980, 700)},
          {QStringLiteral("aisvc404_%1"), QSize()},
          {QStringLiteral("aiimport_%1"), QSize()},
          {QStringLiteral("turncard0_%1"), QSize()},
          {QStringLiteral("avatar0_%1"), QSize()}}},
        {"aichat", "--dump-aichat", false, 0,
         Shots{{QStringLiteral("history_%1"), QSize(1200, 700)}, {QStringLiteral("aichat_%1"), QSize(980, 660)}} +
             settingsTabs()},
    };
    for (const char* language : {"zh_CN", "en_US"}) {
        for (const auto& p : probes) {
            QTest::addRow("%s %s", p.name, language)
                << QString::fromLatin1(p.option) << p.history << p.exitCode << p.shots;
        }
    }
}

void TestProbes::probeWritesItsFiles()
{
    QFETCH(QString, option);
    QFETCH(bool, history);
    QFETCH(int, exitCode);
    QFETCH(Shots, shots);
    const QString language = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), -1);

    startFresh(language);
    QTemporaryDir dir;
    if (history)
        seedHistory(dir.path());
    const QString folder = dir.filePath(QStringLiteral("made/on/demand"));
    QByteArray err;
    QCOMPARE(test::runProgram(kExe, {option, folder}, nullptr, &err, 120000), exitCode);
    const QString log = QString::fromLocal8Bit(err);
    if (language == QLatin1String("en_US"))
        QVERIFY2(log.contains(QStringLiteral("Language → en_US · loaded tessary_en_US.qm")), qPrintable(log));

    QStringList expected;
    for (const char* theme : {"dark", "light"}) {
        for (const Shot& shot : shots) {
            const QString name = shot.pattern.arg(QLatin1String(theme)) + QStringLiteral(".png");
            expected << name;
            const QImage image(folder + QLatin1Char('/') + name);
            QVERIFY2(!image.isNull(), qPrintable(name));
            if (shot.size.isValid())
                QCOMPARE(image.size(), shot.size);
            else
                QVERIFY2(image.width() > 20 && image.height() > 20, qPrintable(name));
        }
    }
    // The single widgets of the chat window come in numbered families; the
    // rest of the folder is exactly what the probe names.
    QStringList written = QDir(folder).entryList(QDir::Files);
    written.erase(std::remove_if(written.begin(), written.end(),
                                 [](const QString& f) {
                                     return f.startsWith(QLatin1String("permicon")) ||
                                            f.startsWith(QLatin1String("avatar")) ||
                                            f.startsWith(QLatin1String("turncard"));
                                 }),
                  written.end());
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [](const QString& f) {
                                      return f.startsWith(QLatin1String("avatar")) ||
                                             f.startsWith(QLatin1String("turncard"));
                                  }),
                   expected.end());
    written.sort();
    expected.sort();
    QCOMPARE(written, expected);
    // The theme the user had is back.
    QVERIFY2(log.trimmed().endsWith(QStringLiteral("user choice = \"light\" · effective = light")) || exitCode != 0,
             qPrintable(log.right(400)));
}

void TestProbes::softsProbeRendersBothThemes()
{
    startFresh(QStringLiteral("zh_CN"));
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("softs"));
    QByteArray err;
    // Even with a capture asked for as well, only the probe runs.
    QCOMPARE(test::runProgram(kExe, {QStringLiteral("--dump-softs"), folder, QStringLiteral("--screenshot"),
                                     QStringLiteral("full")},
                              nullptr, &err, 120000),
             0);
    // The dark and the light rendering differ where the host's ground shows.
    const QImage dark(folder + QStringLiteral("/softs_dark.png"));
    const QImage light(folder + QStringLiteral("/softs_light.png"));
    QVERIFY(qGray(dark.pixel(2, 2)) < 80);
    QVERIFY(qGray(light.pixel(2, 2)) > 200);
    QVERIFY(!QString::fromLocal8Bit(err).contains(QStringLiteral("OK: ")));
}

// The AI settings probe counts the parts of its fixed exchange before it
// saves anything.
void TestProbes::aiSettingsProbeChecksItsConversation()
{
    startFresh(QStringLiteral("zh_CN"));
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("aiset"));
    QByteArray err;
    QCOMPARE(test::runProgram(kExe, {QStringLiteral("--dump-aiset"), folder}, nullptr, &err, 120000), 0);
    const QString log = QString::fromLocal8Bit(err);
    QVERIFY2(log.contains(QStringLiteral("dump-aiset: MsgAvatar=")), qPrintable(log));
    QVERIFY(!log.contains(QStringLiteral("probe state incomplete")));
    const QImage dark(folder + QStringLiteral("/setai_dark.png"));
    const QImage light(folder + QStringLiteral("/setai_light.png"));
    QVERIFY(qGray(dark.pixel(4, dark.height() - 4)) < 100);
    QVERIFY(qGray(light.pixel(4, light.height() - 4)) > 180);
}

TESSARY_TEST_MAIN(TestProbes)
#include "tst_probes.moc"
