#include "history/storagedb.h"

#include "core/application.h"
#include "core/logging.h"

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

QDateTime readTime(const QVariant& value)
{
    if (value.isNull())
        return QDateTime();
    if (value.typeId() == QMetaType::QString)
        return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return value.toDateTime();
}

QString errorText(const QSqlQuery& query)
{
    return query.lastError().text();
}

}  // namespace tessary::storagedb
