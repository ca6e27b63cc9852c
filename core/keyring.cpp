// libsecret first: GLib's headers use names that Qt's keyword macros would clash with.
#include <libsecret/secret.h>

#include "core/keyring.h"

namespace tessary::keyring {
namespace {

// Part of what identifies a stored item: with the flags below, a lookup matches the schema name
// too, so changing it would leave earlier items unfound.
constexpr char kSchemaName[] = "org.morvane.tessary.SecretStore";

const SecretSchema* kekSchema()
{
    // The entry with a null name ends the attribute list. It is static because libsecret gets only
    // a pointer to it.
    static const SecretSchema sSchema = {
        kSchemaName,
        SECRET_SCHEMA_NONE,
        {
            {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &sSchema;
}

Backend& backend()
{
    static Backend sBackend;
    return sBackend;
}

// An error wins over any text returned with it; no error and no text means the item is missing,
// the status the result starts with.
LookupResult libsecretLookup(const QString& account)
{
    LookupResult r;
    GError* error = nullptr;
    const QByteArray attr = account.toUtf8();
    gchar* pw = secret_password_lookup_sync(kekSchema(), nullptr, &error, "key", attr.constData(),
                                            nullptr);
    if (error) {
        r.status = LookupStatus::Failed;
        r.error = QString::fromUtf8(error->message);
        g_error_free(error);
        if (pw)
            secret_password_free(pw);
        return r;
    }
    if (!pw)
        return r;  // Missing
    r.status = LookupStatus::Found;
    // Copied up to the first null byte, and before the free below, which leaves pw unusable.
    r.secret = QByteArray(pw);
    secret_password_free(pw);  // wipes libsecret's copy
    return r;
}

StoreResult libsecretStore(const QString& account, const QString& label, const QByteArray& secret)
{
    StoreResult r;
    GError* error = nullptr;
    const QByteArray attr = account.toUtf8();
    const QByteArray lbl = label.toUtf8();
    // A separate buffer with its own terminator, so the wipe below leaves the caller's secret
    // intact.
    QByteArray pw = secret + '\0';
    const gboolean ok = secret_password_store_sync(kekSchema(), SECRET_COLLECTION_DEFAULT,
                                                   lbl.constData(), pw.constData(), nullptr,
                                                   &error, "key", attr.constData(), nullptr);
    // Our copy of the key text goes as soon as libsecret has it.
    volatile char* p = pw.data();
    // The volatile pointer keeps the compiler from dropping these writes as dead stores. They run
    // before the error check, so a failed store is wiped too.
    for (qsizetype i = 0; i < pw.size(); ++i)
        p[i] = 0;
    if (error) {
        r.status = StoreStatus::Failed;
        r.error = QString::fromUtf8(error->message);
        g_error_free(error);
        return r;
    }
    r.status = ok ? StoreStatus::Stored : StoreStatus::Refused;
    return r;
}

}  // namespace

QString schemaName()
{
    return QString::fromLatin1(kSchemaName);
}

LookupResult lookup(const QString& account)
{
    // Each call is tested by itself: a Backend that sets only lookup leaves store going to
    // libsecret.
    if (backend().lookup)
        return backend().lookup(account);
    return libsecretLookup(account);
}

StoreResult store(const QString& account, const QString& label, const QByteArray& secret)
{
    if (backend().store)
        return backend().store(account, label, secret);
    return libsecretStore(account, label, secret);
}

void setBackend(Backend b)
{
    backend() = std::move(b);
}

}  // namespace tessary::keyring
