#pragma once

// The program's store of structured data: "history.db" in the data folder,
// holding the capture history, the AI chat conversations, the saved pins and
// the MCP audit. The workflow store keeps its table in the same file, on the
// connection named by dbConnectionName(). Until initialize() succeeds every
// operation answers empty (false, -1, 0, an empty list or the empty record).
//
// All SQL runs on the GUI thread. prepareShotBlob, writeThumbnailImage,
// encodePng and internalCopyPath touch no database and may run anywhere.

#include "core/singleton.h"
#include "history/shotrecord.h"
#include "history/storagerows.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QSqlError;
class QTimer;

namespace tessary {

namespace storagedb {
using WriteBody = std::function<bool(QSqlError* error)>;
}

class StorageService : public QObject, public Singleton<StorageService> {
    Q_OBJECT
public:
    struct PinSession {
        qint64 id = -1;
        QPixmap pixmap;
        QRect geometry;
        double zoom = 1.0;
        double opacity = 1.0;
        bool onTop = true;
        bool border = true;
    };

    struct PinSessionRaw {
        qint64 id = -1;
        QByteArray pngBytes;
        QRect geometry;
        double zoom = 1.0;
        double opacity = 1.0;
        bool onTop = true;
        bool border = true;
    };

    struct McpAuditStats {
        int count = 0;
        int withThumb = 0;
        QDateTime latestAt;
        QString latestTool;
    };

    struct PinSessionStats {
        int count = 0;
        qint64 totalBytes = 0;
        QDateTime lastUpdated;
    };

    StorageService();
    ~StorageService() override;

    // Opens the database and brings the schema up to date; does nothing when
    // already ready. A failure leaves the history off; a later call retries.
    void initialize();
    bool isReady() const { return m_ready; }
    // Why the last initialize() left the store closed, in words; empty when open.
    QString openError() const { return m_openError; }
    // Set when the file at dbPath() failed its check at start and was moved
    // aside (to this path) for a fresh one; the reason in words of SQLite.
    QString movedAsidePath() const { return m_movedAside; }
    QString movedAsideReason() const { return m_movedAsideReason; }
    // Why the last shot or audit row could not be written, as the user
    // should read it; empty after a write that went through.
    QString lastWriteError() const { return m_lastWriteError; }
    QString dbPath() const;
    static QString dbConnectionName();

    // Shots.
    // savedFile: the capture's own file on disk when it has one; the entry
    // then takes that file's name. A given path is such a file too. png: the
    // image already encoded as PNG, written as the internal copy as it is
    // (else the image is encoded for it).
    PreparedShot prepareShotBlob(const QImage& image, double dpr, const QString& path,
                                 const QString& sourceLabel, const QString& category,
                                 const QString& savedFile = QString(), const QByteArray& png = QByteArray()) const;
    // -1 when nothing was recorded; a real capture that could not be (its
    // copy or its row failed) is also told through shotNotRecorded.
    qint64 commitPreparedShot(const PreparedShot& shot);
    // Tells, through shotNotRecorded once per burst, that a capture did not
    // reach the history; for callers whose own step before the store failed.
    void noteShotNotRecorded(const QString& savedFile, const QString& reason);
    qint64 insertShot(const QPixmap& pixmap, const QString& path, const QString& sourceLabel,
                      const QString& category);
    QString writeThumbnailImage(const QImage& image, const QString& fileName) const;
    static QByteArray encodePng(const QImage& image);
    // The history's own PNG copy of an entry: the entry's name in the
    // internal-copy folder, with ".png" added when the name ends otherwise
    // (a GIF recording, a JPEG capture).
    static QString internalCopyPath(const QString& fileName);
    QPixmap loadShotPixmap(const ShotRecord& record) const;
    // True when the delete ran, also when no row had the id; rowRemoved
    // tells whether a row went (only then are files removed and
    // historyChanged emitted).
    bool deleteShot(qint64 id, bool* rowRemoved = nullptr);
    bool isPathReferenced(const QString& path) const;
    // Whether an entry owns the internal copy of this file name (a name in
    // the internal-copy folder). True when the store cannot tell.
    bool hasEntryForCopy(const QString& copyName) const;
    bool setPinned(qint64 id, bool pinned);
    bool setOcrText(qint64 id, const QString& text);
    bool setMediaInfo(qint64 id, int durationMs, int fps);
    bool setTags(qint64 id, const QStringList& tags);
    QStringList allTags() const;
    QList<ShotRecord> listShots(const HistoryFilter& filter) const;
    ShotRecord findShot(qint64 id) const;
    ShotRecord latestShot() const;
    int totalCount() const;
    // The number of favourite (starred) rows; 0 when not ready or on failure.
    int favouriteCount() const;
    qint64 totalSizeBytes() const;

    // Conversations and messages.
    // The title a conversation created without one is stored under: a stored
    // value, which the conversation list shows in the interface's language.
    static QString newConversationTitle();
    qint64 createConversation(const QString& title);
    bool renameConversation(qint64 id, const QString& title);
    qint64 appendMessage(qint64 conversationId, const QString& role, const QString& text,
                         const QByteArray& imageBytes);
    qint64 appendAssistantTurn(qint64 conversationId, const QString& text,
                               const QString& turnJson);
    bool deleteConversation(qint64 id);
    QList<ConversationRow> listConversations() const;
    QList<MessageRow> listMessages(qint64 conversationId) const;

    // Saved pins.
    qint64 insertPinSessionEncoded(const QByteArray& pngBytes, const PinSession& session);
    qint64 insertPinSession(const PinSession& session);
    bool updatePinSession(qint64 id, const PinSession& session);
    bool updatePinSessionImage(qint64 id, const QByteArray& pngBytes);
    bool deletePinSession(qint64 id);
    void clearPinSessions();
    PinSessionStats pinSessionStats() const;
    QList<PinSession> listPinSessions() const;
    QList<PinSessionRaw> listPinSessionsRaw() const;

    // Writes kept while the file was locked by another program or the disk
    // was full, in order, tried again from a timer until they land.
    int pendingWriteCount() const { return int(m_pending.size()); }
    // The first try again comes this long after the first write was kept (a
    // lock is often short), later ones further apart.
    static constexpr int kFirstRetryMs = 250;
    // Writes what is kept, waiting for the lock as long as it takes one
    // statement; at exit, when nothing is left to keep responsive.
    void flushPendingWrites();

    // MCP audit. A row that cannot go in at once is kept and written later.
    void insertMcpAudit(const QString& source, const QString& tool, const QString& params,
                        const QString& result, const QString& verdict, const QByteArray& thumb);
    int purgeMcpAuditOlderThan(int days);
    void clearMcpAudit();
    McpAuditStats mcpAuditStats() const;
    QList<McpAuditRow> listMcpAudit(int limit) const;

Q_SIGNALS:
    // A new row went in: sent just before the historyChanged that tells it,
    // so that a view can tell an added capture from other changes.
    void shotAdded(qint64 id);
    void historyChanged();
    // A capture's history row could not be written, not even after waiting
    // for a lock. Sent for the first failure of a burst only (again after a
    // write went through, or a minute later). savedFile is the capture's
    // own file on disk, empty when the history's copy was its only file.
    void shotNotRecorded(const QString& savedFile, const QString& reason);
    // Every kept write has landed.
    void pendingWritesLanded();

private:
    struct PendingWrite {
        const char* what = "";
        bool isShot = false;
        storagedb::WriteBody body;
        std::function<void()> landed;  // on the GUI thread, after the commit
    };
    // storagequeue.cpp: one attempt that never waits for the lock; a write
    // that finds the lock (or a full disk) is kept when `keep` allows.
    bool writeWithoutWaiting(const char* what, const storagedb::WriteBody& body, QSqlError* error);
    bool writeOrKeep(const char* what, bool isShot, const storagedb::WriteBody& body,
                     const std::function<void()>& landed, QSqlError* error);
    void keepPending(PendingWrite write);
    void scheduleRetry();
    void retryPending();

    bool openConnection(QString* error);
    QString prepareSchema();
    void migrateSearchIndex();
    void noteWrite(bool ok, const QString& reason = QString());
    QString notOpenReason() const;

    void enforceCapacityLimit(QStringList* filesToRemove);
    // `times` (may be null) receives each row's stored created_at as read;
    // `from` replaces the table the rows come from (the shots, joined).
    QList<ShotRecord> queryShots(const QString& where, const QVariantList& values,
                                 const QString& order, int limit,
                                 QVariantList* times = nullptr,
                                 const QString& from = QString(), int offset = 0) const;
    bool newestMatches(const QStringList& conditions, const QVariantList& values,
                       const QString& match, int bound, int limit,
                       QList<ShotRecord>* rows) const;

    bool m_ready = false;
    QString m_movedAside;
    QString m_movedAsideReason;
    QString m_lastWriteError;
    QString m_openError;  // why initialize() left the store closed
    bool m_schemaReadOnly = false;  // a step of the schema met a file SQLite may not write
    qint64 m_failureToldAt = -1;  // ms since epoch; -1 while no burst is going on
    QList<PendingWrite> m_pending;
    QTimer* m_retryTimer = nullptr;
    int m_retryDelayMs = 0;
    int m_pendingDropped = 0;
};

}  // namespace tessary
