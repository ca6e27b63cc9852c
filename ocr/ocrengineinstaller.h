#pragma once

// Puts the local OCR engine into the "ocr" folder beside the program: from a
// manifest of files with sizes and SHA-256 digests, downloaded one at a time
// into "ocr.download" (verified files survive a failed attempt, so the next
// one resumes), then swapped into place with the old engine as backup; or by
// copying a folder the user unpacked himself. Also removes an engine. After
// every install and removal the resident engine searches again. GUI thread.

#include "core/quitnetwork.h"
#include "core/singleton.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QNetworkReply;
class QTimer;

namespace tessary {

class OcrEngineInstaller : public QObject, public Singleton<OcrEngineInstaller> {
    Q_OBJECT
public:
    enum class State { Idle = 0, FetchingManifest = 1, Downloading = 2, Finalizing = 3 };
    Q_ENUM(State)

    struct Entry {
        QString path;
        qint64 bytes = 0;
        QString sha256;
    };

    static const QString kEngineVersion;
    // Engine program names that count as an installed engine.
    static const QStringList kNames;
    // A download that receives nothing for this long fails, resumably.
    static constexpr int kStallTimeoutMs = 60000;

    OcrEngineInstaller();
    ~OcrEngineInstaller() override;

    void installFromNetwork();
    void installFromDirectory(const QString& dir);
    void cancel();
    bool uninstall();
    State state() const { return m_state; }

    static QString installDir();
    static QString stagingDir();
    static bool isInstalled();
    static qint64 installedBytes();
    static QString engineVersion() { return kEngineVersion; }
    static bool needsExternalEngine();

    // The manifest address and the SHA-256 its bytes must have.
    static QString manifestUrl();
    static QString manifestSha256();
    // Test-only: another manifest and its digest; empty url: the built-in pair.
    static void setManifestForTests(const QString& url, const QString& sha256);
    // Test-only: a shorter stall limit (0: the built-in one).
    void setStallTimeoutForTests(int ms) { m_stallTimeoutMs = ms > 0 ? ms : kStallTimeoutMs; }

Q_SIGNALS:
    void stateChanged(OcrEngineInstaller::State state);
    void progress(int filesDone, int filesTotal, qint64 bytesDone, qint64 bytesTotal);
    void finished(bool ok, const QString& message);

private:
    void setState(State state);
    void fail(const QString& message);
    void succeed();
    void endCancelled();
    QNetworkReply* get(const QString& url);
    void armStallTimer();
    // A reply has ended and no request is open; false when the user had
    // cancelled it (and the cancel is told).
    bool replyEnded();
    // Why an ended reply failed, in words: the stall, else the network's own
    // error; empty when it came in whole.
    QString replyError(const QNetworkReply* reply) const;
    void onManifestReply(QNetworkReply* reply);
    void downloadNext();
    void onFileReply(QNetworkReply* reply, const Entry& entry);
    void finalizeInstall();
    // Puts an engine in place of the installed one: `put` fills the install
    // folder (false, with the reason, when it cannot); the installed one is
    // moved aside first and comes back when it fails. Ends in succeed() or fail().
    void replaceInstalled(const std::function<bool(const QString& dir, QString* error)>& put);
    static bool verifyFile(const QString& path, const Entry& entry);

    State m_state = State::Idle;
    QNetworkReply* m_reply = nullptr;
    bool m_cancelled = false;
    bool m_stalled = false;
    bool m_oversize = false;
    QString m_baseUrl;
    QList<Entry> m_pending;
    int m_filesTotal = 0;
    int m_filesDone = 0;
    qint64 m_bytesTotal = 0;
    qint64 m_bytesDone = 0;
    QTimer* m_stallTimer = nullptr;
    int m_stallTimeoutMs = kStallTimeoutMs;
    QuitReleasedNetwork m_network;
};

}  // namespace tessary
