/*
 * Installs an OCR engine over the network or from a local folder. The network path is a chain of
 * callbacks around one open reply, m_reply: the manifest reply fills the list of pending files,
 * each file reply writes and checks one file and asks for the next, and an empty list leads to the
 * final swap. Reply handlers ignore a reply that is not m_reply, so clearing that pointer drops a
 * request. Apart from program quit, an install under way ends in succeed(), fail() or
 * endCancelled(), which set the state to Idle before they emit finished().
 */
#include "ocr/ocrengineinstaller.h"

#include "core/displayformats.h"
#include "core/logging.h"
#include "core/pathdisplay.h"
#include "ocr/localocrengine.h"
#include "ocr/ocrpaths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace tessary {

// Compared for equality with the manifest's "version", so a newer manifest is refused just like an
// older one.
const QString OcrEngineInstaller::kEngineVersion = QStringLiteral("0.2.0");
const QStringList OcrEngineInstaller::kNames = {QStringLiteral("RapidOCR-json"), QStringLiteral("PaddleOCR-json")};

namespace {

// Where the engine package is published, and the digest of its manifest
// pinned beside it: the manifest names every file's digest, so it is the one
// thing that must be trusted. No package is published yet, so the digest is
// empty and a download is refused until the release pins one.
const QString kManifestUrl =
    QStringLiteral("https://releases.example.org/tessary/ocr/rapidocr-json-v0.2.0/manifest.json");
const QString kManifestSha256;

QString g_testManifestUrl;
QString g_testManifestSha;

// Looks only at the top level of `dir`, in the order of kNames, so the first name wins when both
// are there. An empty result means no engine.
QString findEngineExeIn(const QString& dir)
{
    for (const QString& name : OcrEngineInstaller::kNames) {
        const QString path = dir + QLatin1Char('/') + name;
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

qint64 dirBytes(const QString& dir)
{
    qint64 total = 0;
    QDirIterator it(dir, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// Merges `from` into `to` and stops at the first failure, with the reason in `error`. What was
// copied until then stays in `to`; the caller has to remove it.
bool copyDirRecursive(const QString& from, const QString& to, QString* error)
{
    if (!QFileInfo::exists(from)) {
        *error = QCoreApplication::translate("tessary::OcrEngineInstaller", "源目录不存在:%1").arg(from);
        return false;
    }
    if (!QDir().mkpath(to)) {
        *error = QCoreApplication::translate("tessary::OcrEngineInstaller", "无法创建目录:%1").arg(to);
        return false;
    }
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& fi : entries) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir()) {
            if (!copyDirRecursive(fi.absoluteFilePath(), target, error))
                return false;
            continue;
        }
        // QFile::copy() does not overwrite, so an existing target has to go first.
        QFile::remove(target);
        if (!QFile::copy(fi.absoluteFilePath(), target)) {
            *error = QCoreApplication::translate("tessary::OcrEngineInstaller", "拷贝失败:%1").arg(fi.fileName());
            return false;
        }
    }
    return true;
}

// Manifest paths are appended both to the staging folder and to the base URL, so only plain
// relative ones with forward slashes pass. "models/a.bin" is accepted; "../a", "/a", "C:/a" and
// even "a..b" are refused.
bool pathRefused(const QString& path)
{
    return path.contains(QLatin1String("..")) || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char(':'))
           || path.contains(QLatin1Char('\\'));
}

// Sets the whole permission set to rwxr-xr-x rather than adding the execute bits to what is there.
void makeExecutable(const QString& path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                    | QFileDevice::ExeOther);
}

}  // namespace

OcrEngineInstaller::OcrEngineInstaller()
    : m_network(this, [this] {
          // The install ends with the program; the files already in the
          // staging folder are kept for the next one.
          m_stallTimer->stop();
          // With m_reply cleared, a finished signal that still arrives fails the handlers'
          // comparison and starts nothing. Listeners get the change to Idle here but no
          // finished().
          m_reply = nullptr;
          m_pending.clear();
          setState(State::Idle);
      })
{
    m_stallTimer = new QTimer(this);
    m_stallTimer->setSingleShot(true);
    connect(m_stallTimer, &QTimer::timeout, this, [this] {
        if (!m_reply)
            return;
        // Set before abort(), which emits the reply's finished signal at once: the handler reads
        // this flag in replyError() to name the stall as the cause.
        m_stalled = true;
        m_reply->abort();
    });
}

OcrEngineInstaller::~OcrEngineInstaller()
{
    // abort() would run the finished handler on an object that is being destroyed, so the pointer
    // is cleared and the connections are cut first.
    if (m_reply) {
        QNetworkReply* r = m_reply;
        m_reply = nullptr;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
}

QString OcrEngineInstaller::installDir()
{
    return ocrpaths::appDir() + QStringLiteral("/ocr");
}

QString OcrEngineInstaller::stagingDir()
{
    // A sibling of the install folder, so that finalizeInstall() can put the whole engine in place
    // with one rename.
    return ocrpaths::appDir() + QStringLiteral("/ocr.download");
}

// Tests only that an engine program exists; the files beside it are not checked.
bool OcrEngineInstaller::isInstalled()
{
    return !findEngineExeIn(installDir()).isEmpty();
}

qint64 OcrEngineInstaller::installedBytes()
{
    return isInstalled() ? dirBytes(installDir()) : 0;
}

bool OcrEngineInstaller::needsExternalEngine()
{
    return LocalOcrEngine::needsExternalEngine();
}


QString OcrEngineInstaller::manifestUrl()
{
    return g_testManifestUrl.isEmpty() ? kManifestUrl : g_testManifestUrl;
}

QString OcrEngineInstaller::manifestSha256()
{
    // Chosen by the test URL, as in manifestUrl(), so that address and digest always come from the
    // same pair.
    return g_testManifestUrl.isEmpty() ? kManifestSha256 : g_testManifestSha;
}

void OcrEngineInstaller::setManifestForTests(const QString& url, const QString& sha256)
{
    g_testManifestUrl = url;
    // Digests are compared as text with toHex(), which writes lower case.
    g_testManifestSha = sha256.toLower();
}

void OcrEngineInstaller::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

// Ends a running install with a reason; callers must return right after it. The staging folder is
// left alone, so files that were verified there are found again by the next attempt. The state is
// Idle before finished() goes out, so a listener may start a new install from its slot.
void OcrEngineInstaller::fail(const QString& message)
{
    m_stallTimer->stop();
    m_reply = nullptr;
    m_pending.clear();
    setState(State::Idle);
    qCWarning(txService).noquote() << "OCR engine install failed:" << message;
    Q_EMIT finished(false, message);
}

void OcrEngineInstaller::succeed()
{
    m_stallTimer->stop();
    m_reply = nullptr;
    m_pending.clear();
    setState(State::Idle);
    // Before finished(), so that the resident engine has already searched again when listeners
    // react.
    LocalOcrEngine::instance().refresh();
    qCInfo(txService).noquote() << QStringLiteral("OCR engine installed · %1 (%2)")
                                       .arg(installDir(), bytesize::forDisplay(installedBytes()));
    Q_EMIT finished(true, QString());
}

// Leaves m_pending as it is; the next manifest reply clears it before adding entries.
void OcrEngineInstaller::endCancelled()
{
    m_stallTimer->stop();
    m_reply = nullptr;
    setState(State::Idle);
    Q_EMIT finished(false, tr("已取消。"));
}

QNetworkReply* OcrEngineInstaller::get(const QString& url)
{
    QNetworkRequest req{QUrl(url, QUrl::TolerantMode)};
    req.setHeader(QNetworkRequest::UserAgentHeader,
                  QStringLiteral("Tessary/%1 (OcrEngineInstaller)").arg(QCoreApplication::applicationVersion()));
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Both flags describe the one open request, so a new request starts with them cleared.
    m_stalled = false;
    m_oversize = false;
    QNetworkReply* reply = m_network.get()->get(req);
    connect(reply, &QIODevice::readyRead, this, [this, reply] {
        if (reply == m_reply)
            armStallTimer();
    });
    // Armed before the first byte, so a server that never answers runs into the limit too. Each
    // arrival restarts the timer: the limit is on silence, not on the length of the download.
    armStallTimer();
    return reply;
}

void OcrEngineInstaller::armStallTimer()
{
    m_stallTimer->start(m_stallTimeoutMs);
}

// Only marks the wish and aborts the open reply; the reply's finished handler then tells the
// cancel through replyEnded(). When no reply is open, as in a slot of progress() between two
// files, downloadNext() picks up the flag.
void OcrEngineInstaller::cancel()
{
    if (m_state == State::Idle)
        return;
    m_cancelled = true;
    if (m_reply)
        m_reply->abort();
}

void OcrEngineInstaller::installFromNetwork()
{
    if (m_state != State::Idle)
        return;
    const QString app = ocrpaths::appDir();
    // Staging, backup and the final renames all take place in this folder, so a read-only one is
    // reported before anything is fetched. The state never leaves Idle in that case.
    if (!QFileInfo(app).isWritable()) {
        Q_EMIT finished(false, tr("程序目录不可写：%1\n请把 Tessary 装在当前用户可写的位置，或用「指定已下载的引擎目录」手动安装。")
                                   .arg(pathdisplay::forDisplay(app)));
        return;
    }
    m_cancelled = false;
    m_filesTotal = m_filesDone = 0;
    m_bytesTotal = m_bytesDone = 0;
    setState(State::FetchingManifest);
    m_reply = get(manifestUrl());
    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (m_reply != reply)
            return;
        // The deletion waits for the event loop, so the handler below can still read the reply.
        reply->deleteLater();
        onManifestReply(reply);
    });
}

// Must run first in a reply handler: a cancelled reply also carries a network error, which would
// otherwise be reported as a failed download.
bool OcrEngineInstaller::replyEnded()
{
    m_reply = nullptr;
    m_stallTimer->stop();
    if (!m_cancelled)
        return true;
    endCancelled();
    return false;
}

QString OcrEngineInstaller::replyError(const QNetworkReply* reply) const
{
    // Asked first because a stalled reply was aborted by us, and its own error would only say that
    // it was cancelled.
    if (m_stalled)
        return tr("%1 秒内没有收到任何数据").arg(m_stallTimeoutMs / 1000);
    return reply->error() == QNetworkReply::NoError ? QString() : reply->errorString();
}

void OcrEngineInstaller::onManifestReply(QNetworkReply* reply)
{
    if (!replyEnded())
        return;
    if (const QString error = replyError(reply); !error.isEmpty()) {
        fail(tr("获取引擎清单失败：%1\n可改用「从官方手动下载」。").arg(error));
        return;
    }
    const QByteArray body = reply->readAll();
    // The manifest carries every file's digest: only the published one,
    // byte for byte, may steer what is downloaded and run.
    const QString expected = manifestSha256();
    if (expected.isEmpty()) {
        fail(tr("本版本没有内置引擎清单的校验值，无法验证下载，已停止。请改用「指定已下载的引擎目录」手动安装。"));
        return;
    }
    if (QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()) != expected) {
        fail(tr("引擎清单校验失败（SHA-256 不符），可能被中间网络篡改，已停止。"));
        return;
    }
    QJsonParseError perr{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &perr);
    if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
        fail(tr("引擎清单格式错误：%1").arg(perr.errorString()));
        return;
    }
    const QJsonObject root = doc.object();
    const QString version = root.value(QStringLiteral("version")).toString();
    if (version != kEngineVersion) {
        fail(tr("引擎清单版本不符（远端 %1，本程序需要 %2）。").arg(version, kEngineVersion));
        return;
    }
    const QJsonArray files = root.value(QStringLiteral("files")).toArray();
    if (files.isEmpty()) {
        fail(tr("引擎清单为空。"));
        return;
    }
    const QString url = manifestUrl();
    // Keeps everything up to and including the last slash: "a/b/manifest.json" gives "a/b/", to
    // which the entry paths are appended.
    m_baseUrl = url.left(url.lastIndexOf(QLatin1Char('/')) + 1);
    m_pending.clear();
    m_filesTotal = int(files.size());
    m_filesDone = 0;
    m_bytesTotal = 0;
    m_bytesDone = 0;
    int staged = 0;
    // Sorts the entries into done and pending. With files of 10, 20 and 30 bytes and the first one
    // already verified in staging, the counts start at 1 of 3 files and 10 of 60 bytes, with two
    // files pending. One bad entry fails the whole install.
    for (const QJsonValue& v : files) {
        const QJsonObject o = v.toObject();
        Entry e;
        e.path = o.value(QStringLiteral("path")).toString();
        e.bytes = qint64(o.value(QStringLiteral("bytes")).toDouble(0));
        e.sha256 = o.value(QStringLiteral("sha256")).toString().toLower();
        if (e.path.isEmpty() || e.sha256.isEmpty()) {
            fail(tr("引擎清单条目不完整。"));
            return;
        }
        if (pathRefused(e.path)) {
            fail(tr("引擎清单包含非法路径：%1").arg(e.path));
            return;
        }
        m_bytesTotal += e.bytes;
        if (verifyFile(stagingDir() + QLatin1Char('/') + e.path, e)) {
            ++m_filesDone;
            m_bytesDone += e.bytes;
            ++staged;
        } else {
            m_pending.append(e);
        }
    }
    qCInfo(txService).noquote() << QStringLiteral("OCR engine install · %1 file(s), %2 already staged, %3 to fetch")
                                       .arg(m_filesTotal)
                                       .arg(staged)
                                       .arg(m_pending.size());
    setState(State::Downloading);
    Q_EMIT progress(m_filesDone, m_filesTotal, m_bytesDone, m_bytesTotal);
    downloadNext();
}

// Fetches one file per call, in manifest order. When all files were already staged, the first call
// goes straight to finalizeInstall().
void OcrEngineInstaller::downloadNext()
{
    if (m_cancelled) {
        endCancelled();
        return;
    }
    if (m_pending.isEmpty()) {
        finalizeInstall();
        return;
    }
    // Copied, since the entry leaves the list here while the handlers below need it until the
    // reply ends.
    const Entry entry = m_pending.takeFirst();
    m_reply = get(m_baseUrl + entry.path);
    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply, entry](qint64 received, qint64 total) {
        if (m_reply != reply)
            return;
        armStallTimer();
        // More than the manifest's size can only be a wrong or hostile
        // file: stop instead of holding it all in memory.
        if (received > entry.bytes || total > entry.bytes) {
            // For an entry of 1000 bytes, 1001 received or announced ends the transfer; an unknown
            // total is -1 and passes. The flag comes before abort(), whose finished signal leads
            // onFileReply() to check it ahead of the network error.
            m_oversize = true;
            reply->abort();
            return;
        }
        // Bytes in flight are only shown, not added to m_bytesDone: that grows once the file is
        // verified, so nothing is counted twice.
        Q_EMIT progress(m_filesDone, m_filesTotal, m_bytesDone + received, m_bytesTotal);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, entry] {
        if (m_reply != reply)
            return;
        reply->deleteLater();
        onFileReply(reply, entry);
    });
}

void OcrEngineInstaller::onFileReply(QNetworkReply* reply, const Entry& entry)
{
    if (!replyEnded())
        return;
    if (m_oversize) {
        fail(tr("%1 校验失败（文件大小或哈希不符），可能下载不完整或被中间网络篡改。再点一次「下载」重试。").arg(entry.path));
        return;
    }
    if (const QString error = replyError(reply); !error.isEmpty()) {
        fail(tr("下载 %1 失败：%2\n再点一次「下载」会从断点继续。").arg(entry.path, error));
        return;
    }
    // The file is written only after its reply has ended without error, so resuming works by whole
    // files: an interrupted one is fetched again from its start.
    const QByteArray body = reply->readAll();
    const QString target = stagingDir() + QLatin1Char('/') + entry.path;
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder)) {
        fail(tr("无法创建目录：%1").arg(pathdisplay::forDisplay(folder)));
        return;
    }
    QFile f(target);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(tr("无法写入：%1").arg(pathdisplay::forDisplay(target)));
        return;
    }
    f.write(body);
    f.close();
    // Reads the file back from disk, so a short or failed write is caught here as well as a wrong
    // download.
    if (!verifyFile(target, entry)) {
        QFile::remove(target);
        fail(tr("%1 校验失败（文件大小或哈希不符），可能下载不完整或被中间网络篡改。再点一次「下载」重试。").arg(entry.path));
        return;
    }
    ++m_filesDone;
    m_bytesDone += entry.bytes;
    Q_EMIT progress(m_filesDone, m_filesTotal, m_bytesDone, m_bytesTotal);
    downloadNext();
}

// Serves both for files staged earlier and for fresh ones. The size is compared first, which
// spares hashing a file that cannot match. entry.sha256 must be lower case, as onManifestReply()
// makes it.
bool OcrEngineInstaller::verifyFile(const QString& path, const Entry& entry)
{
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile() || fi.size() != entry.bytes)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return false;
    return QString::fromLatin1(hash.result().toHex()) == entry.sha256;
}

void OcrEngineInstaller::finalizeInstall()
{
    setState(State::Finalizing);
    const QString staging = stagingDir();
    const QString exe = findEngineExeIn(staging);
    if (exe.isEmpty()) {
        fail(tr("下载完成，但未在引擎包里找到可执行文件 —— 清单可能有误。"));
        return;
    }
    // The manifest carries no permissions: the engine program has to be
    // runnable once it is in place.
    makeExecutable(exe);
    replaceInstalled([staging](const QString& dir, QString* error) {
        if (QDir().rename(staging, dir))
            return true;
        *error = tr("无法把引擎移动到 %1。").arg(dir);
        return false;
    });
}

// Works in the order backup, put, then clean up or roll back. `put` finds no install folder when
// it is called, and must leave none behind when it returns false: the backup could not be renamed
// onto an existing folder.
void OcrEngineInstaller::replaceInstalled(const std::function<bool(const QString& dir, QString* error)>& put)
{
    const QString dir = installDir();
    const QString backup = dir + QStringLiteral(".old");
    bool madeBackup = false;
    if (QFileInfo::exists(dir)) {
        // A backup left by an earlier run would block the rename below.
        QDir(backup).removeRecursively();
        if (!QDir().rename(dir, backup)) {
            fail(tr("无法替换已有引擎目录（可能正在被占用）：%1").arg(pathdisplay::forDisplay(dir)));
            return;
        }
        madeBackup = true;
    }
    QString error;
    if (put(dir, &error)) {
        if (madeBackup)
            QDir(backup).removeRecursively();
        succeed();
        return;
    }
    if (madeBackup)
        QDir().rename(backup, dir);
    fail(error);
}

// Runs to its end inside this call, without the network or the staging folder. The source is
// checked before the installed engine is touched, and the program has to lie directly in it.
void OcrEngineInstaller::installFromDirectory(const QString& source)
{
    if (m_state != State::Idle)
        return;
    if (findEngineExeIn(source).isEmpty()) {
        Q_EMIT finished(false, tr("这个目录里没有找到引擎程序（RapidOCR-json）。\n请选择解压后**包含 RapidOCR-json 与 models 文件夹**的那一层目录。"));
        return;
    }
    setState(State::Finalizing);
    replaceInstalled([source](const QString& dir, QString* error) {
        QString copyError;
        if (copyDirRecursive(source, dir, &copyError)) {
            const QString exe = findEngineExeIn(dir);
            // A program that can already run keeps the permissions it was copied with.
            if (!exe.isEmpty() && !QFileInfo(exe).isExecutable())
                makeExecutable(exe);
            return true;
        }
        // Clears the partial copy so that replaceInstalled() can move the old engine back.
        QDir(dir).removeRecursively();
        *error = tr("拷贝引擎失败：%1").arg(copyError);
        return false;
    });
}

// Refused with false while an install runs. The result speaks for the install folder alone: true
// when there was none, and unaffected by a staging folder that could not be removed.
bool OcrEngineInstaller::uninstall()
{
    if (m_state != State::Idle)
        return false;
    bool ok = true;
    const QString dir = installDir();
    if (QFileInfo::exists(dir))
        ok = QDir(dir).removeRecursively();
    if (QFileInfo::exists(stagingDir()))
        QDir(stagingDir()).removeRecursively();
    // Also after a failed removal, since part of the engine may be gone by then.
    LocalOcrEngine::instance().refresh();
    return ok;
}

}  // namespace tessary
