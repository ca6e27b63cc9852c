// The secret store: envelope, key acquisition, device fingerprint.
#include "core/secretstore.h"

#include "core/aes256.h"
#include "core/application.h"
#include "core/atomicfile.h"
#include "core/configmanager.h"
#include "core/filetypes.h"
#include "core/keyring.h"
#include "core/logging.h"
#include "core/ownfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator64>
#include <QSysInfo>

#include <sys/stat.h>

#include <array>

namespace tessary {

namespace {

// Seals short secrets into authenticated Base64 text and opens them again. A seal takes a 32-byte
// key from the desktop keyring, creating one there when none exists, or else derives one from a
// device fingerprint; it encrypts with AES in CTR mode and appends an HMAC. Opening tries the
// keyring key first and the derived key second, and the HMAC decides which one fits. The
// fingerprint is computed once, then kept in memory and in a cache file, so its inputs are only
// read again when both are gone.
constexpr char kEnvelopeVersion = 0x01;
constexpr int kIvLen = 16;
constexpr int kTagLen = 32;
constexpr int kKekLen = 32;
constexpr int kMinEnvelope = 1 + kIvLen + kTagLen;  // 49: an empty secret
// Domain separation for the MAC key; not a key itself, so it stays fixed.
constexpr char kMacLabel[] = "Tessary/SecretStore/MAC/v1.0";
// Both labels are hashed into keys, so a different text derives a different key and values sealed
// before would no longer open. The asserts stop the build when a length changes; the "- 1" leaves
// out the terminating NUL, as macKeyFrom() does.
static_assert(sizeof(kMacLabel) - 1 == 28, "MAC label length");
static_assert(sizeof(SecretStore::kDefaultFallbackKeyLabel) - 1 == 28, "KEK label length");

constexpr char kKeyringLabel[] = "Tessary credential key (secret store)";

QString g_memoryCache;
// Replaces the built-in machine-id paths in readPlatformId() while it is not empty.
QStringList g_platformIdPaths;
// The last seal of this run had to use the fallback key.
bool g_sealFellBack = false;

// Overwrites the bytes before releasing them. The volatile pointer keeps the compiler from
// dropping stores to memory that is about to be freed.
void wipe(QByteArray& bytes)
{
    // QByteArray shares its buffer between copies. Detaching first means the zeros land in this
    // array's own buffer and another holder keeps its bytes; lookupKek() and kekForSealing() rely
    // on that.
    if (!bytes.isEmpty() && !bytes.isDetached())
        bytes.detach();
    volatile char* p = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        p[i] = 0;
    bytes.clear();
}

// Draws 32 bytes per pass from the system generator and copies what is still needed: a count of 16
// or 32 takes one pass, a count of 40 takes two (32, then 8).
QByteArray randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    std::array<quint32, 8> words{};
    int filled = 0;
    while (filled < count) {
        QRandomGenerator64::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
        const int n = qMin<int>(count - filled, static_cast<int>(sizeof(words)));
        memcpy(out.data() + filled, words.data(), static_cast<size_t>(n));
        filled += n;
    }
    words.fill(0);
    return out;
}

// What the keyring said about the KEK item.
struct KeyringKek {
    // Missing means the keyring answered and has no item; Failed means it gave no usable answer.
    // Only Missing allows a new key to be made. Unusable is an item that does not decode to 32
    // bytes.
    enum State { Usable, Missing, Unusable, Failed } state = Missing;
    QByteArray kek;
};

KeyringKek lookupKek()
{
    KeyringKek out;
    keyring::LookupResult r = keyring::lookup(QString::fromLatin1(SecretStore::kKekAccount));
    switch (r.status) {
    case keyring::LookupStatus::Failed:
        qCWarning(txCore) << "SecretStore: libsecret lookup 失败:" << r.error;
        out.state = KeyringKek::Failed;
        break;
    case keyring::LookupStatus::Missing:
        out.state = KeyringKek::Missing;
        break;
    case keyring::LookupStatus::Found: {
        QByteArray kek = QByteArray::fromBase64(r.secret);
        if (kek.size() == kKekLen) {
            out.state = KeyringKek::Usable;
            out.kek = kek;
        } else {
            out.state = KeyringKek::Unusable;
        }
        // `out.kek` still shares this buffer, so the wipe detaches first and the returned key
        // stays intact.
        wipe(kek);
        break;
    }
    }
    wipe(r.secret);
    return out;
}

// The key a new seal uses. A new keyring KEK is made only when the keyring
// cleanly says it has none; an item we cannot read is left alone (replacing it
// would throw away whatever key earlier secrets were sealed with).
QByteArray kekForSealing()
{
    KeyringKek k = lookupKek();
    switch (k.state) {
    case KeyringKek::Usable:
        g_sealFellBack = false;
        return k.kek;
    case KeyringKek::Failed:
        break;
    case KeyringKek::Unusable:
        qCWarning(txCore) << "SecretStore: keyring item is not a usable key; left untouched,"
                             " the KEK falls back to the device fingerprint";
        break;
    case KeyringKek::Missing: {
        QByteArray fresh = randomBytes(kKekLen);
        QByteArray text = fresh.toBase64();
        // The item is stored as Base64 text, 44 characters for 32 bytes, which is the form
        // lookupKek() decodes.
        const keyring::StoreResult s = keyring::store(QString::fromLatin1(SecretStore::kKekAccount),
                                                      QString::fromUtf8(kKeyringLabel), text);
        wipe(text);
        if (s.status == keyring::StoreStatus::Failed) {
            qCWarning(txCore) << "SecretStore: libsecret store 失败:" << s.error;
        } else if (s.status == keyring::StoreStatus::Refused) {
            qCWarning(txCore)
                << "SecretStore: libsecret store 返回 false,KEK 退回设备指纹派生";
        } else {
            // Only a key the keyring hands back can open this secret later.
            KeyringKek back = lookupKek();
            if (back.state == KeyringKek::Usable && back.kek == fresh) {
                wipe(back.kek);
                g_sealFellBack = false;
                return fresh;
            }
            wipe(back.kek);
            qCWarning(txCore) << "SecretStore: stored KEK could not be read back,"
                                 " the KEK falls back to the device fingerprint";
        }
        // The unconfirmed key is dropped before anything has been sealed with it, so no value
        // depends on it.
        wipe(fresh);
        break;
    }
    }
    // Reached by each case that did not return a keyring key. sealingKey() reads the flag to
    // report the fallback even when the keyring merely says "missing".
    g_sealFellBack = true;
    return SecretStore::detail::kekFromFingerprint();
}

}  // namespace

// ---------------------------------------------------------------- SecretStore

namespace SecretStore {

bool isSupported()
{
    return true;
}

namespace detail {

QByteArray hmacSha256(const QByteArray& key, const QByteArray& data)
{
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

// Collects the differing bits of each byte pair instead of stopping at the first mismatch, so the
// time does not tell where the arrays differ. For example 0x41 against 0x43 leaves 0x02 in `diff`,
// and later equal bytes cannot clear it.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    volatile unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff = static_cast<unsigned char>(diff | (static_cast<unsigned char>(a[i])
                                                  ^ static_cast<unsigned char>(b[i])));
    return diff == 0;
}

// Derives a second key from the KEK, so that encryption and authentication do not use the same key
// bytes.
QByteArray macKeyFrom(const QByteArray& kek)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(kek);
    h.addData(QByteArrayView(kMacLabel, sizeof(kMacLabel) - 1));
    return h.result();
}

// The label is part of the fallback key: after it changes, values sealed with the fallback under
// the old label no longer open.
QByteArray fallbackKeyLabel()
{
    // Empty is no label at all; the built-in one keeps existing values open.
    const QString label = ConfigManager::instance().secretFallbackKeyLabel();
    if (label.isEmpty())
        return QByteArray(kDefaultFallbackKeyLabel);
    return label.toUtf8();
}

// SHA-256 over the fingerprint followed by the label gives exactly the 32 bytes a KEK needs. An
// empty result means no key, which callers detect by its size.
QByteArray kekFromFingerprint()
{
    const QString fp = DeviceFingerprint::fingerprint();
    if (fp.isEmpty())
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(fp.toUtf8());
    h.addData(fallbackKeyLabel());
    return h.result();
}

// Layout: version (1 byte), IV (16), ciphertext (as long as the plaintext), tag (32). A 5-byte
// secret gives 1 + 16 + 5 + 32 = 54 bytes. The IV must be fresh for each seal under the same key,
// because CTR mode would otherwise repeat its keystream; aesEnvelopeEncrypt() draws a random one.
QByteArray envelopeWithIv(const QByteArray& plaintext, const QByteArray& kek, const QByteArray& iv)
{
    if (kek.size() != kKekLen || iv.size() != kIvLen)
        return {};
    QByteArray out;
    out.reserve(kMinEnvelope + plaintext.size());
    out.append(kEnvelopeVersion);
    out.append(iv);
    // The cipher works in place, so it needs a buffer of its own; otherwise the caller's plaintext
    // would be overwritten.
    QByteArray cipher = plaintext;
    cipher.detach();
    AES_ctx ctx;
    AES_init_ctx_iv(&ctx, reinterpret_cast<const std::uint8_t*>(kek.constData()),
                    reinterpret_cast<const std::uint8_t*>(iv.constData()));
    AES_CTR_xcrypt_buffer(&ctx, reinterpret_cast<std::uint8_t*>(cipher.data()),
                          static_cast<std::size_t>(cipher.size()));
    AES_ctx_wipe(&ctx);
    out.append(cipher);
    QByteArray macKey = macKeyFrom(kek);
    // The tag covers everything appended so far, version and IV included, so a change to any of
    // them is noticed on opening.
    out.append(hmacSha256(macKey, out));
    wipe(macKey);
    return out;
}

}  // namespace detail

QByteArray aesEnvelopeEncrypt(const QByteArray& plaintext, const QByteArray& kek)
{
    if (kek.size() != kKekLen)
        return {};
    return detail::envelopeWithIv(plaintext, kek, randomBytes(kIvLen));
}

QByteArray aesEnvelopeDecrypt(const QByteArray& envelope, const QByteArray& kek)
{
    // The size check comes first: it keeps at(0) within bounds and `cipherLen` from going
    // negative. For a 54-byte envelope, `cipherLen` is 54 - 49 = 5.
    if (kek.size() != kKekLen || envelope.size() < kMinEnvelope
        || envelope.at(0) != kEnvelopeVersion)
        return {};
    const QByteArray iv = envelope.mid(1, kIvLen);
    const qsizetype cipherLen = envelope.size() - kMinEnvelope;
    const QByteArray storedTag = envelope.right(kTagLen);
    QByteArray macKey = detail::macKeyFrom(kek);
    const QByteArray tag = detail::hmacSha256(macKey, envelope.left(envelope.size() - kTagLen));
    wipe(macKey);
    // Checked before decrypting, since CTR mode turns any key and any bytes into some output
    // without an error. A wrong key and altered bytes both end here with an empty result.
    if (!detail::constantTimeEquals(tag, storedTag))
        return {};
    QByteArray plain = envelope.mid(1 + kIvLen, cipherLen);
    plain.detach();
    AES_ctx ctx;
    AES_init_ctx_iv(&ctx, reinterpret_cast<const std::uint8_t*>(kek.constData()),
                    reinterpret_cast<const std::uint8_t*>(iv.constData()));
    // CTR mode XORs a keystream, so the same call that encrypted also decrypts.
    AES_CTR_xcrypt_buffer(&ctx, reinterpret_cast<std::uint8_t*>(plain.data()),
                          static_cast<std::size_t>(plain.size()));
    AES_ctx_wipe(&ctx);
    return plain;
}

// Returns empty for an empty secret as well as for a failure; unprotect() could not tell an opened
// empty secret from one that did not open.
QString protect(const QString& secret)
{
    if (secret.isEmpty())
        return {};
    QByteArray kek = kekForSealing();
    if (kek.size() != kKekLen) {
        wipe(kek);
        return {};
    }
    QByteArray plain = secret.toUtf8();
    const QByteArray envelope = aesEnvelopeEncrypt(plain, kek);
    wipe(plain);
    wipe(kek);
    if (envelope.isEmpty())
        return {};
    return QString::fromLatin1(envelope.toBase64());
}

// Predicts which key the next seal would use without creating or storing one.
SealingKey sealingKey()
{
    KeyringKek k = lookupKek();
    const KeyringKek::State state = k.state;
    wipe(k.kek);
    switch (state) {
    case KeyringKek::Usable:
        return SealingKey::Keyring;
    case KeyringKek::Missing:
        // The keyring answered and will take a new key, unless it already
        // refused one this run.
        return g_sealFellBack ? SealingKey::Fallback : SealingKey::Keyring;
    case KeyringKek::Unusable:
    case KeyringKek::Failed:
        break;
    }
    return SealingKey::Fallback;
}

QString unprotect(const QString& sealed)
{
    if (sealed.isEmpty())
        return {};
    const QByteArray envelope = QByteArray::fromBase64(sealed.toLatin1());
    if (envelope.isEmpty())
        return {};
    // Whichever key sealed it, the tag tells. Opening never creates a key.
    KeyringKek k = lookupKek();
    QByteArray plain;
    if (k.state == KeyringKek::Usable)
        plain = aesEnvelopeDecrypt(envelope, k.kek);
    wipe(k.kek);
    // Tried whatever the keyring said: the value may have been sealed while the keyring was
    // unavailable, and a working keyring key does not open it then.
    if (plain.isEmpty()) {
        QByteArray fallback = detail::kekFromFingerprint();
        if (fallback.size() == kKekLen)
            plain = aesEnvelopeDecrypt(envelope, fallback);
        wipe(fallback);
    }
    if (plain.isEmpty())
        return {};
    const QString out = QString::fromUtf8(plain);
    wipe(plain);
    return out;
}

// Meant for a value that unprotect() has just failed to open. It tries no key itself; it checks
// the envelope's shape and then words the reason by the keyring's present answer.
QString whyUnsealFails(const QString& sealed)
{
    const QByteArray envelope = QByteArray::fromBase64(sealed.toLatin1());
    if (envelope.size() < kMinEnvelope || envelope.at(0) != kEnvelopeVersion)
        return QStringLiteral("the stored text is not a sealed value (damaged or edited by hand)");
    keyring::LookupResult r = keyring::lookup(QString::fromLatin1(SecretStore::kKekAccount));
    wipe(r.secret);
    switch (r.status) {
    case keyring::LookupStatus::Failed:
        return QStringLiteral("the desktop keyring (Secret Service) did not answer (%1), and the key "
                              "derived from this machine and account does not open it either")
            .arg(r.error);
    case keyring::LookupStatus::Missing:
        return QStringLiteral("the desktop keyring holds no Tessary key (the keyring was reset, or "
                              "the file comes from another account or machine), and the key derived "
                              "from this machine and account does not open it");
    case keyring::LookupStatus::Found:
        break;
    }
    return QStringLiteral("neither the desktop keyring's Tessary key nor the key derived from this "
                          "machine and account opens it: it was sealed for another account or "
                          "machine, or its bytes were changed");
}

}  // namespace SecretStore

// ---------------------------------------------------------- DeviceFingerprint

namespace DeviceFingerprint {

namespace detail {

// The first file with non-blank content wins; unreadable and blank ones are skipped.
QString readPlatformIdFrom(const QStringList& paths)
{
    for (const QString& path : paths) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString id = QString::fromUtf8(f.readAll()).trimmed();
        if (!id.isEmpty())
            return id;
    }
    return {};
}

// Joins the parts with "|", for example "pc|linux|x86_64|/home/me|unknown-linux" when no machine
// id is readable. Order, separator and placeholder all feed the hash, so changing one changes the
// fingerprint and the fallback key with it.
QByteArray fingerprintInput()
{
    QString platformId = readPlatformId();
    if (platformId.isEmpty())
        platformId = QStringLiteral("unknown-linux");
    const QStringList parts = {QHostInfo::localHostName(), QSysInfo::kernelType(),
                               QSysInfo::currentCpuArchitecture(), QDir::homePath(), platformId};
    QByteArray out;
    for (int i = 0; i < parts.size(); ++i) {
        if (i)
            out.append('|');
        out.append(parts.at(i).toUtf8());
    }
    return out;
}

// Does not affect a fingerprint already held in memory or in the cache file;
// resetCachedFingerprint() has to run before new paths count. An empty list restores the built-in
// paths.
void setPlatformIdPaths(const QStringList& paths)
{
    g_platformIdPaths = paths;
}

}  // namespace detail

QString readPlatformId()
{
    if (!g_platformIdPaths.isEmpty())
        return detail::readPlatformIdFrom(g_platformIdPaths);
    return detail::readPlatformIdFrom(
        {QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")});
}

QString deviceType()
{
    return QStringLiteral("Linux");
}

QString cachedFilePath()
{
    return Application::dataPath() + QStringLiteral("/.device_fingerprint");
}

// Looks in memory, then in the cache file, then computes. As the file wins over a fresh
// computation, a renamed host keeps its old fingerprint, and values sealed with the fallback key
// still open.
QString fingerprint()
{
    if (!g_memoryCache.isEmpty())
        return g_memoryCache;
    const QString path = cachedFilePath();
    {
        QFile f;
        // Only this user's own regular file: a link is set aside unread.
        if (ownfiles::refuseUnlessOwn(path) && QFileInfo::exists(path) && openRegularFile(f, path)) {
            const QString cached = QString::fromUtf8(f.readAll()).trimmed();
            f.close();
            // A SHA-256 digest in hex has 64 characters; content of another length is discarded
            // and computed anew.
            if (cached.size() == 64) {
                g_memoryCache = cached;
                return g_memoryCache;
            }
            QFile::remove(path);
        }
    }
    const QString value = QString::fromLatin1(
        QCryptographicHash::hash(detail::fingerprintInput(), QCryptographicHash::Sha256).toHex());

    // Owner-only and all-or-nothing: the fingerprint is an ingredient of a key.
    const bool written = atomicfile::writeFile(path, value.toUtf8());
    if (written)
        qCInfo(txCore) << "DeviceFingerprint · generated and cached to" << path;
    else
        qCWarning(txCore) << "DeviceFingerprint · failed to write cache file" << path;
    // Kept even when the file could not be written, so the value stays the same for the rest of
    // this run.
    g_memoryCache = value;
    return g_memoryCache;
}

// The next fingerprint() call computes from the current inputs. If one of them has changed since,
// values sealed with the old fallback key no longer open.
void resetCachedFingerprint()
{
    g_memoryCache.clear();
    QFile::remove(cachedFilePath());
    qCInfo(txCore) << "DeviceFingerprint · cache reset";
}

}  // namespace DeviceFingerprint

}  // namespace tessary
