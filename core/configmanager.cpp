#include "core/configmanager.h"

#include "core/application.h"
#include "core/logging.h"
#include "core/secretstore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QReadLocker>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>
#include <QWriteLocker>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <type_traits>

namespace tessary {

namespace {

using config::Kind;
using config::Rule;
using config::Write;
using namespace config;

struct Row {
    Kind kind;
    bool isPublic;
    const char* key;
    const char* def;      // file form
    const char* initial;  // file form, or kSame
    Rule rule;
    Write write;
};

#define TX_IS_Public true
#define TX_IS_Record false
#define TX_CONFIG_ROW(kind, api, getter, Setter, key, def, initial, rule, write, sig) \
    Row{Kind::kind, TX_IS_##api, key, def, initial, rule, Write::write},

const Row kRows[] = {TESSARY_CONFIG_KEYS(TX_CONFIG_ROW)};
#undef TX_CONFIG_ROW

static_assert(sizeof(kRows) / sizeof(kRows[0]) == std::size_t(ConfigManager::Key::Count),
              "one row per key");

using Key = ConfigManager::Key;

const Row& rowOf(Key key) { return kRows[int(key)]; }

// Keys only load reads or writes: version markers of the one-time migrations.
constexpr char kSaveAfterVersionKey[] = "capture/saveAfterDefaultVersion";
constexpr char kPinPositionVersionKey[] = "pin/defaultPositionDefaultVersion";
constexpr char kPinDoubleClickVersionKey[] = "pin/doubleClickActionDefaultVersion";
constexpr char kFullscreenHotkeyVersionKey[] = "hotkey/captureFullscreenDefaultVersion";
constexpr char kRestorePinsHotkeyVersionKey[] = "hotkey/restorePinsDefaultVersion";
constexpr char kOldBarVisibleKey[] = "capture/recordingBarVisibleToCapture";
constexpr int kMigratedVersion = 2;

constexpr char kProfilesGroup[] = "aiProfiles";
constexpr char kProfilesArray[] = "list";
constexpr char kActiveIdKey[] = "ai/activeId";
constexpr int kProfilesSchema = 2;

QString fileFor(const char* name) { return Application::dataPath() + QLatin1Char('/') + QLatin1String(name); }

// Qt's INI reader turns an unquoted "a, b" into a list; a hand-edited text
// (a chord sequence, a watermark) is meant as one text.
QString textOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

QColor colorOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QColor)
        return v.value<QColor>();
    return QColor(textOf(v).trimmed());
}

QVariant fromFileText(Kind kind, const QString& text, bool keysAsNative)
{
    switch (kind) {
    case Kind::Text:
        return text;
    case Kind::Bool:
        return QVariant(text).toBool();
    case Kind::Int:
        return QVariant(text).toInt();
    case Kind::Int64:
        return QVariant(text).toLongLong();
    case Kind::Color:
        return colorOf(text);
    case Kind::Keys:
        return QVariant::fromValue(QKeySequence::fromString(
            text, keysAsNative ? QKeySequence::NativeText : QKeySequence::PortableText));
    }
    return {};
}

QVariant defaultOf(const Row& row) { return fromFileText(row.kind, QString::fromUtf8(row.def), false); }

QVariant initialOf(const Row& row)
{
    return row.initial ? fromFileText(row.kind, QString::fromUtf8(row.initial), false) : defaultOf(row);
}

// The value in the form it takes in the file.
QVariant toStored(Kind kind, const QVariant& v)
{
    switch (kind) {
    case Kind::Text:
        return v.toString();
    case Kind::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Int:
        return v.toInt();
    case Kind::Int64:
        return v.toLongLong();
    case Kind::Color:
        return v.value<QColor>().name();  // "#rrggbb", alpha dropped
    case Kind::Keys:
        return v.value<QKeySequence>().toString(QKeySequence::PortableText);
    }
    return {};
}

// A value read from the file, converted as Qt converts stored text.
QVariant fromStored(const Row& row, const QVariant& stored)
{
    if (row.kind == Kind::Color) {
        const QColor c = colorOf(stored);
        return c.isValid() ? QVariant(c) : defaultOf(row);
    }
    return fromFileText(row.kind, textOf(stored), true);
}

QVariant normalise(const Row& row, const QVariant& value, bool atLoad)
{
    const Rule& r = row.rule;
    if (atLoad && !r.atLoad)
        return value;
    switch (row.kind) {
    case Kind::Text: {
        QString s = value.toString();
        if (r.trim)
            s = s.trimmed();
        if (r.lower)
            s = s.toLower();
        if (r.op == Rule::OneOf &&
            !QString::fromLatin1(r.values).split(QLatin1Char('|')).contains(s))
            s = QString::fromLatin1(r.fallback);
        return s;
    }
    case Kind::Int:
    case Kind::Int64: {
        qint64 n = value.toLongLong();
        if (r.op == Rule::Clamp)
            n = qBound(r.lo, n, r.hi);
        else if (r.op == Rule::RangeOrZero && (n < r.lo || n > r.hi))
            n = 0;
        return row.kind == Kind::Int ? QVariant(int(n)) : QVariant(n);
    }
    default:
        return value;
    }
}

// A value handed to setValueOf, in the row's own type.
QVariant coerce(Kind kind, const QVariant& v)
{
    switch (kind) {
    case Kind::Text:
        return v.toString();
    case Kind::Bool:
        return v.toBool();
    case Kind::Int:
        return v.toInt();
    case Kind::Int64:
        return v.toLongLong();
    case Kind::Color:
        return colorOf(v);
    case Kind::Keys:
        return v.typeId() == QMetaType::QKeySequence
                   ? v
                   : QVariant::fromValue(QKeySequence::fromString(v.toString(), QKeySequence::PortableText));
    }
    return v;
}

bool sameValue(Kind kind, const QVariant& a, const QVariant& b)
{
    switch (kind) {
    case Kind::Text:
        return a.toString() == b.toString();
    case Kind::Bool:
        return a.toBool() == b.toBool();
    case Kind::Int:
    case Kind::Int64:
        return a.toLongLong() == b.toLongLong();
    case Kind::Color:
        return a.value<QColor>() == b.value<QColor>();
    case Kind::Keys:
        return a.value<QKeySequence>() == b.value<QKeySequence>();
    }
    return false;
}

std::optional<quint32> countOf(const QVariant& v)
{
    bool ok = false;
    const uint n = textOf(v).trimmed().toUInt(&ok);
    if (!ok || n == 0)
        return std::nullopt;
    return quint32(n);
}

// An id addresses "keys/<id>" in the key file: it must name one entry, and a
// separator would make it address a group.
bool isUsableProfileId(const QString& id)
{
    return !id.isEmpty() && !id.contains(QLatin1Char('/')) && !id.contains(QLatin1Char('\\'));
}

const char* statusText(QSettings::Status s)
{
    switch (s) {
    case QSettings::NoError:
        return "ok";
    case QSettings::AccessError:
        return "access error";
    case QSettings::FormatError:
        return "format error";
    }
    return "error";
}

}  // namespace

QColor defaultPinBorderColor() { return QColor(255, 159, 69); }

ConfigManager::ConfigManager()
{
    for (int i = 0; i < int(Key::Count); ++i)
        m_values[i] = initialOf(kRows[i]);
}

// Nothing is written here: the setters already put every change on disk, and
// writing the values loaded at start would undo other processes' changes.
ConfigManager::~ConfigManager() = default;

QString ConfigManager::filePath() const { return fileFor("config.ini"); }

QString ConfigManager::configFilePath() const { return m_loaded ? m_path : QString(); }

QString ConfigManager::keyName(Key key) { return QString::fromLatin1(rowOf(key).key); }

QVariant ConfigManager::valueOf(Key key) const { return held(key); }

QVariant ConfigManager::held(Key key) const
{
    QReadLocker lock(&m_lock);
    return m_values[int(key)];
}

bool ConfigManager::ensureFile(QString* error) const
{
    const QByteArray path = QFile::encodeName(m_path);
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    struct stat st {};
    if (::stat(path.constData(), &st) == 0) {
        // Settings say a lot about the user's habits: owner only.
        if ((st.st_mode & 0777) != 0600 && ::chmod(path.constData(), 0600) != 0) {
            *error = QStringLiteral("cannot restrict the file's permissions");
            return false;
        }
        return true;
    }
    // QSaveFile keeps the permissions of an existing file, so create it 0600.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return true;
        *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    ::close(fd);
    return true;
}

bool ConfigManager::writeKeys(const QList<Key>& keys, const QHash<QString, QVariant>& extra,
                              const QStringList& removals)
{
    if (!m_loaded)
        return true;  // before load nothing reaches the file
    QList<Key> all = keys;
    for (int k : std::as_const(m_unwritten))
        if (!all.contains(Key(k)))
            all.append(Key(k));
    QString error;
    bool ok = ensureFile(&error);
    if (ok) {
        QSettings ini(m_path, QSettings::IniFormat);
        ini.contains(QStringLiteral("ui/theme"));  // reads the file
        if (ini.status() == QSettings::FormatError)
            keepMalformedCopy();  // damaged by hand since load: keep it before Qt rewrites it
        for (Key k : std::as_const(all))
            ini.setValue(QLatin1String(rowOf(k).key), toStored(rowOf(k).kind, held(k)));
        for (auto it = extra.begin(); it != extra.end(); ++it)
            ini.setValue(it.key(), it.value());
        for (const QString& r : removals)
            ini.remove(r);
        if (m_profilesUnwritten)
            writeProfilesLocked(ini);
        ini.sync();
        // A format error only concerns what was read; the write itself went through.
        ok = ini.status() != QSettings::AccessError;
        if (!ok)
            error = QString::fromLatin1(statusText(ini.status()));
    }
    if (ok) {
        m_unwritten.clear();
        m_profilesUnwritten = false;
        return true;
    }
    for (Key k : std::as_const(keys))
        m_unwritten.insert(int(k));
    QStringList names;
    for (Key k : std::as_const(all))
        names << QLatin1String(rowOf(k).key);
    names << extra.keys() << removals;
    qCWarning(txConfig).noquote() << "Settings not written to" << m_path << "·" << error << "·"
                                  << names.join(QStringLiteral(", "));
    return false;
}

bool ConfigManager::save()
{
    if (!m_loaded)
        return true;
    return writeKeys({});
}

bool ConfigManager::storeValue(Key key, QVariant value, bool* changed)
{
    *changed = false;
    const Row& row = rowOf(key);
    value = coerce(row.kind, value);
    if (row.kind == Kind::Color && !value.value<QColor>().isValid()) {
        if (key == Key::PinBorderColor)
            return false;  // an invalid border colour is ignored altogether
        value = defaultOf(row);
    }
    value = normalise(row, value, false);
    if (row.write == Write::SkipsSame && sameValue(row.kind, held(key), value))
        return !m_unwritten.contains(int(key));
    {
        QWriteLocker lock(&m_lock);
        m_values[int(key)] = value;
    }
    *changed = true;
    return writeKeys({key});
}

// Getters and setters of the table.
#define TX_CONFIG_DEFINE_Public(kind, getter, Setter, sig)                                   \
    config::Traits<Kind::kind>::Value ConfigManager::getter() const                          \
    {                                                                                         \
        return held(Key::Setter).value<config::Traits<Kind::kind>::Value>();                  \
    }                                                                                         \
    bool ConfigManager::set##Setter(config::Traits<Kind::kind>::Param value)                  \
    {                                                                                         \
        using Value = config::Traits<Kind::kind>::Value;                                      \
        return setValueOf(Key::Setter, QVariant::fromValue(Value(value)));                    \
    }
#define TX_CONFIG_DEFINE_Record(kind, getter, Setter, sig)
#define TX_CONFIG_DEFINE(kind, api, getter, Setter, key, def, initial, rule, write, sig) \
    TX_CONFIG_DEFINE_##api(kind, getter, Setter, sig)

TESSARY_CONFIG_KEYS(TX_CONFIG_DEFINE)

#undef TX_CONFIG_DEFINE
#undef TX_CONFIG_DEFINE_Public
#undef TX_CONFIG_DEFINE_Record

void ConfigManager::emitChangeOf(Key key)
{
    switch (key) {
#define TX_CONFIG_EMIT_Public(getter, Setter, sig) \
    case Key::Setter:                              \
        emitChange(sig, getter());                 \
        break;
#define TX_CONFIG_EMIT_Record(getter, Setter, sig)
#define TX_CONFIG_EMIT(kind, api, getter, Setter, key, def, initial, rule, write, sig) \
    TX_CONFIG_EMIT_##api(getter, Setter, sig)
        TESSARY_CONFIG_KEYS(TX_CONFIG_EMIT)
#undef TX_CONFIG_EMIT
#undef TX_CONFIG_EMIT_Public
#undef TX_CONFIG_EMIT_Record
    default:
        break;
    }
}

bool ConfigManager::setValueOf(Key key, const QVariant& value)
{
    if (!rowOf(key).isPublic)
        return false;  // record keys change through their record's setter
    bool changed = false;
    const bool ok = storeValue(key, value, &changed);
    if (changed)
        emitChangeOf(key);
    return ok;
}

bool ConfigManager::recordingFormatIsMp4() const
{
    return recordingFormat().compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0;
}

// Qt's INI writer keeps only what its reader understood; a hand-damaged file
// is copied aside before the first write, so nothing the user wrote is lost.
void ConfigManager::keepMalformedCopy() const
{
    const QString copy =
        m_path + QStringLiteral(".malformed-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QFile::remove(copy);
    if (QFile::copy(m_path, copy)) {
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        qCWarning(txConfig).noquote() << "Settings file" << m_path
                                      << "is malformed · read what could be read, the original is kept as" << copy;
    } else {
        qCWarning(txConfig).noquote() << "Settings file" << m_path
                                      << "is malformed and could not be copied aside · read what could be read";
    }
}

namespace {

// A real settings file is a few kilobytes, some hundred with many AI
// profiles; one past this size is not ours, and parsing it would cost
// seconds and hundreds of megabytes at every start.
constexpr qint64 kSaneSettingsBytes = 4 * 1024 * 1024;
// How much of the file the binary check reads.
constexpr qint64 kBinaryProbeBytes = 64 * 1024;

}  // namespace

QString ConfigManager::insaneFileReason(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    if (!info.isFile())
        return QStringLiteral("not a regular file");
    if (info.size() > kSaneSettingsBytes)
        return QStringLiteral("%1 bytes, far more than any settings file").arg(info.size());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();  // unreadable is not insane; the load says what it can
    const QByteArray head = file.read(kBinaryProbeBytes);
    // Text has no NUL bytes and few control characters; any encoding of
    // hand-edited text passes, whatever it holds.
    if (head.contains('\0'))
        return QStringLiteral("binary data (NUL bytes), not text");
    qsizetype controls = 0;
    for (char c : head) {
        const uchar u = uchar(c);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f')
            ++controls;
    }
    if (!head.isEmpty() && controls * 20 > head.size())
        return QStringLiteral("binary data (%1 control bytes in the first %2), not text")
            .arg(controls)
            .arg(head.size());
    return QString();
}

void ConfigManager::setInsaneFileAside(const QString& why)
{
    const QString aside = m_path + QStringLiteral(".rejected-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QFile::remove(aside);
    if (!QFile::rename(m_path, aside)) {
        qCWarning(txConfig).noquote() << "Settings file" << m_path << "is not a settings file ·" << why
                                      << "· and could not be moved aside; read as it is";
        return;
    }
    QFile::setPermissions(aside, QFile::ReadOwner | QFile::WriteOwner);
    m_rejectedPath = aside;
    m_rejectedReason = why;
    qCWarning(txConfig).noquote() << "Settings file" << m_path << "is not a settings file ·" << why
                                  << "· kept as" << aside << "· the defaults are used";
}

void ConfigManager::load()
{
    if (m_loaded)
        return;
    m_path = filePath();
    if (const QString why = insaneFileReason(m_path); !why.isEmpty())
        setInsaneFileAside(why);
    QString error;
    if (!ensureFile(&error))
        qCWarning(txConfig).noquote() << "Settings file" << m_path << "not usable ·" << error;

    QSettings ini(m_path, QSettings::IniFormat);
    ini.contains(QStringLiteral("ui/theme"));  // reads the file
    if (ini.status() == QSettings::FormatError)
        keepMalformedCopy();
    // What this load puts into the file: migrated values, version markers and
    // the defaults of keys the file lacks (readers that open the file on their
    // own, like the MCP gates, then see the same defaults as the store).
    QHash<QString, QVariant> writes;
    QStringList removals;
    auto version = [&](const char* key) { return ini.value(QLatin1String(key), 1).toInt(); };
    auto markMigrated = [&](const char* key) {
        if (version(key) < kMigratedVersion)
            writes.insert(QLatin1String(key), kMigratedVersion);
    };
    auto removeIfPresent = [&](const char* key) {
        if (ini.contains(QLatin1String(key)))
            removals << QLatin1String(key);
    };
    auto put = [&](Key k, const QVariant& v) {
        QWriteLocker lock(&m_lock);
        m_values[int(k)] = v;
    };
    auto writeBack = [&](Key k) {
        writes.insert(QLatin1String(rowOf(k).key), toStored(rowOf(k).kind, held(k)));
    };

    for (int i = 0; i < int(Key::Count); ++i) {
        const Key k = Key(i);
        const Row& row = kRows[i];
        const QString name = QLatin1String(row.key);
        const bool present = ini.contains(name);
        QVariant v = present ? fromStored(row, ini.value(name)) : defaultOf(row);

        if (k == Key::RecordingBarCaptureMode) {
            QString mode = v.toString().trimmed().toLower();
            if (mode != QLatin1String("auto") && mode != QLatin1String("always") &&
                mode != QLatin1String("off"))
                mode = ini.value(QLatin1String(kOldBarVisibleKey), false).toBool()
                           ? QStringLiteral("off")
                           : QStringLiteral("auto");
            v = mode;
        } else {
            v = normalise(row, v, true);
        }
        put(k, v);
        if (!present)
            writeBack(k);

        switch (k) {
        case Key::SaveAfterCapture:
            if (version(kSaveAfterVersionKey) < kMigratedVersion && !v.toBool()) {
                put(k, true);
                writeBack(k);
            }
            markMigrated(kSaveAfterVersionKey);
            break;
        case Key::PinDefaultPosition:
            if (version(kPinPositionVersionKey) < kMigratedVersion && v.toString() == QLatin1String("center")) {
                put(k, QStringLiteral("origin"));
                writeBack(k);
            }
            markMigrated(kPinPositionVersionKey);
            break;
        case Key::PinDoubleClickAction:
            if (version(kPinDoubleClickVersionKey) < kMigratedVersion && v.toString() == QLatin1String("copy")) {
                put(k, QStringLiteral("close"));
                writeBack(k);
            }
            markMigrated(kPinDoubleClickVersionKey);
            break;
        // The two hotkey defaults moved once; a user who sets the old keys
        // again afterwards keeps them.
        case Key::CaptureFullscreenHotkey:
            if (version(kFullscreenHotkeyVersionKey) < kMigratedVersion &&
                v.value<QKeySequence>() == QKeySequence(QStringLiteral("Ctrl+Alt+S"))) {
                put(k, QVariant::fromValue(QKeySequence(QStringLiteral("Ctrl+F6"))));
                writeBack(k);
            }
            markMigrated(kFullscreenHotkeyVersionKey);
            removeIfPresent("hotkey/captureWindow");
            removeIfPresent("hotkey/pinSelected");
            break;
        case Key::RestorePinsHotkey:
            if (version(kRestorePinsHotkeyVersionKey) < kMigratedVersion &&
                v.value<QKeySequence>() == QKeySequence(Qt::Key_F8)) {
                put(k, QVariant::fromValue(QKeySequence(Qt::Key_F9)));
                writeBack(k);
            }
            markMigrated(kRestorePinsHotkeyVersionKey);
            break;
        case Key::CheckUpdateOnStart:
            removeIfPresent("privacy/crashReport");
            removeIfPresent("privacy/usageStats");
            break;
        default:
            break;
        }
    }

    if (!writes.isEmpty() || !removals.isEmpty()) {
        for (auto it = writes.constBegin(); it != writes.constEnd(); ++it)
            ini.setValue(it.key(), it.value());
        for (const QString& r : std::as_const(removals))
            ini.remove(r);
        ini.sync();
        if (ini.status() == QSettings::AccessError)
            qCWarning(txConfig).noquote() << "Settings not written to" << m_path << "·"
                                          << statusText(ini.status()) << "· the migrated values hold for this run only";
    }
    m_loaded = true;
    loadAiProfiles();

    qCInfo(txConfig) << "Config loaded from" << m_path << "· hkRegion ="
                     << captureRegionHotkey().toString(QKeySequence::PortableText)
                     << "· hkFullscreen ="
                     << captureFullscreenHotkey().toString(QKeySequence::PortableText);
}

// ---- save folders ----------------------------------------------------------

QString ConfigManager::categoryToken(SaveCategory category)
{
    switch (category) {
    case Screenshot:
        return QStringLiteral("screenshot");
    case Annotated:
        return QStringLiteral("annotated");
    case Recording:
        return QStringLiteral("recording");
    case Ai:
        return QStringLiteral("ai");
    case Recognition:
        return QStringLiteral("recognition");
    }
    return QStringLiteral("screenshot");
}

QString ConfigManager::effectiveSaveDir() const
{
    const QString dir = defaultDir();
    if (!dir.isEmpty())
        return dir;
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) +
           QStringLiteral("/Tessary");
}

QString ConfigManager::saveDirFor(SaveCategory category) const
{
    QString folder;
    switch (category) {
    case Screenshot:
        folder = QStringLiteral("Screenshots");
        break;
    case Annotated:
        folder = QStringLiteral("Annotated");
        break;
    case Recording:
        folder = QStringLiteral("Recordings");
        break;
    case Ai:
        folder = Application::isDevInstance() ? QStringLiteral("AI-Dev") : QStringLiteral("AI");
        break;
    case Recognition:
        folder = QStringLiteral("Recognition");
        break;
    default:
        folder = QStringLiteral("Screenshots");
        break;
    }
    QString base = effectiveSaveDir();
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString path = base + QLatin1Char('/') + folder;
    if (!QDir().mkpath(path))
        qCWarning(txConfig).noquote() << "Save folder could not be created:" << path;
    return path;
}

// ---- network proxy ---------------------------------------------------------

ConfigManager::NetworkProxySettings ConfigManager::networkProxy() const
{
    QReadLocker lock(&m_lock);
    NetworkProxySettings s;
    s.mode = m_values[int(Key::ProxyMode)].toString();
    s.type = m_values[int(Key::ProxyType)].toString();
    s.host = m_values[int(Key::ProxyHost)].toString();
    s.port = m_values[int(Key::ProxyPort)].toInt();
    s.user = m_values[int(Key::ProxyUser)].toString();
    return s;
}

bool ConfigManager::setNetworkProxy(const NetworkProxySettings& settings)
{
    if (settings == networkProxy())
        return !m_unwritten.contains(int(Key::ProxyMode));
    {
        QWriteLocker lock(&m_lock);
        m_values[int(Key::ProxyMode)] = settings.mode;
        m_values[int(Key::ProxyType)] = settings.type;
        m_values[int(Key::ProxyHost)] = settings.host.trimmed();
        m_values[int(Key::ProxyPort)] = qBound(0, settings.port, 65535);
        m_values[int(Key::ProxyUser)] = settings.user;
    }
    const bool ok =
        writeKeys({Key::ProxyMode, Key::ProxyType, Key::ProxyHost, Key::ProxyPort, Key::ProxyUser});
    Q_EMIT networkProxyChanged();
    return ok;
}

// ---- AI profiles -----------------------------------------------------------

QList<AiProfile> ConfigManager::aiProfiles() const
{
    QReadLocker lock(&m_lock);
    return m_profiles;
}

QString ConfigManager::activeAiProfileId() const
{
    QReadLocker lock(&m_lock);
    return m_activeId;
}

int ConfigManager::indexOfProfile(const QString& id) const
{
    QReadLocker lock(&m_lock);
    for (int i = 0; i < m_profiles.size(); ++i)
        if (m_profiles.at(i).id == id)
            return i;
    return -1;
}

AiProfile ConfigManager::activeAiProfile() const
{
    QReadLocker lock(&m_lock);
    for (const AiProfile& p : m_profiles)
        if (p.id == m_activeId)
            return p;
    return m_profiles.isEmpty() ? AiProfile() : m_profiles.first();
}

QString ConfigManager::aiProvider() const { return activeAiProfile().provider; }
QString ConfigManager::aiEndpoint() const { return activeAiProfile().endpoint; }
QString ConfigManager::aiChatModel() const { return activeAiProfile().model; }

QString ConfigManager::aiChatModelEffective() const
{
    const AiProfile p = activeAiProfile();
    return effectiveModelFor(p.preset, p.model);
}

QString ConfigManager::aiEndpointEffective() const { return aiEffectiveBaseUrl(activeAiProfile()); }

bool ConfigManager::aiKeyOptional() const
{
    const aiprofile::Preset* preset =
        aiprofile::Spec::instance().presetByKey(activeAiProfile().preset);
    return preset && preset->isLocal;
}

aiprofile::TokenLimits ConfigManager::aiEffectiveLimits() const
{
    return tessary::aiEffectiveLimits(activeAiProfile());
}

void ConfigManager::migrateAiProfileToSchema2(AiProfile& profile)
{
    const aiprofile::Spec& spec = aiprofile::Spec::instance();
    const QString base = aiLegacyEndpointToBase(profile.endpoint);
    const aiprofile::Preset* preset = spec.presetByKey(profile.preset);
    if (!preset || preset->kind != QLatin1String("chat"))
        profile.preset = aiprofile::inferPresetKey(
            aiProtocolOf(profile), base.isEmpty() ? std::nullopt : std::optional<QString>(base), spec);
    profile.endpoint = base;
}

bool ConfigManager::writeProfilesLocked(QSettings& ini) const
{
    const QList<AiProfile> profiles = aiProfiles();
    ini.beginGroup(QLatin1String(kProfilesGroup));
    ini.remove(QString());
    ini.beginWriteArray(QLatin1String(kProfilesArray), int(profiles.size()));
    for (int i = 0; i < profiles.size(); ++i) {
        const AiProfile& p = profiles.at(i);
        ini.setArrayIndex(i);
        ini.setValue(QStringLiteral("id"), p.id);
        ini.setValue(QStringLiteral("name"), p.name);
        ini.setValue(QStringLiteral("preset"), p.preset);
        ini.setValue(QStringLiteral("provider"), p.provider);
        ini.setValue(QStringLiteral("endpoint"), p.endpoint);
        ini.setValue(QStringLiteral("model"), p.model);
        const std::pair<const char*, std::optional<quint32>> counts[] = {
            {"userContextWindow", p.userContextWindow},
            {"userMaxOutput", p.userMaxOutput},
            {"endpointContextWindow", p.endpointContextWindow},
            {"endpointMaxOutput", p.endpointMaxOutput}};
        for (const auto& [name, value] : counts)
            if (value)
                ini.setValue(QLatin1String(name), QString::number(*value));
    }
    ini.endArray();
    ini.setValue(QStringLiteral("schema"), kProfilesSchema);
    ini.endGroup();
    ini.setValue(QLatin1String(kActiveIdKey), activeAiProfileId());
    return true;
}

bool ConfigManager::writeProfiles()
{
    if (!m_loaded)
        return true;
    m_profilesUnwritten = true;
    return writeKeys({});
}

bool ConfigManager::saveAiProfiles() { return writeProfiles(); }

void ConfigManager::loadAiProfiles()
{
    QList<AiProfile> list;
    QString activeId;
    int schema = 1;
    {
        QSettings ini(m_path, QSettings::IniFormat);
        ini.beginGroup(QLatin1String(kProfilesGroup));
        const int n = ini.beginReadArray(QLatin1String(kProfilesArray));
        for (int i = 0; i < n; ++i) {
            ini.setArrayIndex(i);
            AiProfile p;
            p.id = textOf(ini.value(QStringLiteral("id")));
            if (p.id.isEmpty())
                continue;
            if (!isUsableProfileId(p.id)) {
                qCWarning(txConfig) << "AI profile with an unusable id skipped:" << p.id;
                continue;
            }
            p.name = textOf(ini.value(QStringLiteral("name")));
            p.preset = textOf(ini.value(QStringLiteral("preset")));
            p.provider = textOf(ini.value(QStringLiteral("provider")));
            p.endpoint = textOf(ini.value(QStringLiteral("endpoint")));
            p.model = textOf(ini.value(QStringLiteral("model")));
            p.userContextWindow = countOf(ini.value(QStringLiteral("userContextWindow")));
            p.userMaxOutput = countOf(ini.value(QStringLiteral("userMaxOutput")));
            p.endpointContextWindow = countOf(ini.value(QStringLiteral("endpointContextWindow")));
            p.endpointMaxOutput = countOf(ini.value(QStringLiteral("endpointMaxOutput")));
            list.append(p);
        }
        ini.endArray();
        schema = ini.value(QStringLiteral("schema"), 1).toInt();
        ini.endGroup();
        activeId = textOf(ini.value(QLatin1String(kActiveIdKey)));
    }
    auto take = [&] {
        QWriteLocker lock(&m_lock);
        m_profiles = list;
        m_activeId = activeId;
    };

    if (schema <= 1 && !list.isEmpty()) {
        for (AiProfile& p : list) {
            const QString oldPreset = p.preset;
            const QString oldEndpoint = p.endpoint;
            migrateAiProfileToSchema2(p);
            qCInfo(txConfig) << "AI 档案迁移到 schema 2 ·" << p.name << "· preset" << oldPreset
                             << "→" << p.preset << "· endpoint" << oldEndpoint << "→" << p.endpoint;
        }
        take();
        saveAiProfiles();
    }

    if (list.isEmpty()) {
        QSettings ini(m_path, QSettings::IniFormat);
        AiProfile p;
        p.provider = textOf(ini.value(QStringLiteral("ai/provider")));
        if (p.provider.isEmpty())
            p.provider = QStringLiteral("anthropic");
        p.endpoint = textOf(ini.value(QStringLiteral("ai/endpoint")));
        p.model = textOf(ini.value(QStringLiteral("ai/modelChat")));
        if (p.model.isEmpty())
            p.model = QStringLiteral("claude-haiku-4-5");
        p.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        migrateAiProfileToSchema2(p);
        // The table's own label: shown in the interface language wherever it appears.
        p.name = aiPresetById(p.preset)->label;
        list.append(p);
        activeId = p.id;
        take();

        // The old single profile kept its key in the secret file; it moves
        // to the new profile's id.
        QSettings secrets(fileFor("ai-secrets.ini"), QSettings::IniFormat);
        QString key;
        const QString sealed = textOf(secrets.value(QStringLiteral("ai/apiKeyEnc")));
        if (!sealed.isEmpty())
            key = SecretStore::unprotect(sealed);
        if (key.isEmpty())
            key = textOf(secrets.value(QStringLiteral("ai/apiKey")));
        if (!key.isEmpty()) {
            setAiProfileKey(p.id, key);
            secrets.remove(QStringLiteral("ai/apiKeyEnc"));
            secrets.remove(QStringLiteral("ai/apiKey"));
            secrets.sync();
        }
        saveAiProfiles();
        qCInfo(txConfig) << "AI: 老单档配置已迁移为默认 profile ·" << p.name;
    }

    bool found = false;
    for (const AiProfile& p : std::as_const(list))
        found = found || p.id == activeId;
    if (!found && !list.isEmpty())
        activeId = list.first().id;
    take();
}

bool ConfigManager::setAiProfiles(const QList<AiProfile>& profiles)
{
    QStringList newIds;
    for (const AiProfile& p : profiles) {
        if (!isUsableProfileId(p.id)) {
            qCWarning(txConfig) << "AI profiles not stored: unusable profile id" << p.id;
            return false;
        }
        newIds << p.id;
    }
    {
        // Keys of dropped profiles go with them; each removal names exactly
        // one entry, never a group.
        QSettings secrets(fileFor("ai-secrets.ini"), QSettings::IniFormat);
        for (const AiProfile& old : aiProfiles()) {
            if (newIds.contains(old.id) || !isUsableProfileId(old.id))
                continue;
            secrets.remove(QStringLiteral("keys/") + old.id);
            secrets.remove(QStringLiteral("keysPlain/") + old.id);
        }
        secrets.sync();
        if (secrets.status() != QSettings::NoError)
            qCWarning(txConfig) << "Keys of removed AI profiles could not be deleted";
    }
    {
        QWriteLocker lock(&m_lock);
        m_profiles = profiles;
        if (!newIds.contains(m_activeId))
            m_activeId = profiles.isEmpty() ? QString() : profiles.first().id;
    }
    const bool ok = saveAiProfiles();
    Q_EMIT aiProfilesChanged();
    return ok;
}

bool ConfigManager::setActiveAiProfileId(const QString& id)
{
    if (id == activeAiProfileId() || indexOfProfile(id) < 0)
        return true;
    {
        QWriteLocker lock(&m_lock);
        m_activeId = id;
    }
    const bool ok = saveAiProfiles();
    Q_EMIT aiProfilesChanged();
    return ok;
}

bool ConfigManager::setAiProfileEndpointLimits(const QString& id, std::optional<quint32> contextWindow,
                                               std::optional<quint32> maxOutput)
{
    {
        QWriteLocker lock(&m_lock);
        auto it = std::find_if(m_profiles.begin(), m_profiles.end(),
                               [&](const AiProfile& p) { return p.id == id; });
        if (it == m_profiles.end())
            return true;
        if (it->endpointContextWindow == contextWindow && it->endpointMaxOutput == maxOutput)
            return true;
        it->endpointContextWindow = contextWindow;
        it->endpointMaxOutput = maxOutput;
    }
    const bool ok = saveAiProfiles();
    Q_EMIT aiProfilesChanged();
    return ok;
}

namespace {
// The active profile's field, found by the active id only (no fallback).
template <typename Field>
bool setActiveField(QReadWriteLock& lock, QList<AiProfile>& profiles, const QString& activeId,
                    Field field, const QString& value)
{
    QWriteLocker w(&lock);
    for (AiProfile& p : profiles) {
        if (p.id != activeId)
            continue;
        if (p.*field == value)
            return false;
        p.*field = value;
        return true;
    }
    return false;
}
}  // namespace

bool ConfigManager::setAiEndpoint(const QString& endpoint)
{
    if (!setActiveField(m_lock, m_profiles, activeAiProfileId(), &AiProfile::endpoint, endpoint))
        return true;
    const bool ok = saveAiProfiles();
    Q_EMIT aiProfilesChanged();
    return ok;
}

bool ConfigManager::setAiChatModel(const QString& model)
{
    if (!setActiveField(m_lock, m_profiles, activeAiProfileId(), &AiProfile::model, model))
        return true;
    const bool ok = saveAiProfiles();
    Q_EMIT aiProfilesChanged();
    return ok;
}

bool ConfigManager::setAiProvider(const QString& provider)
{
    if (!setActiveField(m_lock, m_profiles, activeAiProfileId(), &AiProfile::provider, provider))
        return true;
    const bool ok = saveAiProfiles();
    Q_EMIT aiProfilesChanged();
    return ok;
}

}  // namespace tessary
