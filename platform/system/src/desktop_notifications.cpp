/*
 * Sends notices to the desktop notification service over a private session-bus connection driven
 * by a GLib main loop on its own thread. connect finds the bus address, starts that thread and
 * waits until it has connected and subscribed to ActionInvoked. show and close hand their D-Bus
 * calls to the thread through invoke, and each call counts in callsInFlight until its reply
 * callback runs. The destructor quits the loop and joins the thread, which drains the outstanding
 * replies before releasing the bus.
 */
#include "desktop_notifications.hpp"

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

#include <gio/gio.h>

namespace sys::detail {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// After this timeout a call ends with an error, and show's completion then gets no id.
constexpr int kCallTimeoutMilliseconds = 5000;

// Uses DBUS_SESSION_BUS_ADDRESS when it is non-empty; otherwise uses $XDG_RUNTIME_DIR/bus if that
// socket exists, so /run/user/1000 gives "unix:path=/run/user/1000/bus". The error_code overload
// keeps exists from throwing.
std::optional<std::string> sessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0') {
        return std::string(address);
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
        const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
        std::error_code error;
        if (std::filesystem::exists(socket, error)) return "unix:path=" + socket.string();
    }
    return std::nullopt;
}

// Runs `work` on the loop's thread.
void invoke(GMainContext* context, std::function<void()> work) {
    // The heap copy is owned by GLib, and the destroy notify deletes it once the source is done.
    auto* job = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace

struct DesktopNotifications::Connection {
    ActionHandler onAction;
    // A context of its own, not the global default, so this loop serves only this connection.
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    GDBusConnection* bus = nullptr;
    guint subscription = 0;
    // Atomic because callers' threads increment it while the loop's thread decrements it.
    std::atomic<int> callsInFlight{0};
    std::thread thread;

    ~Connection() {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    // The loop's thread: connects, reports whether that worked, then serves until told to stop.
    void run(std::promise<bool>& connected, const std::string& address) {
        // Made thread-default so the connection and its async reply callbacks attach to this
        // context.
        g_main_context_push_thread_default(context);
        GError* error = nullptr;
        bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        // On failure the error is dropped and the thread returns, so connect can join it.
        if (bus == nullptr) {
            g_clear_error(&error);
            g_main_context_pop_thread_default(context);
            connected.set_value(false);
            return;
        }
        subscription = g_dbus_connection_signal_subscribe(bus, nullptr, kInterface, "ActionInvoked", kPath, nullptr,
                                                          G_DBUS_SIGNAL_FLAGS_NONE, &Connection::actionInvoked, this,
                                                          nullptr);
        // `connected` lives on connect's stack, so it is touched only up to this call. connect
        // returns only after the subscription exists.
        connected.set_value(true);
        g_main_loop_run(loop);
        g_dbus_connection_signal_unsubscribe(bus, subscription);
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        // Calls still in flight end with an error once the connection is closed.
        while (callsInFlight.load() > 0) g_main_context_iteration(context, TRUE);
        g_object_unref(bus);
        g_main_context_pop_thread_default(context);
    }

    static void actionInvoked(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                              GVariant* parameters, gpointer self) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
        guint32 id = 0;
        const gchar* action = nullptr;
        // "&s" borrows the string, so it is valid only during this callback; onAction, which runs
        // on the loop's thread, must copy it to keep it.
        g_variant_get(parameters, "(u&s)", &id, &action);
        auto* connection = static_cast<Connection*>(self);
        if (connection->onAction) connection->onAction(id, action);
    }
};

std::unique_ptr<DesktopNotifications> DesktopNotifications::connect(ActionHandler onAction) {
    const auto address = sessionBusAddress();
    if (!address) return nullptr;
    auto connection = std::make_unique<Connection>();
    connection->onAction = std::move(onAction);
    std::promise<bool> connected;
    auto result = connected.get_future();
    // The Connection stays at one heap address after the unique_ptr moves into the
    // DesktopNotifications, so the thread can keep this pointer.
    Connection* raw = connection.get();
    connection->thread = std::thread([raw, &connected, address = *address] { raw->run(connected, address); });
    // Blocks until the thread reports. On false, the thread is already returning and is joined.
    if (!result.get()) {
        connection->thread.join();
        return nullptr;
    }
    return std::unique_ptr<DesktopNotifications>(new DesktopNotifications(std::move(connection)));
}

DesktopNotifications::DesktopNotifications(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

DesktopNotifications::~DesktopNotifications() {
    Connection* connection = connection_.get();
    // The quit runs on the loop's thread. The join waits for run to close the bus and drain the
    // calls before connection_ unrefs the loop and context.
    invoke(connection->context, [connection] { g_main_loop_quit(connection->loop); });
    connection->thread.join();
}

void DesktopNotifications::show(const DesktopNotice& notice, ShowCompletion done) {
    Connection* connection = connection_.get();
    // Counted on the caller's thread before the job is queued, so the drain never sees zero while
    // a call is on its way.
    ++connection->callsInFlight;
    invoke(connection->context, [connection, notice, done = std::move(done)]() mutable {
        GVariantBuilder actions;
        g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
        // Actions come as key and label pairs. The "default" key with an empty label makes
        // activating the notice send ActionInvoked with "default".
        g_variant_builder_add(&actions, "s", "default");
        g_variant_builder_add(&actions, "s", "");
        GVariantBuilder hints;
        g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
        if (notice.soundFile) {
            g_variant_builder_add(&hints, "{sv}", "sound-file", g_variant_new_string(notice.soundFile->c_str()));
        }
        const std::string body = escapeMarkup(notice.body);
        // Follows Notify's signature: replaces_id 0 asks for a new notice, the icon is empty, and
        // expire_timeout -1 leaves the duration to the server. Only the body is escaped.
        GVariant* parameters =
            g_variant_new("(susssasa{sv}i)", notice.applicationName.c_str(), 0u, "", notice.summary.c_str(),
                          body.c_str(), &actions, &hints, -1);
        // Carries the completion through the asynchronous call; the callback's unique_ptr frees
        // it.
        auto* pending = new std::pair<Connection*, ShowCompletion>(connection, std::move(done));
        g_dbus_connection_call(
            connection->bus, kService, kPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMilliseconds, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::pair<Connection*, ShowCompletion>> call(
                    static_cast<std::pair<Connection*, ShowCompletion>*>(data));
                GError* error = nullptr;
                GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
                // Stays empty on an error or timeout, which is how the completion learns the
                // notice was not shown.
                std::optional<std::uint32_t> id;
                if (reply != nullptr) {
                    guint32 value = 0;
                    g_variant_get(reply, "(u)", &value);
                    id = value;
                    g_variant_unref(reply);
                }
                g_clear_error(&error);
                if (call->second) call->second(id);
                // Decremented after the completion, so the drain also waits for the completion
                // itself.
                --call->first->callsInFlight;
            },
            pending);
    });
}

void DesktopNotifications::close(std::uint32_t id) {
    Connection* connection = connection_.get();
    ++connection->callsInFlight;
    invoke(connection->context, [connection, id] {
        g_dbus_connection_call(
            connection->bus, kService, kPath, kInterface, "CloseNotification", g_variant_new("(u)", id), nullptr,
            G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMilliseconds, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                GError* error = nullptr;
                if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error)) {
                    g_variant_unref(reply);
                }
                g_clear_error(&error);
                // The reply and any error are discarded; only the count matters.
                --static_cast<Connection*>(data)->callsInFlight;
            },
            connection);
    });
}

// Replaces the five XML special characters with entities, so "a<b & c" becomes "a&lt;b &amp; c".
std::string escapeMarkup(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '\'': escaped += "&apos;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

}  // namespace sys::detail
