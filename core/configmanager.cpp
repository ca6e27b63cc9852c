// The settings store: the key table's rows and their conversions between the
// file's form and the store's, the typed reads and writes, save folders and proxy.

#include "core/configmanager.h"

#include "core/application.h"
#include "core/configmanager_rows.h"
#include "core/logging.h"
#include "core/ownfiles.h"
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

namespace configrows {

using config::Kind;
using config::Rule;
using config::Write;
using namespace config;

#define TX_IS_Public true
#define TX_IS_Record false
// Turns one line of the key list into a Row. TX_IS_##api pastes the api column onto the prefix, so
// Public marks the row as public and Record marks it as not; getter, Setter and sig are dropped
// here because other expansions of the list use them.
#define TX_CONFIG_ROW(kind, api, getter, Setter, key, def, initial, rule, write, sig, ...) \
    Row{Kind::kind, TX_IS_##api, key, def, initial, rule, Write::write},

// The Key enum is expanded from the same list, so a key's number is also its index here; rowOf and
// m_values rely on that. Key::Count is no row and must not be passed to rowOf.
const Row kRows[] = {TESSARY_CONFIG_KEYS(TX_CONFIG_ROW)};
#undef TX_CONFIG_ROW

static_assert(sizeof(kRows) / sizeof(kRows[0]) == std::size_t(ConfigManager::Key::Count),
              "one row per key");

const Row& rowOf(Key key) { return kRows[int(key)]; }

QString fileFor(const char* name) { return Application::dataPath() + QLatin1Char('/') + QLatin1String(name); }

QString textOf(const QVariant& v)
{
    // QSettings hands back an unquoted INI value with commas as a QStringList. The line "one, two"
    // arrives as two entries, for which toString would give an empty string; joining them restores
    // the text.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

// Text that names no colour gives an invalid QColor, not an error, so fromStored and storeValue
// check isValid afterwards and choose what to do instead.
QColor colorOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QColor)
        return v.value<QColor>();
    return QColor(textOf(v).trimmed());
}

// Serves both the table's own texts and the values of the file. The flag matters to key sequences
// alone: defaultOf and initialOf ask for portable text, fromStored for native text.
QVariant fromFileText(Kind kind, const QString& text, bool keysAsNative)
{
    switch (kind) {
    case Kind::Text:
        return text;
    case Kind::Bool:
        // QVariant takes empty text, "0" and "false" (in any letter case) as false and other text
        // as true, so a hand-written "no" counts as true.
        return QVariant(text).toBool();
    case Kind::Int:
        // Text that is not a number gives 0 here, without an error; the same holds for Int64.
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
    // The initial text is optional, and a null one means the default. The two may differ: the
    // constructor fills the store from this function, while an unusable colour falls back to
    // defaultOf.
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

// Applies the row's rule to a value already in the row's type. With atLoad set, a rule not marked
// for loading leaves the value as it is; storeValue passes false, so a setter's value goes through
// the rule in any case.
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
        // This comes after trimming and lowering so that the cleaned text is compared. With both
        // flags and the values "a|b", the input " B " becomes "b" and is kept, while "c" is
        // replaced by the fallback.
        if (r.op == Rule::OneOf &&
            !QString::fromLatin1(r.values).split(QLatin1Char('|')).contains(s))
            s = QString::fromLatin1(r.fallback);
        return s;
    }
    case Kind::Int:
    case Kind::Int64: {
        qint64 n = value.toLongLong();
        // The two range rules treat outsiders differently. For the range 5 to 50, an input of 80
        // becomes 50 under Clamp but 0 under RangeOrZero, and 0 itself stays 0 under RangeOrZero
        // but becomes 5 under Clamp.
        if (r.op == Rule::Clamp)
            n = qBound(r.lo, n, r.hi);
        else if (r.op == Rule::RangeOrZero && (n < r.lo || n > r.hi))
            n = 0;
        // The arithmetic runs in 64 bits, so the result is put back into the kind's own type;
        // valueOf promises a variant of the getter's type.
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
        // Key sequences may also come as text, which is read in the portable form that toStored
        // writes.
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

}  // namespace configrows

namespace {
using namespace configrows;
}  // namespace


QColor defaultPinBorderColor() { return QColor(255, 159, 69); }

ConfigManager::ConfigManager()
{
    // Gives every key a value of its kind at once, so that getters have an answer before load has
    // run.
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
    // The lock is not recursive, so this must not be called by code that holds m_lock for writing:
    // it would wait for itself. writeKeys calls it for each key, and its callers therefore release
    // the lock first.
    QReadLocker lock(&m_lock);
    return m_values[int(key)];
}

bool ConfigManager::ensureFile(QString* error) const
{
    // Settings say a lot about the user's habits: a regular file of this
    // user, owner only, in a folder of this user's. A link put in its place
    // (or any file not this user's own) is set aside, never written through.
    if (const QString folder = ownfiles::ensurePrivateFolder(QFileInfo(m_path).absolutePath()); !folder.isEmpty()) {
        *error = folder;
        return false;
    }
    if (!ownfiles::refuseUnlessOwn(m_path)) {
        *error = ownfiles::fileProblem(m_path);
        return false;
    }
    const QByteArray path = QFile::encodeName(m_path);
    struct stat st {};
    // lstat looks at the entry itself and does not follow a link. A mode of 0644 differs from 0600
    // and is tightened; a file already at 0600 needs no chmod.
    if (::lstat(path.constData(), &st) == 0) {
        if ((st.st_mode & 0777) != 0600 && ::chmod(path.constData(), 0600) != 0) {
            *error = QStringLiteral("cannot restrict the file's permissions");
            return false;
        }
        return true;
    }
    // QSaveFile keeps the permissions of an existing file, so create it 0600.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // O_EXCL makes open fail if the file has appeared since the lstat above, for instance when
        // another process sharing the settings created it. The file then exists, which is what was
        // wanted.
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
    // Keys left over from a failed write join this one. If writing A failed and B is set next,
    // both go out together, each with the value held now and not the one held at the time of the
    // failure.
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
        else
            keepCommentedCopy();
        for (Key k : std::as_const(all))
            ini.setValue(QLatin1String(rowOf(k).key), toStored(rowOf(k).kind, held(k)));
        for (auto it = extra.begin(); it != extra.end(); ++it)
            ini.setValue(it.key(), it.value());
        // Removals come after the additions, so a name given in both ends up removed.
        for (const QString& r : removals)
            ini.remove(r);
        if (m_profilesUnwritten)
            writeProfilesLocked(ini);
        // setValue and remove only queue changes; sync merges them with the file and writes it.
        // The status must be read after this call to tell whether the write worked.
        ini.sync();
        // A format error only concerns what was read; the write itself went through.
        ok = ini.status() != QSettings::AccessError;
        if (!ok)
            error = QString::fromLatin1(statusText(ini.status()));
    }
    if (ok) {
        // The list written above included every leftover key, so the whole set can be emptied.
        m_unwritten.clear();
        m_profilesUnwritten = false;
        return true;
    }
    // Only the keys of this call need adding, since older leftovers are still in the set: it is
    // emptied on success alone.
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
    // An empty key list still creates the file if needed and retries the leftovers.
    return writeKeys({});
}

// Works in a fixed order: convert to the row's type, replace an unusable colour, apply the rule,
// compare, hold, write. The comparison needs the normalised value, or an input that merely
// normalises to the held one would count as a change. *changed follows memory, not the disk, so it
// is true even when the write fails.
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
    // Nothing is written for an unchanged value, but the answer still tells whether the file has
    // it: false while an earlier failed write of this key is pending. Rows without SkipsSame are
    // written and signalled even when the value is the same.
    if (row.write == Write::SkipsSame && sameValue(row.kind, held(key), value))
        return !m_unwritten.contains(int(key));
    {
        // The braces end the lock before writeKeys, which takes it again for reading through held.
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
// Record rows get no getter or setter of their own; networkProxy and setNetworkProxy handle theirs
// as one unit.
#define TX_CONFIG_DEFINE_Record(kind, getter, Setter, sig)
#define TX_CONFIG_DEFINE(kind, api, getter, Setter, key, def, initial, rule, write, sig, ...) \
    TX_CONFIG_DEFINE_##api(kind, getter, Setter, sig)

TESSARY_CONFIG_KEYS(TX_CONFIG_DEFINE)

#undef TX_CONFIG_DEFINE
#undef TX_CONFIG_DEFINE_Public
#undef TX_CONFIG_DEFINE_Record

void ConfigManager::emitChangeOf(Key key)
{
    // The key list expands into one case per public row. The getter supplies the value as now
    // held, after normalising, and emitChange does nothing for a row whose sig is nullptr. Record
    // rows produce no case and end in default.
    switch (key) {
#define TX_CONFIG_EMIT_Public(getter, Setter, sig) \
    case Key::Setter:                              \
        emitChange(sig, getter());                 \
        break;
#define TX_CONFIG_EMIT_Record(getter, Setter, sig)
#define TX_CONFIG_EMIT(kind, api, getter, Setter, key, def, initial, rule, write, sig, ...) \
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
    // The signal comes after storing, so a slot that calls the getter sees the new value. It is
    // sent even if ok is false, because the value in memory has changed all the same.
    if (changed)
        emitChangeOf(key);
    return ok;
}

bool ConfigManager::recordingFormatIsMp4() const
{
    return recordingFormat().compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0;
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
    // Reached only by a number outside the enum, which is treated as a screenshot; saveDirFor does
    // likewise.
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
    // Drops trailing slashes so that the join below adds just one: "/data/shots//" becomes
    // "/data/shots". The size check keeps a lone "/" from becoming empty.
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString path = base + QLatin1Char('/') + folder;
    // Captures are as private as the data folder: the folders made here are
    // the owner's only, whatever the umask (folders that exist stay as the
    // user keeps them).
    if (!ownfiles::makeFoldersPrivate(path))
        qCWarning(txConfig).noquote() << "Save folder could not be created:" << path;
    // The path is returned even if the folder could not be made, so a caller learns of the failure
    // when it tries to write there.
    return path;
}

// ---- network proxy ---------------------------------------------------------

ConfigManager::NetworkProxySettings ConfigManager::networkProxy() const
{
    // One lock covers all five reads. Separate getter calls could mix the old host with the new
    // port if setNetworkProxy ran in between.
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
    // The five keys are written in one call and so fail together; the pending mark of ProxyMode
    // stands for the whole record.
    if (settings == networkProxy())
        return !m_unwritten.contains(int(Key::ProxyMode));
    {
        QWriteLocker lock(&m_lock);
        m_values[int(Key::ProxyMode)] = settings.mode;
        m_values[int(Key::ProxyType)] = settings.type;
        m_values[int(Key::ProxyHost)] = settings.host.trimmed();
        // Ports outside the range are moved to its nearest end: -1 becomes 0 and 70000 becomes
        // 65535.
        m_values[int(Key::ProxyPort)] = qBound(0, settings.port, 65535);
        m_values[int(Key::ProxyUser)] = settings.user;
    }
    const bool ok =
        writeKeys({Key::ProxyMode, Key::ProxyType, Key::ProxyHost, Key::ProxyPort, Key::ProxyUser});
    // Sent once for the whole record, after all five values are held, and also when the write
    // failed.
    Q_EMIT networkProxyChanged();
    return ok;
}

}  // namespace tessary
