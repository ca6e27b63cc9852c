#include "history/storagedb.h"

#include "core/application.h"
#include "core/logging.h"
#include "core/ownfiles.h"

#include <QCoreApplication>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tessary::storagedb {

QSqlDatabase db()
{
    return QSqlDatabase::database(QLatin1String(kConnectionName), true);
}

void exec(const QString& sql)
{
    QSqlQuery q(db());
    if (!q.exec(sql))
        qCWarning(txService).noquote() << "SQL failed:" << sql << "·" << errorText(q);
}

bool hasColumn(const QString& table, const QString& column)
{
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        return false;
    while (q.next()) {
        if (q.value(1).toString() == column)
            return true;
    }
    return false;
}

QString thumbDir()
{
    return Application::dataPath() + QStringLiteral("/thumbnails");
}

bool ensurePrivateDir(const QString& path)
{
    const QString problem = ownfiles::ensurePrivateFolder(path);
    if (!problem.isEmpty())
        qCWarning(txService).noquote() << "Folder" << path << "not used ·" << problem;
    return problem.isEmpty();
}

bool isInsideThumbDir(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString folder = QDir::cleanPath(thumbDir()) + QLatin1Char('/');
    return QDir::cleanPath(path).startsWith(folder);
}

namespace {

// Digits at [from, from + count) of an ASCII text, or -1.
int digitsAt(const QChar* text, int from, int count)
{
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// The form the driver writes a local date-time in, "yyyy-MM-ddTHH:mm:ss" with
// or without ".zzz", read without the general ISO parser: a history listing
// reads a thousand of these and the parser was most of its time. Anything
// else (offsets, other lengths) goes to the parser as before.
QDateTime parseStoredLocalTime(const QString& text)
{
    const int n = int(text.size());
    const QChar* t = text.constData();
    if ((n != 19 && n != 23) || t[4] != u'-' || t[7] != u'-' || t[10] != u'T' || t[13] != u':' ||
        t[16] != u':' || (n == 23 && t[19] != u'.'))
        return QDateTime::fromString(text, Qt::ISODateWithMs);
    const int y = digitsAt(t, 0, 4), mo = digitsAt(t, 5, 2), d = digitsAt(t, 8, 2);
    const int h = digitsAt(t, 11, 2), mi = digitsAt(t, 14, 2), sec = digitsAt(t, 17, 2);
    const int ms = n == 23 ? digitsAt(t, 20, 3) : 0;
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec, ms);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || sec < 0 || ms < 0 || !date.isValid() ||
        !time.isValid())
        return QDateTime::fromString(text, Qt::ISODateWithMs);
    return QDateTime(date, time);
}

}  // namespace

QDateTime readTime(const QVariant& value)
{
    if (value.isNull())
        return QDateTime();
    if (value.typeId() == QMetaType::QString)
        return parseStoredLocalTime(value.toString());
    return value.toDateTime();
}

QString errorText(const QSqlQuery& query)
{
    return query.lastError().text();
}

bool prepare(QSqlQuery& query, const QString& sql, QSqlError* error)
{
    if (query.prepare(sql))
        return true;
    if (error)
        *error = query.lastError();
    return false;
}

int resultCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : 0;  // extended codes carry the primary one in the low byte
}

bool isBusy(const QSqlError& error)
{
    const int code = resultCode(error);
    return code == 5 || code == 6;
}

bool isDamaged(const QSqlError& error)
{
    const int code = resultCode(error);
    return code == 11 || code == 26;
}

struct StorageDbText {
    Q_DECLARE_TR_FUNCTIONS(tessary::StorageService)
};

QString explain(const QSqlError& error)
{
    QString words;
    switch (resultCode(error)) {
    case 5:
    case 6:
        words = StorageDbText::tr("历史库被另一个程序锁住，等了几秒仍没放开");
        break;
    case 8:
        words = StorageDbText::tr("历史库所在的位置只读，写不进去");
        break;
    case 10:
        words = StorageDbText::tr("读写历史库文件时出错");
        break;
    case 11:
    case 26:
        words = StorageDbText::tr("历史库文件已损坏，下次启动时会移到一边并新建");
        break;
    case 13:
        words = StorageDbText::tr("磁盘已满");
        break;
    case 14:
        words = StorageDbText::tr("打不开历史库文件");
        break;
    default:
        break;
    }
    const QString raw = error.text().trimmed();
    if (words.isEmpty())
        return raw.isEmpty() ? StorageDbText::tr("历史库写入失败") : raw;
    return withReason(words, raw);
}

QString withReason(const QString& words, const QString& why)
{
    return why.isEmpty() ? words : StorageDbText::tr("%1（%2）", "what failed, then why").arg(words, why);
}

namespace {

bool execOn(QSqlDatabase& database, const char* sql, QSqlError* error)
{
    QSqlQuery q(database);
    if (q.exec(QLatin1String(sql)))
        return true;
    if (error)
        *error = q.lastError();
    return false;
}

}  // namespace

bool runWrite(const char* what, const WriteBody& body, QSqlError* error, int attempts)
{
    QSqlError last;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        QSqlDatabase database = db();
        last = QSqlError();
        // IMMEDIATE takes the write lock up front, waiting the busy timeout
        // for it; a deferred transaction could fail half-way instead.
        if (execOn(database, "BEGIN IMMEDIATE", &last)) {
            if (body(&last) && execOn(database, "COMMIT", &last))
                return true;
            QSqlQuery rollback(database);
            rollback.exec(QStringLiteral("ROLLBACK"));
        } else if (!isBusy(last)) {
            // Inside a transaction of the caller's (a batch): the write
            // joins it, as a savepoint so it still lands whole or not at
            // all; the caller's commit decides, so there is nothing to retry.
            if (!execOn(database, "SAVEPOINT history_write", &last))
                break;
            if (body(&last)) {
                execOn(database, "RELEASE history_write", nullptr);
                return true;
            }
            execOn(database, "ROLLBACK TO history_write", nullptr);
            execOn(database, "RELEASE history_write", nullptr);
            break;
        }
        if (!isBusy(last) || attempt == attempts)
            break;
        qCInfo(txService).noquote() << what << "· database busy, running the whole write again ·"
                                    << last.text();
    }
    if (error)
        *error = last;
    return false;
}

}  // namespace tessary::storagedb
