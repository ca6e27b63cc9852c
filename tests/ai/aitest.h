#pragma once

// Small readers the AI tests share.

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace tessary::test {

// What a table row expects where there is nothing.
inline const QString kNone = QStringLiteral("<none>");

// An object as one line of JSON.
inline QString compact(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace tessary::test
