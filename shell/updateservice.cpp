/*
 * Finds out whether a newer version exists, downloads its package and hands the file to the
 * desktop. A check fetches a small JSON manifest, compares its version with the running one and
 * keeps the offer only if its address and checksum are usable; a download streams that offer into
 * a temporary file that gets its real name only after the size and hash checks. Each step ends in
 * setPhase(), then in a signal with the outcome, so listeners see the new phase first. Both
 * requests share one counted network manager, and the time of the last check and the skipped
 * version live in the configuration.
 */
#include "shell/updateservice.h"

#include "core/atomicfile.h"
#include "core/configmanager.h"
#include "core/desktopintegration.h"
#include "core/identity.h"
#include "core/logging.h"
#include "core/pathdisplay.h"
#include "shell/devbuild.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

#include <cmath>
#include <limits>

#ifndef TESSARY_UPDATE_MANIFEST_URL
// Only the default: a build that defines the macro itself supplies another address.
#define TESSARY_UPDATE_MANIFEST_URL "https://releases.example.org/tessary/update.json"
#endif

namespace tessary {

namespace {

// The package could not be written, and why ("磁盘已满" for a full disk).
QString cannotWriteText(const QString& path, const QString& why)
{
    // Both values go in with one arg() call, so a "%2" that happens to be in the path is not taken
    // for the second placeholder.
    return UpdateService::tr("无法写入临时文件：%1（%2）").arg(pathdisplay::forDisplay(path), why);
}

// Where earlier versions kept the checker's record (Qt's per-user file).
constexpr char kLastCheckKey[] = "update/lastCheckAt";
constexpr char kSkippedKey[] = "update/skippedVersion";
// One millisecond less than 24 hours, to suit the ">" in checkOnStartup(): a gap of exactly
// 86400000 ms is enough for a new check, 86399999 is not.
constexpr qint64 kDayMs = 86399999;
// A manifest is a few hundred bytes; anything far larger is not one.
constexpr qint64 kManifestMaxBytes = 256 * 1024;
// Room above the announced size (headers are not counted, but a server that
// rounds its figure should not fail us); without a size, a hard ceiling.
constexpr qint64 kSizeMargin = 64 * 1024;
// 512 MiB, or 536870912 bytes.
constexpr qint64 kUnknownSizeCap = 512LL * 1024 * 1024;

// Digits beyond the range of int count as 0 instead of failing the parse, so "99999999999.1.2"
// reads as 0.1.2.
int groupValue(const QString& digits)
{
    bool ok = false;
    const int v = digits.toInt(&ok);
    return ok ? v : 0;
}

// A member of the wrong type counts as absent: a manifest with the number 3 as its version is
// reported as having no version.
QString stringMember(const QJsonObject& obj, const char* key)
{
    const QJsonValue v = obj.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// Accepts the name "localhost" in any case, or a literal loopback address. Other names are not
// looked up: they make a null QHostAddress and are turned down.
bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress addr(host);
    return !addr.isNull() && addr.isLoopback();
}

}  // namespace

UpdateService::UpdateService()
    : m_reveal([](const QString& path) { revealFileInManager(path); })
{
    // Registered by name so that the phase can travel through queued signal connections as well.
    qRegisterMetaType<UpdateService::Phase>("tessary::UpdateService::Phase");
    // Earlier versions kept the checker's record in Qt's own per-user file,
    // where reset, wipe and export never saw it: it moves to config.ini once.
    QSettings old;
    if (old.contains(QLatin1String(kLastCheckKey)) || old.contains(QLatin1String(kSkippedKey))) {
        ConfigManager& config = ConfigManager::instance();
        // An old value only fills a gap; what config.ini already holds is newer and wins.
        if (config.updateLastCheckAt() <= 0)
            config.setUpdateLastCheckAt(old.value(QLatin1String(kLastCheckKey), 0).toLongLong());
        if (config.updateSkippedVersion().isEmpty())
            config.setUpdateSkippedVersion(old.value(QLatin1String(kSkippedKey)).toString());
        // Removing the old keys is what makes this run once: the test above fails at the next
        // start.
        old.remove(QLatin1String(kLastCheckKey));
        old.remove(QLatin1String(kSkippedKey));
    }
}

UpdateService::~UpdateService() = default;

// Each call counts as one running request, so call it only when starting one and pair it with a
// requestEnded() after its reply has finished. Otherwise the manager is never given back, or is
// given back too soon.
QNetworkAccessManager* UpdateService::network()
{
    ++m_requestsRunning;
    return m_network.get();
}

void UpdateService::requestEnded()
{
    // The network stack (its thread, connection and TLS caches) is made for
    // a request and given back once none runs: the check runs once a day,
    // and an idle tray holds none of it in between.
    if (--m_requestsRunning > 0)
        return;
    m_network.releaseLater();
}

// The version set on the application wins; the built-in one stands in when none is set.
QString UpdateService::currentVersion()
{
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QString::fromLatin1(identity::kVersion) : v;
}

UpdateService::Semver UpdateService::parseSemver(const QString& text)
{
    // Not anchored, so a prefix or suffix does no harm: "v1.4.2-beta" reads as 1.4.2, the same as
    // the final 1.4.2. "1.4" has too few numbers and does not match.
    static const QRegularExpression sRe(QStringLiteral("(\\d+)\\.(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch m = sRe.match(text.trimmed());
    // Without a match the default Semver is returned; callers recognise it by its negative major.
    if (!m.hasMatch())
        return {};
    return {groupValue(m.captured(1)), groupValue(m.captured(2)), groupValue(m.captured(3))};
}

// Returns 1 when a is newer, -1 when older and 0 when equal. A text that cannot be parsed also
// gives 0, so a strange version is never taken for an update.
int UpdateService::compareVersion(const QString& a, const QString& b)
{
    const Semver x = parseSemver(a);
    const Semver y = parseSemver(b);
    if (x.major < 0 || y.major < 0)
        return 0;
    const int xs[] = {x.major, x.minor, x.patch};
    const int ys[] = {y.major, y.minor, y.patch};
    for (int i = 0; i < 3; ++i) {
        // Compares as numbers, and the first difference decides: 1.10.0 against 1.9.5 stops at 10
        // > 9 and gives 1, where a text comparison would say the opposite.
        if (xs[i] != ys[i])
            return xs[i] > ys[i] ? 1 : -1;
    }
    return 0;
}

// Wants an absolute https address with a host and without a user name or password in it. Used both
// when a manifest is read and again just before the download.
bool UpdateService::isAcceptableDownloadUrl(const QString& text) const
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // Plain http passes only with the loopback switch on, and then only to this machine.
    return m_allowLoopbackHttp && url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

// Returns an empty name only when the version cannot be parsed; downloadUpdate() then refuses the
// offer.
QString UpdateService::packageFileName(const QString& version, const QString& url)
{
    const Semver v = parseSemver(version);
    if (v.major < 0)
        return {};
    // The address's own last path part, so a .tar.gz stays a .tar.gz; never a
    // path, a hidden name or a control character, whatever the address holds.
    QString name = QUrl(url).path(QUrl::FullyDecoded);
    // Cuts after the last slash or backslash. The path is decoded first, so an encoded slash is
    // cut as well. With neither present both searches give -1, and -1 + 1 keeps the whole name.
    name = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    name = name.trimmed();
    // Trims again after each dot, so ". .name" also ends as "name"; a name of dots alone becomes
    // empty and takes the fallback below.
    while (name.startsWith(QLatin1Char('.')))
        name = name.mid(1).trimmed();
    constexpr int kMaxNameBytes = 200;  // well inside every file system's limit
    // Counts UTF-8 bytes, not characters: 70 Chinese characters are 210 bytes and too long. The
    // fallback is built from the parsed numbers alone, for example "Tessary-v2.1.0".
    if (name.isEmpty() || name.toUtf8().size() > kMaxNameBytes)
        name = QStringLiteral("Tessary-v%1.%2.%3").arg(v.major).arg(v.minor).arg(v.patch);
    return name;
}

QString UpdateService::manifestUrl()
{
    const QString builtIn = QStringLiteral(TESSARY_UPDATE_MANIFEST_URL);
    // The environment variable counts in development builds only; any other build uses the
    // built-in address whatever the environment says.
    if (!shell::isDevBuild())
        return builtIn;
    const QString over = qEnvironmentVariable("TESSARY_UPDATE_MANIFEST");
    if (over.isEmpty())
        return builtIn;
    qCWarning(txService).noquote() << QStringLiteral("Update manifest OVERRIDDEN (dev build) → %1").arg(over);
    return over;
}

// The values are read when a request starts, so they apply from the next one on.
void UpdateService::setTimeouts(int manifestTransferMs, int manifestTotalMs, int downloadTransferMs)
{
    m_manifestTransferMs = manifestTransferMs;
    m_manifestTotalMs = manifestTotalMs;
    m_downloadTransferMs = downloadTransferMs;
}

void UpdateService::setRevealHandlerForTests(std::function<void(const QString&)> reveal)
{
    m_reveal = std::move(reveal);
}

// The field is set before the signal, so a slot that asks the service for its phase gets the new
// one; the dialog's statistics depend on that. A pct of -1 means there is no percentage.
void UpdateService::setPhase(Phase phase, int pct)
{
    m_phase = phase;
    Q_EMIT phaseChanged(phase, pct);
}

// There is room for one version: skipping another replaces it.
void UpdateService::skipVersion(const QString& version)
{
    if (version.isEmpty())
        return;
    ConfigManager::instance().setUpdateSkippedVersion(version);
    qCInfo(txService) << "Update version skipped:" << version;
}

bool UpdateService::isVersionSkipped(const QString& version) const
{
    if (version.isEmpty())
        return false;
    // Compares the exact text, so "2.1.0" and "v2.1.0" are different versions here, although
    // compareVersion() calls them equal.
    return ConfigManager::instance().updateSkippedVersion() == version;
}

QDateTime UpdateService::lastCheckAt() const
{
    const qint64 ms = ConfigManager::instance().updateLastCheckAt();
    // No recorded check gives an invalid QDateTime, not the year 1970.
    if (ms <= 0)
        return {};
    return QDateTime::fromMSecsSinceEpoch(ms);
}

void UpdateService::checkManually()
{
    requestManifest(true);
}

// The automatic check, at most one in 24 hours counted from the last check of either kind. Its
// failures and "no update" results are not signalled, since requestManifest() gets false.
void UpdateService::checkOnStartup()
{
    if (shell::isDevBuild()) {
        qCInfo(txService) << "Update check skipped · dev build (manual check still works)";
        return;
    }
    const qint64 last = ConfigManager::instance().updateLastCheckAt();
    const qint64 since = QDateTime::currentMSecsSinceEpoch() - last;
    if (last <= 0 || since > kDayMs) {
        requestManifest(false);
        return;
    }
    qCInfo(txService).noquote()
        << QStringLiteral("Update check throttled · last %1h ago").arg(double(since) / 3600000.0, 0, 'f', 1);
}

// Starts the check and returns at once; the answer arrives in onManifestFinished(). The manual
// flag travels along and decides there whether the user is told about a failure, an up-to-date
// version or a skipped one.
void UpdateService::requestManifest(bool manual)
{
    // The request is dropped, not queued, so a running job keeps its phase and its files.
    if (isBusy()) {
        qCInfo(txService) << "Update check skipped · phase busy";
        return;
    }
    m_lastFailure = nullptr;
    setPhase(Checking, -1);

    const QString address = m_testManifestUrl.isEmpty() ? manifestUrl() : m_testManifestUrl;
    QNetworkRequest req{QUrl(address)};
    req.setHeader(QNetworkRequest::UserAgentHeader,
                  QStringLiteral("Tessary/%1 (UpdateChecker)").arg(currentVersion()));
    // Follows redirects, but never from https to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Goes past any cache, so an old manifest cannot hide a new version.
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setTransferTimeout(m_manifestTransferMs);
    qCInfo(txService).noquote() << QStringLiteral("Update check · GET %1 · manual=%2")
                                       .arg(address, manual ? QStringLiteral("true") : QStringLiteral("false"));

    QNetworkReply* reply = network()->get(req);
    // A server that trickles bytes would never trip the inactivity limit, so
    // the whole request has a deadline too; an oversized body is cut short.
    auto tooLarge = std::make_shared<bool>(false);
    // Shared pointers, because the lambdas run after this function has returned and the last one
    // reads what the others wrote.
    auto timedOut = std::make_shared<bool>(false);
    // A child of the reply, so it goes away with it and cannot fire later.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        // The flag is set first because abort() makes the reply finish, and the finished handler
        // reads it.
        reply->abort();
    });
    deadline->start(m_manifestTotalMs);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64) {
        // The limit is 262144 bytes; the flag also keeps further progress signals from aborting a
        // second time.
        if (received > kManifestMaxBytes && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, manual, tooLarge, timedOut] {
        onManifestFinished(reply, manual, *tooLarge, *timedOut);
        // Counted down only after the handler. If a slot starts a download from within it, the
        // count goes from 1 to 2 and back to 1, and the manager stays for the new request.
        requestEnded();
    });
}

// Takes the reason as a function, so the text can be made again later in another language. It is
// stored before the phase changes, and only a manual check signals it.
void UpdateService::failCheck(std::function<QString()> reason, bool manual)
{
    m_lastFailure = std::move(reason);
    setPhase(Idle, -1);
    if (manual)
        Q_EMIT checkFailed(m_lastFailure());
}

namespace {

// What went wrong on the way to the server, in our own words where the
// kind is a common one, so the reason can be worded again in another
// interface language; the toolkit's own text for the rest.
QString networkDetail(QNetworkReply::NetworkError code, bool stalled, const QString& host, int status,
                      const QString& toolkitText)
{
    // Comes first, as the error code of an aborted request would only say that it was cancelled.
    if (stalled)
        return UpdateService::tr("服务器长时间没有响应");
    switch (code) {
    case QNetworkReply::HostNotFoundError:
        return UpdateService::tr("找不到主机 %1").arg(host);
    case QNetworkReply::ConnectionRefusedError:
        return UpdateService::tr("%1 拒绝连接").arg(host);
    case QNetworkReply::SslHandshakeFailedError:
        return UpdateService::tr("与 %1 的安全连接（TLS）失败").arg(host);
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return UpdateService::tr("代理服务器连接失败");
    default:
        break;
    }
    // Reached only for errors not named above: a 404 answer is reported as HTTP 404.
    if (status >= 400)
        return UpdateService::tr("服务器返回 HTTP %1").arg(status);
    return toolkitText;
}

}  // namespace

// Turns the body into one of four results, which the caller tests in this order: an error when it
// is no manifest, cmp of 0 or less when there is nothing newer, a refusal when a newer version has
// an unusable address or checksum, and otherwise an offer.
UpdateService::Manifest UpdateService::readManifest(const QByteArray& body) const
{
    Manifest m;
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &perr);
    if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
        m.error = tr("更新清单格式错误：%1").arg(perr.errorString());
        qCWarning(txService).noquote() << "Update manifest parse failed:" << m.error << "· body ="
                                       << QString::fromUtf8(body.left(200));
        return m;
    }
    const QJsonObject obj = doc.object();
    m.version = stringMember(obj, "version");
    m.notes = stringMember(obj, "notes");
    m.url = stringMember(obj, "download_url").trimmed();
    m.pubDate = stringMember(obj, "pub_date");
    const QJsonValue sizeValue = obj.value(QLatin1String("size"));
    if (sizeValue.isDouble()) {
        const double d = std::trunc(sizeValue.toDouble());
        // 0 stands for "size unknown" and covers negative and non-finite values. Huge ones are
        // clamped before the cast, since converting a double outside the range of qint64 is
        // undefined. The fraction is already gone: 1048576.7 becomes 1048576.
        m.size = d <= 0 || !std::isfinite(d) ? 0 : d >= 9.0e18 ? std::numeric_limits<qint64>::max() : qint64(d);
    }
    // Lower case, to match the text that toHex() produces when the finished download is compared.
    m.sha256 = stringMember(obj, "sha256").trimmed().toLower();

    if (m.version.isEmpty()) {
        m.error = tr("更新清单缺少 version 字段");
        return m;
    }
    m.cmp = compareVersion(m.version, currentVersion());
    qCInfo(txService).noquote() << QStringLiteral("Update check · local=%1 remote=%2 cmp=%3")
                                       .arg(currentVersion(), m.version)
                                       .arg(m.cmp);
    // An old or equal version stops here, so a flaw in its address or checksum is not reported to
    // a user who needs no update.
    if (m.cmp <= 0)
        return m;
    // Nothing from a manifest whose address or checksum we would not use is kept.
    if (!isAcceptableDownloadUrl(m.url)) {
        m.refusal = tr("更新清单格式错误：%1").arg(tr("下载地址不是有效的 https 地址"));
        qCWarning(txService).noquote() << "Update manifest refused:" << m.refusal
                                       << "· download_url =" << m.url.left(200);
        return m;
    }
    static const QRegularExpression sHex(QStringLiteral("^[0-9a-f]{64}$"));
    // A missing checksum is allowed; only a malformed one is refused. Without one, the download is
    // checked by size alone, if that is given.
    if (!m.sha256.isEmpty() && !sHex.match(m.sha256).hasMatch()) {
        m.refusal = tr("更新清单格式错误：%1").arg(tr("sha256 不是 64 位十六进制"));
        qCWarning(txService).noquote() << "Update manifest refused:" << m.refusal;
    }
    return m;
}

void UpdateService::onManifestFinished(QNetworkReply* reply, bool manual, bool tooLarge, bool timedOut)
{
    reply->deleteLater();
    // Recorded whatever the outcome, so a failed check also holds back the automatic one for a
    // day.
    ConfigManager::instance().setUpdateLastCheckAt(QDateTime::currentMSecsSinceEpoch());

    // Tested before the network error, because the abort that enforces the limit leaves an error
    // on the reply too.
    if (tooLarge) {
        auto reason = [] {
            return tr("更新清单格式错误：%1").arg(tr("内容超过 %1 KB，不是更新清单").arg(kManifestMaxBytes / 1024));
        };
        qCWarning(txService).noquote() << "Update manifest parse failed:" << reason();
        failCheck(reason, manual);
        return;
    }
    if (reply->error() != QNetworkReply::NoError || timedOut) {
        // An inactivity or deadline abort reads as "Operation canceled"; say what happened.
        const bool stalled = timedOut || reply->error() == QNetworkReply::OperationCanceledError;
        // These are copied out because the reason function outlives the reply, which is deleted
        // soon after this handler.
        const QNetworkReply::NetworkError code = reply->error();
        const QString host = reply->url().host();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString toolkitText = reply->errorString();
        auto reason = [=] {
            return tr("网络异常，无法连接更新服务器：%1").arg(networkDetail(code, stalled, host, status, toolkitText));
        };
        qCWarning(txService).noquote() << "Update check failed:" << reason() << "·" << toolkitText;
        failCheck(reason, manual);
        return;
    }

    const Manifest m = readManifest(reply->readAll());
    if (!m.error.isEmpty()) {
        failCheck([error = m.error] { return error; }, manual);
        return;
    }
    if (m.cmp <= 0) {
        setPhase(Idle, -1);
        if (manual)
            Q_EMIT noUpdate(currentVersion());
        return;
    }
    if (!m.refusal.isEmpty()) {
        failCheck([refusal = m.refusal] { return refusal; }, manual);
        return;
    }
    // The whole offer is stored before the phase and the signal, as the dialog reads it back from
    // the service. The returns above leave an earlier offer untouched.
    m_latestVersion = m.version;
    m_downloadUrl = m.url;
    m_notes = m.notes;
    m_pubDate = m.pubDate;
    m_packageSize = m.size;
    m_packageSha256 = m.sha256;
    setPhase(Available, -1);
    // Skipping only silences the automatic check's signal. The phase is Available all the same,
    // and a manual check announces the version again.
    if (manual || !isVersionSkipped(m.version)) {
        Q_EMIT updateAvailable(m.version, m.notes, m.url, m.pubDate);
    } else {
        qCInfo(txService).noquote() << QStringLiteral("Update %1 available but skipped by user").arg(m.version);
    }
}

// The most bytes a download may write: for an announced 10000000 bytes it is 10065536. Next to the
// top of qint64 the margin is left out, as the sum would overflow.
qint64 UpdateService::downloadCap() const
{
    if (m_packageSize > 0)
        return m_packageSize > std::numeric_limits<qint64>::max() - kSizeMargin ? m_packageSize
                                                                             : m_packageSize + kSizeMargin;
    return kUnknownSizeCap;
}

// Both a new download and an abandoned one come through here, so no old figures show up in the
// next.
void UpdateService::clearStats()
{
    m_received = 0;
    m_total = 0;
    m_speed = 0;
    m_lastSampleMs = 0;
    m_lastSampleBytes = 0;
}

// Prepares the file and the hash before sending the request, so data can be written from the first
// chunk on. Ends in Ready, or back in Available with downloadFailed or downloadCanceled.
void UpdateService::downloadUpdate()
{
    if (m_downloadUrl.isEmpty()) {
        qCWarning(txService) << "downloadUpdate called with no pending url";
        return;
    }
    if (isBusy())
        return;
    const QString name = packageFileName(m_latestVersion, m_downloadUrl);
    if (name.isEmpty() || !isAcceptableDownloadUrl(m_downloadUrl)) {
        qCWarning(txService) << "downloadUpdate refused · offer incomplete";
        return;
    }
    m_targetPath = QDir(QDir::tempPath()).filePath(name);
    qCInfo(txService).noquote() << QStringLiteral("Update download · GET %1 → %2").arg(m_downloadUrl, m_targetPath);

    m_cancelRequested = false;
    clearStats();
    m_clock.start();
    m_downloadError.clear();
    m_written = 0;
    m_hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    // Written whole, under a hidden name until it is complete and checked:
    // a full disk or a failed check leaves nothing (and no older file of
    // that name replaced), and a link planted at the name is not followed.
    m_file = std::make_unique<atomicfile::AtomicFile>(m_targetPath);
    QString why;
    const bool opened = m_file->open(&why);
    // Set even if the file could not be opened, so a failure takes the same path for listeners as
    // a later one: Downloading, then Available, then the reason.
    setPhase(Downloading, 0);
    if (!opened) {
        m_file.reset();
        failDownload(cannotWriteText(m_targetPath, why));
        return;
    }

    QNetworkRequest req{QUrl(m_downloadUrl)};
    req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tessary/%1 (Updater)").arg(currentVersion()));
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Limits silence, not the whole transfer, so a slow but steady download may take as long as it
    // needs.
    req.setTransferTimeout(m_downloadTransferMs);
    QNetworkReply* reply = network()->get(req);
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, &UpdateService::onDownloadProgress);
    connect(reply, &QNetworkReply::readyRead, this, &UpdateService::onDownloadReadyRead);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        onDownloadFinished(reply);
        requestEnded();
    });
}

void UpdateService::onDownloadReadyRead()
{
    QNetworkReply* reply = m_reply;
    // After the first error the rest of the data is ignored, which keeps that error as the
    // reported one.
    if (!reply || !m_file || !m_downloadError.isEmpty())
        return;
    const QByteArray chunk = reply->readAll();
    // Checked before writing, so the file never grows past the cap, whatever size the server
    // announces.
    if (m_written + chunk.size() > downloadCap()) {
        // The error is set before abort(), since onDownloadFinished() can run inside that call and
        // needs it to tell this from a stall. It may also have dropped m_file by then, so nothing
        // may follow but the return.
        m_downloadError = tr("安装包比更新清单里写的大，已停止下载");
        reply->abort();
        return;
    }
    QString why;
    if (!m_file->write(chunk, &why)) {
        m_downloadError = cannotWriteText(m_targetPath, why);
        reply->abort();
        return;
    }
    // Hashes just what was written and in the same order, so the checksum covers the file without
    // reading it again.
    m_hash->addData(chunk);
    m_written += chunk.size();
}

void UpdateService::onDownloadProgress(qint64 received, qint64 total)
{
    if (!m_downloadError.isEmpty() || m_phase != Downloading)
        return;
    m_received = received;
    m_total = total;
    const qint64 t = m_clock.isValid() ? m_clock.elapsed() : 0;
    // Takes a speed sample at most every 500 ms; shorter gaps would make the figure jump and could
    // divide by zero.
    if (t - m_lastSampleMs >= 500) {
        const double instant = double(received - m_lastSampleBytes) * 1000.0 / double(t - m_lastSampleMs);
        // Smooths the speed: after 1000000 bytes a second, a sample of 2000000 moves it to
        // 1350000. The first sample is taken as it is.
        m_speed = m_speed <= 0 ? instant : instant * 0.35 + m_speed * 0.65;
        m_lastSampleMs = t;
        m_lastSampleBytes = received;
    }
    Q_EMIT downloadStats(received, total, m_speed, downloadEtaSeconds());
    if (total > 0)
        setPhase(Downloading, int(received * 100 / total));
}

// Gives -1 while the total or the speed is unknown. The added second keeps the result above 0
// while bytes remain: 2500 bytes at 1000 a second give 2 + 1 = 3.
qint64 UpdateService::downloadEtaSeconds() const
{
    if (m_total <= 0 || m_speed <= 0)
        return -1;
    const qint64 left = m_total - m_received;
    if (left <= 0)
        return 0;
    return qint64(double(left) / m_speed) + 1;
}

// The common end of a failed download. Dropping the file uncommitted leaves nothing at the target
// path. Available comes before the reason because the dialog resets its view on the phase and
// would wipe a text shown earlier.
void UpdateService::failDownload(const QString& reason)
{
    m_file.reset();
    m_hash.reset();
    qCWarning(txService).noquote() << "Update download failed:" << reason;
    clearStats();
    setPhase(Available, -1);
    Q_EMIT downloadFailed(reason);
}

void UpdateService::onDownloadFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    // A reply that is no longer the current one must not touch the state of a newer download.
    if (reply != m_reply)
        return;
    // Whatever is still buffered belongs to the file (or to the cap check).
    if (reply->error() == QNetworkReply::NoError && m_downloadError.isEmpty() && reply->bytesAvailable() > 0)
        onDownloadReadyRead();
    // Cleared only after the last read, because onDownloadReadyRead() takes its data from m_reply.
    m_reply.clear();

    // Tested first: a cancelled request also carries an error, and would otherwise be reported as
    // a failure.
    if (m_cancelRequested) {
        m_cancelRequested = false;
        m_file.reset();
        m_hash.reset();
        clearStats();
        qCInfo(txService) << "Update download canceled by user";
        setPhase(Available, -1);
        Q_EMIT downloadCanceled();
        return;
    }
    if (!m_downloadError.isEmpty()) {
        failDownload(m_downloadError);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        // The user's cancel and our own aborts have been dealt with above, so a cancelled
        // operation here is the transfer timeout.
        const bool stalled = reply->error() == QNetworkReply::OperationCanceledError;
        failDownload(stalled ? tr("服务器长时间没有发送数据，下载已中止") : reply->errorString());
        return;
    }
    // Exact, unlike the cap: 500 bytes too many fit within the margin but fail here, as does a
    // file cut short.
    if (m_packageSize > 0 && m_written != m_packageSize) {
        failDownload(tr("安装包大小与更新清单不符（收到 %1 字节，应为 %2 字节），已删除").arg(m_written).arg(m_packageSize));
        return;
    }
    if (!m_packageSha256.isEmpty() && QString::fromLatin1(m_hash->result().toHex()) != m_packageSha256) {
        failDownload(tr("安装包校验和与更新清单不符，已删除"));
        return;
    }
    QString why;
    // The last step on purpose: the package appears under its real name only once its size and
    // checksum have passed.
    if (!m_file || !m_file->commit(&why)) {
        m_file.reset();
        failDownload(cannotWriteText(m_targetPath, why));
        return;
    }
    m_file.reset();
    m_hash.reset();
    m_downloadedPath = m_targetPath;
    // Takes the figures from the finished file, since the server may not have sent a total; the
    // dialog shows them as soon as Ready arrives.
    m_total = QFileInfo(m_downloadedPath).size();
    m_received = m_total;
    m_speed = 0;
    qCInfo(txService).noquote() << QStringLiteral("Update downloaded · %1 (%2 bytes)").arg(m_downloadedPath).arg(m_total);
    setPhase(Ready, -1);
}

void UpdateService::cancelDownload()
{
    if (m_phase != Downloading || !m_reply)
        return;
    // Set before abort(), because the finished handler may run inside that call and look for it.
    m_cancelRequested = true;
    m_reply->abort();
}

// Does not install or restart: it shows the package in the file manager and returns to Ready, so
// the user can ask for it again. Installing lasts only as long as the reveal call.
void UpdateService::installAndRestart()
{
    if (m_phase != Ready || m_downloadedPath.isEmpty()) {
        qCWarning(txService) << "installAndRestart called but not Ready";
        return;
    }
    setPhase(Installing, -1);
    // Only our own file goes to the desktop: nothing from the manifest is opened.
    if (m_reveal)
        m_reveal(m_downloadedPath);
    setPhase(Ready, -1);
}

QString UpdateService::readyNoticeTitle()
{
    return tr("Tessary · 新版本已下载");
}

QString UpdateService::readyNoticeText(bool verified)
{
    // "Verified" only when a checksum was there to check the package against.
    return verified ? tr("安装包已下载并校验。此平台不能自动安装：托盘菜单点「重启更新」会在文件管理器中显示安装包，请手动安装。")
                    : tr("安装包已下载，但更新清单没有给出校验和，没能校验它。此平台不能自动安装：托盘菜单点「重启更新」"
                         "会在文件管理器中显示安装包，请手动安装。");
}

QString UpdateService::installingNoticeTitle()
{
    return tr("Tessary · 已显示安装包");
}

// Says that the application keeps running, which matches installAndRestart(): it changes the phase
// and reveals the file, nothing more.
QString UpdateService::installingNoticeText()
{
    return tr("已在文件管理器中打开安装包所在的文件夹。Tessary 不会自动关闭或重启，请手动安装新版本。");
}

}  // namespace tessary
