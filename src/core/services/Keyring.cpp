#include "services/Keyring.h"

#include <QTimer>

// For the D-Bus path calls: a lookup by paths costs two round trips, where item objects cost one per item.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <memory>
#include <optional>

namespace nomira {

namespace {

// The application's items: one attribute, the account. `flags` say whether the schema name must match too.
constexpr SecretSchema accountSchema(SecretSchemaFlags flags)
{
    return {"app.nomira.Nomira",
            flags,
            {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
            0,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr};
}

// Fixed forever: items written under another schema name are not found again.
const SecretSchema* schema()
{
    static const SecretSchema s = accountSchema(SECRET_SCHEMA_NONE);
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

struct StrvFree {
    void operator()(gchar** v) const { g_strfreev(v); }
};

using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using PathsPtr = std::unique_ptr<gchar*, StrvFree>;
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

using AttributesPtr = std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)>;

AttributesPtr accountAttributes(const QByteArray& accountUtf8)
{
    AttributesPtr attributes(g_hash_table_new(g_str_hash, g_str_equal), &g_hash_table_unref);
    if (!accountUtf8.isNull())
        g_hash_table_insert(attributes.get(), gpointer("account"), gpointer(accountUtf8.constData()));
    return attributes;
}

// The application's items (one account's, or all with a null account) in every collection, locked ones
// included. Without the unlock flag the search never unlocks anything, so never prompts. The schema name is
// stored with every item and matched here, so only the application's items are found.
GList* searchItems(SecretService* service, const QByteArray& accountUtf8, GError** error)
{
    const AttributesPtr attributes = accountAttributes(accountUtf8);
    return secret_service_search_sync(service, schema(), attributes.get(), SECRET_SEARCH_ALL, nullptr, error);
}

// gnome-keyring cannot match the schema name on the items of a collection it read locked from disk (after
// it restarts, say), so such an item is found by its account alone. Its owner can't be told while it is
// locked: a locked item with the account counts as the application's.
bool lockedItemOfAccount(SecretService* service, const QByteArray& accountUtf8, GError** error)
{
    static const SecretSchema anyName = accountSchema(SECRET_SCHEMA_DONT_MATCH_NAME);
    const AttributesPtr attributes = accountAttributes(accountUtf8);
    GList* items =
        secret_service_search_sync(service, &anyName, attributes.get(), SECRET_SEARCH_ALL, nullptr, error);
    bool locked = false;
    for (GList* item = items; item && !locked; item = item->next)
        locked = secret_item_get_locked(SECRET_ITEM(item->data));
    g_list_free_full(items, g_object_unref);
    return locked;
}

Keyring::Lookup readWithoutPrompt(const QByteArray& accountUtf8)
{
    const Keyring::Lookup unavailable{Keyring::Status::unavailable, {}};
    GError* rawError = nullptr;
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &rawError));
    ErrorPtr error(rawError);
    if (!service)
        return unavailable;
    const AttributesPtr attributes = accountAttributes(accountUtf8);
    gchar** unlockedRaw = nullptr;
    gchar** lockedRaw = nullptr;
    secret_service_search_for_dbus_paths_sync(service.get(), schema(), attributes.get(), nullptr,
                                              &unlockedRaw, &lockedRaw, &rawError);
    const PathsPtr unlocked(unlockedRaw);
    const PathsPtr locked(lockedRaw);
    error.reset(rawError);
    if (error)
        return unavailable;
    for (gchar** path = unlocked.get(); path && *path; ++path) {
        std::unique_ptr<SecretValue, SecretValueUnref> value(
            secret_service_get_secret_for_dbus_path_sync(service.get(), *path, nullptr, &rawError));
        error.reset(rawError);
        if (error)
            return unavailable;
        if (value) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(value.get(), &length);
            return {Keyring::Status::found, QByteArray(bytes, qsizetype(length))};
        }
    }
    if (locked && *locked)
        return unavailable;
    return {defaultCollectionStatus(), {}};
}

// What an unlock asks for: the locked items of the application, or the default collection when it is
// locked and holds none of them. Empty when nothing is locked.
GList* lockedObjects(SecretService* service)
{
    GList* items = searchItems(service, QByteArray(), nullptr);
    GList* locked = nullptr;
    for (GList* item = items; item; item = item->next) {
        if (secret_item_get_locked(SECRET_ITEM(item->data)))
            locked = g_list_append(locked, g_object_ref(item->data));
    }
    g_list_free_full(items, g_object_unref);
    if (locked)
        return locked;
    SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_NONE, nullptr, nullptr);
    if (collection && secret_collection_get_locked(collection))
        return g_list_append(nullptr, collection);
    if (collection)
        g_object_unref(collection);
    return nullptr;
}

struct UnlockCall {
    std::function<void(bool)> done;
    GList* objects;
};

void unlockFinished(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<UnlockCall> call(static_cast<UnlockCall*>(data));
    GError* rawError = nullptr;
    const gint unlocked = secret_service_unlock_finish(SECRET_SERVICE(source), result, nullptr, &rawError);
    ErrorPtr error(rawError);
    const bool all = !error && unlocked == gint(g_list_length(call->objects));
    g_list_free_full(call->objects, g_object_unref);
    call->done(all);
}

} // namespace

Keyring::Lookup Keyring::read(const QString& account, Unlocking unlocking)
{
    if (unlocking == Unlocking::never)
        return readWithoutPrompt(account.toUtf8());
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

void Keyring::unlock(std::function<void(bool)> done)
{
    GError* rawError = nullptr;
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &rawError));
    ErrorPtr error(rawError);
    GList* objects = service ? lockedObjects(service.get()) : nullptr;
    if (!service || !objects) {
        // Answered from the event loop like a real unlock, so callers see one order of events.
        QTimer::singleShot(0, [done = std::move(done), unlocked = bool(service)] { done(unlocked); });
        return;
    }
    auto* call = new UnlockCall{std::move(done), objects};
    secret_service_unlock(service.get(), objects, nullptr, unlockFinished, call);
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
    GList* items = searchItems(service.get(), accountUtf8, &rawError);
    error.reset(rawError);
    const bool any = items != nullptr;
    g_list_free_full(items, g_object_unref);
    if (error)
        return Presence::unknown;
    if (any)
        return Presence::present;
    const bool locked = lockedItemOfAccount(service.get(), accountUtf8, &rawError);
    error.reset(rawError);
    if (error)
        return Presence::unknown;
    return locked ? Presence::present : Presence::absent;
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
    GList* items = searchItems(service.get(), QByteArray(), &rawError);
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
