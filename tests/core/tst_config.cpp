// The settings store over "config.ini": every key's default, rules, write
// policy and signal; the migrations from older files (checked with Python's
// own INI reader); save folders; AI profile storage; and the file's safety:
// mode 0600, atomic writes, only changed keys written, failed writes reported,
// and a second process that exits without undoing the first one's change.
#include "core/application.h"
#include "core/configmanager.h"
#include "core/secretstore.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace tessary;
using Key = ConfigManager::Key;

namespace {

// The folder comes from the organization and application names, so those have to be set before a
// test asks for it.
QString dataDir() { return Application::dataPath(); }
QString configPath() { return dataDir() + QStringLiteral("/config.ini"); }
QString secretsPath() { return dataDir() + QStringLiteral("/ai-secrets.ini"); }
QString fixture(const char* name)
{
    return QStringLiteral(TESSARY_SOURCE_DIR "/tests/core/config-fixtures/") + QLatin1String(name);
}

// Removes the secrets file and any kept copies together with the settings, then makes the folder
// again, because copying a fixture needs it to exist.
void clearData()
{
    QDir(dataDir()).removeRecursively();
    QDir().mkpath(dataDir());
}

// QFile::copy refuses to replace an existing file, so the old one goes first. The copy brings the
// fixture's permissions along; they are set to owner read and write so that the store can change
// the file.
void useFixture(const char* name, const QString& as)
{
    QFile::remove(as);
    QVERIFY(QFile::copy(fixture(name), as));
    QFile::setPermissions(as, QFile::ReadOwner | QFile::WriteOwner);
}

// Builds a store of its own in place of the shared instance. A test can thus drop one and load
// another to act out a restart, or keep one while the file changes beneath it.
std::unique_ptr<ConfigManager> loadedStore()
{
    auto store = std::make_unique<ConfigManager>();
    store->load();
    return store;
}

// Searches the store's own key table and returns Key::Count when the name is not in it.
Key keyByName(const QString& name)
{
    for (int i = 0; i < ConfigManager::keyCount(); ++i)
        if (ConfigManager::keyName(Key(i)) == name)
            return Key(i);
    return Key::Count;
}

// A held value in the form the file stores it.
QString fileForm(const QVariant& v)
{
    // Lets one text column of the table stand for values of different types: true as "true", a
    // colour as "#rrggbb" without its alpha, a shortcut in the portable form that does not depend
    // on the language. Numbers and texts go through toString().
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QColor:
        return v.value<QColor>().name();
    case QMetaType::QKeySequence:
        return v.value<QKeySequence>().toString(QKeySequence::PortableText);
    default:
        return v.toString();
    }
}

// A missing key and a present but empty one both come back as an empty text. Where that matters,
// fileHas is asked as well.
QString fileValue(const QString& key)
{
    QSettings ini(configPath(), QSettings::IniFormat);
    return ini.value(key).toString();
}

bool fileHas(const QString& key)
{
    QSettings ini(configPath(), QSettings::IniFormat);
    return ini.contains(key);
}

// Goes past the store, as a user's editor or another process would. sync() puts the value on the
// disk before the caller goes on.
void writeRaw(const QString& key, const QString& value)
{
    QSettings ini(configPath(), QSettings::IniFormat);
    ini.setValue(key, value);
    ini.sync();
}

void removeRaw(const QString& key)
{
    QSettings ini(configPath(), QSettings::IniFormat);
    ini.remove(key);
    ini.sync();
}

// The file as an independent INI reader sees it: {section: {key: value}}.
QJsonObject readWithPython(const QString& path)
{
    // Interpolation is off because values may hold percent signs, as in "%date%_%seq%".
    // optionxform = str keeps the capitals of the keys, which configparser would otherwise turn
    // into small letters, and strict=False accepts repeated entries.
    static const char* kScript =
        "import configparser, json, sys\n"
        "p = configparser.ConfigParser(interpolation=None, strict=False)\n"
        "p.optionxform = str\n"
        "p.read(sys.argv[1], encoding='utf-8')\n"
        "print(json.dumps({s: dict(p[s]) for s in p.sections()}))\n";
    // The system's interpreter: a user-level shim in PATH can take seconds to start.
    static const QString sPython = QFile::exists(QStringLiteral("/usr/bin/python3"))
                                       ? QStringLiteral("/usr/bin/python3")
                                       : QStringLiteral("python3");
    QByteArray out, err;
    const int rc = test::runProgram(sPython,
                                    {QStringLiteral("-c"), QString::fromLatin1(kScript), path}, &out, &err);
    // When the run fails, its output is no JSON and an empty object is returned; the warning tells
    // why the later comparisons find "<missing>".
    if (rc != 0)
        qWarning() << "python3 failed" << rc << err;
    return QJsonDocument::fromJson(out).object();
}

// Returns "<missing>" for an absent key, so it cannot be mistaken for a key that is present and
// empty.
QString py(const QJsonObject& ini, const QString& section, const QString& key)
{
    return ini.value(section).toObject().value(key).toString(QStringLiteral("<missing>"));
}

bool pyHas(const QJsonObject& ini, const QString& section, const QString& key)
{
    return ini.value(section).toObject().contains(key);
}

// Turns a signal's bare name into the text that QSignalSpy accepts: "2" followed by the signature,
// as the SIGNAL() macro writes it. The search starts at methodOffset(), so signals inherited from
// QObject are not found. An empty text means there is no such signal.
QString signalSignature(const QString& name)
{
    const QMetaObject& mo = ConfigManager::staticMetaObject;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        const QMetaMethod m = mo.method(i);
        if (m.methodType() == QMetaMethod::Signal && QString::fromLatin1(m.name()) == name)
            return QLatin1Char('2') + QString::fromLatin1(m.methodSignature());
    }
    return {};
}

// Tells a replaced file from one rewritten in place: a rename brings a new inode number, writing
// into the old file keeps it. A missing file gives 0.
ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// Each test starts from an empty data folder, puts a fixture or raw values there if it needs them,
// and loads a store of its own. It then compares three views: what the store holds, what QSettings
// reads back, and what Python's reader sees. Restarts are acted out by destroying one store and
// loading the next, and other processes by writing into the file directly or by running a real
// second program.
class TestConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    void everyKey_data();
    void everyKey();
    void tableHoldsExactlyTheseKeys();
    void freshFileSeenByPython();
    void beforeLoad();
    void secondLoadChangesNothing();
    void malformedFileIsKept();

    void migrationFromFirstRelease();
    void legacyKeyMoves_data();
    void legacyKeyMoves();
    void migratedValuesStay();
    void setBackAfterMigrationSticks();
    void emptyHotkeyMeansNone();
    void colourTexts();
    void settersEdgeCases();

    void saveFolders();
    void networkProxy();

    void profilesFromSchema1();
    void setAiProfiles();
    void aiProfilesRejectUnusableIds();
    void activeProfileSetters();
    void emptyListRebuiltFromOldKeysAfterRestart();

    void fileIsPrivateAndReplacedWhole();
    void onlyChangedKeysWritten();
    void failedWriteIsReported();
    void secondProcessExitKeepsFirstProcessChange();
};

// Qt Test calls init() before every test function and every data row, so no row sees the file
// another one left.
void TestConfig::init() { clearData(); }

// One row per key: its default, a valid other value ("-" for the proxy
// record's keys, which change through setNetworkProxy), whether the setter
// skips the held value, its change signal, and the rules at the setter and at
// load ("" where a key has none). Values in the file's text form.
struct Expect {
    const char* key;
    const char* def;
    const char* other;
    // True when setting the value already held must leave the file alone, false when the setter
    // writes each time.
    bool skipsSame;
    // This member and the ones after it have defaults, so a row can stop early. An empty text
    // means that there is nothing to check for that column.
    const char* signal = "";
    const char* setIn = "";
    const char* setOut = "";
    const char* loadIn = "";
    const char* loadOut = "";
};
// Short names for the skipsSame column: S skips the held value, A writes it again.
constexpr bool S = true, A = false;
// The rows stand in the order of the store's key table, which tableHoldsExactlyTheseKeys compares.
// Setter and load can follow different rules, so they have separate pairs. For
// capture/watermarkOpacity the setter turns 150 into 100, while load keeps 150. For recording/fps
// both fall back to 0, from 61 at the setter and from -5 at load. For history/capacity both clamp:
// the setter lifts 5 to 20 and load lowers 200000 to 100000.
const Expect kExpected[] = {
    {"ui/theme", "light", "dark", S, "themeChanged"},
    {"ui/language", "zh_CN", "en_US", S, "languageChanged"},
    {"ui/scale", "auto", "125", S},
    {"ui/closeAction", "tray", "quit", S},
    {"ui/trayRecordingIndicator", "true", "false", S},
    {"capture/defaultFormat", "png", "jpg", A},
    {"capture/nameTemplate", "", "%date%_%seq%", A},
    {"capture/watermarkEnabled", "false", "true", A},
    {"capture/watermarkText", "", "mine", A},
    {"capture/watermarkAnchor", "BottomRight", "TopLeft", A},
    {"capture/watermarkOpacity", "60", "40", A, "", "150", "100", "150", "150"},
    {"capture/watermarkFontSize", "16", "24", A, "", "4", "8", "4", "4"},
    {"capture/watermarkColor", "#ffffff", "#123456", A, "", "", "", "no colour", "#ffffff"},
    {"capture/s3Enabled", "false", "true", A},
    {"capture/s3Endpoint", "", "https://s3.example.com", A, "", "  https://e  ", "https://e", " e ", " e "},
    {"capture/s3Bucket", "", "shots", A, "", " shots ", "shots"},
    {"capture/s3Region", "us-east-1", "eu-west-1", A, "", "\teu-west-2 ", "eu-west-2"},
    {"capture/s3Prefix", "", "tx/", A, "", " tx/ ", "tx/"},
    {"capture/s3PublicBaseUrl", "", "https://cdn.example.com", A, "", " https://c ", "https://c"},
    {"capture/s3PathStyle", "false", "true", A},
    {"capture/s3UseHttps", "true", "false", A},
    {"capture/s3AccessKeyId", "", "AKIA1", A, "", " AKIA2 ", "AKIA2"},
    {"capture/jpgQuality", "90", "80", A, "", "150", "150", "150", "150"},
    {"capture/defaultDir", "", "/tmp/shots", A},
    {"capture/copyAfter", "true", "false", S, "copyAfterCaptureChanged"},
    {"capture/saveAfter", "true", "false", S, "saveAfterCaptureChanged"},
    {"capture/hidePinsBeforeCapture", "false", "true", S},
    {"capture/gifMaxWidth", "0", "800", S, "", "-5", "-5", "-5", "-5"},
    {"recording/format", "gif", "mp4", S},
    {"recording/audio", "both", "mic", S},
    {"recording/gain", "auto", "off", S},
    {"recording/barCaptureMode", "auto", "always", S, "", "sometimes", "auto", " Always ", "always"},
    {"recording/fps", "0", "30", S, "", "61", "0", "-5", "0"},
    {"recording/scope", "region", "screen", S, "", "Screen", "region", "Screen", "region"},
    {"recording/openTrim", "true", "false", S},
    {"recording/afterAction", "copy", "folder", S, "", "explode", "copy", "Open", "copy"},
    {"recording/showClicks", "true", "false", S},
    {"recording/showKeys", "true", "false", S},
    {"history/capacity", "100", "500", S, "", "5", "20", "200000", "100000"},
    {"history/capacityNoticeSeen", "false", "true", S},
    {"history/trimDeletesFiles", "false", "true", S},
    {"pin/defaultOpacity", "100", "50", S, "", "10", "20", "150", "100"},
    {"pin/defaultZoom", "100", "fit", S},
    {"pin/roundedCorners", "true", "false", S},
    {"pin/border", "true", "false", S},
    {"pin/borderColor", "#ff9f45", "#00ff00", S, "", "", "", "no colour", "#ff9f45"},
    {"pin/shadow", "false", "true", S},
    {"pin/defaultPosition", "origin", "cursor", S},
    {"pin/defaultOnTop", "true", "false", S},
    {"pin/defaultClickThrough", "false", "true", S},
    {"pin/doubleClickAction", "close", "edit", S},
    {"pin/wheelZoomStep", "5", "10", S, "", "0", "1", "99", "50"},
    {"pin/opacityStep", "10", "20", S, "", "51", "50", "0", "1"},
    {"pin/tabSwitchFocus", "true", "false", S},
    {"pin/dragBlankMoves", "true", "false", S},
    {"pin/saveSessionOnExit", "true", "false", S},
    {"pin/restoreOnStart", "true", "false", S},
    {"pin/restoreLimit", "8", "20", S, "", "0", "1", "500", "100"},
    {"pin/autoOcr", "true", "false", S},
    {"pin/qrBadge", "true", "false", S},
    {"ocr/engine", "auto", "local", S},
    {"ocr/autoCopy", "true", "false", S},
    {"hotkey/captureRegion", "F6", "Ctrl+Shift+1", S, "captureRegionHotkeyChanged"},
    {"hotkey/captureFullscreen", "Ctrl+F6", "Ctrl+Shift+2", S, "captureFullscreenHotkeyChanged"},
    {"hotkey/toggleHistory", "Ctrl+Alt+H", "Ctrl+Shift+3", S, "toggleHistoryHotkeyChanged"},
    {"hotkey/recording", "Ctrl+Alt+R", "Ctrl+Shift+4", S, "recordingHotkeyChanged"},
    {"hotkey/screenAnnotate", "Ctrl+F7", "Ctrl+Shift+5", S, "screenAnnotateHotkeyChanged"},
    {"hotkey/pasteAsPin", "F7", "Ctrl+Shift+6", S, "pasteAsPinHotkeyChanged"},
    {"hotkey/hidePins", "F8", "Ctrl+Shift+7", S, "hidePinsHotkeyChanged"},
    {"hotkey/restorePins", "F9", "Ctrl+Shift+8", S, "restorePinsHotkeyChanged"},
    {"hotkey/aiChat", "Ctrl+Alt+A", "Ctrl+K, Ctrl+A", S, "aiChatHotkeyChanged"},
    {"hotkey/killSwitch", "Ctrl+Alt+Esc", "Ctrl+Shift+9", S, "killSwitchHotkeyChanged"},
    {"hotkey/cheatsheet", "F1", "Shift+F1", S, "cheatsheetHotkeyChanged"},
    {"startup/autoStart", "false", "true", A},
    {"startup/alwaysAdmin", "false", "true", A},
    {"startup/minimizeToTray", "true", "false", A},
    {"startup/checkUpdate", "true", "false", A},
    {"ai/mcpAllowScreenshot", "true", "false", A},
    {"ai/mcpAllowDelete", "true", "false", A},
    {"ai/mcpAllowRecording", "false", "true", A},
    {"ai/mcpAutoLaunchGui", "true", "false", A},
    {"ai/mcpAllowAutomation", "true", "false", A},
    {"ai/mcpAutomationArmDefaultSecs", "300", "600", A, "", "5", "10", "5", "5"},
    {"ai/mcpAutomationArmedUntil", "0", "9000000000", A},
    {"ai/mcpAutomationAlwaysAllow", "false", "true", A},
    {"ai/mcpYieldToUser", "true", "false", A},
    {"ai/mcpYieldWindowMs", "2500", "5000", A, "", "100", "300", "100", "100"},
    {"ai/mcpShowActionOverlay", "true", "false", A},
    {"ai/mcpKeepAiShotsInHistory", "true", "false", A},
    {"ai/mcpAuditRetentionDays", "30", "90", S, "", "0", "1", "400", "365"},
    {"ai/mcpAuditKeepImages", "false", "true", S},
    {"ai/useResponsesApi", "false", "true", A},
    {"network/proxyMode", "system", "-", A, "", "", "", "auto", "system"},
    {"network/proxyType", "http", "-", A, "", "", "", "SOCKS5", "http"},
    {"network/proxyHost", "", "-", A, "", "", "", " proxy.lan ", "proxy.lan"},
    {"network/proxyPort", "0", "-", A, "", "", "", "70000", "65535"},
    {"network/proxyUser", "", "-", A},
    {"secrets/fallbackKeyLabel", "Tessary/SecretStore/KEK/v1.0", "Other/Label", S},
    {"globalMouse/enabled", "false", "true", S, "globalMouseEnabledChanged"},
    {"globalMouse/onboardingShown", "false", "true", S},
    {"update/lastCheckAt", "0", "1700000000000", S},
    {"update/skippedVersion", "", "9.9.9", S},
};

void TestConfig::everyKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("def");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("skipsSame");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("setIn");
    QTest::addColumn<QString>("setOut");
    QTest::addColumn<QString>("loadIn");
    QTest::addColumn<QString>("loadOut");
    // Each row is named after its key, so a failure names the setting and a single key can be run
    // alone.
    for (const Expect& e : kExpected)
        QTest::newRow(e.key) << QString::fromUtf8(e.key) << QString::fromUtf8(e.def)
                             << QString::fromUtf8(e.other) << e.skipsSame << QString::fromUtf8(e.signal)
                             << QString::fromUtf8(e.setIn) << QString::fromUtf8(e.setOut)
                             << QString::fromUtf8(e.loadIn) << QString::fromUtf8(e.loadOut);
}

void TestConfig::everyKey()
{
    QFETCH(QString, key);
    QFETCH(QString, def);
    QFETCH(QString, other);
    QFETCH(bool, skipsSame);
    QFETCH(QString, signal);
    QFETCH(QString, setIn);
    QFETCH(QString, setOut);
    QFETCH(QString, loadIn);
    QFETCH(QString, loadOut);
    const Key k = keyByName(key);
    // keyByName returns Count for an unknown name. Going on with it would ask the store for a key
    // outside its table.
    QVERIFY2(k != Key::Count, "the store has no such key");

    auto store = loadedStore();
    // Default on a fresh file, in memory and written into the file.
    QCOMPARE(fileForm(store->valueOf(k)), def);
    // Checked apart from the value, because a default may be empty, and then fileValue alone could
    // not show that the key was written.
    QVERIFY(fileHas(key));
    QCOMPARE(fileValue(key), def);

    if (other != QLatin1String("-")) {
        // Created only for rows with a signal. It is attached after loading, so it counts what the
        // setter emits and nothing else.
        std::unique_ptr<QSignalSpy> spy;
        if (!signal.isEmpty()) {
            const QString sig = signalSignature(signal);
            QVERIFY2(!sig.isEmpty(), "no such signal");
            spy = std::make_unique<QSignalSpy>(store.get(), sig.toLatin1().constData());
        }
        // The setter takes the text form for every type, so one call serves bools, numbers,
        // colours and shortcuts. It is compared again through fileForm.
        QVERIFY(store->setValueOf(k, other));
        QCOMPARE(fileForm(store->valueOf(k)), other);
        QCOMPARE(fileValue(key), other);
        if (spy) {
            QCOMPARE(spy->count(), 1);
            // The signal carries the new value as its first argument.
            QCOMPARE(fileForm(spy->at(0).at(0)), other);
        }

        // The same value again, with the key gone from the file meanwhile: a
        // setter that skips the held value leaves the file alone.
        removeRaw(key);
        QVERIFY(store->setValueOf(k, other));
        // For ui/theme the key stays gone, because "dark" is already held. For
        // capture/defaultFormat it is back, because that setter writes even the held value.
        QCOMPARE(fileHas(key), !skipsSame);
        if (spy)
            QCOMPARE(spy->count(), 1);

        if (!setIn.isEmpty()) {
            // The corrected value has to be both held and written: " shots " for capture/s3Bucket
            // ends up as "shots" in memory and in the file.
            QVERIFY(store->setValueOf(k, setIn));
            QCOMPARE(fileForm(store->valueOf(k)), setOut);
            QCOMPARE(fileValue(key), setOut);
        }
    } else {
        // The proxy keys are refused here even with their default, since they change together as
        // one record.
        QVERIFY(!store->setValueOf(k, def));
    }

    if (!loadIn.isEmpty()) {
        // The store goes first, so the value written next is read by a fresh load and not by one
        // that already holds its settings.
        store.reset();
        writeRaw(key, loadIn);
        store = loadedStore();
        QCOMPARE(fileForm(store->valueOf(k)), loadOut);
        // Load corrects in memory; the file keeps what the user wrote.
        QCOMPARE(fileValue(key), loadIn);
    }
}

void TestConfig::tableHoldsExactlyTheseKeys()
{
    // Comparing whole lists catches a key missing on either side, a duplicate and a changed order.
    // A new key in the store therefore needs a row at the same place in kExpected.
    QStringList held, expected;
    for (int i = 0; i < ConfigManager::keyCount(); ++i)
        held << ConfigManager::keyName(Key(i));
    for (const Expect& e : kExpected)
        expected << QString::fromUtf8(e.key);
    QCOMPARE(held, expected);  // also the order load reads them in
}

void TestConfig::freshFileSeenByPython()
{
    auto store = loadedStore();
    const QJsonObject ini = readWithPython(configPath());
    QCOMPARE(py(ini, "ui", "theme"), QStringLiteral("light"));
    QCOMPARE(py(ini, "capture", "saveAfter"), QStringLiteral("true"));
    QCOMPARE(py(ini, "capture", "watermarkColor"), QStringLiteral("#ffffff"));
    QCOMPARE(py(ini, "hotkey", "killSwitch"), QStringLiteral("Ctrl+Alt+Esc"));
    QCOMPARE(py(ini, "ai", "mcpAutomationAlwaysAllow"), QStringLiteral("false"));
    // A fresh file is marked as already moved to version 2. A later load thus leaves these
    // settings alone, even when the user picks a value that the move would replace.
    for (const auto& [section, key] : {std::pair{"capture", "saveAfterDefaultVersion"},
                                       {"pin", "defaultPositionDefaultVersion"},
                                       {"pin", "doubleClickActionDefaultVersion"},
                                       {"hotkey", "captureFullscreenDefaultVersion"},
                                       {"hotkey", "restorePinsDefaultVersion"}})
        QCOMPARE(py(ini, section, key), QStringLiteral("2"));
    // One default profile, written back with schema 2 and active.
    QCOMPARE(py(ini, "aiProfiles", "schema"), QStringLiteral("2"));
    // QSettings keeps a list as numbered entries from 1 on, beside a size. Only the first part of
    // a key becomes the section; the slashes after it are written as backslashes, so
    // aiProfiles/list/1/id is list\1\id under [aiProfiles].
    QCOMPARE(py(ini, "aiProfiles", "list\\size"), QStringLiteral("1"));
    const QString id = py(ini, "aiProfiles", "list\\1\\id");
    QCOMPARE(py(ini, "ai", "activeId"), id);
    QCOMPARE(store->aiProfiles().size(), 1);
    const AiProfile p = store->aiProfiles().first();
    QCOMPARE(p.id, id);
    // The id is made anew for each fresh file, so the test checks that it is a valid UUID and
    // equal in all places, not that it has a certain value.
    QVERIFY(!QUuid::fromString(id).isNull());
    QCOMPARE(p.provider, QStringLiteral("anthropic"));
    QCOMPARE(p.model, QStringLiteral("claude-haiku-4-5"));
    QCOMPARE(p.preset, QStringLiteral("anthropic_official"));
    QCOMPARE(p.endpoint, QString());
    QCOMPARE(py(ini, "aiProfiles", "list\\1\\name"), p.name);
    QVERIFY(!p.name.isEmpty());
    // The MCP gates' own keys are rows of the table too; load-only keys are
    // not invented.
    QCOMPARE(py(ini, "ai", "mcpYieldToUser"), QStringLiteral("true"));
    QVERIFY(!pyHas(ini, "capture", "recordingBarVisibleToCapture"));
}

void TestConfig::beforeLoad()
{
    ConfigManager store;
    // Before load there is no file path, and the getters do not all answer with the table's
    // defaults: texts and shortcuts are empty and saveAfterCapture is false, while the restore
    // limit, the bar mode and the colours already have theirs.
    QCOMPARE(store.configFilePath(), QString());
    QCOMPARE(store.theme(), QString());
    QCOMPARE(store.language(), QString());
    QCOMPARE(store.defaultFormat(), QString());
    QCOMPARE(store.s3Region(), QString());
    QCOMPARE(store.watermarkAnchor(), QString());
    QVERIFY(!store.saveAfterCapture());
    QCOMPARE(store.recordingBarCaptureMode(), QStringLiteral("auto"));
    QVERIFY(store.captureRegionHotkey().isEmpty());
    QVERIFY(store.cheatsheetHotkey().isEmpty());
    QCOMPARE(store.watermarkColor(), QColor(Qt::white));
    QCOMPARE(store.pinBorderColor(), defaultPinBorderColor());
    QCOMPARE(defaultPinBorderColor(), QColor(255, 159, 69));
    QVERIFY(store.aiProfiles().isEmpty());
    QCOMPARE(store.networkProxy(), ConfigManager::NetworkProxySettings());
    QCOMPARE(store.pinRestoreLimit(), 8);
    // Nothing reaches the disk before load.
    QVERIFY(store.setPinRestoreLimit(9));
    QVERIFY(store.save());
    QVERIFY(!QFile::exists(configPath()));
    store.load();
    QCOMPARE(store.configFilePath(), configPath());
}

void TestConfig::secondLoadChangesNothing()
{
    auto store = loadedStore();
    // The file now says 42 while the store holds 8. The second load() must not read it again, so 8
    // stays.
    writeRaw(QStringLiteral("pin/restoreLimit"), QStringLiteral("42"));
    store->load();
    QCOMPARE(store->pinRestoreLimit(), 8);
}

void TestConfig::malformedFileIsKept()
{
    // The first section header lacks its closing bracket, while the [pin] section is whole and can
    // still be read.
    const QByteArray damaged("[ui\ntheme=dark\n[pin]\nrestoreLimit=5\n");
    {
        QFile f(configPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    // The warning is expected: Qt Test fails the function if no message matching the pattern
    // arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is malformed .* kept as")));
    auto store = loadedStore();
    QCOMPARE(store->pinRestoreLimit(), 5);  // what could be read is taken
    const QStringList copies =
        QDir(dataDir()).entryList({QStringLiteral("config.ini.malformed-*")}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QFile copy(dataDir() + QLatin1Char('/') + copies.first());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The copy has to hold the damaged bytes exactly, since load may write the settings file
    // itself anew.
    QCOMPARE(copy.readAll(), damaged);
    QCOMPARE(test::fileMode(copy.fileName()), 0600);
}

void TestConfig::migrationFromFirstRelease()
{
    useFixture("first-release.ini", configPath());
    useFixture("first-release-secrets.ini", secretsPath());
    auto store = std::make_unique<ConfigManager>();
    // The spies are attached before load(), so that a signal sent during loading or migration
    // would be counted.
    QSignalSpy themes(store.get(), &ConfigManager::themeChanged);
    QSignalSpy saves(store.get(), &ConfigManager::saveAfterCaptureChanged);
    QSignalSpy hotkeys(store.get(), &ConfigManager::captureFullscreenHotkeyChanged);
    store->load();
    // Values set by loading, migrated ones included, are not changes.
    QCOMPARE(themes.count() + saves.count() + hotkeys.count(), 0);
    QVERIFY(store->saveAfterCapture());
    QCOMPARE(store->pinDefaultPosition(), QStringLiteral("origin"));
    QCOMPARE(store->pinDoubleClickAction(), QStringLiteral("close"));
    QCOMPARE(store->captureFullscreenHotkey(), QKeySequence(QStringLiteral("Ctrl+F6")));
    QCOMPARE(store->restorePinsHotkey(), QKeySequence(Qt::Key_F9));
    // The older key said that the bar is visible to capture, which becomes the mode "off". The
    // checks on the file below show both keys side by side.
    QCOMPARE(store->recordingBarCaptureMode(), QStringLiteral("off"));
    QCOMPARE(store->theme(), QStringLiteral("dark"));

    const QJsonObject ini = readWithPython(configPath());
    QCOMPARE(py(ini, "capture", "saveAfter"), QStringLiteral("true"));
    QCOMPARE(py(ini, "capture", "saveAfterDefaultVersion"), QStringLiteral("2"));
    QCOMPARE(py(ini, "pin", "defaultPosition"), QStringLiteral("origin"));
    QCOMPARE(py(ini, "pin", "defaultPositionDefaultVersion"), QStringLiteral("2"));
    QCOMPARE(py(ini, "pin", "doubleClickAction"), QStringLiteral("close"));
    QCOMPARE(py(ini, "pin", "doubleClickActionDefaultVersion"), QStringLiteral("2"));
    QCOMPARE(py(ini, "hotkey", "captureFullscreen"), QStringLiteral("Ctrl+F6"));
    QCOMPARE(py(ini, "hotkey", "restorePins"), QStringLiteral("F9"));
    QCOMPARE(py(ini, "hotkey", "captureFullscreenDefaultVersion"), QStringLiteral("2"));
    QCOMPARE(py(ini, "hotkey", "restorePinsDefaultVersion"), QStringLiteral("2"));
    // Entries the program no longer uses are removed, two shortcuts and the whole [privacy]
    // section, while the older bar key and the three old AI keys stay.
    QVERIFY(!pyHas(ini, "hotkey", "captureWindow"));
    QVERIFY(!pyHas(ini, "hotkey", "pinSelected"));
    QVERIFY(!ini.contains(QStringLiteral("privacy")));
    // The older bar key stays untouched; the new one is filled from it.
    QCOMPARE(py(ini, "capture", "recordingBarVisibleToCapture"), QStringLiteral("true"));
    QCOMPARE(py(ini, "recording", "barCaptureMode"), QStringLiteral("off"));
    QCOMPARE(py(ini, "ui", "theme"), QStringLiteral("dark"));

    // The old single AI profile became the default profile, its key moved.
    QCOMPARE(store->aiProfiles().size(), 1);
    const AiProfile p = store->activeAiProfile();
    QCOMPARE(p.provider, QStringLiteral("openai"));
    // The old key held the full address ending in /chat/completions; the profile keeps only the
    // base up to /v1. The preset and its label follow from that service.
    QCOMPARE(p.endpoint, QStringLiteral("https://api.openai.com/v1"));
    QCOMPARE(p.model, QStringLiteral("gpt-4o"));
    QCOMPARE(p.preset, QStringLiteral("openai_official"));
    QCOMPARE(p.name, aiPresetById(QStringLiteral("openai_official"))->label);
    QCOMPARE(py(ini, "aiProfiles", "list\\1\\endpoint"), p.endpoint);
    QCOMPARE(py(ini, "ai", "activeId"), p.id);
    // The three old keys stay in the file.
    QCOMPARE(py(ini, "ai", "provider"), QStringLiteral("openai"));
    QCOMPARE(py(ini, "ai", "endpoint"), QStringLiteral("https://api.openai.com/v1/chat/completions"));
    QCOMPARE(py(ini, "ai", "modelChat"), QStringLiteral("gpt-4o"));
    // The key is now found under the new profile's id. Below, both old entries are gone from the
    // secrets file and a new one stands under "keys".
    QCOMPARE(store->aiProfileKey(p.id), QStringLiteral("sk-legacy-plain-0123"));
    const QJsonObject secrets = readWithPython(secretsPath());
    QVERIFY(!pyHas(secrets, "ai", "apiKey"));
    QVERIFY(!pyHas(secrets, "ai", "apiKeyEnc"));
    QVERIFY(pyHas(secrets, "keys", p.id));
    // Searches the raw bytes, so the key must not be left in plain text in any section, whatever
    // the entry is called.
    QFile raw(secretsPath());
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(!raw.readAll().contains("sk-legacy"));
}

void TestConfig::legacyKeyMoves_data()
{
    QTest::addColumn<QString>("sealed");  // "" none, "good" a sealed key, "bad" one that does not open
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sealed") << "good" << "" << "sk-sealed-777";
    QTest::newRow("unreadable sealed, plain beside it") << "bad" << "sk-plain-888" << "sk-plain-888";
    QTest::newRow("unreadable sealed only") << "bad" << "" << "";
}

void TestConfig::legacyKeyMoves()
{
    QFETCH(QString, sealed);
    QFETCH(QString, plain);
    QFETCH(QString, expected);
    useFixture("first-release.ini", configPath());
    // Sixty equal bytes in proper Base64: the text decodes, so it is the opening of the sealed key
    // that has to fail.
    const QString badSealed = QString::fromLatin1(QByteArray(60, '\x5a').toBase64());
    {
        // The block ends before the store loads, so this QSettings object is gone and its values
        // are on the disk by then.
        QSettings secrets(secretsPath(), QSettings::IniFormat);
        if (sealed == QLatin1String("good"))
            secrets.setValue(QStringLiteral("ai/apiKeyEnc"), SecretStore::protect(QStringLiteral("sk-sealed-777")));
        else if (sealed == QLatin1String("bad"))
            secrets.setValue(QStringLiteral("ai/apiKeyEnc"), badSealed);
        if (!plain.isEmpty())
            secrets.setValue(QStringLiteral("ai/apiKey"), plain);
        secrets.sync();
    }
    auto store = loadedStore();
    const QString id = store->activeAiProfileId();
    // Covers the order of choice: a sealed key that opens is taken, one that does not open gives
    // way to the plain key beside it, and with neither the profile has no key.
    QCOMPARE(store->aiProfileKey(id), expected);
    const QJsonObject secrets = readWithPython(secretsPath());
    if (expected.isEmpty()) {
        // Nothing to move: the old entry stays where it is.
        QCOMPARE(py(secrets, "ai", "apiKeyEnc"), badSealed);
        // No empty entry is made for the profile either, so "no key" and "an empty key" stay apart
        // in the file.
        QVERIFY(!pyHas(secrets, "keys", id));
    } else {
        QVERIFY(!pyHas(secrets, "ai", "apiKeyEnc"));
        QVERIFY(!pyHas(secrets, "ai", "apiKey"));
        QVERIFY(pyHas(secrets, "keys", id));
    }
}

void TestConfig::migratedValuesStay()
{
    // The shortcuts and the position here are the ones setBackAfterMigrationSticks sets by hand. A
    // file with these values that is not to be moved again must come through loading unchanged, in
    // memory and on the disk.
    useFixture("migrated-keep.ini", configPath());
    auto store = loadedStore();
    QVERIFY(!store->saveAfterCapture());
    QCOMPARE(store->pinDefaultPosition(), QStringLiteral("center"));
    QCOMPARE(store->pinDoubleClickAction(), QStringLiteral("copy"));
    QCOMPARE(store->captureFullscreenHotkey(), QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    QCOMPARE(store->restorePinsHotkey(), QKeySequence(Qt::Key_F8));
    QCOMPARE(store->recordingBarCaptureMode(), QStringLiteral("always"));
    const QJsonObject ini = readWithPython(configPath());
    QCOMPARE(py(ini, "capture", "saveAfter"), QStringLiteral("false"));
    QCOMPARE(py(ini, "pin", "defaultPosition"), QStringLiteral("center"));
    QCOMPARE(py(ini, "hotkey", "captureFullscreen"), QStringLiteral("Ctrl+Alt+S"));
    QCOMPARE(py(ini, "hotkey", "restorePins"), QStringLiteral("F8"));
}

void TestConfig::setBackAfterMigrationSticks()
{
    // A user who sets the old hotkeys again after the one-time move keeps them.
    useFixture("first-release.ini", configPath());
    {
        // The first load does the move and records it. The block then destroys the store, so the
        // second load below acts as a restart and has to respect that record.
        auto store = loadedStore();
        QCOMPARE(store->restorePinsHotkey(), QKeySequence(Qt::Key_F9));
        QVERIFY(store->setRestorePinsHotkey(QKeySequence(Qt::Key_F8)));
        QVERIFY(store->setCaptureFullscreenHotkey(QKeySequence(QStringLiteral("Ctrl+Alt+S"))));
        QVERIFY(store->setPinDefaultPosition(QStringLiteral("center")));
    }
    auto store = loadedStore();
    QCOMPARE(store->restorePinsHotkey(), QKeySequence(Qt::Key_F8));
    QCOMPARE(store->captureFullscreenHotkey(), QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    QCOMPARE(store->pinDefaultPosition(), QStringLiteral("center"));
}

void TestConfig::emptyHotkeyMeansNone()
{
    useFixture("migrated-keep.ini", configPath());
    auto store = loadedStore();
    // A present but empty entry means that the user wants no shortcut. If load took it for a
    // missing one, the default would come back at each start.
    QVERIFY(store->aiChatHotkey().isEmpty());
    QVERIFY(fileHas(QStringLiteral("hotkey/aiChat")));
    QCOMPARE(fileValue(QStringLiteral("hotkey/aiChat")), QString());
    // Cleared through the setter: written as a present, empty entry.
    QVERIFY(store->setCheatsheetHotkey(QKeySequence()));
    QVERIFY(fileHas(QStringLiteral("hotkey/cheatsheet")));
    QCOMPARE(readWithPython(configPath()).value("hotkey").toObject().value("cheatsheet").toString(),
             QString());
    store.reset();
    // After a restart the shortcut must still be empty and must not return to its default F1.
    store = loadedStore();
    QVERIFY(store->cheatsheetHotkey().isEmpty());
}

void TestConfig::colourTexts()
{
    writeRaw(QStringLiteral("pin/borderColor"), QStringLiteral("red"));
    writeRaw(QStringLiteral("capture/watermarkColor"), QStringLiteral("#80102030"));
    auto store = loadedStore();
    QCOMPARE(store->pinBorderColor(), QColor(Qt::red));
    // Any colour name Qt accepts is taken; the file form drops the alpha.
    QVERIFY(store->setWatermarkColor(QColor(16, 32, 48, 10)));
    QCOMPARE(fileValue(QStringLiteral("capture/watermarkColor")), QStringLiteral("#102030"));
    // An invalid border colour changes nothing and writes nothing.
    removeRaw(QStringLiteral("pin/borderColor"));
    // The key was just removed from the file, so a write of any kind would make it appear again.
    // The setter reports false and the red read at load stays.
    QVERIFY(!store->setPinBorderColor(QColor()));
    QCOMPARE(store->pinBorderColor(), QColor(Qt::red));
    QVERIFY(!fileHas(QStringLiteral("pin/borderColor")));
}

void TestConfig::settersEdgeCases()
{
    auto store = loadedStore();
    // The setter lifts 5 to 20 and still reports success; correcting a value is no failure.
    // Setting 20 next finds that value already held, so the removed key stays away.
    QCOMPARE(store->setHistoryCapacity(5), true);
    QCOMPARE(store->historyCapacity(), 20);
    removeRaw(QStringLiteral("history/capacity"));
    store->setHistoryCapacity(20);
    QVERIFY(!fileHas(QStringLiteral("history/capacity")));

    // Always-writes setters rewrite their key even for the held value.
    QVERIFY(store->setWatermarkOpacity(150));
    // 150 is already held as 100. Setting 100 brings the key back, unlike the history capacity
    // above.
    removeRaw(QStringLiteral("capture/watermarkOpacity"));
    QVERIFY(store->setWatermarkOpacity(100));
    QCOMPARE(fileValue(QStringLiteral("capture/watermarkOpacity")), QStringLiteral("100"));

    QVERIFY(store->setMcpAutomationArmDefaultSecs(5));
    QCOMPARE(store->mcpAutomationArmDefaultSecs(), 10);
    // Spaces are trimmed and capitals made small before the mode is checked, so " OFF " is a valid
    // "off".
    QVERIFY(store->setRecordingBarCaptureMode(QStringLiteral(" OFF ")));
    QCOMPARE(store->recordingBarCaptureMode(), QStringLiteral("off"));

    QVERIFY(!store->recordingFormatIsMp4());
    // The question about the format ignores capitals, so "MP4" counts as mp4.
    QVERIFY(store->setRecordingFormat(QStringLiteral("MP4")));
    QVERIFY(store->recordingFormatIsMp4());

    // Theme: the held value neither writes nor signals.
    QSignalSpy themes(store.get(), &ConfigManager::themeChanged);
    // The key is taken out of the file first, so a setter that wrote the held theme would be
    // noticed.
    removeRaw(QStringLiteral("ui/theme"));
    QVERIFY(store->setTheme(QStringLiteral("light")));
    QCOMPARE(themes.count(), 0);
    QVERIFY(!fileHas(QStringLiteral("ui/theme")));
    QVERIFY(store->setTheme(QStringLiteral("auto")));
    QCOMPARE(themes.count(), 1);
    QCOMPARE(themes.at(0).at(0).toString(), QStringLiteral("auto"));

    // Settings read on other threads come out whole while the GUI thread writes.
    std::atomic<bool> stop{false};
    // Counted and checked only after the thread has ended. A failing check in between would return
    // and destroy a running std::thread, which ends the program.
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!stop) {
            // The theme is "auto" when the thread starts, and the loop below switches between two
            // texts of different length. A read that mixed old and new data would match neither of
            // them.
            const QString t = store->theme();
            if (t != QLatin1String("auto") && t != QLatin1String("a rather long theme name to copy"))
                ++bad;
        }
    });
    for (int i = 0; i < 200; ++i)
        store->setTheme(i % 2 ? QStringLiteral("auto") : QStringLiteral("a rather long theme name to copy"));
    // Has to come before join(): the reader loops until it sees this flag.
    stop = true;
    reader.join();
    QCOMPARE(bad.load(), 0);
}

void TestConfig::saveFolders()
{
    QCOMPARE(ConfigManager::categoryToken(ConfigManager::Screenshot), QStringLiteral("screenshot"));
    QCOMPARE(ConfigManager::categoryToken(ConfigManager::Annotated), QStringLiteral("annotated"));
    QCOMPARE(ConfigManager::categoryToken(ConfigManager::Recording), QStringLiteral("recording"));
    QCOMPARE(ConfigManager::categoryToken(ConfigManager::Ai), QStringLiteral("ai"));
    QCOMPARE(ConfigManager::categoryToken(ConfigManager::Recognition), QStringLiteral("recognition"));
    // A number outside the known categories falls back to the screenshot token.
    QCOMPARE(ConfigManager::categoryToken(ConfigManager::SaveCategory(7)), QStringLiteral("screenshot"));

    auto store = loadedStore();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QCOMPARE(store->effectiveSaveDir(), pictures + QStringLiteral("/Tessary"));
    // Asking for the folder of a category also creates it. effectiveSaveDir only names the base
    // folder, as the check on the chosen path below shows.
    const QString ai = store->saveDirFor(ConfigManager::Ai);
    // A developer instance keeps its AI pictures in a folder of its own, so the expected name
    // depends on which kind runs the test.
    QCOMPARE(ai, pictures + (Application::isDevInstance() ? QStringLiteral("/Tessary/AI-Dev")
                                                           : QStringLiteral("/Tessary/AI")));
    QVERIFY(QFileInfo(ai).isDir());

    const QString chosen = test::testHome() + QStringLiteral("/deep/not/yet");
    QVERIFY(store->setDefaultDir(chosen));
    QCOMPARE(store->effectiveSaveDir(), chosen);
    QVERIFY(!QFileInfo::exists(chosen));
    // Creates every missing level on the way: neither "deep" nor "not" existed before this call.
    const QString rec = store->saveDirFor(ConfigManager::Recording);
    QCOMPARE(rec, chosen + QStringLiteral("/Recordings"));
    QVERIFY(QFileInfo(rec).isDir());
    QCOMPARE(store->saveDirFor(ConfigManager::Recognition), chosen + QStringLiteral("/Recognition"));
    QCOMPARE(store->saveDirFor(ConfigManager::Annotated), chosen + QStringLiteral("/Annotated"));
    QCOMPARE(store->saveDirFor(ConfigManager::Screenshot), chosen + QStringLiteral("/Screenshots"));
}

void TestConfig::networkProxy()
{
    auto store = loadedStore();
    QSignalSpy spy(store.get(), &ConfigManager::networkProxyChanged);
    ConfigManager::NetworkProxySettings s;
    s.mode = QStringLiteral("manual");
    s.type = QStringLiteral("SOCKS5");  // the setter takes mode and type as given
    s.host = QStringLiteral("  proxy.lan ");
    s.port = 70000;
    s.user = QStringLiteral("me");
    QVERIFY(store->setNetworkProxy(s));
    // The five fields change as one record and give one signal, not one for each key.
    QCOMPARE(spy.count(), 1);
    const auto held = store->networkProxy();
    QCOMPARE(held.host, QStringLiteral("proxy.lan"));
    // The port is clamped to the highest possible one, so 70000 becomes 65535; further down, -5
    // becomes 0.
    QCOMPARE(held.port, 65535);
    // The setter keeps the capitals, whereas load puts the default "http" in place of "SOCKS5", as
    // the row for network/proxyType shows.
    QCOMPARE(held.type, QStringLiteral("SOCKS5"));
    const QJsonObject ini = readWithPython(configPath());
    QCOMPARE(py(ini, "network", "proxyMode"), QStringLiteral("manual"));
    QCOMPARE(py(ini, "network", "proxyHost"), QStringLiteral("proxy.lan"));
    QCOMPARE(py(ini, "network", "proxyPort"), QStringLiteral("65535"));
    QCOMPARE(py(ini, "network", "proxyUser"), QStringLiteral("me"));
    // The password is no part of this record, and none may turn up in the settings file.
    QVERIFY(!pyHas(ini, "network", "proxyPassword"));
    // Compared as received: the held (trimmed) record is no change.
    QVERIFY(store->setNetworkProxy(held));
    QCOMPARE(spy.count(), 1);
    s.port = -5;
    // The record still has the untrimmed host and now another port, so it differs from the held
    // one and signals again.
    QVERIFY(store->setNetworkProxy(s));
    QCOMPARE(store->networkProxy().port, 0);
    QCOMPARE(spy.count(), 2);
}

void TestConfig::profilesFromSchema1()
{
    useFixture("profiles-schema1.ini", configPath());
    auto store = loadedStore();
    const QList<AiProfile> list = store->aiProfiles();
    QCOMPARE(list.size(), 2);  // the entry without an id is dropped
    QCOMPARE(list.at(0).id, QStringLiteral("p-one"));
    QCOMPARE(list.at(0).preset, QStringLiteral("deepseek"));  // unknown key: inferred from the host
    QCOMPARE(list.at(0).endpoint, QStringLiteral("https://api.deepseek.com/v1"));
    // A limit the user did not set is an empty optional, not 0. In the file it is an absent key,
    // as the checks on userMaxOutput and endpointMaxOutput below show.
    QVERIFY(!list.at(0).userMaxOutput);
    QCOMPARE(list.at(0).userContextWindow, std::optional<quint32>(64000));
    QCOMPARE(list.at(1).preset, QStringLiteral("anthropic_official"));  // a chat preset is kept
    QCOMPARE(list.at(1).endpoint, QStringLiteral("https://api.anthropic.com/v1"));
    QVERIFY(!list.at(1).endpointMaxOutput);
    QVERIFY(!list.at(1).endpointContextWindow);
    // The active id named a removed profile: the first one is active.
    QCOMPARE(store->activeAiProfileId(), QStringLiteral("p-one"));
    QCOMPARE(store->aiChatModel(), QStringLiteral("deepseek-chat"));
    QCOMPARE(store->aiChatModelEffective(), QStringLiteral("deepseek-chat"));
    QCOMPARE(store->aiEndpointEffective(), QStringLiteral("https://api.deepseek.com/v1"));
    // Counts from 0 in the cleaned list, so p-three is at 1 here but is entry 2 in the file. An
    // unknown id gives -1.
    QCOMPARE(store->indexOfProfile(QStringLiteral("p-three")), 1);
    QCOMPARE(store->indexOfProfile(QStringLiteral("nope")), -1);
    QVERIFY(!store->aiKeyOptional());
    // The context window the user entered, 64000, is the one in force for the active profile.
    QCOMPARE(store->aiEffectiveLimits().contextWindow, std::optional<quint32>(64000));

    const QJsonObject ini = readWithPython(configPath());
    QCOMPARE(py(ini, "aiProfiles", "schema"), QStringLiteral("2"));
    QCOMPARE(py(ini, "aiProfiles", "list\\size"), QStringLiteral("2"));
    QCOMPARE(py(ini, "aiProfiles", "list\\1\\endpoint"), QStringLiteral("https://api.deepseek.com/v1"));
    QCOMPARE(py(ini, "aiProfiles", "list\\1\\userContextWindow"), QStringLiteral("64000"));
    QVERIFY(!pyHas(ini, "aiProfiles", "list\\1\\userMaxOutput"));
    QVERIFY(!pyHas(ini, "aiProfiles", "list\\2\\endpointMaxOutput"));
    QCOMPARE(py(ini, "aiProfiles", "list\\2\\id"), QStringLiteral("p-three"));
    // The older file had one more entry. Writing two must also remove what is left of the third,
    // or it would stay beside a size of 2.
    QVERIFY(!pyHas(ini, "aiProfiles", "list\\3\\id"));
}

void TestConfig::setAiProfiles()
{
    useFixture("profiles-schema1.ini", configPath());
    auto store = loadedStore();
    // Keys are stored by profile id, apart from the list, so each profile needs one before the
    // test can see which are removed with it.
    store->setAiProfileKey(QStringLiteral("p-one"), QStringLiteral("k1"));
    store->setAiProfileKey(QStringLiteral("p-three"), QStringLiteral("k3"));
    {
        QSettings secrets(secretsPath(), QSettings::IniFormat);
        // Adds a second place where a key can lie, and an entry that belongs to no profile.
        // Removing a profile has to clear both places for its id and leave the rest.
        secrets.setValue(QStringLiteral("keysPlain/p-one"), QStringLiteral("old"));
        secrets.setValue(QStringLiteral("other/keep"), QStringLiteral("x"));
        secrets.sync();
    }
    QSignalSpy spy(store.get(), &ConfigManager::aiProfilesChanged);
    QList<AiProfile> list = store->aiProfiles();
    // Takes out p-one, which is the active profile. The first one left, p-three, then has to
    // become active.
    list.removeFirst();
    AiProfile added;
    added.id = QStringLiteral("p-new");
    added.name = QStringLiteral("New");
    list.append(added);
    QVERIFY(store->setAiProfiles(list));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(store->activeAiProfileId(), QStringLiteral("p-three"));
    const QJsonObject secrets = readWithPython(secretsPath());
    QVERIFY(!pyHas(secrets, "keys", "p-one"));
    QVERIFY(!pyHas(secrets, "keysPlain", "p-one"));
    QVERIFY(pyHas(secrets, "keys", "p-three"));
    QCOMPARE(py(secrets, "other", "keep"), QStringLiteral("x"));
    QCOMPARE(store->aiProfileKey(QStringLiteral("p-three")), QStringLiteral("k3"));
    // Unchanged list: still signalled.
    QVERIFY(store->setAiProfiles(store->aiProfiles()));
    QCOMPARE(spy.count(), 2);
    const QJsonObject ini = readWithPython(configPath());
    QCOMPARE(py(ini, "aiProfiles", "list\\size"), QStringLiteral("2"));
    QCOMPARE(py(ini, "aiProfiles", "list\\2\\id"), QStringLiteral("p-new"));
    QCOMPARE(py(ini, "ai", "activeId"), QStringLiteral("p-three"));

    // An empty list is allowed: no id is active, the active profile is a default-made one, and the
    // last key goes with its profile.
    QVERIFY(store->setAiProfiles({}));
    QCOMPARE(store->activeAiProfileId(), QString());
    QCOMPARE(store->activeAiProfile(), AiProfile());
    QVERIFY(!pyHas(readWithPython(secretsPath()), "keys", "p-three"));
}

void TestConfig::aiProfilesRejectUnusableIds()
{
    auto store = loadedStore();
    const QString id = store->activeAiProfileId();
    store->setAiProfileKey(id, QStringLiteral("kept"));
    QSignalSpy spy(store.get(), &ConfigManager::aiProfilesChanged);
    // The id becomes part of a settings key, "keys/" and then the id. A slash or backslash in it
    // could lead into another group, and an empty one names no entry, so such lists are refused as
    // a whole.
    for (const QString& bad : {QString(), QStringLiteral("/"), QStringLiteral("a/b"), QStringLiteral("a\\b")}) {
        AiProfile p;
        p.id = bad;
        QVERIFY(!store->setAiProfiles({p}));
    }
    QCOMPARE(spy.count(), 0);
    // A refused list changes nothing: the old profile and its key stay and no signal is sent.
    QCOMPARE(store->aiProfiles().size(), 1);
    QCOMPARE(store->aiProfileKey(id), QStringLiteral("kept"));
}

void TestConfig::activeProfileSetters()
{
    useFixture("profiles-schema1.ini", configPath());
    auto store = loadedStore();
    QSignalSpy spy(store.get(), &ConfigManager::aiProfilesChanged);
    // An unknown id is no error, but it changes nothing; neither does the id already active. Both
    // calls report success without a signal.
    QVERIFY(store->setActiveAiProfileId(QStringLiteral("unknown")));
    QVERIFY(store->setActiveAiProfileId(QStringLiteral("p-one")));
    QCOMPARE(spy.count(), 0);
    QVERIFY(store->setActiveAiProfileId(QStringLiteral("p-three")));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(fileValue(QStringLiteral("ai/activeId")), QStringLiteral("p-three"));

    store->setAiChatModel(QStringLiteral("claude-sonnet-4-5"));
    // The same model again is no change, so the two calls add one signal to the one for the new
    // active id.
    store->setAiChatModel(QStringLiteral("claude-sonnet-4-5"));
    QCOMPARE(spy.count(), 2);
    // These setters edit the active profile, p-three. Each change signals once, so endpoint and
    // provider bring the count from 2 to 4.
    store->setAiEndpoint(QStringLiteral("https://gw.example/v1"));
    store->setAiProvider(QStringLiteral("custom"));
    QCOMPARE(spy.count(), 4);
    QCOMPARE(store->aiEndpoint(), QStringLiteral("https://gw.example/v1"));
    QCOMPARE(store->aiProvider(), QStringLiteral("custom"));

    // This one takes an id and works on a profile that is not active. The values appear under
    // entry 1, while the model set above is in entry 2.
    store->setAiProfileEndpointLimits(QStringLiteral("p-one"), 128000u, 8192u);
    QCOMPARE(spy.count(), 5);
    store->setAiProfileEndpointLimits(QStringLiteral("p-one"), 128000u, 8192u);
    // An id without a profile is ignored, as are limits that are already held, so the count stays
    // at 5.
    store->setAiProfileEndpointLimits(QStringLiteral("missing"), 1u, 1u);
    QCOMPARE(spy.count(), 5);
    const QJsonObject ini = readWithPython(configPath());
    QCOMPARE(py(ini, "aiProfiles", "list\\1\\endpointContextWindow"), QStringLiteral("128000"));
    QCOMPARE(py(ini, "aiProfiles", "list\\1\\endpointMaxOutput"), QStringLiteral("8192"));
    QCOMPARE(py(ini, "aiProfiles", "list\\2\\model"), QStringLiteral("claude-sonnet-4-5"));

    // A local service needs no key.
    QList<AiProfile> list = store->aiProfiles();
    // The preset decides whether a key is needed. Entry 1 is the active p-three, so the answer
    // changes with it.
    list[1].preset = QStringLiteral("ollama");
    store->setAiProfiles(list);
    QVERIFY(store->aiKeyOptional());
}

void TestConfig::emptyListRebuiltFromOldKeysAfterRestart()
{
    useFixture("first-release.ini", configPath());
    {
        auto store = loadedStore();
        // The list is empty only until the next load. That load finds no profile and builds one
        // from the three old AI keys, which the migration left in the file.
        QVERIFY(store->setAiProfiles({}));
    }
    auto store = loadedStore();
    QCOMPARE(store->aiProfiles().size(), 1);
    QCOMPARE(store->activeAiProfile().model, QStringLiteral("gpt-4o"));
    QCOMPARE(store->activeAiProfile().provider, QStringLiteral("openai"));
}

void TestConfig::fileIsPrivateAndReplacedWhole()
{
    auto store = loadedStore();
    QCOMPARE(test::fileMode(configPath()), 0600);
    // Taken after load has written the file, so only the one setter call below can change the
    // inode.
    const ino_t before = inodeOf(configPath());
    QVERIFY(store->setPinShadow(true));
    // Written to a temporary file and renamed over the old one: a crash leaves
    // either the old or the new file, never half of one.
    QVERIFY(inodeOf(configPath()) != before);
    QCOMPARE(test::fileMode(configPath()), 0600);
    const QStringList leftovers =
        QDir(dataDir()).entryList({QStringLiteral("config.ini.*")}, QDir::Files | QDir::Hidden);
    // Only the lock file may stay beside the settings; any other name is a leftover temporary file
    // and is printed in the failure.
    for (const QString& f : leftovers)
        QVERIFY2(f == QLatin1String("config.ini.lock"), qPrintable(f));

    // A file left readable by others by an older version is made private.
    store.reset();
    QFile::setPermissions(configPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Loading alone has to set the mode right; no setter is called in between.
    store = loadedStore();
    QCOMPARE(test::fileMode(configPath()), 0600);
}

void TestConfig::onlyChangedKeysWritten()
{
    auto store = loadedStore();
    // Another process changes two keys after this store loaded.
    writeRaw(QStringLiteral("ui/theme"), QStringLiteral("dark"));
    writeRaw(QStringLiteral("pin/restoreLimit"), QStringLiteral("33"));
    QVERIFY(store->setPinShadow(true));
    // Nothing is pending after the setter has written, so an explicit save must not bring the
    // older values back either.
    QVERIFY(store->save());
    store.reset();  // the destructor writes nothing
    QCOMPARE(fileValue(QStringLiteral("ui/theme")), QStringLiteral("dark"));
    QCOMPARE(fileValue(QStringLiteral("pin/restoreLimit")), QStringLiteral("33"));
    QCOMPARE(fileValue(QStringLiteral("pin/shadow")), QStringLiteral("true"));
    // A complete file is not rewritten at all by load.
    const ino_t before = inodeOf(configPath());
    // Every key is present, so load has nothing to fill in or migrate, and the same inode shows
    // that the file was not replaced.
    store = loadedStore();
    QCOMPARE(inodeOf(configPath()), before);
}

void TestConfig::failedWriteIsReported()
{
    auto store = loadedStore();
    // A folder where the file should be: no rename can land (also for root).
    QVERIFY(QFile::remove(configPath()));
    QVERIFY(QDir().mkdir(configPath()));
    // The warning has to name the key that was lost, here pin/shadow.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Settings not written to .*pin/shadow")));
    // The setter returns false although the store takes the new value: the result speaks for the
    // file, not for the memory.
    QVERIFY(!store->setPinShadow(true));
    QVERIFY(store->pinShadow());  // held for this run
    QVERIFY(QDir().rmdir(configPath()));
    // The next write carries the lost key along.
    QVERIFY(store->setOcrEngine(QStringLiteral("local")));
    QCOMPARE(fileValue(QStringLiteral("pin/shadow")), QStringLiteral("true"));
    QCOMPARE(fileValue(QStringLiteral("ocr/engine")), QStringLiteral("local"));
}

void TestConfig::secondProcessExitKeepsFirstProcessChange()
{
    auto tray = loadedStore();
    QProcess headless;
    // The second program is a process of its own with its own store, so nothing is shared with
    // this one except the files.
    headless.start(QStringLiteral(TESSARY_CONFIG_PROBE), {});
    QVERIFY(headless.waitForStarted(10000));
    // Waits until a whole line has arrived, since output can come in pieces. After ten seconds
    // without any it returns a text that no check expects, so the test fails and does not hang.
    auto readLine = [&headless] {
        while (!headless.canReadLine())
            if (!headless.waitForReadyRead(10000))
                return QByteArray("<timeout>");
        return headless.readLine().trimmed();
    };
    // Waiting for "loaded" makes sure that the other process read the old theme, "light".
    // Otherwise it might load "dark" later and prove nothing.
    QCOMPARE(readLine(), QByteArray("loaded"));

    // The tray changes the theme while the other process runs...
    QVERIFY(tray->setTheme(QStringLiteral("dark")));
    // ...which changes a key of its own, then exits.
    headless.write("set pin/restoreLimit 7\n");
    QCOMPARE(readLine(), QByteArray("ok"));
    headless.write("quit\n");
    QVERIFY(headless.waitForFinished(10000));
    QCOMPARE(headless.exitCode(), 0);

    // Were the other process to write all it held, the theme would be "light" again here.
    QJsonObject ini = readWithPython(configPath());
    QCOMPARE(py(ini, "ui", "theme"), QStringLiteral("dark"));
    QCOMPARE(py(ini, "pin", "restoreLimit"), QStringLiteral("7"));
    // And the tray's own exit keeps the other's change.
    tray.reset();
    ini = readWithPython(configPath());
    QCOMPARE(py(ini, "pin", "restoreLimit"), QStringLiteral("7"));
    QCOMPARE(py(ini, "ui", "theme"), QStringLiteral("dark"));
}

TESSARY_TEST_ENTRY(argc, argv)
{
    // Comes before all else, so that no path is worked out from the real user's folders.
    tessary::test::isolateUserFolders();
    // Turns off only the info messages; the warnings that some tests expect still come through.
    QLoggingCategory::setFilterRules(QStringLiteral("tessary.*.info=false"));
    QCoreApplication app(argc, argv);
    // Both names become part of the data folder's path, so they are set before the first test asks
    // for it.
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessary"));
    // Created after the application object and thus destroyed before it.
    TestConfig tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_config.moc"
