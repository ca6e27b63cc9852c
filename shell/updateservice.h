#pragma once

// Finds out whether a newer release exists, downloads its package and hands
// it over. Reads a small JSON manifest from the release endpoint, compares its
// version with ours, keeps the offer, streams the package into the temporary
// folder with progress figures, and reports through a phase and signals. It
// shows nothing itself.
//
// What comes from the manifest is outside input: the download address must be
// an absolute https URL, the package file name is built from the parsed
// version numbers only, the body is capped and checked against the announced
// size (and SHA-256 when given) before it counts as downloaded, and both
// requests give up when the server stalls.

#include "core/quitnetwork.h"
#include "core/singleton.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace tessary {

namespace atomicfile {
class AtomicFile;
}

class UpdateService : public QObject, public Singleton<UpdateService> {
    Q_OBJECT
public:
    enum Phase { Idle = 0, Checking = 1, Available = 2, Downloading = 3, Ready = 4, Installing = 5 };
    Q_ENUM(Phase)

    struct Semver {
        int major = -1;
        int minor = -1;
        int patch = -1;
    };

    UpdateService();
    ~UpdateService() override;

    void checkManually();
    void checkOnStartup();
    void downloadUpdate();
    void cancelDownload();
    // No installer can be started on this platform: shows the downloaded
    // package in the file manager and keeps running in Ready.
    void installAndRestart();
    void skipVersion(const QString& version);
    bool isVersionSkipped(const QString& version) const;
    QDateTime lastCheckAt() const;
    // Why the last check that got this far failed; empty after a check that
    // succeeded (or before any check).
    // Worded in the interface language of the moment it is asked for.
    QString lastFailure() const { return m_lastFailure ? m_lastFailure() : QString(); }

    static QString currentVersion();
    static Semver parseSemver(const QString& text);
    static int compareVersion(const QString& a, const QString& b);
    // Absolute https with a host; anything else is refused.
    bool isAcceptableDownloadUrl(const QString& text) const;
    // The file name of the download address's last path part, cleaned to a
    // plain name; "Tessary-v<major>.<minor>.<patch>" when nothing usable is
    // left. Empty when the version has no x.y.z.
    static QString packageFileName(const QString& version, const QString& url);
    // The manifest address in force (built-in, or the developer override).
    static QString manifestUrl();

    // A manifest body as the server sent it, read and checked. `error`: the
    // body is no manifest; `refusal`: it announces a newer version (cmp > 0)
    // at an address or with a checksum we would not use.
    struct Manifest {
        QString error, refusal;
        QString version, notes, url, pubDate, sha256;
        qint64 size = 0;
        int cmp = 0;  // compareVersion(version, currentVersion())
    };
    Manifest readManifest(const QByteArray& body) const;

    qint64 downloadEtaSeconds() const;

    Phase phase() const { return m_phase; }
    QString latestVersion() const { return m_latestVersion; }
    QString downloadUrl() const { return m_downloadUrl; }
    // Plain text from the manifest: show it as plain text, never as markup.
    QString notes() const { return m_notes; }
    QString pubDate() const { return m_pubDate; }
    qint64 packageSize() const { return m_packageSize; }
    QString downloadedPath() const { return m_downloadedPath; }
    qint64 downloadReceived() const { return m_received; }
    qint64 downloadTotal() const { return m_total; }
    double downloadBytesPerSec() const { return m_speed; }

    void setPhase(Phase phase, int pct);

    // The notices start-up shows for the Ready and Installing phases, saying
    // what really happens here (nothing installs itself, nothing restarts).
    static QString readyNoticeTitle();
    // The notice of a finished download; "verified" only when the package
    // was checked against the manifest's checksum.
    static QString readyNoticeText(bool verified);
    // Whether the downloaded package was checked against a checksum.
    bool packageVerified() const { return !m_packageSha256.isEmpty(); }
    static QString installingNoticeTitle();
    static QString installingNoticeText();

    // Inactivity limit of each request and the whole-request limit of the
    // manifest check, in ms.
    void setTimeouts(int manifestTransferMs, int manifestTotalMs, int downloadTransferMs);
    // Test hooks: let http://127.0.0.1 (loopback only) pass the address check,
    // and replace the file-manager hand-off. Never set by the program itself.
    void setLoopbackHttpAllowedForTests(bool allowed) { m_allowLoopbackHttp = allowed; }
    void setRevealHandlerForTests(std::function<void(const QString&)> reveal);
    void setManifestUrlForTests(const QString& url) { m_testManifestUrl = url; }

Q_SIGNALS:
    void updateAvailable(const QString& latestVersion, const QString& notes,
                         const QString& downloadUrl, const QString& pubDate);
    void noUpdate(const QString& currentVersion);
    void checkFailed(const QString& reason);
    void phaseChanged(tessary::UpdateService::Phase phase, int pct);
    void downloadStats(qint64 received, qint64 total, double bytesPerSec, qint64 etaSeconds);
    void downloadFailed(const QString& reason);
    void downloadCanceled();

private:
    void requestManifest(bool manual);
    void onManifestFinished(QNetworkReply* reply, bool manual, bool tooLarge, bool timedOut);
    void failCheck(std::function<QString()> reason, bool manual);
    void onDownloadProgress(qint64 received, qint64 total);
    void onDownloadReadyRead();
    void onDownloadFinished(QNetworkReply* reply);
    void failDownload(const QString& reason);
    void clearStats();
    bool isBusy() const { return m_phase == Downloading || m_phase == Ready || m_phase == Installing; }
    qint64 downloadCap() const;

    // The network for a request; requestEnded when its reply has finished.
    QNetworkAccessManager* network();
    void requestEnded();

    // Present only while a request runs; a request still running at the
    // quit goes with it (a download's unfinished file goes with the service).
    QuitReleasedNetwork m_network{this, [this] { m_requestsRunning = 0; }};
    int m_requestsRunning = 0;
    Phase m_phase = Idle;
    std::function<QString()> m_lastFailure;
    QString m_latestVersion;
    QString m_downloadUrl;
    QString m_notes;
    QString m_pubDate;
    qint64 m_packageSize = 0;
    QString m_packageSha256;
    QString m_downloadedPath;
    QPointer<QNetworkReply> m_reply;
    bool m_cancelRequested = false;
    qint64 m_received = 0;
    qint64 m_total = 0;
    double m_speed = 0;
    QElapsedTimer m_clock;
    qint64 m_lastSampleMs = 0;
    qint64 m_lastSampleBytes = 0;

    // The package being written whole; present only while a download runs.
    std::unique_ptr<atomicfile::AtomicFile> m_file;
    std::unique_ptr<QCryptographicHash> m_hash;
    qint64 m_written = 0;
    QString m_targetPath;
    QString m_downloadError;  // set when the body was refused while it arrived

    int m_manifestTransferMs = 15000;
    int m_manifestTotalMs = 30000;
    int m_downloadTransferMs = 30000;
    bool m_allowLoopbackHttp = false;
    QString m_testManifestUrl;
    std::function<void(const QString&)> m_reveal;
};

}  // namespace tessary
