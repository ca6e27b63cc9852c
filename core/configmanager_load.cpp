// Reading the settings file at start: its sanity checks, a damaged file kept
// aside, the one-time migrations of old defaults and the defaults written back.

#include "core/configmanager.h"

#include "core/atomicfile.h"
#include "core/configmanager_rows.h"
#include "core/filetypes.h"
#include "core/logging.h"
#include "core/ownfiles.h"
#include "core/pathdisplay.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QWriteLocker>

namespace tessary {

namespace {

using namespace configrows;

// Keys only load reads or writes: version markers of the one-time migrations.
constexpr char kSaveAfterVersionKey[] = "capture/saveAfterDefaultVersion";
constexpr char kPinPositionVersionKey[] = "pin/defaultPositionDefaultVersion";
constexpr char kPinDoubleClickVersionKey[] = "pin/doubleClickActionDefaultVersion";
constexpr char kFullscreenHotkeyVersionKey[] = "hotkey/captureFullscreenDefaultVersion";
constexpr char kRestorePinsHotkeyVersionKey[] = "hotkey/restorePinsDefaultVersion";
constexpr char kOldBarVisibleKey[] = "capture/recordingBarVisibleToCapture";
constexpr int kMigratedVersion = 2;

}  // namespace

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

// Qt's INI writer keeps keys and values only: comments the user wrote into
// the file vanish with the first rewrite. The file is copied aside before
// that (after the rewrite it has no comments, so this happens once).
void ConfigManager::keepCommentedCopy() const
{
    QFile file;
    if (!openRegularFile(file, m_path))
        return;
    const QByteArray text = file.read(kSaneSettingsBytes);
    file.close();
    bool commented = false;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray t = line.trimmed();
        if (t.startsWith(';') || t.startsWith('#')) {
            commented = true;
            break;
        }
    }
    if (!commented)
        return;
    const QString copy = m_path + QStringLiteral(".with-comments-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString error;
    if (atomicfile::writeFile(copy, text, &error)) {
        qCWarning(txConfig).noquote() << "Settings file" << m_path
                                      << "has comments, which the rewrite drops · the file as it was is kept as" << copy;
        ownfiles::addNotice([copy] {
            return QCoreApplication::translate(
                       "tessary::ConfigManager",
                       "config.ini 里有注释，Tessary 改写设置时会丢掉它们；改写前的原文件已保留为 %1。")
                .arg(pathdisplay::forDisplay(copy));
        });
    } else {
        qCWarning(txConfig).noquote() << "Settings file" << m_path
                                      << "has comments, which the rewrite drops · a copy could not be kept:" << error;
    }
}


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
    // A link or a file not this user's own is set aside before anything
    // reads it: its settings (a capture folder of another user's) are never
    // taken. When it cannot even be moved, nothing is read from that name.
    const bool own = ownfiles::refuseUnlessOwn(m_path);
    if (own) {
        if (const QString why = insaneFileReason(m_path); !why.isEmpty())
            setInsaneFileAside(why);
    }
    QString error;
    if (!ensureFile(&error))
        qCWarning(txConfig).noquote() << "Settings file" << m_path << "not usable ·" << error;

    QSettings ini(own ? m_path : QString(), QSettings::IniFormat);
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
        const Row& row = rowOf(k);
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
        if (own && ini.status() != QSettings::FormatError)
            keepCommentedCopy();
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

}  // namespace tessary
