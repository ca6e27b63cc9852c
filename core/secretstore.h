#pragma once

// Sealing of short secrets (AI keys, the S3 secret key, the proxy password)
// into text that can sit in an INI file.
//
// Sealed text = Base64 of the envelope
//   0x01 | IV (16) | AES-256-CTR ciphertext (n) | HMAC-SHA-256 tag (32)
// the tag covering version, IV and ciphertext. The 32-byte key-encryption key
// (KEK) lives in the desktop keyring; while the keyring does not answer, a key
// derived from the device fingerprint stands in. Unsealing tries both keys, so
// a secret survives the keyring coming or going.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tessary {

namespace SecretStore {

// Attribute value "key" of the keyring item that holds the KEK.
inline constexpr char kKekAccount[] = "secretstore-kek-v1";
// The label mixed into the fingerprint-derived key: the setting
// "secrets/fallbackKeyLabel" (ConfigManager::secretFallbackKeyLabel), whose
// default is this; an empty setting means this as well.
inline constexpr char kDefaultFallbackKeyLabel[] = "Tessary/SecretStore/KEK/v1.0";

bool isSupported();

// Empty secret, or no key at all → empty text.
QString protect(const QString& secret);
// Empty text on every failure (bad Base64, wrong key, changed bytes, ...).
QString unprotect(const QString& sealed);
// Why a sealed text does not open here, in words true on this platform:
// not sealed at all, the keyring not answering or holding no key of ours,
// or sealed under a key this account and machine do not have. For the log;
// asks the keyring once, never creates a key.
QString whyUnsealFails(const QString& sealed);

// Which key new secrets are sealed under: the keyring's KEK, or only the
// device-bound fallback key (the keyring failed, holds no usable key, or
// refused to store one this run). Read-only: never creates a key.
enum class SealingKey { Keyring, Fallback };
SealingKey sealingKey();

QByteArray aesEnvelopeEncrypt(const QByteArray& plaintext, const QByteArray& kek);
QByteArray aesEnvelopeDecrypt(const QByteArray& envelope, const QByteArray& kek);

namespace detail {
QByteArray macKeyFrom(const QByteArray& kek);
QByteArray kekFromFingerprint();
QByteArray hmacSha256(const QByteArray& key, const QByteArray& data);
// Same length and same bytes; the time taken does not depend on where they differ.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);
// The envelope with a given IV (the public form draws a fresh one).
QByteArray envelopeWithIv(const QByteArray& plaintext, const QByteArray& kek, const QByteArray& iv);
// The fallback-key label in force (the setting, or the built-in default).
QByteArray fallbackKeyLabel();
}  // namespace detail

}  // namespace SecretStore

namespace DeviceFingerprint {

// 64 lower-case hex characters, cached in memory and in ".device_fingerprint".
QString fingerprint();
void resetCachedFingerprint();
// Trimmed "/etc/machine-id", else "/var/lib/dbus/machine-id", else empty.
QString readPlatformId();
QString deviceType();
QString cachedFilePath();

namespace detail {
// The first of these files that opens and is not empty after trimming.
QString readPlatformIdFrom(const QStringList& paths);
// The five parts joined by "|" (the bytes that get hashed).
QByteArray fingerprintInput();
// Tests point the machine-id lookup elsewhere; an empty list restores the default.
void setPlatformIdPaths(const QStringList& paths);
}  // namespace detail

}  // namespace DeviceFingerprint

}  // namespace tessary
