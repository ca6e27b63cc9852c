// The capture history proper: recording an image in two halves, trimming to
// capacity, changing, deleting, searching and reading entries back.

#include "history/storageservice.h"

#include "core/atomicfile.h"
#include "core/filetypes.h"
#include "core/logging.h"
#include "history/historysettings.h"
#include "history/storagedb.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <unistd.h>

namespace tessary {

namespace {

using storagedb::db;
using storagedb::errorText;

// The category tokens in save-category order; a filter's type is the index
// plus one.
const char* const kCategoryTokens[] = {"screenshot", "annotated", "recording", "ai",
                                       "recognition"};

}  // namespace

const char storagedb::kShotSelect[] =
    "SELECT id, filename, path, width, height, size_bytes, format, sha256, ocr_text, "
    "created_at, pinned, category, duration_ms, fps FROM ";

namespace {

using storagedb::kShotSelect;

// Tags are read for many entries at once; this many ids per statement keeps
// the text far below SQLite's statement limits.
constexpr int kTagChunk = 500;

// Names of two entries prepared in the same millisecond would collide, and
// so would two saved files of one name in different folders; the name is
// reserved by creating its copy exclusively, with a counter after the stem
// when it is taken. Taken is what the create answers: a copy that another
// thread deletes or gives back a moment later still made the name taken,
// and a link there (to nowhere, too) is never written through.
constexpr int kMaxNameAttempts = 1000;

QString reserveCopyName(const QString& stem, const QString& suffix, QString* error)
{
    if (!storagedb::ensurePrivateDir(storagedb::thumbDir())) {
        *error = QStringLiteral("cannot create the folder");
        return QString();
    }
    for (int i = 0; i < kMaxNameAttempts; ++i) {
        const QString name = i == 0 ? QStringLiteral("%1.%2").arg(stem, suffix)
                                    : QStringLiteral("%1_%2.%3").arg(stem).arg(i + 1).arg(suffix);
        const int fd = atomicfile::createNew(StorageService::internalCopyPath(name));
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) {
            *error = atomicfile::writeErrorText(errno);
            return QString();  // not a collision: the folder refuses new files
        }
    }
    *error = QStringLiteral("no free name for %1").arg(stem);
    return QString();
}

// Written whole: a reader never sees half a copy, and a failed write (a
// full disk) leaves the file under the real name as it was. PNG bytes given
// are written as they are.
bool writeCopy(const QImage& image, const QString& path, QString* error = nullptr, const QByteArray& png = {})
{
    if (!png.isEmpty())
        return atomicfile::writeFile(path, png, error);
    return writeImageWhole(image, path, -1, error, "png");
}

// SHA-256 over the pixels as 32-bit ARGB, not premultiplied, each pixel
// 0xAARRGGBB in little-endian order (B, G, R, A), rows without padding.
QString pixelHash(const QImage& source)
{
    // The hash of the pixels as ARGB32, little-endian, row by row. Taken a
    // band of rows at a time: converting the whole image first held a long
    // capture twice (a 4K scroll capture's 250 MB once more while it was saved).
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const int width = source.width();
    const int rowBytes = width * 4;
    // RGB32 is ARGB32 with the alpha at 255 (forced, as the conversion does).
    const bool opaque = source.format() == QImage::Format_RGB32;
    const bool direct = opaque || source.format() == QImage::Format_ARGB32;
    constexpr int kBand = 64;
    QByteArray row(rowBytes, Qt::Uninitialized);
    for (int top = 0; top < source.height(); top += kBand) {
        const int rows = std::min(kBand, source.height() - top);
        const QImage band = direct ? QImage() : source.copy(0, top, width, rows).convertToFormat(QImage::Format_ARGB32);
        for (int i = 0; i < rows; ++i) {
            const auto* px = reinterpret_cast<const quint32*>(direct ? source.constScanLine(top + i)
                                                                     : band.constScanLine(i));
            if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN && !opaque) {
                hash.addData(QByteArrayView(reinterpret_cast<const char*>(px), rowBytes));
                continue;
            }
            for (int x = 0; x < width; ++x)
                qToLittleEndian(opaque ? (px[x] | 0xff000000u) : px[x], row.data() + x * 4);
            hash.addData(row);
        }
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Characters FTS5's default tokenizer keeps inside a word: letters, digits
// and private-use characters. Everything else separates words.
bool isTokenChar(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::category(c) == QChar::Other_PrivateUse;
}

// Scripts written without spaces between words: a run of them is one token
// to the index, so a word inside the run is found only as a substring.
bool isUnspacedScript(char32_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
        return true;
    default:
        return false;
    }
}

// A LIKE pattern that matches the text anywhere, with %, _ and the escape
// character itself taken literally (ESCAPE '\\').
QString containsPattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('%');
    for (QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

// A search with many index hits, for the caller to list the newest of them
// first (see searchConditions).
struct ManyHits {
    QString match;  // the MATCH text
    int bound = 0;  // there are at least this many hits, more than a page
    bool walk = false;  // so many that the whole listing is walked, not sorted
};

// The condition that an entry is among the search index's hits for one
// bound MATCH text; with many hits, "+id" (see searchConditions).
QString searchIndexCondition(bool many)
{
    return many ? QStringLiteral("+id IN (SELECT rowid FROM shot_search WHERE shot_search MATCH ?)")
                : QStringLiteral("id IN (SELECT rowid FROM shot_search WHERE shot_search MATCH ?)");
}

// The conditions of a search text, every piece of it bound, never spliced.
// Asterisks are dropped ("a*b" is the word ab, never a wildcard). Each word
// then goes to the index as a quoted phrase, so no word is read as an
// operator (AND, NEAR, column:) and the index splits it at punctuation as it
// split the names and texts ("o'brien" is o brien, "(draft" is draft); all
// words must occur, and the last is a prefix while it is still being typed,
// that is while it ends in a letter or digit. A word in a script without
// spaces must occur as a substring, and so must a word of punctuation only,
// as written ("%", "-"). A text of nothing but asterisks and spaces is a
// substring as written.
// A query that hits many entries (a short prefix can match a fifth of the
// history) comes back in `manyHits` instead of as a condition when the caller
// can take the newest of them first; `manyHits` may be null.
void searchConditions(const QString& text, int limit, QStringList* conditions, QVariantList* values,
                      ManyHits* manyHits)
{
    static const QRegularExpression sSpace(QStringLiteral("\\s+"));
    const QString like = QStringLiteral("(filename LIKE ? ESCAPE '\\' OR ocr_text LIKE ? ESCAPE '\\')");
    QStringList phrases;
    QStringList likes;
    QVariantList likeValues;
    bool lastIsPrefix = false;
    for (const QString& word : text.split(sSpace, Qt::SkipEmptyParts)) {
        QString stripped = word;
        stripped.remove(QLatin1Char('*'));
        if (stripped.isEmpty())
            continue;
        bool unspaced = false;
        bool tokens = false;
        bool endsInToken = false;
        for (char32_t c : stripped.toUcs4()) {
            unspaced = unspaced || isUnspacedScript(c);
            endsInToken = isTokenChar(c);
            tokens = tokens || endsInToken;
        }
        if (unspaced || !tokens) {
            const QString pattern = containsPattern(unspaced ? stripped : word);
            likes << like;
            likeValues << pattern << pattern;
            continue;
        }
        stripped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        phrases << QLatin1Char('"') + stripped + QLatin1Char('"');
        lastIsPrefix = endsInToken;
    }
    if (phrases.isEmpty() && likes.isEmpty()) {
        *conditions << like;
        *values << containsPattern(text) << containsPattern(text);
        return;
    }
    if (!phrases.isEmpty()) {
        if (lastIsPrefix)
            phrases.last() += QLatin1Char('*');
        const QString match = phrases.join(QLatin1Char(' '));
        // Few hits are fetched by id and sorted. Many (a short prefix can
        // match half the history) would all be fetched and sorted for a page
        // of them: then "+id" has SQLite walk the shots in the listing's
        // order instead and stop at the limit. Sorting whole rows costs more
        // than walking from about two pages of hits on. Counting stops at
        // the bound. A caller that can take the newest hits first does so
        // from more than a page of hits on: it reads a page of rows, where
        // fetching and sorting every hit read them all (1,892 hits for a
        // page of 1,000 took longer than the substring scan).
        const int bound = std::max(2 * limit, 2000);
        QSqlQuery count(db());
        count.prepare(QStringLiteral("SELECT COUNT(*) FROM (SELECT rowid FROM shot_search WHERE "
                                     "shot_search MATCH ? LIMIT ?)"));
        count.addBindValue(match);
        count.addBindValue(bound);
        const int hits = count.exec() && count.next() ? count.value(0).toInt() : 0;
        const bool many = hits >= bound;
        if (hits > limit && manyHits) {
            manyHits->match = match;
            manyHits->bound = std::min(hits, bound);
            manyHits->walk = many;
        } else {
            *conditions << searchIndexCondition(many);
            *values << match;
        }
    }
    *conditions << likes;
    *values << likeValues;
}

// Whether stored times, as SQLite orders them, never rise from one to the
// next. Compared as the text they are; anything but ASCII text (which SQLite
// could order otherwise than QString does) counts as rising.
bool storedTimesDescend(const QVariantList& times)
{
    QStringView previous;
    for (const QVariant& v : times) {
        if (v.typeId() != QMetaType::QString)
            return false;
        const QStringView t = *static_cast<const QString*>(v.constData());
        if (std::any_of(t.begin(), t.end(), [](QChar c) { return c.unicode() >= 0x80; }) ||
            (!previous.isNull() && t.compare(previous) > 0))
            return false;
        previous = t;
    }
    return true;
}

}  // namespace

ShotRecord storagedb::readShot(const QSqlQuery& q)
{
    ShotRecord r;
    r.id = q.value(0).toLongLong();
    r.filename = q.value(1).toString();
    r.path = q.value(2).toString();
    r.width = q.value(3).toInt();
    r.height = q.value(4).toInt();
    r.sizeBytes = q.value(5).toLongLong();
    r.format = q.value(6).toString();
    r.sha256 = q.value(7).toString();
    r.ocrText = q.value(8).toString();
    r.createdAt = storagedb::readTime(q.value(9));
    r.pinned = q.value(10).toLongLong() != 0;
    r.category = q.value(11).toString();
    r.durationMs = q.value(12).toInt();
    r.fps = q.value(13).toInt();
    return r;
}

namespace {

using storagedb::readShot;

// Removes the entry's copy in the internal-copy folder; the user's own file
// outside it is never touched here.
void removeInternalCopy(const QString& fileName, const QString& path)
{
    if (!fileName.isEmpty() && !fileName.contains(QLatin1Char('/'))) {
        const QString copy = StorageService::internalCopyPath(fileName);
        if (QFileInfo(copy).isFile())
            QFile::remove(copy);
    }
    if (storagedb::isInsideThumbDir(path))
        QFile::remove(path);
}

void deleteShotRows(qint64 id)
{
    QSqlQuery del(db());
    del.prepare(QStringLiteral("DELETE FROM shots WHERE id = ?"));
    del.addBindValue(id);
    del.exec();
    QSqlQuery idx(db());
    idx.prepare(QStringLiteral("DELETE FROM shot_search WHERE rowid = ?"));
    idx.addBindValue(id);
    idx.exec();
}

}  // namespace

QString StorageService::internalCopyPath(const QString& fileName)
{
    if (fileName.isEmpty())
        return QString();
    const QString path = storagedb::thumbDir() + QLatin1Char('/') + fileName;
    if (fileName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".png");
}

QString StorageService::writeThumbnailImage(const QImage& image, const QString& fileName) const
{
    const QString path = internalCopyPath(fileName);
    if (path.isEmpty())
        return path;
    storagedb::ensurePrivateDir(storagedb::thumbDir());
    writeCopy(image, path);
    return path;
}

QByteArray StorageService::encodePng(const QImage& image)
{
    QByteArray bytes;
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

PreparedShot StorageService::prepareShotBlob(const QImage& image, double dpr, const QString& path,
                                             const QString& sourceLabel, const QString& category,
                                             const QString& savedFile, const QByteArray& png) const
{
    PreparedShot p;
    if (image.isNull())
        return p;

    p.createdAt = QDateTime::currentDateTime();
    // A capture with a file of its own is known by that file's name, in the
    // history as on disk; only one without gets a generated name.
    p.savedFile = savedFile.isEmpty() ? path : savedFile;
    const QFileInfo saved(p.savedFile);
    QString stem;
    QString suffix = QStringLiteral("png");
    if (!p.savedFile.isEmpty() && !saved.completeBaseName().isEmpty()) {
        stem = saved.completeBaseName();
        if (!saved.suffix().isEmpty())
            suffix = saved.suffix();
    } else {
        const QString stamp = p.createdAt.toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"));
        stem = sourceLabel.isEmpty() ? QStringLiteral("Tessary_%1").arg(stamp)
                                     : QStringLiteral("Tessary_%1_%2").arg(sourceLabel.toUpper(), stamp);
    }

    QString copyError;
    const QString reserved = reserveCopyName(stem, suffix, &copyError);
    bool written = false;
    if (!reserved.isEmpty()) {
        p.filename = reserved;
        p.internalPath = internalCopyPath(reserved);
        written = writeCopy(image, p.internalPath, &copyError, png);
        if (!written)
            QFile::remove(p.internalPath);  // give the reserved name back
    } else {
        p.filename = QStringLiteral("%1.%2").arg(stem, suffix);
        p.internalPath = internalCopyPath(p.filename);
    }
    // Without a file of the user's own, the copy is the entry: no copy, no entry.
    if (!written && path.isEmpty()) {
        qCWarning(txService).noquote() << "prepareShotBlob failed: cannot write the internal copy"
                                       << p.internalPath << "·" << copyError;
        PreparedShot failed;
        failed.savedFile = p.savedFile;
        failed.filename = p.filename;
        failed.error = QCoreApplication::translate("tessary::StorageService",
                                                   "历史副本写不进 %1：%2")
                           .arg(storagedb::thumbDir(), copyError);
        return failed;
    }

    p.path = path.isEmpty() ? p.internalPath : path;
    const double ratio = dpr > 0 ? dpr : 1.0;
    p.width = static_cast<int>(image.width() / ratio);
    p.height = static_cast<int>(image.height() / ratio);
    p.sizeBytes = written ? QFileInfo(p.internalPath).size() : 0;
    p.sha256 = pixelHash(image);
    p.category = category.isEmpty() ? QStringLiteral("screenshot") : category;
    p.ok = true;
    return p;
}

qint64 StorageService::commitPreparedShot(const PreparedShot& p)
{
    if (!p.ok && !p.error.isEmpty())
        noteShotNotRecorded(p.savedFile, p.error);
    if (!p.ok)
        return -1;
    if (!m_ready) {
        noteShotNotRecorded(p.savedFile, notOpenReason());
        return -1;
    }

    // The row, its index row and the trimming land together: an entry never
    // exists without its index row, and the insert costs one commit.
    struct Outcome {
        qint64 id = -1;
        QStringList filesToRemove;
    };
    auto outcome = std::make_shared<Outcome>();
    const storagedb::WriteBody body = [this, p, outcome](QSqlError* error) {
        outcome->filesToRemove.clear();
        QSqlQuery ins(db());
        if (!storagedb::prepare(ins,
                                QStringLiteral("INSERT INTO shots(filename, path, width, height, "
                                               "size_bytes, format, sha256, created_at, pinned, "
                                               "category) VALUES(?, ?, ?, ?, ?, ?, ?, ?, 0, ?)"),
                                error))
            return false;
        ins.addBindValue(p.filename);
        ins.addBindValue(p.path);
        ins.addBindValue(p.width);
        ins.addBindValue(p.height);
        ins.addBindValue(p.sizeBytes);
        ins.addBindValue(QStringLiteral("png"));
        ins.addBindValue(p.sha256);
        ins.addBindValue(p.createdAt);
        ins.addBindValue(p.category);
        if (!ins.exec()) {
            *error = ins.lastError();
            return false;
        }
        outcome->id = ins.lastInsertId().toLongLong();

        QSqlQuery idx(db());
        idx.prepare(QStringLiteral(
            "INSERT INTO shot_search(rowid, filename, ocr_text) VALUES (?, ?, '')"));
        idx.addBindValue(outcome->id);
        idx.addBindValue(p.filename);
        if (!idx.exec() && storagedb::isBusy(idx.lastError())) {
            *error = idx.lastError();
            return false;
        }
        enforceCapacityLimit(&outcome->filesToRemove);
        return true;
    };
    const auto landed = [this, outcome] {
        noteWrite(true);
        // Files go only once the rows that named them are gone for good.
        for (const QString& file : std::as_const(outcome->filesToRemove)) {
            if (QFile::remove(file) && !storagedb::isInsideThumbDir(file))
                qCInfo(txService).noquote()
                    << "容量裁剪连磁盘原图一起删(用户已开启该开关):" << file;
        }
        Q_EMIT shotAdded(outcome->id);
        Q_EMIT historyChanged();
    };

    // A brief lock by another program is waited out (twice the short busy
    // timeout); one that lasts, or a full disk, keeps the entry for later:
    // its copy is on disk already, and the row follows once the file can be
    // written, without the GUI thread waiting for it.
    QSqlError failure;
    if (m_pending.isEmpty() && storagedb::runWrite("commitPreparedShot", body, &failure)) {
        landed();
        return outcome->id;
    }
    if (!m_pending.isEmpty() || storagedb::isBusy(failure) || storagedb::resultCode(failure) == 13) {
        keepPending(PendingWrite{"commitPreparedShot", true, body, landed});
        m_lastWriteError = QCoreApplication::translate(
            "tessary::StorageService", "历史库暂时写不进去（%1），这张截图已排队，能写时就会记进历史")
                               .arg(failure.text().isEmpty() ? QStringLiteral("…") : storagedb::explain(failure));
        return -1;
    }
    qCWarning(txService).noquote() << "commitPreparedShot failed:" << failure.text()
                                   << "· entry" << p.filename << "not recorded";
    noteShotNotRecorded(p.savedFile, storagedb::explain(failure));
    return -1;
}

void StorageService::noteWrite(bool ok, const QString& reason)
{
    if (ok) {
        m_lastWriteError.clear();
        m_failureToldAt = -1;
    } else {
        m_lastWriteError = reason;
    }
}

void StorageService::noteShotNotRecorded(const QString& savedFile, const QString& reason)
{
    noteWrite(false, reason);
    // One notice per burst: a run of failures is told once, and again only
    // after a write went through or a minute has passed.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_failureToldAt >= 0 && now - m_failureToldAt < 60000)
        return;
    m_failureToldAt = now;
    Q_EMIT shotNotRecorded(storagedb::isInsideThumbDir(savedFile) ? QString() : savedFile, reason);
}

qint64 StorageService::insertShot(const QPixmap& pixmap, const QString& path,
                                  const QString& sourceLabel, const QString& category)
{
    if (pixmap.isNull())
        return -1;
    if (!m_ready) {
        noteShotNotRecorded(path, notOpenReason());
        return -1;
    }
    return commitPreparedShot(
        prepareShotBlob(pixmap.toImage(), pixmap.devicePixelRatio(), path, sourceLabel, category));
}

void StorageService::enforceCapacityLimit(QStringList* filesToRemove)
{
    int capacity = historysettings::capacity();
    if (capacity <= 0)
        capacity = 100;
    // The non-favourites (pinned = 0) are counted as all rows less the rest:
    // a bare count reads only the pages of the smallest index, and the other
    // ranges of idx_shots_pinned hold just the few favourites, where counting
    // the zeros themselves would visit every row.
    QSqlQuery count(db());
    if (!count.exec(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM shots) - (SELECT COUNT(*) FROM shots WHERE pinned > 0) "
            "- (SELECT COUNT(*) FROM shots WHERE pinned < 0) "
            "- (SELECT COUNT(*) FROM shots WHERE pinned IS NULL)")) ||
        !count.next())
        return;
    const qint64 n = count.value(0).toLongLong();
    const qint64 excess = n - capacity;
    if (excess <= 0)
        return;

    // Pictures an AI client saved go before the user's own captures, so an
    // automated client never pushes those out; within each, oldest first by
    // row id: ids follow recording order, local-time text does not (clock
    // changes, daylight saving).
    QSqlQuery old(db());
    old.prepare(QStringLiteral("SELECT id, path, filename FROM shots WHERE pinned = 0 "
                               "ORDER BY (category = 'ai') DESC, id ASC LIMIT ?"));
    old.addBindValue(excess);
    if (!old.exec())
        return;
    struct Victim {
        qint64 id;
        QString path;
        QString filename;
    };
    QList<Victim> victims;
    while (old.next())
        victims.append({old.value(0).toLongLong(), old.value(1).toString(),
                        old.value(2).toString()});
    old.finish();

    const bool deleteUserFiles = historysettings::trimDeletesFiles();
    for (const Victim& v : victims) {
        deleteShotRows(v.id);
        if (!v.filename.isEmpty() && !v.filename.contains(QLatin1Char('/')))
            filesToRemove->append(internalCopyPath(v.filename));
        if (storagedb::isInsideThumbDir(v.path)) {
            filesToRemove->append(v.path);
        } else if (deleteUserFiles && !v.path.isEmpty() && QFileInfo(v.path).isFile()) {
            filesToRemove->append(v.path);
        }
    }
    filesToRemove->removeDuplicates();
}

bool StorageService::deleteShot(qint64 id, bool* rowRemoved)
{
    if (rowRemoved)
        *rowRemoved = false;
    if (!m_ready)
        return false;
    QString path;
    QString filename;
    {
        QSqlQuery sel(db());
        sel.prepare(QStringLiteral("SELECT path, filename FROM shots WHERE id = ?"));
        sel.addBindValue(id);
        if (sel.exec() && sel.next()) {
            path = sel.value(0).toString();
            filename = sel.value(1).toString();
        }
    }
    QSqlQuery del(db());
    del.prepare(QStringLiteral("DELETE FROM shots WHERE id = ?"));
    del.addBindValue(id);
    if (!del.exec()) {
        qCWarning(txService).noquote() << "deleteShot failed:" << errorText(del);
        return false;
    }
    // No row had the id: the statement ran, but nothing is gone, so no file
    // goes either and the history views need not reload.
    if (del.numRowsAffected() < 1)
        return true;
    if (rowRemoved)
        *rowRemoved = true;
    QSqlQuery idx(db());
    idx.prepare(QStringLiteral("DELETE FROM shot_search WHERE rowid = ?"));
    idx.addBindValue(id);
    idx.exec();
    removeInternalCopy(filename, path);
    Q_EMIT historyChanged();
    return true;
}

bool StorageService::isPathReferenced(const QString& path) const
{
    if (!m_ready || path.isEmpty())
        return false;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT 1 FROM shots WHERE path = ? LIMIT 1"));
    q.addBindValue(path);
    if (!q.exec()) {
        // Answer "referenced" so a caller sweeping unreferenced files keeps it.
        qCWarning(txService).noquote() << "isPathReferenced query failed:" << errorText(q);
        return true;
    }
    return q.next();
}

bool StorageService::setPinned(qint64 id, bool pinned)
{
    if (!m_ready)
        return false;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE shots SET pinned = ? WHERE id = ?"));
    q.addBindValue(pinned ? 1 : 0);
    q.addBindValue(id);
    if (!q.exec())
        return false;
    Q_EMIT historyChanged();
    return true;
}

bool StorageService::setOcrText(qint64 id, const QString& text)
{
    if (!m_ready)
        return false;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE shots SET ocr_text = ? WHERE id = ?"));
    q.addBindValue(text);
    q.addBindValue(id);
    if (!q.exec())
        return false;
    QSqlQuery idx(db());
    idx.prepare(QStringLiteral("UPDATE shot_search SET ocr_text = ? WHERE rowid = ?"));
    idx.addBindValue(text);
    idx.addBindValue(id);
    idx.exec();
    Q_EMIT historyChanged();
    return true;
}

bool StorageService::setMediaInfo(qint64 id, int durationMs, int fps)
{
    if (!m_ready || id < 0 || (durationMs <= 0 && fps <= 0))
        return false;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE shots SET duration_ms = ?, fps = ? WHERE id = ?"));
    q.addBindValue(std::max(0, durationMs));
    q.addBindValue(std::max(0, fps));
    q.addBindValue(id);
    if (!q.exec())
        return false;
    Q_EMIT historyChanged();
    return true;
}

bool StorageService::setTags(qint64 id, const QStringList& tags)
{
    if (!m_ready)
        return false;
    QSqlDatabase database = db();
    const bool inTransaction = database.transaction();
    QSqlQuery clear(database);
    clear.prepare(QStringLiteral("DELETE FROM shot_tags WHERE shot_id = ?"));
    clear.addBindValue(id);
    clear.exec();
    QSqlQuery addTag(database);
    addTag.prepare(QStringLiteral("INSERT OR IGNORE INTO tags(name) VALUES(?)"));
    QSqlQuery findTag(database);
    findTag.prepare(QStringLiteral("SELECT id FROM tags WHERE name = ?"));
    QSqlQuery link(database);
    link.prepare(QStringLiteral("INSERT OR IGNORE INTO shot_tags(shot_id, tag_id) VALUES(?, ?)"));
    for (const QString& raw : tags) {
        const QString tag = raw.trimmed();
        if (tag.isEmpty())
            continue;
        addTag.addBindValue(tag);
        addTag.exec();
        findTag.addBindValue(tag);
        if (findTag.exec() && findTag.next()) {
            const qint64 tagId = findTag.value(0).toLongLong();
            findTag.finish();
            link.addBindValue(id);
            link.addBindValue(tagId);
            link.exec();
        }
    }
    if (inTransaction)
        database.commit();
    Q_EMIT historyChanged();
    return true;
}

QStringList StorageService::allTags() const
{
    QStringList names;
    if (!m_ready)
        return names;
    QSqlQuery q(db());
    if (q.exec(QStringLiteral("SELECT name FROM tags ORDER BY name"))) {
        while (q.next())
            names << q.value(0).toString();
    }
    return names;
}

QList<ShotRecord> StorageService::queryShots(const QString& where, const QVariantList& values,
                                             const QString& order, int limit,
                                             QVariantList* times, const QString& from, int offset) const
{
    QList<ShotRecord> rows;
    QString sql = QLatin1String(kShotSelect) + (from.isEmpty() ? QStringLiteral("shots") : from);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += order + QStringLiteral(" LIMIT ? OFFSET ?");

    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        qCWarning(txService).noquote() << "listShots failed:" << errorText(q);
        return rows;
    }
    for (const QVariant& v : values)
        q.addBindValue(v);
    q.addBindValue(limit);
    q.addBindValue(offset);
    if (!q.exec()) {
        qCWarning(txService).noquote() << "listShots failed:" << errorText(q);
        return rows;
    }
    rows.reserve(std::min(limit, 1024));
    while (q.next()) {
        rows.append(readShot(q));
        if (times)
            times->append(q.value(9));
    }
    if (rows.isEmpty())
        return rows;

    QHash<qint64, int> indexOf;
    indexOf.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        indexOf.insert(rows[i].id, i);
    for (int start = 0; start < rows.size(); start += kTagChunk) {
        QStringList ids;
        const int end = std::min<int>(rows.size(), start + kTagChunk);
        for (int i = start; i < end; ++i)
            ids << QString::number(rows[i].id);
        QSqlQuery t(db());
        t.setForwardOnly(true);
        if (!t.exec(QStringLiteral("SELECT st.shot_id, t.name FROM shot_tags st JOIN tags t ON "
                                   "t.id = st.tag_id WHERE st.shot_id IN (%1)")
                        .arg(ids.join(QLatin1Char(','))))) {
            for (ShotRecord& r : rows)
                r.tags.clear();
            break;
        }
        while (t.next()) {
            const auto it = indexOf.constFind(t.value(0).toLongLong());
            if (it != indexOf.constEnd())
                rows[*it].tags << t.value(1).toString();
        }
    }
    return rows;
}

QList<ShotRecord> StorageService::listShots(const HistoryFilter& filter) const
{
    if (!m_ready)
        return {};
    QStringList conditions;
    QVariantList values;

    switch (filter.scope) {
    case HistoryFilter::Today:
        conditions << QStringLiteral("date(created_at) = date('now', 'localtime')");
        break;
    case HistoryFilter::Week:
        conditions << QStringLiteral(
            "date(created_at) >= date('now', 'localtime', 'weekday 0', '-7 days')");
        break;
    case HistoryFilter::Favourites:
        conditions << QStringLiteral("pinned = 1");
        break;
    default:
        break;
    }

    const int limit = std::clamp(filter.limit, 1, 100000);
    const int offset = std::max(0, filter.offset);
    // Only the first page of the newest-first listing can come from the
    // newest hits.
    const bool newestFirst = filter.sort != 1 && filter.sort != 2 && offset == 0;
    ManyHits many;
    if (!filter.text.isEmpty()) {
        // A tag that holds the text finds its entries too: the text's own
        // conditions or that tag. Only then, so a search no tag matches
        // keeps its quick path.
        const QString tagPattern = containsPattern(filter.text.trimmed());
        QSqlQuery tagHit(db());
        tagHit.prepare(QStringLiteral("SELECT 1 FROM tags WHERE name LIKE ? ESCAPE '\\' LIMIT 1"));
        tagHit.addBindValue(tagPattern);
        if (tagHit.exec() && tagHit.next()) {
            QStringList textConditions;
            QVariantList textValues;
            searchConditions(filter.text, limit, &textConditions, &textValues, nullptr);
            conditions << QStringLiteral("((%1) OR id IN (SELECT st.shot_id FROM shot_tags st JOIN tags t ON "
                                         "t.id = st.tag_id WHERE t.name LIKE ? ESCAPE '\\'))")
                              .arg(textConditions.join(QStringLiteral(" AND ")));
            values << textValues << tagPattern;
        } else {
            searchConditions(filter.text, limit, &conditions, &values, newestFirst ? &many : nullptr);
        }
    }

    if (!filter.tag.isEmpty()) {
        conditions << QStringLiteral("id IN (SELECT shot_id FROM shot_tags st JOIN tags t ON "
                                     "t.id = st.tag_id WHERE t.name = ?)");
        values << filter.tag;
    }

    if (filter.type >= 1 && filter.type <= 5) {
        conditions << QStringLiteral("category = ?");
        values << QString::fromLatin1(kCategoryTokens[filter.type - 1]);
    }

    // Same-time entries keep their recording order through the row id.
    QString order;
    if (filter.sort == 1)
        order = QStringLiteral(" ORDER BY created_at ASC, id ASC ");
    else if (filter.sort == 2)
        order = QStringLiteral(" ORDER BY size_bytes DESC, id DESC ");
    else
        order = QStringLiteral(" ORDER BY created_at DESC, id DESC ");

    if (!many.match.isEmpty()) {
        QList<ShotRecord> rows;
        if (newestMatches(conditions, values, many.match, many.bound, limit, &rows))
            return rows;
        conditions << searchIndexCondition(many.walk);
        values << many.match;
    }
    return queryShots(conditions.join(QStringLiteral(" AND ")), values, order, limit, nullptr, QString(), offset);
}

// The newest page of a search with many hits, without building the set of
// every hit and without sorting whole rows: entries are recorded in time
// order, so the page is usually among the newest `bound` hits by id. The
// index hands its hits over highest id first, each entry's row is read by its
// id, and reading stops at the limit; when other conditions could pass over
// many hits, at the `bound`th. The page stands when it is full, its times
// fall as its ids do, and no entry below its last id (matching or not) is
// newer than its last row; otherwise the caller lists the whole way.
bool StorageService::newestMatches(const QStringList& conditions, const QVariantList& values,
                                   const QString& match, int bound, int limit,
                                   QList<ShotRecord>* rows) const
{
    // The hits come as a column of their own, so the names in the
    // conditions (filename, ocr_text) still mean the shots' columns.
    QString hits = QStringLiteral("(SELECT rowid AS hit FROM shot_search WHERE shot_search MATCH ?");
    QVariantList bindings{match};
    if (!conditions.isEmpty()) {
        hits += QStringLiteral(" AND rowid >= (SELECT rowid FROM shot_search WHERE shot_search "
                               "MATCH ? ORDER BY rowid DESC LIMIT 1 OFFSET ?)");
        bindings << match << bound - 1;
    }
    hits += QStringLiteral(") AS h CROSS JOIN shots ON shots.id = h.hit");
    bindings << values;
    QVariantList times;
    *rows = queryShots(conditions.join(QStringLiteral(" AND ")), bindings,
                       QStringLiteral(" ORDER BY h.hit DESC "), limit, &times, hits);
    if (rows->size() < limit || !storedTimesDescend(times))
        return false;
    // Below the last id an entry of the same time sorts after it anyway;
    // only a newer one could belong on the page. The last time is bound as
    // the text it was read as (a column of the other row would be decoded
    // again for every entry compared).
    QSqlQuery earlier(db());
    earlier.setForwardOnly(true);
    earlier.prepare(QStringLiteral("SELECT 1 FROM shots WHERE created_at > ? AND id < ? LIMIT 1"));
    earlier.addBindValue(times.last());
    earlier.addBindValue(rows->last().id);
    return earlier.exec() && !earlier.next();
}

ShotRecord StorageService::findShot(qint64 id) const
{
    if (!m_ready)
        return ShotRecord();
    const QList<ShotRecord> rows =
        queryShots(QStringLiteral("id = ?"), {id}, QStringLiteral(" ORDER BY id "), 1);
    return rows.isEmpty() ? ShotRecord() : rows.first();
}

ShotRecord StorageService::latestShot() const
{
    HistoryFilter filter;
    filter.limit = 1;
    const QList<ShotRecord> rows = listShots(filter);
    return rows.isEmpty() ? ShotRecord() : rows.first();
}

int StorageService::totalCount() const
{
    if (!m_ready)
        return 0;
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM shots")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

int StorageService::favouriteCount() const
{
    if (!m_ready)
        return 0;
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM shots WHERE pinned = 1")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

qint64 StorageService::totalSizeBytes() const
{
    if (!m_ready)
        return 0;
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT COALESCE(SUM(size_bytes), 0) FROM shots")) || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

QPixmap StorageService::loadShotPixmap(const ShotRecord& record) const
{
    // Only regular files within the picture bounds: a FIFO put in a stored
    // file's place never holds the caller.
    for (const QString& path : {record.path, record.filename.isEmpty() ? QString() : internalCopyPath(record.filename)}) {
        if (path.isEmpty())
            continue;
        const QImage image = readRegularImage(path);
        if (!image.isNull())
            return QPixmap::fromImage(image);
    }
    return QPixmap();
}

}  // namespace tessary
