// The three credentials of the settings store, each in a small INI file of its
// own beside "config.ini", sealed by the secret store. Every accessor opens its
// file afresh; nothing is held in memory.
//
// An earlier version stored these values in the clear under a companion key.
// Such a value is still answered, but the moment it is read it is sealed into
// place and the clear copy removed.
#include "core/configmanager.h"

#include "core/application.h"
#include "core/logging.h"
#include "core/ownfiles.h"
#include "core/secretstore.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

namespace {

enum class Secret { AiKey, S3Key, ProxyPassword };

struct SecretSlot {
    QString path;
    QString sealedKey;
    QString plainKey;
};

SecretSlot slotFor(Secret which, const QString& id = {})
{
    const QString dir = Application::dataPath() + QLatin1Char('/');
    switch (which) {
    case Secret::AiKey:
        return {dir + QStringLiteral("ai-secrets.ini"), QStringLiteral("keys/") + id,
                QStringLiteral("keysPlain/") + id};
    case Secret::S3Key:
        return {dir + QStringLiteral("upload-secrets.ini"), QStringLiteral("s3/secretKey"),
                QStringLiteral("s3/secretKeyPlain")};
    case Secret::ProxyPassword:
        break;
    }
    return {dir + QStringLiteral("network-secrets.ini"), QStringLiteral("proxy/password"),
            QStringLiteral("proxy/passwordPlain")};
}

// A profile id is one INI key name; one with a separator would address a group.
bool usableId(const QString& id)
{
    return !id.isEmpty() && !id.contains(QLatin1Char('/')) && !id.contains(QLatin1Char('\\'));
}

// Owner-only before anything is written: QSettings writes through a temporary
// file and a rename, and the new file takes the old one's permissions.
void makeOwnerOnly(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
}

bool flush(QSettings& ini, const SecretSlot& slot)
{
    ini.sync();
    if (ini.status() == QSettings::NoError)
        return true;
    qCWarning(txCore) << "secret settings: could not write" << QFileInfo(slot.path).fileName();
    return false;
}

void warnUnreadable(Secret which, const QString& id, const QString& sealed)
{
    const QString why = SecretStore::whyUnsealFails(sealed);
    switch (which) {
    case Secret::AiKey:
        qCWarning(txCore).noquote() << "ai-secrets: the key of profile" << id
                                    << "cannot be opened ·" << why << "· enter the key again";
        break;
    case Secret::S3Key:
        qCWarning(txCore).noquote() << "upload-secrets: the S3 secret key cannot be opened ·" << why
                                    << "· enter it again";
        break;
    case Secret::ProxyPassword:
        qCWarning(txCore).noquote() << "network-secrets: the proxy password cannot be opened ·" << why
                                    << "· enter it again";
        break;
    }
}

QString readSecret(Secret which, const QString& id = {})
{
    const SecretSlot slot = slotFor(which, id);
    // A link or a file not this user's own is set aside unread.
    if (!ownfiles::refuseUnlessOwn(slot.path) || !QFileInfo::exists(slot.path))
        return {};
    QSettings ini(slot.path, QSettings::IniFormat);
    const QString sealed = ini.value(slot.sealedKey).toString();
    const QString plain = ini.value(slot.plainKey).toString();
    if (!sealed.isEmpty()) {
        const QString value = SecretStore::unprotect(sealed);
        if (!value.isEmpty()) {
            if (ini.contains(slot.plainKey)) {
                // The sealed value holds; a clear copy beside it has no business there.
                makeOwnerOnly(slot.path);
                ini.remove(slot.plainKey);
                flush(ini, slot);
            }
            return value;
        }
        warnUnreadable(which, id, sealed);
    }
    if (plain.isEmpty())
        return plain;
    const QString resealed = SecretStore::isSupported() ? SecretStore::protect(plain) : QString();
    if (resealed.isEmpty()) {
        qCWarning(txCore) << "secret settings: a clear value in" << QFileInfo(slot.path).fileName()
                          << "could not be sealed and stays as it is";
        return plain;
    }
    makeOwnerOnly(slot.path);
    ini.setValue(slot.sealedKey, resealed);
    ini.remove(slot.plainKey);
    if (flush(ini, slot))
        qCInfo(txCore) << "secret settings: sealed a clear value in"
                       << QFileInfo(slot.path).fileName();
    return plain;
}

// Answers whether the file now holds the new value.
bool writeSecret(Secret which, const QString& value, const QString& id = {})
{
    const SecretSlot slot = slotFor(which, id);
    // Never written through a link: one in the file's place is set aside.
    if (!ownfiles::refuseUnlessOwn(slot.path)) {
        qCWarning(txCore) << "secret settings: not written," << QFileInfo(slot.path).fileName()
                          << "is not this user's own file";
        return false;
    }
    if (value.isEmpty()) {
        if (!QFileInfo::exists(slot.path))
            return true;
        makeOwnerOnly(slot.path);
        QSettings ini(slot.path, QSettings::IniFormat);
        ini.remove(slot.sealedKey);
        ini.remove(slot.plainKey);
        return flush(ini, slot);
    }
    const QString sealed = SecretStore::isSupported() ? SecretStore::protect(value) : QString();
    if (sealed.isEmpty()) {
        qCWarning(txCore) << "secret settings: could not seal the value; nothing stored in"
                          << QFileInfo(slot.path).fileName();
        return false;
    }
    makeOwnerOnly(slot.path);
    QSettings ini(slot.path, QSettings::IniFormat);
    ini.setValue(slot.sealedKey, sealed);
    ini.remove(slot.plainKey);
    return flush(ini, slot);
}

}  // namespace

QString ConfigManager::aiProfileKey(const QString& id) const
{
    if (!usableId(id))
        return {};
    return readSecret(Secret::AiKey, id);
}

void ConfigManager::setAiProfileKey(const QString& id, const QString& key)
{
    if (!usableId(id))
        return;
    writeSecret(Secret::AiKey, key, id);
}

QString ConfigManager::aiApiKey() const
{
    return aiProfileKey(activeAiProfileId());
}

void ConfigManager::setAiApiKey(const QString& key)
{
    setAiProfileKey(activeAiProfileId(), key);
}

QString ConfigManager::s3SecretKey() const
{
    return readSecret(Secret::S3Key);
}

void ConfigManager::setS3SecretKey(const QString& key)
{
    writeSecret(Secret::S3Key, key);
}

QString ConfigManager::networkProxyPassword() const
{
    return readSecret(Secret::ProxyPassword);
}

void ConfigManager::setNetworkProxyPassword(const QString& password)
{
    if (networkProxyPassword() == password)
        return;
    if (writeSecret(Secret::ProxyPassword, password))
        Q_EMIT networkProxyChanged();
}

bool ConfigManager::secretsSealedByKeyring() const
{
    return SecretStore::sealingKey() == SecretStore::SealingKey::Keyring;
}

}  // namespace tessary
