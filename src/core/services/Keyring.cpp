#include "services/Keyring.h"

#include <libsecret/secret.h>

#include <memory>

namespace nomira {

namespace {

// Fixed forever: items written under another schema name are not found again.
const SecretSchema* schema()
{
    static const SecretSchema s = {
        "app.nomira.Nomira",
        SECRET_SCHEMA_NONE,
        {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &s;
}

struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct GObjectUnref {
    void operator()(gpointer o) const { g_object_unref(o); }
};
struct SecretValueUnref {
    void operator()(SecretValue* v) const { secret_value_unref(v); }
};

using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using ServicePtr = std::unique_ptr<SecretService, GObjectUnref>;

// Where a store of ours lands, and whether reading an absent item there means "not stored".
Keyring::Status defaultCollectionStatus()
{
    GError* rawError = nullptr;
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &rawError));
    ErrorPtr error(rawError);
    if (!service)
        return Keyring::Status::unavailable;
    std::unique_ptr<SecretCollection, GObjectUnref> collection(secret_collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &rawError));
    error.reset(rawError);
    if (error)
        return Keyring::Status::unavailable;
    if (!collection)
        return Keyring::Status::noCollection;
    return secret_collection_get_locked(collection.get()) ? Keyring::Status::unavailable
                                                          : Keyring::Status::notFound;
}

} // namespace

Keyring::Lookup Keyring::read(const QString& account)
{
    const QByteArray accountUtf8 = account.toUtf8();
    GError* rawError = nullptr;
    std::unique_ptr<SecretValue, SecretValueUnref> value(secret_password_lookup_binary_sync(
        schema(), nullptr, &rawError, "account", accountUtf8.constData(), nullptr));
    ErrorPtr error(rawError);
    if (error)
        return {Status::unavailable, {}};
    if (value) {
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        return {Status::found, QByteArray(bytes, qsizetype(length))};
    }
    // "Nothing" is also the answer of a locked or missing collection: only an unlocked default collection
    // makes it a real absence.
    return {defaultCollectionStatus(), {}};
}

bool Keyring::defaultCollectionLocked()
{
    GError* rawError = nullptr;
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &rawError));
    ErrorPtr error(rawError);
    if (!service)
        return false;
    std::unique_ptr<SecretCollection, GObjectUnref> collection(secret_collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &rawError));
    error.reset(rawError);
    return collection && secret_collection_get_locked(collection.get());
}

Keyring::Presence Keyring::presence(const QString& account)
{
    GError* rawError = nullptr;
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &rawError));
    ErrorPtr error(rawError);
    if (!service)
        return Presence::unknown;
    const QByteArray accountUtf8 = account.toUtf8();
    std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)> attributes(
        g_hash_table_new(g_str_hash, g_str_equal), &g_hash_table_unref);
    g_hash_table_insert(attributes.get(), gpointer("account"), gpointer(accountUtf8.constData()));
    // Without the unlock flag the search lists locked items too and never prompts.
    GList* items = secret_service_search_sync(service.get(), schema(), attributes.get(), SECRET_SEARCH_ALL,
                                              nullptr, &rawError);
    error.reset(rawError);
    const bool any = items != nullptr;
    g_list_free_full(items, g_object_unref);
    if (error)
        return Presence::unknown;
    return any ? Presence::present : Presence::absent;
}

bool Keyring::write(const QString& account, const QByteArray& value)
{
    const QByteArray accountUtf8 = account.toUtf8();
    const QByteArray label = "Nomira " + accountUtf8;
    std::unique_ptr<SecretValue, SecretValueUnref> secret(
        secret_value_new(value.constData(), value.size(), "application/octet-stream"));
    GError* rawError = nullptr;
    const gboolean stored = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret.get(), nullptr, &rawError, "account",
        accountUtf8.constData(), nullptr);
    ErrorPtr error(rawError);
    return stored && !error;
}

bool Keyring::remove(const QString& account)
{
    const QByteArray accountUtf8 = account.toUtf8();
    GError* rawError = nullptr;
    secret_password_clear_sync(schema(), nullptr, &rawError, "account", accountUtf8.constData(), nullptr);
    ErrorPtr error(rawError);
    return !error;
}

bool Keyring::removeAll()
{
    GError* rawError = nullptr;
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &rawError));
    ErrorPtr error(rawError);
    if (!service)
        return false;
    // The schema name is stored with every item and matched here, so only the application's items are found.
    std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)> anyAccount(
        g_hash_table_new(g_str_hash, g_str_equal), &g_hash_table_unref);
    GList* items = secret_service_search_sync(service.get(), schema(), anyAccount.get(), SECRET_SEARCH_ALL,
                                              nullptr, &rawError);
    error.reset(rawError);
    bool allRemoved = !error;
    for (GList* item = items; item; item = item->next) {
        allRemoved = secret_item_delete_sync(SECRET_ITEM(item->data), nullptr, &rawError) && allRemoved;
        error.reset(rawError);
        rawError = nullptr;
    }
    g_list_free_full(items, g_object_unref);
    return allRemoved;
}

} // namespace nomira
