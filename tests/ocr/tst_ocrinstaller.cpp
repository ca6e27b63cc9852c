// The engine installer against a loopback HTTPS server with a test CA: a
// download that fails on file 3 of 5 and resumes with the two verified files,
// the swap (old engine as backup, engine program made runnable) after which
// our tessary-ocr under an engine name reads text; the manifest pinned by its
// digest; manifest refusals; a file larger than announced, a stalled one, a
// cancel; installing from a folder, and removal.
#include "ocr/localocrengine.h"
#include "ocr/ocrengineinstaller.h"
#include "tests/ocr/ocrtestenv.h"
#include "tests/support/testenv.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>

#include <memory>

using namespace tessary;

using test::kWaitMs;
using test::OcrAppDir;

namespace {

const QString kManifestPath = QStringLiteral("tessary/ocr/rapidocr-json-v0.2.0/");

QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

}  // namespace

class TestOcrInstaller : public QObject {
    Q_OBJECT

    QTemporaryDir m_serverRoot;  // pki/, site/, requests.log, control.json
    QProcess m_server;
    int m_port = 0;
    std::unique_ptr<OcrAppDir> m_app;
    QJsonArray m_files;  // the manifest's "files"

    OcrEngineInstaller& inst() { return OcrEngineInstaller::instance(); }
    QString site() const { return m_serverRoot.path() + "/site/" + kManifestPath; }
    QString url() const { return QStringLiteral("https://127.0.0.1:%1/").arg(m_port) + kManifestPath + "manifest.json"; }

    void control(const QJsonObject& c)
    {
        writeFile(m_serverRoot.path() + "/control.json", QJsonDocument(c).toJson());
    }
    QStringList requests()
    {
        QStringList out = QString::fromUtf8(readAll(m_serverRoot.path() + "/requests.log")).split('\n', Qt::SkipEmptyParts);
        for (QString& r : out)
            r.remove(kManifestPath);
        return out;
    }
    void clearRequests() { QFile::remove(m_serverRoot.path() + "/requests.log"); }

    // Publishes a file next to the manifest and lists it.
    void publish(const QString& path, const QByteArray& bytes, QJsonObject entry = {})
    {
        writeFile(site() + path, bytes);
        if (!entry.contains("path"))
            entry.insert("path", path);
        if (!entry.contains("bytes"))
            entry.insert("bytes", double(bytes.size()));
        if (!entry.contains("sha256"))
            entry.insert("sha256", sha256Of(bytes));
        m_files.append(entry);
    }
    // Writes the manifest and pins its digest (or a given one).
    QByteArray writeManifest(const QJsonObject& extra = {}, const QString& pin = QString())
    {
        QJsonObject m{{"version", "0.2.0"}, {"files", m_files}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            m.insert(it.key(), it.value());
        const QByteArray bytes = QJsonDocument(m).toJson();
        writeFile(site() + "manifest.json", bytes);
        OcrEngineInstaller::setManifestForTests(url(), pin.isEmpty() ? sha256Of(bytes) : pin);
        return bytes;
    }
    // Starts a network install whose engine file stalls, and returns once
    // that file has been asked for (the small model file is staged by then).
    void startStalledDownload()
    {
        publish("models/a.bin", QByteArray(2000, 'a'));
        publish("RapidOCR-json", QByteArray(500000, 'r'));
        writeManifest();
        control(QJsonObject{{"stall", QJsonArray{kManifestPath + "RapidOCR-json"}}});
        inst().installFromNetwork();
        QTRY_VERIFY_WITH_TIMEOUT(requests().contains("RapidOCR-json"), kWaitMs);
    }

    // Runs one network install to its end; returns (ok, message).
    QPair<bool, QString> runInstall()
    {
        QSignalSpy done(&inst(), &OcrEngineInstaller::finished);
        inst().installFromNetwork();
        if (!done.wait(test::scaledMs(30000)) && done.isEmpty())
            return {false, QStringLiteral("<no finished>")};
        return {done[0][0].toBool(), done[0][1].toString()};
    }
    // The usual engine: our tessary-ocr as RapidOCR-json, with four more files.
    void publishEngine()
    {
        publish("RapidOCR-json", readAll(test::realEngine()));
        publish("models/a.bin", QByteArray(3000, 'a'));
        publish("models/b.bin", QByteArray(4000, 'b'));
        publish("models/c.bin", QByteArray(5000, 'c'));
        publish("models/d.bin", QByteArray(6000, 'd'));
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString pki = m_serverRoot.path() + "/pki";
        QDir().mkpath(pki);
        const auto ssl = [&](const QStringList& args) { return test::runProgram("openssl", args, nullptr, nullptr, 60000, {}, pki); };
        QCOMPARE(ssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
                      "-subj", "/CN=Tessary Test CA"}), 0);
        QCOMPARE(ssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "srv.key", "-out", "srv.csr", "-subj", "/CN=127.0.0.1"}), 0);
        writeFile(pki + "/ext.cnf", "subjectAltName=IP:127.0.0.1\n");
        QCOMPARE(ssl({"x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                      "srv.pem", "-days", "2", "-extfile", "ext.cnf"}), 0);
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.addCaCertificates(QSslCertificate::fromPath(pki + "/ca.pem"));
        QSslConfiguration::setDefaultConfiguration(conf);

        QDir().mkpath(m_serverRoot.path() + "/site");
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start("python3", {TESSARY_SOURCE_DIR "/tests/support/httpsfixture.py", m_serverRoot.path() + "/site",
                                   pki + "/srv.pem", pki + "/srv.key"});
        QVERIFY(m_server.waitForReadyRead(15000));
        m_port = m_server.readLine().trimmed().toInt();
        QVERIFY(m_port > 0);
        QVERIFY(QFileInfo(test::realEngine()).isExecutable());
    }
    void cleanupTestCase()
    {
        m_server.kill();
        m_server.waitForFinished(3000);
        OcrEngineInstaller::setManifestForTests(QString(), QString());
    }
    void init()
    {
        LocalOcrEngine::instance().shutdown();
        // What it installs is the real engine.
        test::allowSlowStart(LocalOcrEngine::instance());
        m_app = std::make_unique<OcrAppDir>();
        LocalOcrEngine::instance().refresh();
        QDir(m_serverRoot.path() + "/site").removeRecursively();
        m_files = QJsonArray();
        control({});
        clearRequests();
        inst().setStallTimeoutForTests(0);
    }
    void cleanup()
    {
        inst().cancel();
        LocalOcrEngine::instance().shutdown();
        m_app.reset();
    }

    // Fails on the third of five files, resumes with the two verified ones,
    // swaps the old engine out, and the new engine reads text.
    void failOnThirdThenResume()
    {
        publishEngine();
        writeManifest();
        m_app->place("ocr/PaddleOCR-json");  // an older engine, replaced by the swap
        control(QJsonObject{{"fail", QJsonArray{kManifestPath + "models/b.bin"}}});
        auto r = runInstall();
        QVERIFY(!r.first);
        QVERIFY2(r.second.startsWith("下载 models/b.bin 失败：") && r.second.endsWith("再点一次「下载」会从断点继续。"), qPrintable(r.second));
        QCOMPARE(inst().state(), OcrEngineInstaller::State::Idle);
        const QString staging = OcrEngineInstaller::stagingDir();
        QVERIFY(QFileInfo::exists(staging + "/RapidOCR-json"));
        QVERIFY(QFileInfo::exists(staging + "/models/a.bin"));
        QVERIFY(!QFileInfo::exists(staging + "/models/b.bin"));
        QVERIFY(QFileInfo::exists(m_app->ocrDir() + "/PaddleOCR-json"));

        control({});
        clearRequests();
        QSignalSpy progress(&inst(), &OcrEngineInstaller::progress);
        r = runInstall();
        QVERIFY2(r.first, qPrintable(r.second));
        QCOMPARE(requests(), (QStringList{"manifest.json", "models/b.bin", "models/c.bin", "models/d.bin"}));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress[0][0].toInt(), 2);
        QCOMPARE(progress[0][1].toInt(), 5);
        const qint64 engineBytes = QFileInfo(test::realEngine()).size();
        QCOMPARE(progress[0][2].toLongLong(), engineBytes + 3000);
        QCOMPARE(progress.last()[2].toLongLong(), engineBytes + 18000);
        QVERIFY(!QFileInfo::exists(staging));
        QVERIFY(!QFileInfo::exists(m_app->ocrDir() + ".old"));
        QVERIFY(!QFileInfo::exists(m_app->ocrDir() + "/PaddleOCR-json"));
        QCOMPARE(test::fileMode(m_app->ocrDir() + "/RapidOCR-json"), 0755);
        QVERIFY(OcrEngineInstaller::isInstalled());
        QCOMPARE(OcrEngineInstaller::installedBytes(), engineBytes + 18000);

        // The installed engine starts and reads text.
        QVERIFY(LocalOcrEngine::instance().isAvailable());
        QCOMPARE(LocalOcrEngine::instance().enginePath(), m_app->ocrDir() + "/RapidOCR-json");
        const QString page = m_app->path() + "/page.png";
        QCOMPARE(test::runProgram("convert", {"-size", "500x60", "xc:white", "-font", "Noto-Sans-CJK-SC", "-fill", "black",
                                              "-pointsize", "18", "-annotate", "+10+36", "Installed engine reads this", page}), 0);
        QString text;
        LocalOcrEngine::instance().recognize(QPixmap(page), [&](const QString& t, const QList<LocalOcrEngine::Box>&) { text = t; },
                                             [&](const QString& m) { text = "error:" + m; });
        QTRY_COMPARE_WITH_TIMEOUT(text, QStringLiteral("Installed engine reads this"), test::scaledMs(60000));

        // Removal: the resident engine looks again.
        QVERIFY(inst().uninstall());
        QVERIFY(!OcrEngineInstaller::isInstalled());
        QCOMPARE(OcrEngineInstaller::installedBytes(), qint64(0));
        QVERIFY(!LocalOcrEngine::instance().isAvailable());
    }

    // Only the published manifest, byte for byte, is followed.
    void tamperedManifestIsRefused()
    {
        publishEngine();
        const QByteArray published = writeManifest();
        OcrEngineInstaller::setManifestForTests(url(), sha256Of(published + " "));
        const auto r = runInstall();
        QVERIFY(!r.first);
        QCOMPARE(r.second, QStringLiteral("引擎清单校验失败（SHA-256 不符），可能被中间网络篡改，已停止。"));
        QCOMPARE(requests(), QStringList{"manifest.json"});
        QVERIFY(!QFileInfo::exists(OcrEngineInstaller::stagingDir()));
    }

    void manifestRefusals_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("message");
        const QString illegal = QStringLiteral("引擎清单包含非法路径：%1");
        QTest::newRow("version number") << QByteArray("{\"version\":2,\"files\":[{\"path\":\"a\",\"sha256\":\"00\"}]}")
                                        << "引擎清单版本不符（远端 ，本程序需要 0.2.0）。";
        QTest::newRow("other version") << QByteArray("{\"version\":\"0.3.0\",\"files\":[{\"path\":\"a\",\"sha256\":\"00\"}]}")
                                       << "引擎清单版本不符（远端 0.3.0，本程序需要 0.2.0）。";
        QTest::newRow("top level array") << QByteArray("[]") << "引擎清单格式错误：no error occurred";
        QTest::newRow("no files") << QByteArray("{\"version\":\"0.2.0\",\"files\":[]}") << "引擎清单为空。";
        QTest::newRow("no digest") << QByteArray("{\"version\":\"0.2.0\",\"files\":[{\"path\":\"a\",\"bytes\":1}]}")
                                   << "引擎清单条目不完整。";
        for (const char* bad : {"../x", "/etc/x", "c:x", "models/a..b"})
            QTest::newRow(bad) << QByteArray("{\"version\":\"0.2.0\",\"files\":[{\"path\":\"") + bad + "\",\"sha256\":\"00\",\"bytes\":1}]}"
                               << illegal.arg(QString::fromLatin1(bad));
    }
    void manifestRefusals()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QString, message);
        writeFile(site() + "manifest.json", manifest);
        OcrEngineInstaller::setManifestForTests(url(), sha256Of(manifest));
        const auto r = runInstall();
        QVERIFY(!r.first);
        QCOMPARE(r.second, message);
        QCOMPARE(requests(), QStringList{"manifest.json"});
    }

    // More bytes than the manifest says: the download stops, nothing stays.
    void oversizedFileIsAborted()
    {
        publish("RapidOCR-json", QByteArray(1000, 'e'));
        writeManifest();
        control(QJsonObject{{"oversize", QJsonArray{kManifestPath + "RapidOCR-json"}}});
        const auto r = runInstall();
        QVERIFY(!r.first);
        QVERIFY2(r.second.startsWith("RapidOCR-json 校验失败"), qPrintable(r.second));
        QVERIFY(!QFileInfo::exists(OcrEngineInstaller::stagingDir() + "/RapidOCR-json"));
    }

    // A file that stops arriving fails the attempt so that the next resumes.
    void stalledDownloadCanResume()
    {
        publish("models/a.bin", QByteArray(2000, 'a'));
        publish("RapidOCR-json", QByteArray(500000, 'r'));
        writeManifest();
        control(QJsonObject{{"stall", QJsonArray{kManifestPath + "RapidOCR-json"}}});
        // Long enough for the manifest to come on a loaded machine.
        inst().setStallTimeoutForTests(test::scaledMs(3000));
        auto r = runInstall();
        QVERIFY(!r.first);
        QVERIFY2(r.second.startsWith("下载 RapidOCR-json 失败：") && r.second.contains("再点一次「下载」会从断点继续。"), qPrintable(r.second));
        control({});
        clearRequests();
        inst().setStallTimeoutForTests(0);
        r = runInstall();
        QVERIFY2(r.first, qPrintable(r.second));
        QCOMPARE(requests(), (QStringList{"manifest.json", "RapidOCR-json"}));
        QCOMPARE(test::fileMode(m_app->ocrDir() + "/RapidOCR-json"), 0755);
    }

    // Cancel while a file downloads: the staged files stay; a second start
    // meanwhile does nothing.
    void cancelKeepsStagedFiles()
    {
        QSignalSpy done(&inst(), &OcrEngineInstaller::finished);
        startStalledDownload();
        if (QTest::currentTestFailed())
            return;
        inst().installFromNetwork();
        inst().installFromDirectory(m_app->path());
        QVERIFY(!inst().uninstall());
        QVERIFY(done.isEmpty());
        inst().cancel();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kWaitMs);
        QCOMPARE(done[0][1].toString(), QStringLiteral("已取消。"));
        QCOMPARE(inst().state(), OcrEngineInstaller::State::Idle);
        QVERIFY(QFileInfo::exists(OcrEngineInstaller::stagingDir() + "/models/a.bin"));
    }

    // The installer outlives the application object, and no event reaches
    // the network's own thread after it: a download still running at the
    // quit ends with the event loop and takes the network with it. The
    // staged files stay, and the next install uses them.
    void quitTakesTheRunningDownload()
    {
        QSignalSpy done(&inst(), &OcrEngineInstaller::finished);
        startStalledDownload();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(inst().findChildren<QNetworkReply*>().size(), 1);
        test::runAndQuitEventLoop();
        QCOMPARE(inst().findChildren<QNetworkReply*>().size(), 0);
        QCOMPARE(inst().findChildren<QNetworkAccessManager*>().size(), 0);
        QCOMPARE(inst().state(), OcrEngineInstaller::State::Idle);
        QVERIFY(done.isEmpty());
        QVERIFY(QFileInfo::exists(OcrEngineInstaller::stagingDir() + "/models/a.bin"));

        control({});
        clearRequests();
        const auto r = runInstall();
        QVERIFY2(r.first, qPrintable(r.second));
        QCOMPARE(requests(), (QStringList{"manifest.json", "RapidOCR-json"}));
    }

    void noEngineAmongTheFiles()
    {
        publish("models/a.bin", QByteArray(10, 'a'));
        writeManifest();
        const auto r = runInstall();
        QCOMPARE(r.second, QStringLiteral("下载完成，但未在引擎包里找到可执行文件 —— 清单可能有误。"));
        QVERIFY(QFileInfo::exists(OcrEngineInstaller::stagingDir() + "/models/a.bin"));
    }

    // From a folder: only our two engine names count; hidden files stay out.
    void installFromFolder()
    {
        const QString src = m_app->path() + "/unpacked";
        writeFile(src + "/RapidOCR-json.exe", "MZ");
        QSignalSpy done(&inst(), &OcrEngineInstaller::finished);
        inst().installFromDirectory(src);
        QCOMPARE(done.size(), 1);
        QCOMPARE(done[0][1].toString(),
                 QStringLiteral("这个目录里没有找到引擎程序（RapidOCR-json）。\n请选择解压后**包含 RapidOCR-json 与 models 文件夹**的那一层目录。"));
        QVERIFY(!OcrEngineInstaller::isInstalled());

        QFile::copy(test::fakeEngineSource(), src + "/PaddleOCR-json");
        writeFile(src + "/models/m.bin", "model");
        writeFile(src + "/.hidden", "secret");
        inst().installFromDirectory(src);
        QCOMPARE(done.size(), 2);
        QVERIFY2(done[1][0].toBool(), qPrintable(done[1][1].toString()));
        QVERIFY(QFileInfo::exists(m_app->ocrDir() + "/models/m.bin"));
        QVERIFY(!QFileInfo::exists(m_app->ocrDir() + "/.hidden"));
        QVERIFY(QFileInfo(m_app->ocrDir() + "/PaddleOCR-json").isExecutable());
        QVERIFY(LocalOcrEngine::instance().isAvailable());

        // The engine folder itself as the source: moved aside, copy fails, moved back.
        inst().installFromDirectory(m_app->ocrDir());
        QCOMPARE(done.size(), 3);
        QVERIFY(done[2][1].toString().startsWith("拷贝引擎失败：源目录不存在:"));
        QVERIFY(QFileInfo::exists(m_app->ocrDir() + "/PaddleOCR-json"));
    }
};

TESSARY_TEST_MAIN(TestOcrInstaller)
#include "tst_ocrinstaller.moc"
