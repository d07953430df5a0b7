/*
 * Drives the test session's gnome-keyring through libsecret and raw D-Bus calls: it locks and
 * unlocks collections, creates a locked second collection holding one item, and restarts the
 * daemon. The macro must come before the libsecret include, which exposes its service and
 * collection API only when it is defined. Unlocking and creating go through gnome-keyring's
 * internal interface, with the fixed password encoded for an open session, so no prompt appears.
 * UnlockWatch becomes a bus monitor on a connection of its own and counts Unlock calls in a
 * filter. unlockRequests sends a marker call and waits until the monitor has seen it.
 */
#define SECRET_API_SUBJECT_TO_CHANGE
#include "KeyringControl.h"

#include <QFile>
#include <QTest>

#include <libsecret/secret.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <memory>

namespace nomira::test {

namespace {

// The password the test wrapper (tests/peers/isolated.sh) unlocks the keyring with.
constexpr char keyringPassword[] = "nomira-test";
constexpr char internalInterface[] = "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface";

// Deleter for the unique_ptr aliases; it drops the one reference each libsecret or GIO getter
// hands over.
template <class T> struct Unref {
    void operator()(T* object) const { g_object_unref(object); }
};
using ServicePtr = std::unique_ptr<SecretService, Unref<SecretService>>;
using CollectionPtr = std::unique_ptr<SecretCollection, Unref<SecretCollection>>;

ServicePtr serviceWithSession()
{
    // encodedPassword needs an open session to encode the secret, so ensure_session_sync makes
    // sure one exists. A service without a session is dropped and null is returned.
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr));
    if (service && !secret_service_ensure_session_sync(service.get(), nullptr, nullptr))
        return nullptr;
    return service;
}

// The password as the daemon's session expects a secret: (session, parameters, value, content type).
GVariant* encodedPassword(SecretService* service)
{
    // Length -1 makes libsecret take the string up to its terminating NUL.
    SecretValue* value = secret_value_new(keyringPassword, -1, "text/plain");
    GVariant* encoded = secret_service_encode_dbus_secret(service, value);
    secret_value_unref(value);
    return encoded;
}

// Calls one method of gnome-keyring's own interface, which takes the password without a prompt.
GVariant* callKeyring(SecretService* service, const char* method, GVariant* parameters)
{
    // The service object is itself a GDBusProxy. Its connection and bus name therefore serve for a
    // call on an interface that libsecret does not wrap.
    GDBusProxy* proxy = G_DBUS_PROXY(service);
    // No reply type is checked and the timeout is the default. Errors are discarded, so a failed
    // call simply returns null.
    return g_dbus_connection_call_sync(g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy),
                                       "/org/freedesktop/secrets", internalInterface, method, parameters,
                                       nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
}

bool lock(SecretService* service, SecretCollection* collection)
{
    // A one-element list holding the collection. The list does not own the collection, so only the
    // list is freed.
    GList* objects = g_list_append(nullptr, collection);
    const gint locked = secret_service_lock_sync(service, objects, nullptr, nullptr, nullptr);
    g_list_free(objects);
    // The call returns how many objects it locked, so 1 means this single collection was locked.
    return locked == 1;
}

} // namespace

bool lockDefaultCollection()
{
    // No session is opened, because locking sends no secret over the bus.
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr));
    CollectionPtr collection(secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT,
                                                              SECRET_COLLECTION_NONE, nullptr, nullptr));
    // If there is no default collection, the result is false and no lock is tried.
    return collection && lock(service.get(), collection.get());
}

bool unlockCollection(const QByteArray& path)
{
    ServicePtr service = serviceWithSession();
    if (!service)
        return false;
    // The format packs the collection path with the encoded secret, and the @ inserts the
    // ready-built tuple as it is.
    GVariant* reply =
        callKeyring(service.get(), "UnlockWithMasterPassword",
                    g_variant_new("(o@(oayays))", path.constData(), encodedPassword(service.get())));
    // Any reply means the daemon accepted the password; its contents are never read.
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}

namespace {

bool secretsNameOwned(GDBusConnection* bus)
{
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr, nullptr);
    // Starts as TRUE, so a failed query reads as still owned. That keeps the wait in
    // endKeyringDaemon going rather than ending it early.
    gboolean owned = TRUE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    return owned;
}

// Gone, or ended and waiting for its parent to collect it.
bool processEnded(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // No /proc entry means the process is gone.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The command name inside the parentheses can itself contain ')', so the last one is used. The
    // state letter sits one space after it: "(name) Z ..." gives "Z", a zombie.
    const qsizetype afterName = line.lastIndexOf(')');
    // A line with no ')' at all is treated as ended.
    return afterName < 0 || line.mid(afterName + 2, 1) == "Z";
}

} // namespace

bool endKeyringDaemon()
{
    std::unique_ptr<GDBusConnection, Unref<GDBusConnection>> bus(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus)
        return false;
    // Asks the bus which process owns the secrets name, so the signal reaches the daemon that is
    // actually serving it.
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!reply)
        return false;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    // A pid of 0 or a failed kill returns false before any waiting.
    if (pid == 0 || kill(pid_t(pid), SIGTERM) != 0)
        return false;
    // A daemon started while the old one still answers on its control socket hands over to it and quits, so
    // the new one starts only once the old process has ended; starting it here, not at the app's next call,
    // keeps a slow start out of the app's own time limits.
    if (!QTest::qWaitFor([&] { return processEnded(pid_t(pid)) && !secretsNameOwned(bus.get()); }, 60 * 1000))
        return false;
    // Flags 0 ask the bus to activate the service. The call gets up to 120 s because the new
    // daemon has to load its collections before it takes the name.
    GVariant* started = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "StartServiceByName", g_variant_new("(su)", "org.freedesktop.secrets", 0u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 120 * 1000, nullptr, nullptr);
    if (!started)
        return false;
    g_variant_unref(started);
    // The shared proxy may still hold the ended daemon's session when the name's hand-over was seen late;
    // the next call opens one with the new daemon.
    secret_service_disconnect();
    // True only once the new daemon holds the name.
    return secretsNameOwned(bus.get());
}

bool unlockDefaultCollection()
{
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr));
    CollectionPtr collection(secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT,
                                                              SECRET_COLLECTION_NONE, nullptr, nullptr));
    // The default collection is unlocked through its object path, the same route as any other
    // collection.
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
    // The new collection is created with the test password and carries only its label, so the item
    // can be stored in it next without a prompt.
    GVariant* reply =
        callKeyring(service.get(), "CreateWithMasterPassword",
                    g_variant_new("(a{sv}@(oayays))", &properties, encodedPassword(service.get())));
    if (!reply)
        return {};
    const gchar* rawPath = nullptr;
    // "&o" borrows the string from the reply, so it is copied into path before the reply is freed.
    g_variant_get(reply, "(&o)", &rawPath);
    const QByteArray path(rawPath);
    g_variant_unref(reply);

    // A schema with a single string attribute, account. The entry with a null name ends the
    // attribute list.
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
    // The value may hold any bytes, so its size is passed explicitly instead of relying on a NUL.
    SecretValue* secret = secret_value_new(value.constData(), value.size(), "application/octet-stream");
    const QByteArray accountUtf8 = account.toUtf8();
    // Passing the new collection's path as the collection puts the item there, not in the default
    // collection. The varargs attribute list ends with nullptr.
    const gboolean stored =
        secret_password_store_binary_sync(&schema, path.constData(), "Nomira second", secret, nullptr,
                                          nullptr, "account", accountUtf8.constData(), nullptr);
    secret_value_unref(secret);
    // The collection proxy is needed only so it can be locked.
    CollectionPtr collection(secret_collection_new_for_dbus_path_sync(
        service.get(), path.constData(), SECRET_COLLECTION_NONE, nullptr, nullptr));
    if (!stored || !collection || !lock(service.get(), collection.get()))
        return {};
    return path;
}

// Counters shared between the test's thread and the GDBus worker thread that runs the filter,
// which is why they are atomic.
struct UnlockWatch::Seen {
    std::atomic<int> unlocks = 0;
    std::atomic<int> markers = 0;
};

namespace {

// The interface of the marker call from unlockRequests. Seeing it tells the monitor it has caught
// up.
constexpr char markerInterface[] = "app.nomira.test.Marker";

// Runs on the monitor connection's worker thread for every message. Its own call and the reply to it go
// on; the calls and signals it watches are dropped, since a monitor must never answer them.
GDBusMessage* countUnlocks(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data)
{
    const GDBusMessageType type = g_dbus_message_get_message_type(message);
    // Outgoing messages and incoming replies and errors pass through unchanged, which lets the
    // BecomeMonitor reply reach its caller.
    if (!incoming || (type != G_DBUS_MESSAGE_TYPE_METHOD_CALL && type != G_DBUS_MESSAGE_TYPE_SIGNAL))
        return message;
    // data is the heap-allocated shared_ptr that the constructor handed to the filter.
    UnlockWatch::Seen* seen = static_cast<std::shared_ptr<UnlockWatch::Seen>*>(data)->get();
    const char* interface = g_dbus_message_get_interface(message);
    const char* member = g_dbus_message_get_member(message);
    if (interface && member) {
        if (std::strcmp(interface, "org.freedesktop.Secret.Service") == 0 &&
            std::strcmp(member, "Unlock") == 0)
            ++seen->unlocks;
        else if (std::strcmp(interface, markerInterface) == 0)
            ++seen->markers;
    }
    // The filter owns the message it receives, so it drops that reference before returning null,
    // which discards the message.
    g_object_unref(message);
    return nullptr;
}

} // namespace

UnlockWatch::UnlockWatch() : m_seen(std::make_shared<Seen>())
{
    // A private connection opened from the bus address. Becoming a monitor turns it into a
    // receive-only connection, so the shared session connection must not be used.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address)
        return;
    GDBusConnection* monitor = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    if (!monitor)
        return;
    // The filter holds a reference of its own, so it never outlives what it counts into.
    auto* held = new std::shared_ptr<Seen>(m_seen);
    // The destroy function deletes the held shared_ptr when the filter goes away together with the
    // connection.
    g_dbus_connection_add_filter(monitor, countUnlocks, held,
                                 [](gpointer data) { delete static_cast<std::shared_ptr<Seen>*>(data); });
    // One match rule for Unlock calls and one for any call on the marker interface. The trailing
    // null ends the string array for ^as.
    const char* rules[] = {"type='method_call',interface='org.freedesktop.Secret.Service',member='Unlock'",
                           "type='method_call',interface='app.nomira.test.Marker'", nullptr};
    // Flags 0. After this call, the bus copies every matching message to this connection instead
    // of treating it as a normal client.
    GVariant* reply = g_dbus_connection_call_sync(monitor, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus.Monitoring", "BecomeMonitor",
                                                  g_variant_new("(^asu)", rules, 0u), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    // Without a monitor, m_monitor stays null and active() reports false.
    if (!reply) {
        g_object_unref(monitor);
        return;
    }
    g_variant_unref(reply);
    m_monitor = monitor;
}

UnlockWatch::~UnlockWatch()
{
    if (m_monitor) {
        // Closing the connection ends monitoring. m_seen keeps its counts for as long as this
        // object lives.
        g_dbus_connection_close_sync(m_monitor, nullptr, nullptr);
        g_object_unref(m_monitor);
    }
}

int UnlockWatch::unlockRequests()
{
    // The bus passes on one sender's messages in order: once the marker is seen, so is all before it.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // The target is taken before sending: if 2 markers have been seen, the wait is for 3.
    const int markers = m_seen->markers + 1;
    GDBusMessage* marker =
        g_dbus_message_new_method_call("org.freedesktop.DBus", "/", markerInterface, "Mark");
    g_dbus_message_set_flags(marker, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
    g_dbus_connection_send_message(bus, marker, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(marker);
    g_object_unref(bus);
    // qWaitFor's default limit of 5 s applies. If the marker never shows up, the result is -1.
    if (!QTest::qWaitFor([&] { return m_seen->markers >= markers; }))
        return -1;
    return m_seen->unlocks;
}

} // namespace nomira::test
