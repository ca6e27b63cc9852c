#include "history/storagedb.h"

#include "core/application.h"
#include "core/logging.h"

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
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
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

}  // namespace tessary::storagedb
