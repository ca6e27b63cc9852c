#pragma once

// The few desktop-keyring calls the secret store makes, behind a seam: the
// real calls go to libsecret; tests install their own answers to force a
// missing item, a lookup error or a failing store.

#include <QByteArray>
#include <QString>

#include <functional>

namespace tessary::keyring {

enum class LookupStatus { Found, Missing, Failed };
struct LookupResult {
    LookupStatus status = LookupStatus::Missing;
    QByteArray secret;  // the item's text when found
    QString error;      // the service's message when failed
};

enum class StoreStatus { Stored, Failed, Refused };  // Refused: false without an error
struct StoreResult {
    StoreStatus status = StoreStatus::Refused;
    QString error;
};

// The item with the string attribute "key" = account, in our schema.
LookupResult lookup(const QString& account);
// Stores (or replaces) that item in the default collection.
StoreResult store(const QString& account, const QString& label, const QByteArray& secret);

// The schema name the item is filed under.
QString schemaName();

struct Backend {
    std::function<LookupResult(const QString& account)> lookup;
    std::function<StoreResult(const QString& account, const QString& label,
                              const QByteArray& secret)>
        store;
};
// Replaces the libsecret calls; a default-constructed Backend puts them back.
void setBackend(Backend backend);

}  // namespace tessary::keyring
