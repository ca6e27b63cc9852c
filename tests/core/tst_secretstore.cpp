// The secret store (AES-256-CTR, HMAC-SHA-256, the sealed envelope, the key in
// the keyring and the fingerprint fallback) and the three secret files.
// Checked against independent peers: FIPS 197 / SP 800-38A / RFC 4231 vectors,
// the openssl program, secret-tool and a Python script that opens a sealed
// value on its own.
#include "core/aes256.h"
#include "core/application.h"
#include "core/configmanager.h"
#include "core/identity.h"
#include "core/keyring.h"
#include "core/logging.h"
#include "core/secretstore.h"
#include "tests/core/coretest.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>

using namespace tessary;
using test::readAll;

namespace {

// Spelled out here instead of being taken from the store, so a changed label makes envelopeLayout
// and the Python check fail. Values sealed under the old label would no longer open.
constexpr char kMacLabel[] = "Tessary/SecretStore/MAC/v1.0";

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

const std::uint8_t* u8(const QByteArray& b)
{
    return reinterpret_cast<const std::uint8_t*>(b.constData());
}

// Works on its own copy of data and starts a new context at iv on each call. Counter mode only
// XORs a keystream, so the same call encrypts and decrypts, and passing zero bytes returns the
// bare keystream.
QByteArray ctr(const QByteArray& key, const QByteArray& iv, QByteArray data)
{
    AES_ctx ctx;
    AES_init_ctx_iv(&ctx, u8(key), u8(iv));
    AES_CTR_xcrypt_buffer(&ctx, reinterpret_cast<std::uint8_t*>(data.data()),
                          static_cast<std::size_t>(data.size()));
    return data;
}

// Not seeded, so the values differ from run to run. Tests that use it must hold for any bytes, and
// a length of 0 gives an empty array.
QByteArray randomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(QRandomGenerator::global()->bounded(256));
    return b;
}

// QVERIFY returns from this helper only: the test is marked as failed, but its caller carries on.
// The file is closed on return, so the bytes can be read by another program straight away.
void writeFileOrFail(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QString dataPath()
{
    return Application::dataPath();
}

// Answers for the keyring seam, standing in for the desktop keyring.
struct FakeKeyring {
    // The starting state is a working keyring that has no item yet, so the first seal in a test
    // creates one.
    keyring::LookupStatus lookupStatus = keyring::LookupStatus::Missing;
    QByteArray item;  // the item's text while lookupStatus is Found
    keyring::StoreStatus storeStatus = keyring::StoreStatus::Stored;
    // The counters let a test prove that the keyring was left alone, which the returned values
    // alone cannot show.
    int lookups = 0;
    int stores = 0;

    // The two lambdas hold this pointer, so the object must stay where it is for as long as the
    // backend is installed. Changing the fields afterwards takes effect on the next call, without
    // installing again.
    void install()
    {
        keyring::Backend b;
        b.lookup = [this](const QString& account) {
            ++lookups;
            keyring::LookupResult r;
            r.status = lookupStatus;
            // Any other account finds nothing, so a store that asked under a wrong name would look
            // as if the keyring were empty.
            if (account != QLatin1String(SecretStore::kKekAccount))
                r.status = keyring::LookupStatus::Missing;
            if (r.status == keyring::LookupStatus::Found)
                r.secret = item;
            if (r.status == keyring::LookupStatus::Failed)
                r.error = QStringLiteral("fake keyring: no service");
            return r;
        };
        b.store = [this](const QString&, const QString&, const QByteArray& secret) {
            ++stores;
            keyring::StoreResult r;
            r.status = storeStatus;
            // A successful store makes the next lookup find the item, as a real keyring would. A
            // failed or refused one leaves item and lookupStatus as they were, and a refusal
            // carries no error text.
            if (storeStatus == keyring::StoreStatus::Stored) {
                item = secret;
                lookupStatus = keyring::LookupStatus::Found;
            } else if (storeStatus == keyring::StoreStatus::Failed) {
                r.error = QStringLiteral("fake keyring: store refused");
            }
            return r;
        };
        keyring::setBackend(b);
    }
    // Puts a key in place without counting a store. The item is Base64 text, so 32 key bytes
    // become 44 characters.
    void holdKey(const QByteArray& kek)
    {
        lookupStatus = keyring::LookupStatus::Found;
        item = kek.toBase64();
    }
};

// Log lines written since the mark.
struct LogMark {
    // The mark is the length of the log when the object is made, so it must be created before the
    // action under test. since() reads from there to the present end and can be called repeatedly.
    qint64 at = QFileInfo(logFilePath()).size();
    QString since() const
    {
        QFile f(logFilePath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        f.seek(at);
        return QString::fromUtf8(f.readAll());
    }
};

// A missing key and an empty value both come back as an empty string; use iniContains to tell them
// apart.
QString iniValue(const QString& file, const QString& key)
{
    QSettings ini(dataPath() + QLatin1Char('/') + file, QSettings::IniFormat);
    return ini.value(key).toString();
}

bool iniContains(const QString& file, const QString& key)
{
    QSettings ini(dataPath() + QLatin1Char('/') + file, QSettings::IniFormat);
    return ini.contains(key);
}

// The sync puts the value on disk before ConfigManager is asked to read it.
void iniSet(const QString& file, const QString& key, const QString& value)
{
    QSettings ini(dataPath() + QLatin1Char('/') + file, QSettings::IniFormat);
    ini.setValue(key, value);
    ini.sync();
}

}  // namespace

// Qt Test runs init and cleanup around each test function and each of its data rows, in the order
// the slots are declared. ConfigManager and the data folder are shared by all of them, so a test
// that changes a setting others rely on has to put it back.
class TestSecretStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // cipher and MAC against published vectors and openssl
    void aesBlockFips197();
    void keyExpansionFips197();
    void ctrSp80038a();
    void ctrAgainstOpenssl_data();
    void ctrAgainstOpenssl();
    void ctrCounterCarry();
    void ctrEachCallStartsANewBlock();
    void hmacRfc4231_data();
    void hmacRfc4231();
    void constantTimeEquals_data();
    void constantTimeEquals();

    // envelope
    void envelopeLayout();
    void envelopeSizes_data();
    void envelopeSizes();
    void changedBytesOpenNothing_data();
    void changedBytesOpenNothing();
    void shortAndEmptyEnvelopes();
    void whitespaceInSealedText();
    void wrongKeyLength();

    // keys
    void emptyNeverTouchesTheKeyring();
    void sealingTwiceDiffers();
    void firstSealCreatesOneKey();
    void unsealingNeverCreatesAKey();
    void sealedWithoutKeyringOpensOnceItAnswers();
    void sealedWithKeyringSurvivesAnOutage();
    void storeFailureFallsBack_data();
    void storeFailureFallsBack();
    void unusableItemIsLeftAlone();
    void fallbackKeyIsFingerprintAndLabel();
    void fallbackLabelIsASetting();

    // fingerprint
    void fingerprintInputAndCache();
    void fingerprintCacheFile_data();
    void fingerprintCacheFile();
    void platformIdSources();

    // secret files
    void aiKeyRoundTrip();
    void plainCompanionIsSealedAtOnce_data();
    void plainCompanionIsSealedAtOnce();
    void unreadableSealedFallsBackToPlain();
    void emptyValueRemovesBoth();
    void emptyOrBadProfileId();
    void proxyPasswordSignalsOnChangeOnly();
    void s3KeyWritesEveryTime();
    void deletedFileReadsEmptyQuietly();
    void noActiveProfileNoKey();
    void secretFilesAreOwnerOnly();

    // the real keyring and independent peers
    void realKeyringItemOpensWithPython();
    void noSecretInTheClear_data();
    void noSecretInTheClear();
    // Has to stay the last slot: it searches the files that the tests before it have written.
    void nothingThisRunStoredIsInTheClear();

private:
    // Lives as long as the test object, because the installed backend points into it.
    FakeKeyring m_fake;
};

// The names are applied before the data path is asked for, and the folder exists before the logger
// and the settings start using it. LogMark and the ini helpers work on what is set up here.
void TestSecretStore::initTestCase()
{
    identity::applyNames();
    QDir().mkpath(dataPath());
    initLogger();
    ConfigManager::instance().load();
}

// A fresh fake for each row clears the counters and the item. Assigning over m_fake keeps its
// address, and install() then replaces the backend removed by cleanup.
void TestSecretStore::init()
{
    m_fake = FakeKeyring();
    m_fake.install();
}

// Runs after failed tests too, so no hook leaks into the next one. An empty backend brings back
// the real keyring, and an empty path list brings back the system's own machine-id files.
void TestSecretStore::cleanup()
{
    keyring::setBackend({});
    DeviceFingerprint::detail::setPlatformIdPaths({});
}

// ------------------------------------------------------------------ cipher

void TestSecretStore::aesBlockFips197()
{
    // FIPS 197 appendix C.3: one block under a 256-bit key. In counter mode the
    // first keystream block is the encryption of the IV.
    const QByteArray key = hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const QByteArray plain = hex("00112233445566778899aabbccddeeff");
    // The plaintext block goes in as the IV and the data is all zeros. XOR with zeros changes
    // nothing, so the result is the encrypted block itself and the single-block vector can be
    // checked through the counter-mode call.
    QCOMPARE(ctr(key, plain, QByteArray(16, '\0')).toHex(),
             QByteArray("8ea2b7ca516745bfeafc49904b496089"));
}

void TestSecretStore::keyExpansionFips197()
{
    // FIPS 197 appendix A.3.
    const QByteArray key = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    // A 256-bit key expands to 15 round keys of 16 bytes, 240 bytes in all, so word 56 below
    // begins the last round key.
    std::uint8_t w[kAesKeyExpSize];
    KeyExpansion(w, u8(key));
    const QByteArray words(reinterpret_cast<const char*>(w), int(kAesKeyExpSize));
    // The first eight words of the schedule are the key unchanged; derivation starts at word 8.
    QCOMPARE(words.left(32), key);
    QCOMPARE(words.mid(8 * 4, 16).toHex(), QByteArray("9ba354118e6925afa51a8b5f2067fcde"));
    // Word 12 is the extra substitution step that only 256-bit keys have. A schedule written for
    // shorter keys would pass at word 8 and go wrong here.
    QCOMPARE(words.mid(12 * 4, 16).toHex(), QByteArray("a8b09c1a93d194cdbe49846eb75d5b9a"));
    QCOMPARE(words.mid(56 * 4, 16).toHex(), QByteArray("fe4890d1e6188d0b046df344706c631e"));
}

void TestSecretStore::ctrSp80038a()
{
    // SP 800-38A F.5.5, CTR-AES256.Encrypt, four blocks.
    const QByteArray key = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const QByteArray iv = hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    const QByteArray plain = hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                 "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const QByteArray cipher = hex("601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"
                                  "2b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6");
    QCOMPARE(ctr(key, iv, plain).toHex(), cipher.toHex());
    // Running the ciphertext through the same function must give the plaintext back, as there is
    // no separate decrypt path.
    QCOMPARE(ctr(key, iv, cipher), plain);
}

void TestSecretStore::ctrAgainstOpenssl_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("iv");
    const QByteArray random = randomBytes(16);
    // The chosen IVs place the carry at different depths. With 0xff in the last byte, the second
    // block's counter already has to carry into byte 14; 40 bytes are two and a half blocks, so a
    // partial block is covered as well.
    QByteArray lastFf = randomBytes(16);
    lastFf[15] = char(0xff);
    QByteArray threeFf = randomBytes(16);
    // Here the carry runs through bytes 15, 14 and 13 into byte 12 at the second block.
    threeFf[13] = threeFf[14] = threeFf[15] = char(0xff);
    const QByteArray allFf(16, char(0xff));
    QByteArray lowHalfFf = randomBytes(8) + QByteArray(8, char(0xff));  // carry past 64 bits
    QTest::newRow("empty") << 0 << random;
    QTest::newRow("one byte") << 1 << random;
    QTest::newRow("one block") << 16 << random;
    QTest::newRow("block and one") << 17 << random;
    QTest::newRow("last byte 0xff, 3 blocks") << 40 << lastFf;
    QTest::newRow("three bytes 0xff") << 100 << threeFf;
    QTest::newRow("low 64 bits all 0xff") << 64 << lowHalfFf;
    // The first block uses the counter of all ones; the second and third use 0 and 1 after the
    // wrap.
    QTest::newRow("all 0xff wraps") << 48 << allFf;
    // Lengths run from 1 to 4999, since the upper bound is exclusive. The length is part of the
    // row name, so a failure tells which size to try again.
    for (int i = 0; i < 6; ++i) {
        const int n = QRandomGenerator::global()->bounded(1, 5000);
        QTest::addRow("random length %d", n) << n << randomBytes(16);
    }
}

// Encrypts the same random bytes with our cipher and with the openssl program and compares the
// results. The rows fix only the length and the IV; the key and the plaintext are drawn anew for
// each.
void TestSecretStore::ctrAgainstOpenssl()
{
    QFETCH(int, length);
    QFETCH(QByteArray, iv);
    const QByteArray key = randomBytes(32);
    const QByteArray plain = randomBytes(length);
    QTemporaryDir tmp;
    const QString in = tmp.filePath(QStringLiteral("plain.bin"));
    const QString out = tmp.filePath(QStringLiteral("cipher.bin"));
    writeFileOrFail(in, plain);
    QByteArray err;
    // Passing the key and IV as hex makes openssl use them directly, with no password derivation
    // and no salt header, so its output file is the bare ciphertext.
    const int rc = test::runProgram(
        QStringLiteral("openssl"),
        {QStringLiteral("enc"), QStringLiteral("-aes-256-ctr"), QStringLiteral("-K"),
         QString::fromLatin1(key.toHex()), QStringLiteral("-iv"), QString::fromLatin1(iv.toHex()),
         QStringLiteral("-in"), in, QStringLiteral("-out"), out},
        nullptr, &err);
    QVERIFY2(rc == 0, err.constData());
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray expected = f.readAll();
    // Counter mode adds no padding: 17 bytes in are 17 bytes out, and empty input gives an empty
    // file.
    QCOMPARE(expected.size(), plain.size());
    QCOMPARE(ctr(key, iv, plain).toHex(), expected.toHex());
}

void TestSecretStore::ctrCounterCarry()
{
    const QByteArray key = randomBytes(32);
    // E(x) || E(x + 1): the second block's counter carries into the byte before.
    QByteArray iv = hex("00112233445566778899aabbccddeeff");
    // Adding one turns the final ff into 00 and carries into ee, which becomes ef.
    QByteArray next = hex("00112233445566778899aabbccddef00");
    QByteArray two = ctr(key, iv, QByteArray(32, '\0'));
    QCOMPARE(two.mid(16), ctr(key, next, QByteArray(16, '\0')));

    // The low eight bytes are all ones, so the carry must reach the upper half and turn 77 into
    // 78. A counter kept in 64 bits would leave 77 and give a different second block.
    iv = hex("0011223344556677ffffffffffffffff");
    next = hex("0011223344556678" "0000000000000000");
    two = ctr(key, iv, QByteArray(32, '\0'));
    QCOMPARE(two.mid(16), ctr(key, next, QByteArray(16, '\0')));

    // Sixteen 0xFF bytes are followed by sixteen zero bytes.
    two = ctr(key, QByteArray(16, char(0xff)), QByteArray(32, '\0'));
    QCOMPARE(two.mid(16), ctr(key, QByteArray(16, '\0'), QByteArray(16, '\0')));

    AES_ctx ctx;
    // The temporary IV array lives until the end of this statement, which is enough only because
    // its bytes are copied into the context here.
    AES_init_ctx_iv(&ctx, u8(key), u8(QByteArray(16, char(0xff))));
    QByteArray block(16, '\0');
    AES_CTR_xcrypt_buffer(&ctx, reinterpret_cast<std::uint8_t*>(block.data()), 16);
    // After one full block the context already holds the counter for the next one, here wrapped
    // round to zero.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(ctx.Iv), 16), QByteArray(16, '\0'));
}

// Fixes how split calls behave. Two calls of 10 bytes give stream bytes 0 to 9 and 16 to 25; bytes
// 10 to 15 are lost. Data that is to form one continuous stream must go in as one call, or in
// pieces of whole 16-byte blocks.
void TestSecretStore::ctrEachCallStartsANewBlock()
{
    const QByteArray key = randomBytes(32);
    const QByteArray iv = randomBytes(16);
    const QByteArray stream = ctr(key, iv, QByteArray(48, '\0'));
    AES_ctx ctx;
    AES_init_ctx(&ctx, u8(key));
    AES_ctx_set_iv(&ctx, u8(iv));
    QByteArray a(10, '\0'), b(10, '\0');
    AES_CTR_xcrypt_buffer(&ctx, reinterpret_cast<std::uint8_t*>(a.data()), 10);
    AES_CTR_xcrypt_buffer(&ctx, reinterpret_cast<std::uint8_t*>(b.data()), 10);
    QCOMPARE(a, stream.left(10));
    QCOMPARE(b, stream.mid(16, 10));  // the rest of the first block is dropped
}

void TestSecretStore::hmacRfc4231_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("mac");
    QTest::newRow("case 1") << QByteArray(20, char(0x0b)) << QByteArray("Hi There")
                            << QByteArray("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    QTest::newRow("case 2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                            << QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    QTest::newRow("case 3") << QByteArray(20, char(0xaa)) << QByteArray(50, char(0xdd))
                            << QByteArray("773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe");
    QTest::newRow("case 4") << hex("0102030405060708090a0b0c0d0e0f10111213141516171819")
                            << QByteArray(50, char(0xcd))
                            << QByteArray("82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b");
    QTest::newRow("case 5 (first 128 bits)") << QByteArray(20, char(0x0c))
                                             << QByteArray("Test With Truncation")
                                             << QByteArray("a3b6167473100ee06e0c796c2955552b");
    // The 131-byte key is longer than SHA-256's 64-byte block, so it has to be hashed before use.
    // The shorter keys above never reach that branch.
    QTest::newRow("case 6") << QByteArray(131, char(0xaa))
                            << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
                            << QByteArray("60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
    QTest::newRow("case 7") << QByteArray(131, char(0xaa))
                            << QByteArray("This is a test using a larger than block-size key and a larger "
                                          "than block-size data. The key needs to be hashed before being "
                                          "used by the HMAC algorithm.")
                            << QByteArray("9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2");
}

void TestSecretStore::hmacRfc4231()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, mac);
    // The result is cut to the length of the expected text because case 5 lists only 32 hex digits
    // of the 64; for the other cases the cut changes nothing.
    QCOMPARE(SecretStore::detail::hmacSha256(key, data).toHex().left(mac.size()), mac);
}

void TestSecretStore::constantTimeEquals_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");
    const QByteArray tag = randomBytes(32);
    // Single differences at the start, in the middle and at the end show that the comparison
    // covers the whole tag and not just a part of it.
    QByteArray first = tag, last = tag, middle = tag;
    first[0] = char(first[0] ^ 0x01);
    last[31] = char(last[31] ^ 0x80);
    middle[17] = char(middle[17] ^ 0xff);
    // Built from the raw pointer to get a second buffer. A plain copy would share its data with
    // tag, and equality could then come from comparing pointers.
    QTest::newRow("same") << tag << QByteArray(tag.constData(), tag.size()) << true;
    QTest::newRow("first byte") << tag << first << false;
    QTest::newRow("middle byte") << tag << middle << false;
    QTest::newRow("last byte") << tag << last << false;
    // A shorter array that matches as far as it goes must still be unequal; this is why the
    // lengths are part of the comparison.
    QTest::newRow("prefix") << tag << tag.left(31) << false;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << true;
}

void TestSecretStore::constantTimeEquals()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);
    QCOMPARE(SecretStore::detail::constantTimeEquals(a, b), equal);
    // Repeated with the arguments swapped, so that the shorter array comes first once and second
    // once.
    QCOMPARE(SecretStore::detail::constantTimeEquals(b, a), equal);
}

// ---------------------------------------------------------------- envelope

void TestSecretStore::envelopeLayout()
{
    const QByteArray kek = randomBytes(32);
    const QByteArray iv = randomBytes(16);
    const QByteArray plain("sk-test-1234567890");
    // Supplying the IV makes the envelope predictable, so each part can be checked at its offset.
    // Normal sealing draws the IV itself.
    const QByteArray env = SecretStore::detail::envelopeWithIv(plain, kek, iv);
    // The fixed cost is 1 version byte, 16 IV bytes and 32 tag bytes. The 18 characters here
    // therefore give an envelope of 67 bytes.
    QCOMPARE(env.size(), 49 + plain.size());
    QCOMPARE(env.at(0), char(0x01));
    QCOMPARE(env.mid(1, 16), iv);
    QCOMPARE(env.mid(17, plain.size()), ctr(kek, iv, plain));
    // MAC key = SHA-256(KEK || MAC label); tag over version, IV and ciphertext.
    const QByteArray macKey =
        QCryptographicHash::hash(kek + QByteArray(kMacLabel), QCryptographicHash::Sha256);
    QCOMPARE(SecretStore::detail::macKeyFrom(kek), macKey);
    // The tag covers everything in front of it, the version and the IV included, so changing
    // either of them is noticed as well as a change to the ciphertext.
    QCOMPARE(env.right(32), SecretStore::detail::hmacSha256(macKey, env.left(env.size() - 32)));
    QCOMPARE(SecretStore::aesEnvelopeDecrypt(env, kek), plain);

    const QByteArray a = SecretStore::aesEnvelopeEncrypt(plain, kek);
    const QByteArray b = SecretStore::aesEnvelopeEncrypt(plain, kek);
    QVERIFY(a.mid(1, 16) != b.mid(1, 16));  // a fresh IV every time
    QCOMPARE(SecretStore::aesEnvelopeDecrypt(a, kek), plain);
    QCOMPARE(SecretStore::aesEnvelopeDecrypt(b, kek), plain);
}

void TestSecretStore::envelopeSizes_data()
{
    QTest::addColumn<QString>("secret");
    QTest::newRow("three bytes") << QStringLiteral("abc");
    QTest::newRow("one byte") << QStringLiteral("x");
    // Five QString units but twelve UTF-8 bytes. The envelope holds the bytes, so a size taken
    // from the string length would come out wrong.
    QTest::newRow("multi-byte UTF-8") << QStringLiteral("密钥🔑ü");
    QTest::newRow("long") << QString(300, QLatin1Char('k'));
}

void TestSecretStore::envelopeSizes()
{
    QFETCH(QString, secret);
    // With a key already in the keyring, both protect and unprotect find it there and the fallback
    // plays no part.
    m_fake.holdKey(randomBytes(32));
    const QString sealed = SecretStore::protect(secret);
    const int n = int(secret.toUtf8().size());
    // Base64 turns each started group of three bytes into four characters. For "abc" that is 49 +
    // 3 = 52 bytes, 54 / 3 = 18 groups and 72 characters.
    QCOMPARE(sealed.size(), 4 * ((49 + n + 2) / 3));
    if (secret == QLatin1String("abc"))
        QCOMPARE(sealed.size(), 72);
    // The text is stored as one ini value, so it must not be broken into lines.
    QVERIFY(!sealed.contains(QLatin1Char('\n')));
    QCOMPARE(QByteArray::fromBase64(sealed.toLatin1()).size(), 49 + n);
    QCOMPARE(SecretStore::unprotect(sealed), secret);
}

// The secret is ten bytes long, so the version is at 0, the IV at 1 to 16, the ciphertext at 17 to
// 26 and the tag at 27 to 58. The rows hit the first and last byte of each part.
void TestSecretStore::changedBytesOpenNothing_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("xorWith");
    // The version byte is 0x01, so XOR with 0x03 gives 0x02, and the row after this one gives
    // 0x00.
    QTest::newRow("version to 0x02") << 0 << 0x03;
    QTest::newRow("version low bit") << 0 << 0x01;
    QTest::newRow("IV first") << 1 << 0x01;
    QTest::newRow("IV last") << 16 << 0x80;
    QTest::newRow("ciphertext first") << 17 << 0x01;
    QTest::newRow("ciphertext last") << 17 + 9 << 0x40;
    QTest::newRow("tag first") << 17 + 10 << 0x01;
    QTest::newRow("tag last") << 17 + 10 + 31 << 0x01;
}

void TestSecretStore::changedBytesOpenNothing()
{
    QFETCH(int, offset);
    QFETCH(int, xorWith);
    m_fake.holdKey(randomBytes(32));
    const QString sealed = SecretStore::protect(QStringLiteral("0123456789"));
    // The value opens before it is changed, so the empty answer at the end can only come from the
    // flipped byte.
    QCOMPARE(SecretStore::unprotect(sealed), QStringLiteral("0123456789"));
    QByteArray env = QByteArray::fromBase64(sealed.toLatin1());
    QCOMPARE(env.size(), 59);
    // The rows never XOR with 0, so the byte really differs each time.
    env[offset] = char(env[offset] ^ xorWith);
    QCOMPARE(SecretStore::unprotect(QString::fromLatin1(env.toBase64())), QString());
}

// A sealed empty text is a valid envelope of 49 bytes, yet it opens to the same empty result as a
// failure. Callers cannot tell the two apart from the return value.
void TestSecretStore::shortAndEmptyEnvelopes()
{
    const QByteArray kek = randomBytes(32);
    m_fake.holdKey(kek);
    const QByteArray empty = SecretStore::detail::envelopeWithIv({}, kek, randomBytes(16));
    QCOMPARE(empty.size(), 49);
    QCOMPARE(SecretStore::aesEnvelopeDecrypt(empty, kek), QByteArray());
    QCOMPARE(SecretStore::unprotect(QString::fromLatin1(empty.toBase64())), QString());
    // One byte under the minimum: there is no room for the version, the IV and a whole tag, so it
    // must be turned down before any of them is read.
    QCOMPARE(SecretStore::aesEnvelopeDecrypt(empty.left(48), kek), QByteArray());
    QCOMPARE(SecretStore::unprotect(QString::fromLatin1(empty.left(48).toBase64())), QString());
    QCOMPARE(SecretStore::unprotect(QStringLiteral("!!!!")), QString());  // nothing decodes
}

// Sealed text that has been wrapped or indented by hand must still open.
void TestSecretStore::whitespaceInSealedText()
{
    m_fake.holdKey(randomBytes(32));
    QString sealed = SecretStore::protect(QStringLiteral("spaced out"));
    // The insertions go from back to front, so each position counts in the original text. That
    // text is 80 characters long, which puts both 30 and 10 inside it.
    sealed.insert(30, QStringLiteral("\n"));
    sealed.insert(10, QStringLiteral("  "));
    sealed.prepend(QLatin1Char('\t'));
    QCOMPARE(SecretStore::unprotect(sealed), QStringLiteral("spaced out"));
}

void TestSecretStore::wrongKeyLength()
{
    // A key of the wrong length is refused with an empty result and is neither padded nor cut, for
    // sealing as well as for opening.
    QCOMPARE(SecretStore::aesEnvelopeEncrypt("x", randomBytes(31)), QByteArray());
    const QByteArray kek = randomBytes(32);
    const QByteArray env = SecretStore::aesEnvelopeEncrypt("x", kek);
    QCOMPARE(SecretStore::aesEnvelopeDecrypt(env, kek + 'x'), QByteArray());
    // This key has the right length but is not the one used, so it is the tag check that refuses
    // it.
    QCOMPARE(SecretStore::aesEnvelopeDecrypt(env, randomBytes(32)), QByteArray());
}

// -------------------------------------------------------------------- keys

void TestSecretStore::emptyNeverTouchesTheKeyring()
{
    QCOMPARE(SecretStore::protect(QString()), QString());
    QCOMPARE(SecretStore::unprotect(QString()), QString());
    // The empty strings above would look right even if a key had been fetched; the counters prove
    // that no keyring was asked, and so that no user could have been prompted.
    QCOMPARE(m_fake.lookups, 0);
    QCOMPARE(m_fake.stores, 0);
}

// A new IV for each call makes equal secrets look different once sealed. Sealed texts therefore
// cannot be compared to find out whether a secret has changed.
void TestSecretStore::sealingTwiceDiffers()
{
    m_fake.holdKey(randomBytes(32));
    const QString a = SecretStore::protect(QStringLiteral("same"));
    const QString b = SecretStore::protect(QStringLiteral("same"));
    QVERIFY(a != b);
    QCOMPARE(SecretStore::unprotect(a), QStringLiteral("same"));
    QCOMPARE(SecretStore::unprotect(b), QStringLiteral("same"));
}

// The fake starts out without an item, so the first protect has to create the key and store it,
// and the second has to find and use that one.
void TestSecretStore::firstSealCreatesOneKey()
{
    const QString a = SecretStore::protect(QStringLiteral("first"));
    QCOMPARE(m_fake.stores, 1);
    QCOMPARE(QByteArray::fromBase64(m_fake.item).size(), 32);
    // 32 bytes make 44 Base64 characters, the final one being padding.
    QCOMPARE(m_fake.item.size(), 44);
    const QString b = SecretStore::protect(QStringLiteral("second"));
    QCOMPARE(m_fake.stores, 1);
    // Both sealed under the stored key, not the fallback.
    const QByteArray kek = QByteArray::fromBase64(m_fake.item);
    QCOMPARE(SecretStore::aesEnvelopeDecrypt(QByteArray::fromBase64(a.toLatin1()), kek),
             QByteArray("first"));
    QCOMPARE(SecretStore::aesEnvelopeDecrypt(QByteArray::fromBase64(b.toLatin1()), kek),
             QByteArray("second"));
}

// Opening tries the keys there are and gives up. A key made at that point could not open older
// text anyway, and it would leave an item in the keyring merely because something was read.
void TestSecretStore::unsealingNeverCreatesAKey()
{
    const QString sealed = QString::fromLatin1(
        SecretStore::aesEnvelopeEncrypt("old", randomBytes(32)).toBase64());
    QCOMPARE(SecretStore::unprotect(sealed), QString());
    QCOMPARE(m_fake.stores, 0);
    m_fake.lookupStatus = keyring::LookupStatus::Failed;
    QCOMPARE(SecretStore::unprotect(sealed), QString());
    QCOMPARE(m_fake.stores, 0);
}

void TestSecretStore::sealedWithoutKeyringOpensOnceItAnswers()
{
    m_fake.lookupStatus = keyring::LookupStatus::Failed;
    // Taken before the seal, so that the lines checked below belong to this one call.
    const LogMark mark;
    const QString sealed = SecretStore::protect(QStringLiteral("while away"));
    QVERIFY(!sealed.isEmpty());
    // A lookup that failed says nothing about whether an item exists. Storing a new key then could
    // replace the old one and shut out everything sealed under it.
    QCOMPARE(m_fake.stores, 0);
    QVERIFY(mark.since().contains(QStringLiteral("SecretStore: libsecret lookup 失败:")));
    QVERIFY(mark.since().contains(QStringLiteral("fake keyring: no service")));
    // It was the fallback key ...
    QCOMPARE(SecretStore::aesEnvelopeDecrypt(QByteArray::fromBase64(sealed.toLatin1()),
                                             SecretStore::detail::kekFromFingerprint()),
             QByteArray("while away"));
    // ... and once the keyring answers (with no item, then with a new one) it still opens.
    m_fake.lookupStatus = keyring::LookupStatus::Missing;
    // No item now, but unprotect still tries the fingerprint key and does not add an item on the
    // way.
    QCOMPARE(SecretStore::unprotect(sealed), QStringLiteral("while away"));
    QCOMPARE(m_fake.stores, 0);
    const QString fresh = SecretStore::protect(QStringLiteral("now"));
    QCOMPARE(m_fake.stores, 1);
    // Now the keyring holds a key that does not fit this value. Its tag check fails and the
    // fallback key has to be tried next, while the new value opens with the keyring key.
    QCOMPARE(SecretStore::unprotect(sealed), QStringLiteral("while away"));
    QCOMPARE(SecretStore::unprotect(fresh), QStringLiteral("now"));
}

// Follows one secret through three states: sealed with the keyring key, unreadable while the
// service is away, readable again afterwards. A value sealed during the outage uses the fallback
// and must open both during and after it.
void TestSecretStore::sealedWithKeyringSurvivesAnOutage()
{
    const QByteArray kek = randomBytes(32);
    m_fake.holdKey(kek);
    const QString before = SecretStore::protect(QStringLiteral("before"));
    m_fake.lookupStatus = keyring::LookupStatus::Failed;
    QCOMPARE(SecretStore::unprotect(before), QString());  // its key is out of reach
    const QString during = SecretStore::protect(QStringLiteral("during"));
    QCOMPARE(SecretStore::unprotect(during), QStringLiteral("during"));
    // Sealing during the outage must not try to store a key either.
    QCOMPARE(m_fake.stores, 0);
    // Back again: the item was neither replaced nor re-created, both open.
    m_fake.lookupStatus = keyring::LookupStatus::Found;
    QCOMPARE(QByteArray::fromBase64(m_fake.item), kek);
    QCOMPARE(SecretStore::unprotect(before), QStringLiteral("before"));
    QCOMPARE(SecretStore::unprotect(during), QStringLiteral("during"));
}

void TestSecretStore::storeFailureFallsBack_data()
{
    // The status travels as an int and is cast back to the enum in the test, so the enum needs no
    // meta-type declaration.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("logged");
    QTest::newRow("error") << int(keyring::StoreStatus::Failed)
                           << QStringLiteral("SecretStore: libsecret store 失败:");
    QTest::newRow("false without error")
        << int(keyring::StoreStatus::Refused)
        << QStringLiteral("SecretStore: libsecret store 返回 false,KEK 退回设备指纹派生");
}

void TestSecretStore::storeFailureFallsBack()
{
    QFETCH(int, status);
    QFETCH(QString, logged);
    m_fake.storeStatus = keyring::StoreStatus(status);
    const LogMark mark;
    const QString sealed = SecretStore::protect(QStringLiteral("fallback"));
    // The lookup reported no item, so one store was tried. Its failure must not lose the secret;
    // sealing goes on with the fingerprint key.
    QCOMPARE(m_fake.stores, 1);
    QVERIFY2(mark.since().contains(logged), qPrintable(mark.since()));
    QCOMPARE(SecretStore::aesEnvelopeDecrypt(QByteArray::fromBase64(sealed.toLatin1()),
                                             SecretStore::detail::kekFromFingerprint()),
             QByteArray("fallback"));
    // A keyring that works later still opens it.
    m_fake.storeStatus = keyring::StoreStatus::Stored;
    // This seal stores a new key, which turns the fake's lookup to Found. The older value is then
    // opened with a foreign key in the keyring and depends on the fallback being tried second.
    QVERIFY(!SecretStore::protect(QStringLiteral("x")).isEmpty());
    QCOMPARE(m_fake.lookupStatus, keyring::LookupStatus::Found);
    QCOMPARE(SecretStore::unprotect(sealed), QStringLiteral("fallback"));
}

void TestSecretStore::unusableItemIsLeftAlone()
{
    // An item is there but decodes to 5 bytes where a key needs 32.
    m_fake.lookupStatus = keyring::LookupStatus::Found;
    m_fake.item = QByteArray("c2hvcnQ=");  // "short"
    const LogMark mark;
    const QString sealed = SecretStore::protect(QStringLiteral("kept"));
    // Found but unusable is not the same as missing: the item is kept as it is, and sealing and
    // opening agree on another key instead.
    QCOMPARE(m_fake.stores, 0);
    QCOMPARE(m_fake.item, QByteArray("c2hvcnQ="));
    QVERIFY(mark.since().contains(QStringLiteral("not a usable key")));
    QCOMPARE(SecretStore::unprotect(sealed), QStringLiteral("kept"));
}

void TestSecretStore::fallbackKeyIsFingerprintAndLabel()
{
    // The formula is written out here with the label as a literal, so a change to the default
    // label or to the order of the parts shows up. Values sealed by the fallback depend on both.
    const QByteArray expected = QCryptographicHash::hash(
        DeviceFingerprint::fingerprint().toUtf8() + QByteArray("Tessary/SecretStore/KEK/v1.0"),
        QCryptographicHash::Sha256);
    QCOMPARE(SecretStore::detail::kekFromFingerprint(), expected);
    // Encrypting and signing must not share a key, so the MAC key derived from a KEK has to differ
    // from that KEK.
    QVERIFY(SecretStore::detail::kekFromFingerprint() != SecretStore::detail::macKeyFrom(expected));
}

void TestSecretStore::fallbackLabelIsASetting()
{
    // With the keyring failing, each seal and each open below depends on the fallback key, and so
    // on the label.
    m_fake.lookupStatus = keyring::LookupStatus::Failed;
    auto& config = ConfigManager::instance();
    // Same default as the built-in label had, and written into the settings file.
    QCOMPARE(config.secretFallbackKeyLabel(), QLatin1String(SecretStore::kDefaultFallbackKeyLabel));
    QCOMPARE(iniValue(QStringLiteral("config.ini"), QStringLiteral("secrets/fallbackKeyLabel")),
             QLatin1String(SecretStore::kDefaultFallbackKeyLabel));
    QCOMPARE(SecretStore::detail::fallbackKeyLabel(), QByteArray(SecretStore::kDefaultFallbackKeyLabel));
    const QString sealed = SecretStore::protect(QStringLiteral("labelled"));

    config.setSecretFallbackKeyLabel(QStringLiteral("another label"));
    QCOMPARE(SecretStore::detail::fallbackKeyLabel(), QByteArray("another label"));
    QCOMPARE(SecretStore::detail::kekFromFingerprint(),
             QCryptographicHash::hash(DeviceFingerprint::fingerprint().toUtf8() + "another label",
                                      QCryptographicHash::Sha256));
    // The label is part of the hashed input, so a new one gives a new key and text sealed under
    // the old one stops opening. It is not lost: line by line below, the old label makes it
    // readable again.
    QCOMPARE(SecretStore::unprotect(sealed), QString());
    const QString other = SecretStore::protect(QStringLiteral("other label"));
    QCOMPARE(SecretStore::unprotect(other), QStringLiteral("other label"));

    // An emptied setting falls back to the built-in label rather than to no label.
    config.setSecretFallbackKeyLabel(QString());
    QCOMPARE(SecretStore::detail::fallbackKeyLabel(), QByteArray(SecretStore::kDefaultFallbackKeyLabel));
    QCOMPARE(SecretStore::unprotect(sealed), QStringLiteral("labelled"));
    // The settings object is shared, and later tests pass the default label to the Python script,
    // so it is written back here.
    config.setSecretFallbackKeyLabel(QLatin1String(SecretStore::kDefaultFallbackKeyLabel));
    QCOMPARE(SecretStore::unprotect(sealed), QStringLiteral("labelled"));
}

// ------------------------------------------------------------- fingerprint

void TestSecretStore::fingerprintInputAndCache()
{
    // Without this, a fingerprint computed by an earlier test would be returned and the machine id
    // below would never be read.
    DeviceFingerprint::resetCachedFingerprint();
    QTemporaryDir ids;
    // The spaces and the line break must be trimmed off; the expected input below ends in the bare
    // id.
    writeFileOrFail(ids.filePath(QStringLiteral("machine-id")), "  0123abcd\n");
    DeviceFingerprint::detail::setPlatformIdPaths({ids.filePath(QStringLiteral("machine-id"))});
    // The five parts and their separators are fixed in this order. A change to any of them gives a
    // new fingerprint, and with it a new fallback key that opens none of the older values.
    const QByteArray input = QHostInfo::localHostName().toUtf8() + '|'
                             + QSysInfo::kernelType().toUtf8() + '|'
                             + QSysInfo::currentCpuArchitecture().toUtf8() + '|'
                             + QDir::homePath().toUtf8() + "|0123abcd";
    QCOMPARE(DeviceFingerprint::detail::fingerprintInput(), input);
    const LogMark mark;
    const QString fp = DeviceFingerprint::fingerprint();
    QCOMPARE(fp, QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex()));
    // The cache holds just the 64 hex digits. Its mode is checked next because the fallback key is
    // derived from this value, so only the owner may read it.
    QCOMPARE(readAll(DeviceFingerprint::cachedFilePath()), fp);
    QCOMPARE(test::fileMode(DeviceFingerprint::cachedFilePath()), 0600);
    QVERIFY(mark.since().contains(QStringLiteral("DeviceFingerprint · generated and cached to")));
    QCOMPARE(DeviceFingerprint::deviceType(), QStringLiteral("Linux"));

    DeviceFingerprint::resetCachedFingerprint();
    // The reset removes the file as well, so the next call has to compute the value again and not
    // merely reread it.
    QVERIFY(!QFile::exists(DeviceFingerprint::cachedFilePath()));
    QVERIFY(mark.since().contains(QStringLiteral("DeviceFingerprint · cache reset")));
    QCOMPARE(DeviceFingerprint::fingerprint(), fp);  // stable across computations
}

// A cached value is judged by its length after trimming: 64 characters are accepted whether or not
// they are hex digits, and 63, 65 or none are not.
void TestSecretStore::fingerprintCacheFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("accepted");
    const QByteArray sixtyFour(64, 'a');
    QTest::newRow("64 characters") << sixtyFour << true;
    QTest::newRow("64 and a line break") << sixtyFour + '\n' << true;
    QTest::newRow("not hex, but 64") << QByteArray(64, 'z') << true;
    QTest::newRow("63") << QByteArray(63, 'a') << false;
    QTest::newRow("65") << QByteArray(65, 'a') << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestSecretStore::fingerprintCacheFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, accepted);
    DeviceFingerprint::resetCachedFingerprint();
    // The true value is needed for the rows that are refused, so it is computed before the planted
    // file exists.
    const QString computed = DeviceFingerprint::fingerprint();
    // Must come between computing and planting: it clears the cached value, and done later it
    // would delete the planted file too.
    DeviceFingerprint::resetCachedFingerprint();
    writeFileOrFail(DeviceFingerprint::cachedFilePath(), content);
    const QString fp = DeviceFingerprint::fingerprint();
    if (accepted) {
        QCOMPARE(fp, QString::fromUtf8(content).trimmed());
    } else {
        QCOMPARE(fp, computed);
        // A refused file is also replaced, so the next start finds a good one.
        QCOMPARE(readAll(DeviceFingerprint::cachedFilePath()), computed);
    }
    // Removes the planted value. Left in place, it would become part of the fallback key in the
    // tests that follow.
    DeviceFingerprint::resetCachedFingerprint();
}

// The paths are tried in order and the first with any text wins. The steps add the files one at a
// time: none, only the second, a blank first, then a filled first.
void TestSecretStore::platformIdSources()
{
    QTemporaryDir ids;
    const QString etc = ids.filePath(QStringLiteral("etc-machine-id"));
    const QString dbus = ids.filePath(QStringLiteral("dbus-machine-id"));
    DeviceFingerprint::detail::setPlatformIdPaths({etc, dbus});
    QCOMPARE(DeviceFingerprint::readPlatformId(), QString());
    // With no id to be found a fixed word takes its place, so the fingerprint can still be
    // computed from the other four parts.
    QVERIFY(DeviceFingerprint::detail::fingerprintInput().endsWith("|unknown-linux"));
    writeFileOrFail(dbus, "dbus-id\n");
    QCOMPARE(DeviceFingerprint::readPlatformId(), QStringLiteral("dbus-id"));
    // A file holding only white space counts as empty, so the search moves on to the second path.
    writeFileOrFail(etc, " \n");
    QCOMPARE(DeviceFingerprint::readPlatformId(), QStringLiteral("dbus-id"));
    writeFileOrFail(etc, "etc-id");
    QCOMPARE(DeviceFingerprint::readPlatformId(), QStringLiteral("etc-id"));
    DeviceFingerprint::detail::setPlatformIdPaths({});
    // Back on the system's own paths. Some machines, such as small containers, have no machine-id,
    // so an id is demanded only where that file exists.
    QVERIFY(!DeviceFingerprint::readPlatformId().isEmpty() || !QFile::exists(QStringLiteral("/etc/machine-id")));
}

// ------------------------------------------------------------ secret files

void TestSecretStore::aiKeyRoundTrip()
{
    m_fake.holdKey(randomBytes(32));
    auto& config = ConfigManager::instance();
    config.setAiProfileKey(QStringLiteral("p-round"), QStringLiteral("sk-round-trip"));
    QCOMPARE(config.aiProfileKey(QStringLiteral("p-round")), QStringLiteral("sk-round-trip"));
    // Reading back through ConfigManager would also succeed with clear text on disk, so the file
    // itself is inspected: the value must be sealed, must open, and must have no plain companion.
    const QString sealed = iniValue(QStringLiteral("ai-secrets.ini"), QStringLiteral("keys/p-round"));
    QVERIFY(!sealed.isEmpty());
    QVERIFY(!sealed.contains(QStringLiteral("sk-round-trip")));
    QCOMPARE(SecretStore::unprotect(sealed), QStringLiteral("sk-round-trip"));
    QVERIFY(!iniContains(QStringLiteral("ai-secrets.ini"), QStringLiteral("keysPlain/p-round")));
}

void TestSecretStore::plainCompanionIsSealedAtOnce_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sealedKey");
    QTest::addColumn<QString>("plainKey");
    // Each row names the file, the key of the sealed value and the key of its plain companion. The
    // profile id here must match the one in readCredential and writeCredential.
    QTest::newRow("ai") << "ai-secrets.ini" << "keys/p-plain" << "keysPlain/p-plain";
    QTest::newRow("s3") << "upload-secrets.ini" << "s3/secretKey" << "s3/secretKeyPlain";
    QTest::newRow("proxy") << "network-secrets.ini" << "proxy/password" << "proxy/passwordPlain";
}

namespace {
// Picks the accessor by file name, so one test body can serve all three credentials. Any name
// other than the first two ends up at the proxy password.
QString readCredential(const QString& file)
{
    auto& config = ConfigManager::instance();
    if (file == QLatin1String("ai-secrets.ini"))
        return config.aiProfileKey(QStringLiteral("p-plain"));
    if (file == QLatin1String("upload-secrets.ini"))
        return config.s3SecretKey();
    return config.networkProxyPassword();
}
// The counterpart of readCredential; the two must map the file names alike, or a row would write
// one credential and read another.
void writeCredential(const QString& file, const QString& value)
{
    auto& config = ConfigManager::instance();
    if (file == QLatin1String("ai-secrets.ini"))
        config.setAiProfileKey(QStringLiteral("p-plain"), value);
    else if (file == QLatin1String("upload-secrets.ini"))
        config.setS3SecretKey(value);
    else
        config.setNetworkProxyPassword(value);
}
}  // namespace

void TestSecretStore::plainCompanionIsSealedAtOnce()
{
    QFETCH(QString, file);
    QFETCH(QString, sealedKey);
    QFETCH(QString, plainKey);
    m_fake.holdKey(randomBytes(32));
    // A sealed value left by an earlier test would be read first and hide the plain one, so each
    // row starts without the file.
    QFile::remove(dataPath() + QLatin1Char('/') + file);
    iniSet(file, plainKey, QStringLiteral("old-clear-value"));
    // This read does the conversion: it returns the clear value, seals it under sealedKey and
    // removes the plain entry. The checks below look at what it left in the file.
    QCOMPARE(readCredential(file), QStringLiteral("old-clear-value"));
    QVERIFY(!iniContains(file, plainKey));
    QCOMPARE(SecretStore::unprotect(iniValue(file, sealedKey)), QStringLiteral("old-clear-value"));
    // Searches the raw text, as a key that is gone from the settings could still be left in a
    // comment or under another name.
    QVERIFY(!readAll(dataPath() + QLatin1Char('/') + file).contains(QStringLiteral("old-clear-value")));
    // The second read has only the sealed value to go by.
    QCOMPARE(readCredential(file), QStringLiteral("old-clear-value"));

    // A write replaces the sealed value; no clear copy comes back.
    writeCredential(file, QStringLiteral("new-value"));
    QCOMPARE(readCredential(file), QStringLiteral("new-value"));
    QVERIFY(!iniContains(file, plainKey));
}

void TestSecretStore::unreadableSealedFallsBackToPlain()
{
    m_fake.holdKey(randomBytes(32));
    // Well formed, but sealed under a random key that is neither in the fake keyring nor the
    // fallback, like a file copied from another account.
    const QString foreign = QString::fromLatin1(
        SecretStore::aesEnvelopeEncrypt("from another user", randomBytes(32)).toBase64());
    iniSet(QStringLiteral("ai-secrets.ini"), QStringLiteral("keys/p-foreign"), foreign);
    iniSet(QStringLiteral("ai-secrets.ini"), QStringLiteral("keysPlain/p-foreign"), QStringLiteral("plain-one"));
    const LogMark mark;
    QCOMPARE(ConfigManager::instance().aiProfileKey(QStringLiteral("p-foreign")), QStringLiteral("plain-one"));
    QVERIFY(mark.since().contains(QStringLiteral("ai-secrets: the key of profile p-foreign cannot be opened")));
    // The reason is this platform's: the keyring answered with a key that is
    // not the one it was sealed with. Nothing of another system's.
    QVERIFY(mark.since().contains(QStringLiteral("sealed for another account or machine")));
    QVERIFY(!mark.since().contains(QStringLiteral("DPAPI")));
    // The log may name the profile and the reason, but not the secret.
    QVERIFY(!mark.since().contains(QStringLiteral("plain-one")));

    // Only the unreadable sealed value: the warning and the empty text.
    iniSet(QStringLiteral("upload-secrets.ini"), QStringLiteral("s3/secretKey"), foreign);
    // Each step below takes a new mark, so a message from an earlier step cannot satisfy a later
    // check.
    const LogMark mark2;
    QCOMPARE(ConfigManager::instance().s3SecretKey(), QString());
    QVERIFY(mark2.since().contains(QStringLiteral("upload-secrets: the S3 secret key cannot be opened")));
    // The value stays in the file although it cannot be opened: its key may be back later, as it
    // is after a keyring outage.
    QCOMPARE(iniValue(QStringLiteral("upload-secrets.ini"), QStringLiteral("s3/secretKey")), foreign);

    // No keyring service at all, or one without our key: each said as it is.
    m_fake.lookupStatus = keyring::LookupStatus::Failed;
    const LogMark mark3;
    QCOMPARE(ConfigManager::instance().s3SecretKey(), QString());
    QVERIFY(mark3.since().contains(QStringLiteral("keyring (Secret Service) did not answer (fake keyring: no service)")));
    m_fake.lookupStatus = keyring::LookupStatus::Missing;
    const LogMark mark4;
    QCOMPARE(ConfigManager::instance().s3SecretKey(), QString());
    QVERIFY(mark4.since().contains(QStringLiteral("holds no Tessary key")));
    // Sixteen Base64 characters decode to at most 12 bytes, below the 49 an envelope needs. The
    // log must then speak of the value and not blame the keyring, which is still without a key
    // here.
    iniSet(QStringLiteral("upload-secrets.ini"), QStringLiteral("s3/secretKey"), QStringLiteral("bm61HXVoBMeeNU=="));
    const LogMark mark5;
    QCOMPARE(ConfigManager::instance().s3SecretKey(), QString());
    QVERIFY(mark5.since().contains(QStringLiteral("not a sealed value")));
}

void TestSecretStore::emptyValueRemovesBoth()
{
    m_fake.holdKey(randomBytes(32));
    auto& config = ConfigManager::instance();
    config.setS3SecretKey(QStringLiteral("s3-secret"));
    // Set up by hand, as writing through the accessor leaves no plain copy. If clearing removed
    // only the sealed entry, the next read would fall back to this one and bring a deleted secret
    // back.
    iniSet(QStringLiteral("upload-secrets.ini"), QStringLiteral("s3/secretKeyPlain"), QStringLiteral("stale"));
    config.setS3SecretKey(QString());
    QVERIFY(!iniContains(QStringLiteral("upload-secrets.ini"), QStringLiteral("s3/secretKey")));
    QVERIFY(!iniContains(QStringLiteral("upload-secrets.ini"), QStringLiteral("s3/secretKeyPlain")));
    QCOMPARE(config.s3SecretKey(), QString());
}

void TestSecretStore::emptyOrBadProfileId()
{
    m_fake.holdKey(randomBytes(32));
    auto& config = ConfigManager::instance();
    QFile::remove(dataPath() + QStringLiteral("/ai-secrets.ini"));
    QCOMPARE(config.aiProfileKey(QString()), QString());
    config.setAiProfileKey(QString(), QStringLiteral("nowhere"));
    // A slash separates groups in QSettings keys, so this id would land in a subgroup instead of
    // naming a profile.
    config.setAiProfileKey(QStringLiteral("a/b"), QStringLiteral("nowhere"));
    QVERIFY(!QFile::exists(dataPath() + QStringLiteral("/ai-secrets.ini")));
    // The ids are turned down before anything is sealed, so no key is looked up and the file is
    // not created.
    QCOMPARE(m_fake.lookups, 0);
}

void TestSecretStore::proxyPasswordSignalsOnChangeOnly()
{
    m_fake.holdKey(randomBytes(32));
    auto& config = ConfigManager::instance();
    // Earlier tests may have left a password behind. It is cleared before the spy starts, so that
    // setting pw-1 is certain to be a change.
    config.setNetworkProxyPassword(QString());
    QSignalSpy spy(&config, &ConfigManager::networkProxyChanged);
    config.setNetworkProxyPassword(QStringLiteral("pw-1"));
    const QString sealed = iniValue(QStringLiteral("network-secrets.ini"), QStringLiteral("proxy/password"));
    config.setNetworkProxyPassword(QStringLiteral("pw-1"));
    QCOMPARE(spy.count(), 1);
    // Sealing uses a new IV each time, so an unchanged text proves that the second call did not
    // write at all.
    QCOMPARE(iniValue(QStringLiteral("network-secrets.ini"), QStringLiteral("proxy/password")), sealed);
    config.setNetworkProxyPassword(QStringLiteral("pw-2"));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(config.networkProxyPassword(), QStringLiteral("pw-2"));
}

void TestSecretStore::s3KeyWritesEveryTime()
{
    m_fake.holdKey(randomBytes(32));
    auto& config = ConfigManager::instance();
    QSignalSpy spy(&config, &ConfigManager::networkProxyChanged);
    config.setS3SecretKey(QStringLiteral("s3-same"));
    const QString first = iniValue(QStringLiteral("upload-secrets.ini"), QStringLiteral("s3/secretKey"));
    config.setS3SecretKey(QStringLiteral("s3-same"));
    const QString second = iniValue(QStringLiteral("upload-secrets.ini"), QStringLiteral("s3/secretKey"));
    // Same secret, different sealed text: the second call did write. Unlike the proxy password,
    // this setter does not compare with the stored value first.
    QVERIFY(first != second);
    QCOMPARE(SecretStore::unprotect(second), QStringLiteral("s3-same"));
    // Saving the S3 key must not make listeners set up the network proxy again.
    QCOMPARE(spy.count(), 0);
}

void TestSecretStore::deletedFileReadsEmptyQuietly()
{
    m_fake.holdKey(randomBytes(32));
    auto& config = ConfigManager::instance();
    config.setNetworkProxyPassword(QStringLiteral("to be deleted"));
    // Deleted behind the back of ConfigManager, so the read has to notice the missing file and not
    // answer from memory.
    QVERIFY(QFile::remove(dataPath() + QStringLiteral("/network-secrets.ini")));
    const LogMark mark;
    QCOMPARE(config.networkProxyPassword(), QString());
    // A missing file is an ordinary state and not an error, so nothing may be logged at warning
    // level. The read must not create the file either.
    QVERIFY(!mark.since().contains(QStringLiteral(" W ")));
    QVERIFY(!QFile::exists(dataPath() + QStringLiteral("/network-secrets.ini")));
}

void TestSecretStore::noActiveProfileNoKey()
{
    m_fake.holdKey(randomBytes(32));
    auto& config = ConfigManager::instance();
    // Kept and put back further down, because the tests after this one share the same
    // ConfigManager.
    const QList<AiProfile> saved = config.aiProfiles();
    config.setAiProfiles({});
    QCOMPARE(config.activeAiProfileId(), QString());
    QCOMPARE(config.aiApiKey(), QString());
    // With no active profile there is nowhere to put the key; it is dropped and not saved under an
    // empty id.
    config.setAiApiKey(QStringLiteral("goes nowhere"));
    QCOMPARE(config.aiApiKey(), QString());
    config.setAiProfiles(saved);
    // Whether a profile is active depends on the list the run started with, so this part is
    // checked only if there is one. The short accessors must then agree with the ones that take an
    // id.
    if (!config.activeAiProfileId().isEmpty()) {
        config.setAiApiKey(QStringLiteral("active-key"));
        QCOMPARE(config.aiProfileKey(config.activeAiProfileId()), QStringLiteral("active-key"));
        QCOMPARE(config.aiApiKey(), QStringLiteral("active-key"));
    }
}

void TestSecretStore::secretFilesAreOwnerOnly()
{
    m_fake.holdKey(randomBytes(32));
    auto& config = ConfigManager::instance();
    // Removed first, so that the modes below come from creating the files and not from an earlier
    // write.
    for (const char* file : {"ai-secrets.ini", "upload-secrets.ini", "network-secrets.ini"})
        QFile::remove(dataPath() + QLatin1Char('/') + QLatin1String(file));
    config.setAiProfileKey(QStringLiteral("p-mode"), QStringLiteral("m1"));
    config.setS3SecretKey(QStringLiteral("m2"));
    config.setNetworkProxyPassword(QStringLiteral("m3"));
    for (const char* file : {"ai-secrets.ini", "upload-secrets.ini", "network-secrets.ini"})
        QCOMPARE(test::fileMode(dataPath() + QLatin1Char('/') + QLatin1String(file)), 0600);
    // A file an earlier version left readable is tightened by the next write.
    const QString s3 = dataPath() + QStringLiteral("/upload-secrets.ini");
    // Lets others read the file, which is what the next write has to undo.
    QFile::setPermissions(s3, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    config.setS3SecretKey(QStringLiteral("m4"));
    QCOMPARE(test::fileMode(s3), 0600);
    QCOMPARE(config.s3SecretKey(), QStringLiteral("m4"));
    // No temporary or lock files left beside them.
    const QStringList left = QDir(dataPath()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : left)
        QVERIFY2(!name.contains(QLatin1String(".lock")) && !name.contains(QLatin1String(".tmp")),
                 qPrintable(name));
}

// ------------------------------------------------------ real keyring, peers

void TestSecretStore::realKeyringItemOpensWithPython()
{
    // Takes the fake out, so this test needs a running Secret Service along with the secret-tool
    // and python3 programs.
    keyring::setBackend({});
    auto& config = ConfigManager::instance();
    // The check mark at the end is not ASCII, so the UTF-8 encoding is compared with Python's as
    // well.
    config.setAiProfileKey(QStringLiteral("p-python"), QStringLiteral("sk-python-checks-me-✓"));
    QCOMPARE(config.aiProfileKey(QStringLiteral("p-python")), QStringLiteral("sk-python-checks-me-✓"));

    // The keyring item, as another program sees it.
    QByteArray out, err;
    QCOMPARE(test::runProgram(QStringLiteral("secret-tool"),
                              {QStringLiteral("lookup"), QStringLiteral("key"),
                               QLatin1String(SecretStore::kKekAccount)},
                              &out, &err),
             0);
    QCOMPARE(out.trimmed().size(), 44);
    QCOMPARE(QByteArray::fromBase64(out.trimmed()).size(), 32);
    QCOMPARE(test::runProgram(QStringLiteral("secret-tool"),
                              {QStringLiteral("search"), QStringLiteral("key"),
                               QLatin1String(SecretStore::kKekAccount)},
                              &out, &err),
             0);
    // The schema name is part of how the item is filed, so it is checked in the listing another
    // program prints.
    QVERIFY2(out.contains(keyring::schemaName().toUtf8()), (out + err).constData());

    const QString script = QStringLiteral(TESSARY_SOURCE_DIR "/tests/core/open_sealed.py");
    const QString ini = dataPath() + QStringLiteral("/ai-secrets.ini");
    // Both labels are handed over as arguments; the script does its own derivation and decryption
    // and shares no code with the store.
    const QStringList args = {script, ini, QStringLiteral("keys/p-python"), dataPath(),
                              QLatin1String(kMacLabel),
                              QLatin1String(SecretStore::kDefaultFallbackKeyLabel)};
    QCOMPARE(test::runProgram(QStringLiteral("python3"), args, &out, &err), 0);
    QCOMPARE(QString::fromUtf8(out), QStringLiteral("sk-python-checks-me-✓"));
    // The script reports on its error output which key it used. Without this check a value sealed
    // with the fallback would pass unnoticed.
    QVERIFY2(err.contains("keyring"), err.constData());

    // One flipped byte: the program answers empty (and so does the script).
    QByteArray env = QByteArray::fromBase64(
        iniValue(QStringLiteral("ai-secrets.ini"), QStringLiteral("keys/p-python")).toLatin1());
    // Byte 20 is the fourth byte of the ciphertext, which starts at 17. The tag no longer fits, so
    // both readers have to refuse the value.
    env[20] = char(env[20] ^ 0x04);
    iniSet(QStringLiteral("ai-secrets.ini"), QStringLiteral("keys/p-python"),
           QString::fromLatin1(env.toBase64()));
    QCOMPARE(config.aiProfileKey(QStringLiteral("p-python")), QString());
    QCOMPARE(test::runProgram(QStringLiteral("python3"), args, &out, &err), 1);
}

void TestSecretStore::noSecretInTheClear_data()
{
    QTest::addColumn<bool>("withKeyring");
    QTest::newRow("keyring") << true;
    QTest::newRow("no keyring") << false;
}

void TestSecretStore::noSecretInTheClear()
{
    QFETCH(bool, withKeyring);
    // The backend set here counts for this process only; the program started below talks to the
    // keyring itself.
    keyring::setBackend({});
    // A separate program run, as the user's program would be, in a home of its own.
    QTemporaryDir home;
    // The random part makes the text unique to this run, so a match in the search can only come
    // from the program just started.
    const QString secret =
        QStringLiteral("tessary-grep-me-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    // HOME and the XDG folders all point into the temporary home, so whatever the program writes
    // there is covered by the search. Debug output is switched on to check the logs at their most
    // talkative.
    QStringList env = {QStringLiteral("HOME=") + home.path(),
                       QStringLiteral("XDG_DATA_HOME=") + home.filePath(QStringLiteral(".local/share")),
                       QStringLiteral("XDG_CONFIG_HOME=") + home.filePath(QStringLiteral(".config")),
                       QStringLiteral("XDG_CACHE_HOME=") + home.filePath(QStringLiteral(".cache")),
                       QStringLiteral("TESSARY_TEST_SECRET=") + secret,
                       QStringLiteral("QT_LOGGING_RULES=*.debug=true")};
    // A bus address that leads nowhere makes the lookup fail, which sends the program to the
    // fallback key.
    if (!withKeyring)
        env << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tessary-no-bus");
    QByteArray out, err;
    const int rc = test::runProgram(QStringLiteral(TESSARY_BINARY_DIR "/tests/core/tst_secretwriter"),
                                    {}, &out, &err, 60000, env);
    QVERIFY2(rc == 0, err.constData());
    // The program's own output is checked too, as it may end up in a terminal or a system log
    // outside the home.
    QVERIFY(!out.contains(secret.toUtf8()));
    QVERIFY(!err.contains(secret.toUtf8()));

    const QString data = home.filePath(QStringLiteral(".local/share/Morvane/Tessary"));
    QVERIFY(QFile::exists(data + QStringLiteral("/network-secrets.ini")));
    QVERIFY(QDir(data + QStringLiteral("/logs")).entryList(QDir::Files).size() >= 1);
    const QString log = QDir(data + QStringLiteral("/logs")).entryInfoList(QDir::Files).first().filePath();
    if (!withKeyring)
        QVERIFY2(readAll(log).contains(QStringLiteral("libsecret lookup")), qPrintable(readAll(log)));
    // grep over everything the run left behind: data folder (logs included) and home.
    QCOMPARE(test::runProgram(QStringLiteral("grep"),
                              {QStringLiteral("-r"), QStringLiteral("-a"), QStringLiteral("-F"),
                               QStringLiteral("-l"), secret, home.path()},
                              &out, &err),
             1);
    // For grep, 1 means no match and 2 means an error. Asking for exactly 1 keeps an unreadable
    // folder from passing as a good result.
    QVERIFY2(out.isEmpty(), out.constData());

    // Still, the independent script opens every one of the three values.
    const QString label = QSettings(data + QStringLiteral("/config.ini"), QSettings::IniFormat)
                              .value(QStringLiteral("secrets/fallbackKeyLabel"))
                              .toString();
    QCOMPARE(label, QLatin1String(SecretStore::kDefaultFallbackKeyLabel));
    const QString script = QStringLiteral(TESSARY_SOURCE_DIR "/tests/core/open_sealed.py");
    struct Place { const char* file; const char* key; };
    for (const Place& p : {Place{"ai-secrets.ini", "keys/writer-profile"},
                           Place{"upload-secrets.ini", "s3/secretKey"},
                           Place{"network-secrets.ini", "proxy/password"}}) {
        // The script gets the same environment as the writer. Without it, the run with no keyring
        // would reach the real one, and the paths would be those of the test itself.
        QCOMPARE(test::runProgram(QStringLiteral("python3"),
                                  {script, data + QLatin1Char('/') + QLatin1String(p.file),
                                   QLatin1String(p.key), data, QLatin1String(kMacLabel), label},
                                  &out, &err, 30000, env),
                 0);
        QCOMPARE(QString::fromUtf8(out), secret);
        // Each row must really have used the key it is named after; reading the right secret does
        // not show that.
        QVERIFY2(err.contains(withKeyring ? "keyring" : "fallback"), err.constData());
    }
}

void TestSecretStore::nothingThisRunStoredIsInTheClear()
{
    // Everything above wrote through the accessors (or had its clear value
    // sealed away); the home of this run, logs included, holds none of it.
    QByteArray out, err;
    // Values stored by the tests above. A test that stores a new secret should add it here. The
    // Python one is given without its check mark, as the shorter text matches in either case.
    for (const char* secret : {"sk-round-trip", "old-clear-value", "plain-one", "s3-same",
                               "new-value", "pw-2", "sk-python-checks-me", "active-key"}) {
        QCOMPARE(test::runProgram(QStringLiteral("grep"),
                                  {QStringLiteral("-r"), QStringLiteral("-a"), QStringLiteral("-F"),
                                   QStringLiteral("-l"), QLatin1String(secret), test::testHome()},
                                  &out, &err),
                 1);
        QVERIFY2(out.isEmpty(), out.constData());
    }
}

TESSARY_TEST_ENTRY(argc, argv)
{
    // Comes before the application object and before anything asks for a data path, so that
    // settings, logs and secrets go to the test's own home and not the user's.
    tessary::test::isolateUserFolders();
    QCoreApplication app(argc, argv);
    TestSecretStore tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_secretstore.moc"
