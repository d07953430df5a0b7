#define SECRET_API_SUBJECT_TO_CHANGE
#include "KeyringControl.h"

#include <libsecret/secret.h>

#include <memory>

namespace nomira::test {

namespace {

// The password the test wrapper (tests/peers/isolated.sh) unlocks the keyring with.
constexpr char keyringPassword[] = "nomira-test";
constexpr char internalInterface[] = "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface";

template <class T> struct Unref {
    void operator()(T* object) const { g_object_unref(object); }
};
using ServicePtr = std::unique_ptr<SecretService, Unref<SecretService>>;
using CollectionPtr = std::unique_ptr<SecretCollection, Unref<SecretCollection>>;

ServicePtr serviceWithSession()
{
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr));
    if (service && !secret_service_ensure_session_sync(service.get(), nullptr, nullptr))
        return nullptr;
    return service;
}

// The password as the daemon's session expects a secret: (session, parameters, value, content type).
GVariant* encodedPassword(SecretService* service)
{
    SecretValue* value = secret_value_new(keyringPassword, -1, "text/plain");
    GVariant* encoded = secret_service_encode_dbus_secret(service, value);
    secret_value_unref(value);
    return encoded;
}

// Calls one method of gnome-keyring's own interface, which takes the password without a prompt.
GVariant* callKeyring(SecretService* service, const char* method, GVariant* parameters)
{
    GDBusProxy* proxy = G_DBUS_PROXY(service);
    return g_dbus_connection_call_sync(g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy),
                                       "/org/freedesktop/secrets", internalInterface, method, parameters,
                                       nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
}

bool lock(SecretService* service, SecretCollection* collection)
{
    GList* objects = g_list_append(nullptr, collection);
    const gint locked = secret_service_lock_sync(service, objects, nullptr, nullptr, nullptr);
    g_list_free(objects);
    return locked == 1;
}

} // namespace

bool lockDefaultCollection()
{
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr));
    CollectionPtr collection(secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT,
                                                              SECRET_COLLECTION_NONE, nullptr, nullptr));
    return collection && lock(service.get(), collection.get());
}

bool unlockCollection(const QByteArray& path)
{
    ServicePtr service = serviceWithSession();
    if (!service)
        return false;
    GVariant* reply =
        callKeyring(service.get(), "UnlockWithMasterPassword",
                    g_variant_new("(o@(oayays))", path.constData(), encodedPassword(service.get())));
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}

bool unlockDefaultCollection()
{
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr));
    CollectionPtr collection(secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT,
                                                              SECRET_COLLECTION_NONE, nullptr, nullptr));
    return collection && unlockCollection(g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection.get())));
}

QByteArray storeInLockedSecondCollection(const QString& account, const QByteArray& value)
{
    ServicePtr service = serviceWithSession();
    if (!service)
        return {};
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label",
                          g_variant_new_string("Second"));
    GVariant* reply =
        callKeyring(service.get(), "CreateWithMasterPassword",
                    g_variant_new("(a{sv}@(oayays))", &properties, encodedPassword(service.get())));
    if (!reply)
        return {};
    const gchar* rawPath = nullptr;
    g_variant_get(reply, "(&o)", &rawPath);
    const QByteArray path(rawPath);
    g_variant_unref(reply);

    static const SecretSchema schema = {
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
    SecretValue* secret = secret_value_new(value.constData(), value.size(), "application/octet-stream");
    const QByteArray accountUtf8 = account.toUtf8();
    const gboolean stored =
        secret_password_store_binary_sync(&schema, path.constData(), "Nomira second", secret, nullptr,
                                          nullptr, "account", accountUtf8.constData(), nullptr);
    secret_value_unref(secret);
    CollectionPtr collection(secret_collection_new_for_dbus_path_sync(
        service.get(), path.constData(), SECRET_COLLECTION_NONE, nullptr, nullptr));
    if (!stored || !collection || !lock(service.get(), collection.get()))
        return {};
    return path;
}

} // namespace nomira::test
