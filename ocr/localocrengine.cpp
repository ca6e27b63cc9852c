/*
 * Runs text recognition through one resident child process, sending it one line of JSON per
 * picture and reading its answers line by line. recognize() saves the picture as a PNG and queues
 * a request; pump() sends the front of the queue once the engine is ready and idle; onStdout()
 * splits the output into lines, and finishCurrent() reports the result and pumps again. When the
 * process dies, stalls or overruns the answer limit, it is torn down and a new one is started for
 * what still waits. Callbacks may re-enter this object, so a request leaves the member state
 * before its callback runs.
 */
#include "ocr/localocrengine.h"

#include "core/logging.h"
#include "ocr/ocrpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>

#include <climits>
#include <cmath>

namespace tessary {

// Tried in this order within each folder.
const QStringList LocalOcrEngine::kEngineNames = {QStringLiteral("RapidOCR-json"),
                                                  QStringLiteral("PaddleOCR-json")};
const QString LocalOcrEngine::kBundledEngineName = QStringLiteral("tessary-ocr");

namespace {

// The errors reach the user's notice of a failed recognition.
struct OcrText {
    // Gives the free functions below a tr() whose translation context is the class, though they
    // are not members of it.
    Q_DECLARE_TR_FUNCTIONS(tessary::LocalOcrEngine)
};

QString cancelledText()
{
    return OcrText::tr("本地 OCR 已取消");
}

QString exitedText()
{
    return OcrText::tr("本地 OCR 引擎已退出");
}

// No picture is this large; the bound also keeps every extent within int.
constexpr double kMaxCoordinate = (1 << 30) - 1;

// Corner points → the axis-aligned rectangle, null without a usable extent.
// A corner off any picture (not finite, or beyond the bound) is skipped.
QRect rectFromCorners(const QJsonArray& box)
{
    if (box.isEmpty())
        return QRect();
    // The extremes start inverted, so a box without one usable corner fails the final test and
    // gives a null rectangle.
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (const QJsonValue& v : box) {
        const QJsonArray pt = v.toArray();
        if (pt.size() < 2)
            continue;
        const double px = pt.at(0).toDouble();
        const double py = pt.at(1).toDouble();
        // Phrased as a negated "within bounds" so that NaN, for which each comparison is false, is
        // skipped too. It must come before the int conversions, which are undefined for values out
        // of range.
        if (!(std::fabs(px) <= kMaxCoordinate && std::fabs(py) <= kMaxCoordinate))
            continue;
        const int x = int(px);
        const int y = int(py);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    // Corners (10,20), (110,20), (110,50), (10,50) give x 10, y 20, width 100, height 30. A single
    // point or a straight horizontal or vertical line has no area and falls through to null.
    if (minX < maxX && minY < maxY)
        return QRect(minX, minY, maxX - minX, maxY - minY);
    return QRect();
}

}  // namespace

LocalOcrEngine::LocalOcrEngine() = default;

LocalOcrEngine::~LocalOcrEngine()
{
    shutdown();
}

QString LocalOcrEngine::findEngine() const
{
    const QString app = ocrpaths::appDir();
    // The folder is the outer loop, so either name in "ocr" wins over both names beside the
    // program.
    for (const QString& folder : {app + QStringLiteral("/ocr"), app}) {
        for (const QString& name : kEngineNames) {
            const QString path = folder + QLatin1Char('/') + name;
            if (QFileInfo::exists(path))
                return path;
        }
    }
    // Our own engine, built beside the program: an engine put into "ocr"
    // wins over it, and removing that one falls back to it.
    const QString bundled = app + QLatin1Char('/') + kBundledEngineName;
    if (QFileInfo::exists(bundled))
        return bundled;
    return QString();
}

bool LocalOcrEngine::isAvailable()
{
    // A failed search is remembered as well: an engine installed later is noticed only after
    // refresh().
    if (m_probed)
        return !m_enginePath.isEmpty();
    m_enginePath = findEngine();
    m_probed = true;
    if (!m_enginePath.isEmpty()) {
        // This folder becomes the process's working directory, which is why a picture stored in it
        // can be passed by its bare name.
        m_engineDir = QFileInfo(m_enginePath).absolutePath();
        qCInfo(txService).noquote() << "LocalOCR · engine =" << m_enginePath;
    } else {
        m_engineDir.clear();
        qCInfo(txService) << "LocalOCR · engine binary not found (will fall back to AI)";
    }
    return !m_enginePath.isEmpty();
}

// Forgets only the search result. A running process is left alone, and the next isAvailable()
// searches again.
void LocalOcrEngine::refresh()
{
    m_enginePath.clear();
    m_engineDir.clear();
    m_probed = false;
}

// Gives two paths for one file: pngPath is the one we delete later, imagePath the one the engine
// is told, either a bare name in its working directory or an absolute path with forward slashes.
// Both are set only on success.
bool LocalOcrEngine::writeTempPng(const QPixmap& image, quint64 n, QString* pngPath, QString* imagePath)
{
    // Beside the engine, readable by this user only. A stale file of an
    // earlier run with the same number goes first; NewOnly refuses to follow
    // anything planted in between.
    const QString name = QStringLiteral(".tessary_ocr_%1.png").arg(n);
    const QString path = m_engineDir + QLatin1Char('/') + name;
    {
        QFile::remove(path);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            const bool ok = image.save(&f, "PNG");
            f.close();
            if (ok) {
                *pngPath = path;
                *imagePath = name;
                return true;
            }
            // A half-written picture is removed before the temporary folder is tried.
            QFile::remove(path);
        }
    }
    // The engine folder is not writable (a system-wide install): a private
    // folder of our own in the temporary folder, never a guessable name in
    // the shared one.
    if (!m_privateTmp || !m_privateTmp->isValid())
        m_privateTmp = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tessary-ocr-XXXXXX"));
    if (!m_privateTmp->isValid())
        return false;
    QTemporaryFile tf(m_privateTmp->path() + QStringLiteral("/tessary_ocr_%1_XXXXXX.png").arg(n));
    // The file must outlive this function, since the engine reads it later; removePng() deletes it
    // once the request ends.
    tf.setAutoRemove(false);
    if (!tf.open())
        return false;
    const bool ok = image.save(&tf, "PNG");
    // Asked for after open(), because the XXXXXX of the template is filled in only then.
    const QString tmpPath = QFileInfo(tf.fileName()).absoluteFilePath();
    tf.close();
    if (!ok) {
        QFile::remove(tmpPath);
        return false;
    }
    *pngPath = tmpPath;
    *imagePath = QDir::fromNativeSeparators(tmpPath);
    return true;
}

// Returns the id that abort(id) takes, or 0 when the request was refused; in that case onErr has
// already run by the time this returns.
quint64 LocalOcrEngine::recognize(const QPixmap& image, OkFn onOk, ErrFn onErr)
{
    if (image.isNull()) {
        if (onErr)
            onErr(OcrText::tr("空图像"));
        return 0;
    }
    if (!isAvailable()) {
        if (onErr)
            onErr(OcrText::tr("本地 OCR 引擎不可用"));
        return 0;
    }
    // Numbers the file, not the request, so pictures waiting in the queue together don't overwrite
    // each other.
    const quint64 n = ++m_seq;
    QString pngPath;
    QString imagePath;
    if (!writeTempPng(image, n, &pngPath, &imagePath)) {
        if (onErr)
            onErr(OcrText::tr("临时图写入失败"));
        return 0;
    }
    auto req = std::make_unique<OcrReq>();
    req->id = ++m_nextId;
    req->pngPath = pngPath;
    req->imagePath = imagePath;
    req->onOk = std::move(onOk);
    req->onErr = std::move(onErr);
    // Copied now, as the move into the queue leaves req empty.
    const quint64 id = req->id;
    m_queue.push_back(std::move(req));
    ensureProcess();
    // Sends at once if the engine is ready and idle. After a fresh start it does nothing, and
    // handleLine() pumps when the engine reports ready.
    pump();
    return id;
}

void LocalOcrEngine::removePng(const OcrReq& req)
{
    if (!req.pngPath.isEmpty())
        QFile::remove(req.pngPath);
}

// Cancels the current request and the whole queue, and ends the process even if it was idle; the
// next recognize() starts another.
void LocalOcrEngine::abort()
{
    if (m_timer)
        m_timer->stop();
    std::vector<ReqPtr> dropped;
    if (m_current)
        dropped.push_back(std::move(m_current));
    for (ReqPtr& r : m_queue)
        dropped.push_back(std::move(r));
    // The moved-from entries are null but still count as entries, so they must go before a
    // callback asks isBusy() or queues more.
    m_queue.clear();
    if (m_proc)
        teardownProcess();
    m_failedStarts = 0;
    // Callbacks last: one of them may queue new work.
    for (ReqPtr& r : dropped) {
        removePng(*r);
        if (r->onErr)
            r->onErr(cancelledText());
    }
}

// Cancels one request. A queued one is simply taken out and the engine keeps running; 0 or an id
// no longer held does nothing.
void LocalOcrEngine::abort(quint64 id)
{
    if (id == 0)
        return;
    ReqPtr req;
    if (m_current && m_current->id == id) {
        req = std::move(m_current);
        // The engine is still working on it; only a new process frees it.
        teardownProcess();
        if (!m_queue.empty())
            ensureProcess();
    } else {
        for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
            if ((*it)->id == id) {
                req = std::move(*it);
                m_queue.erase(it);
                break;
            }
        }
    }
    if (!req)
        return;
    removePng(*req);
    if (req->onErr)
        req->onErr(cancelledText());
}

bool LocalOcrEngine::isBusy() const
{
    return m_current || !m_queue.empty();
}

int LocalOcrEngine::pendingCount() const
{
    return int(m_queue.size()) + (m_current ? 1 : 0);
}

// Drops all work without calling back, unlike abort(), so no callback runs while the object is
// being destroyed.
void LocalOcrEngine::shutdown()
{
    if (m_timer)
        m_timer->stop();
    if (m_current) {
        removePng(*m_current);
        m_current.reset();
    }
    for (ReqPtr& r : m_queue)
        removePng(*r);
    m_queue.clear();
    teardownProcess();
}

qint64 LocalOcrEngine::enginePid() const
{
    return m_proc ? m_proc->processId() : 0;
}

// Takes effect the next time each timer is started; one already running keeps its old limit.
void LocalOcrEngine::setTimeoutsForTests(int requestMs, int startMs)
{
    m_requestTimeoutMs = requestMs;
    m_startTimeoutMs = startMs;
}

// Returns without waiting for the engine: a process that is starting or running is kept, and
// requests stay queued until its ready line arrives.
void LocalOcrEngine::ensureProcess()
{
    if (m_proc) {
        if (m_proc->state() != QProcess::NotRunning)
            return;
        teardownProcess();
    }
    m_proc = new QProcess(this);
    m_proc->setWorkingDirectory(m_engineDir);
    m_proc->setProcessChannelMode(QProcess::SeparateChannels);
    // Nobody reads the engine's diagnostics; a full pipe must not stall it.
    m_proc->setStandardErrorFile(QProcess::nullDevice());
    connect(m_proc, &QProcess::readyReadStandardOutput, this, &LocalOcrEngine::onStdout);
    // A crash raises both errorOccurred and finished, while a program that cannot be started
    // raises only the former, so both are needed. teardownProcess() disconnects them, so one death
    // is handled once.
    connect(m_proc, &QProcess::finished, this, &LocalOcrEngine::onProcGone);
    connect(m_proc, &QProcess::errorOccurred, this, &LocalOcrEngine::onProcGone);
    // Both timers are created together and survive restarts, so checking one covers both.
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &LocalOcrEngine::onReqTimeout);
        m_startTimer = new QTimer(this);
        m_startTimer->setSingleShot(true);
        connect(m_startTimer, &QTimer::timeout, this, &LocalOcrEngine::onStartTimeout);
    }
    m_ready = false;
    m_buf.clear();
    m_startTimer->start(m_startTimeoutMs);
    qCInfo(txService) << "LocalOCR · resident engine starting…";
    m_proc->start(m_enginePath, {QStringLiteral("--models=models"), QStringLiteral("--ensureLogger=0")},
                  QIODevice::ReadWrite);
}

void LocalOcrEngine::pump()
{
    // Only one request is in flight at a time, because answers are matched to m_current and not by
    // an id.
    if (!m_ready || m_current || m_queue.empty() || !m_proc)
        return;
    m_current = std::move(m_queue.front());
    m_queue.erase(m_queue.begin());
    // Compact JSON holds no raw line break, so the newline added below marks the end of the
    // request, as in {"image_path":".tessary_ocr_7.png"}.
    QByteArray line = QJsonDocument(QJsonObject{{QStringLiteral("image_path"), m_current->imagePath}})
                          .toJson(QJsonDocument::Compact);
    line += '\n';
    m_proc->write(line);
    // The limit runs from sending, so time spent in the queue doesn't count.
    m_timer->start(m_requestTimeoutMs);
}

void LocalOcrEngine::onStdout()
{
    // Remembered because handling a line can run a callback that aborts and replaces the process.
    // m_buf then belongs to the new one, and the loop must stop.
    QProcess* proc = m_proc;
    if (!proc)
        return;
    m_buf += proc->readAllStandardOutput();
    int nl;
    // Output arrives in arbitrary pieces: "A\nB" handles A and keeps B until its newline comes.
    while (m_proc == proc && (nl = m_buf.indexOf('\n')) >= 0) {
        const QByteArray line = m_buf.left(nl).trimmed();
        m_buf.remove(0, nl + 1);
        if (!line.isEmpty())
            handleLine(line);
    }
    // Only an unfinished line can be left here, so this stops a line that never ends from filling
    // memory.
    if (m_proc == proc && m_buf.size() > kMaxAnswerBytes) {
        qCWarning(txService) << "LocalOCR · answer line over" << kMaxAnswerBytes << "bytes · restarting engine";
        // Torn down before the callback, so that work queued from it goes to a fresh process.
        teardownProcess();
        failCurrent(OcrText::tr("本地 OCR 引擎的回答过长"));
        if (!m_queue.empty())
            ensureProcess();
    }
}

void LocalOcrEngine::handleLine(const QByteArray& line)
{
    // Until the ready line is seen, other output is dropped.
    if (!m_ready) {
        if (line.contains("OCR init completed")) {
            m_ready = true;
            // Only failed starts in a row count towards the limit.
            m_failedStarts = 0;
            if (m_startTimer)
                m_startTimer->stop();
            qCInfo(txService) << "LocalOCR · resident engine ready";
            pump();
        }
        return;
    }
    if (!m_current)
        return;
    const std::optional<Answer> answer = readAnswer(line);
    if (!answer || answer->code == -1)
        return;  // no answer, or the engine's "still working" notice
    finishCurrent(answer->code, answer->text, answer->boxes, answer->error);
}

// Gives nothing for a line that is no JSON object with a "code". The caller then ignores the line,
// and the request goes on waiting until its timeout.
std::optional<LocalOcrEngine::Answer> LocalOcrEngine::readAnswer(const QByteArray& line)
{
    QJsonParseError perr{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &perr);
    if (perr.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject obj = doc.object();
    if (!obj.contains(QStringLiteral("code")))
        return std::nullopt;
    Answer answer;
    const QJsonValue codeValue = obj.value(QStringLiteral("code"));
    if (codeValue.isDouble()) {
        // Only a whole number within int is a code; 2^32 + 100 is not 100.
        const double d = codeValue.toDouble();
        // The range is checked before the cast, and trunc() turns away fractions such as 100.5. A
        // rejected value leaves the code at its default.
        if (d >= INT_MIN && d <= INT_MAX && d == std::trunc(d))
            answer.code = int(d);
    }
    if (answer.code == 100) {
        QStringList lines;
        for (const QJsonValue& v : obj.value(QStringLiteral("data")).toArray()) {
            const QJsonObject item = v.toObject();
            const QString text = item.value(QStringLiteral("text")).toString();
            const double score = item.value(QStringLiteral("score")).toDouble(0);
            const QRect rect = rectFromCorners(item.value(QStringLiteral("box")).toArray());
            // An item without text is left out of both lists, so boxes and joined texts stay in
            // step. One with text but an unusable box is kept with a null rectangle.
            if (text.isEmpty())
                continue;
            answer.boxes.append(Box{text, rect, score});
            lines.append(text);
        }
        answer.text = lines.join(QLatin1Char('\n'));
        return answer;
    }
    const QJsonValue data = obj.value(QStringLiteral("data"));
    // Also filled for code 101, where finishCurrent() ignores it and reports an empty success.
    answer.error = data.isString() ? data.toString() : OcrText::tr("本地 OCR 失败 code=%1").arg(answer.code);
    return answer;
}

void LocalOcrEngine::finishCurrent(int code, const QString& text, const QList<Box>& boxes, const QString& error)
{
    if (!m_current)
        return;
    if (m_timer)
        m_timer->stop();
    // Taken out before the callback, so a recognize() made from it finds the engine free and can
    // be sent at once.
    ReqPtr req = std::move(m_current);
    removePng(*req);
    if (code == 100) {
        qCInfo(txService) << "LocalOCR · done · boxes =" << boxes.size() << "· chars =" << text.size();
        if (req->onOk)
            req->onOk(text, boxes);
    } else if (code == 101) {
        qCInfo(txService) << "LocalOCR · no text in image";
        if (req->onOk)
            req->onOk(QString(), {});
    } else {
        qCWarning(txService).noquote() << "LocalOCR · failed · code =" << code << error;
        if (req->onErr)
            req->onErr(error.isEmpty() ? OcrText::tr("本地 OCR 失败") : error);
    }
    req.reset();
    // Does nothing if the callback has already put another request in flight.
    pump();
}

// Neither restarts nor pumps. Callers tear the process down first, as it may still be working on
// this request.
void LocalOcrEngine::failCurrent(const QString& message)
{
    if (!m_current)
        return;
    ReqPtr req = std::move(m_current);
    removePng(*req);
    if (req->onErr)
        req->onErr(message);
}

void LocalOcrEngine::failQueue(const QString& message)
{
    // Moved out whole, so requests queued by a callback land in the emptied m_queue and aren't
    // failed by this loop.
    std::vector<ReqPtr> failed = std::move(m_queue);
    m_queue.clear();
    for (ReqPtr& r : failed) {
        removePng(*r);
        if (r->onErr)
            r->onErr(message);
    }
}

void LocalOcrEngine::onReqTimeout()
{
    qCWarning(txService) << "LocalOCR · request timeout · restarting engine";
    // A late answer from the old process would otherwise be taken for that of the next request.
    teardownProcess();
    failCurrent(OcrText::tr("本地 OCR 超时"));
    if (!m_queue.empty())
        ensureProcess();
}

void LocalOcrEngine::onStartTimeout()
{
    if (!m_proc || m_ready)
        return;
    qCWarning(txService) << "LocalOCR · engine not ready in time · restarting engine";
    // No request has been sent before readiness, so none is failed here; the queue waits for the
    // next try.
    teardownProcess();
    onStartFailed();
}

void LocalOcrEngine::onProcGone()
{
    qCWarning(txService) << "LocalOCR · engine exited unexpectedly";
    // Read first, since teardownProcess() clears it.
    const bool wasReady = m_ready;
    teardownProcess();
    failCurrent(exitedText());
    // An exit before readiness counts as a failed start. After readiness it costs the current
    // request alone, and a new process starts if others wait.
    if (!wasReady) {
        onStartFailed();
        return;
    }
    if (!m_queue.empty())
        ensureProcess();
}

void LocalOcrEngine::onStartFailed()
{
    ++m_failedStarts;
    // Below the limit the queue is kept for another try; at the limit it is failed as a whole, so
    // an engine that cannot start isn't relaunched endlessly.
    if (m_failedStarts >= kMaxFailedStarts) {
        qCWarning(txService) << "LocalOCR · engine failed to start" << m_failedStarts << "times in a row";
        // Cleared before the callbacks, so work they queue gets a full set of tries.
        m_failedStarts = 0;
        failQueue(exitedText());
        return;
    }
    if (!m_queue.empty())
        ensureProcess();
}

// Leaves m_current and the queue untouched for the caller to settle, and may be called with no
// process.
void LocalOcrEngine::teardownProcess()
{
    if (m_timer)
        m_timer->stop();
    if (m_startTimer)
        m_startTimer->stop();
    m_ready = false;
    m_buf.clear();
    if (!m_proc)
        return;
    QProcess* proc = m_proc;
    // Forgotten and disconnected before the kill, so our own kill isn't handled as an unexpected
    // exit while waitForFinished() runs.
    m_proc = nullptr;
    proc->disconnect(this);
    if (proc->state() != QProcess::NotRunning) {
        proc->kill();
        proc->waitForFinished(500);
    }
    // Deleted later, because this can run inside one of the process's own signals, as from
    // onStdout() or onProcGone().
    proc->deleteLater();
}

}  // namespace tessary
