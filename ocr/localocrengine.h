#pragma once

// The local OCR engine: one resident engine process, spoken to in JSON lines
// on its standard input and output. Each request is written as a temporary
// PNG that the engine reads; requests are served strictly one at a time. The
// process starts with the first request, stays up between requests, is
// restarted after a time-out or a death while work waits, and is killed at
// exit. GUI thread only.

#include "core/singleton.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QProcess;
class QTemporaryDir;
class QTimer;

namespace tessary {

class LocalOcrEngine : public QObject, public Singleton<LocalOcrEngine> {
public:
    // One recognised line, its rectangle in the saved PNG's pixels.
    struct Box {
        QString text;
        QRect rect;
        double score = 0;
    };
    using OkFn = std::function<void(const QString& text, const QList<Box>& boxes)>;
    using ErrFn = std::function<void(const QString& message)>;

    // Engine programs looked for in the "ocr" folder and then the program's
    // folder; after them our own engine in the program's folder.
    static const QStringList kEngineNames;
    static const QString kBundledEngineName;  // "tessary-ocr"

    static constexpr int kRequestTimeoutMs = 20000;
    static constexpr int kStartTimeoutMs = 30000;
    static constexpr int kMaxFailedStarts = 3;
    // Longest answer line kept while it arrives: a page of text answers in a
    // few hundred kilobytes, so an engine that writes more without a line end
    // is broken and is restarted rather than held in memory.
    static constexpr qsizetype kMaxAnswerBytes = 16 * 1024 * 1024;

    // One line of the engine's answer to a request: its code (100 text,
    // 101 none, -1 still working, anything else a failure), the text lines
    // with their boxes, or the failure text. None when the line is no answer
    // (not a JSON object, or without "code").
    struct Answer {
        int code = 0;
        QString text;
        QList<Box> boxes;
        QString error;
    };
    static std::optional<Answer> readAnswer(const QByteArray& line);

    LocalOcrEngine();
    ~LocalOcrEngine() override;

    static bool needsExternalEngine() { return true; }

    bool isAvailable();
    void refresh();

    // Queues one request and returns its id (0 when it was answered at once:
    // null image, no engine, no temporary file). Exactly one callback runs
    // unless shutdown() drops the request.
    quint64 recognize(const QPixmap& image, OkFn onOk, ErrFn onErr);

    // Ends every request; each gets onErr "本地 OCR 已取消" once. The engine
    // process is ended.
    void abort();
    // Ends only this request with "本地 OCR 已取消"; when it is inside the
    // engine, the engine is restarted for the requests behind it.
    void abort(quint64 id);
    bool isBusy() const;
    int pendingCount() const;
    // Drops every request without a callback and kills the engine.
    void shutdown();

    // Read-outs for tests and the benchmark.
    QString enginePath() const { return m_enginePath; }
    QString engineDir() const { return m_engineDir; }
    qint64 enginePid() const;
    bool isReady() const { return m_ready; }
    // Test-only: shorter time limits.
    void setTimeoutsForTests(int requestMs, int startMs);

private:
    struct OcrReq {
        quint64 id = 0;
        QString pngPath;
        QString imagePath;
        OkFn onOk;
        ErrFn onErr;
    };
    using ReqPtr = std::unique_ptr<OcrReq>;

    QString findEngine() const;
    bool writeTempPng(const QPixmap& image, quint64 n, QString* pngPath, QString* imagePath);
    void ensureProcess();
    void pump();
    void onStdout();
    void handleLine(const QByteArray& line);
    void finishCurrent(int code, const QString& text, const QList<Box>& boxes, const QString& error);
    void failCurrent(const QString& message);
    void onReqTimeout();
    void onStartTimeout();
    void onProcGone();
    // A start that ended before readiness: counted; the third in a row fails
    // the queue, otherwise waiting requests get a new process.
    void onStartFailed();
    void failQueue(const QString& message);
    void teardownProcess();
    static void removePng(const OcrReq& req);

    QString m_enginePath;
    QString m_engineDir;
    bool m_probed = false;
    QProcess* m_proc = nullptr;
    bool m_ready = false;
    QByteArray m_buf;
    std::vector<ReqPtr> m_queue;
    ReqPtr m_current;
    QTimer* m_timer = nullptr;
    QTimer* m_startTimer = nullptr;
    quint64 m_seq = 0;
    quint64 m_nextId = 0;
    int m_failedStarts = 0;
    int m_requestTimeoutMs = kRequestTimeoutMs;
    int m_startTimeoutMs = kStartTimeoutMs;
    std::unique_ptr<QTemporaryDir> m_privateTmp;
};

}  // namespace tessary
