/*
 * Drives desktop reminder delivery over a real D-Bus connection. A dbus-daemon of the test's own
 * is started first, and its address is placed in the session bus variable. A fake notification
 * server then connects to that bus on its own thread and GLib main context and takes the standard
 * notifications name. With permission granted and a test clock, two reminders come due; the test
 * checks what the server was shown, including the markup escaping of the body. It then sends a
 * click as an ActionInvoked signal, expecting only the clicked reminder to leave the delivered
 * list and be closed on the server. Last, while the application is active, a due reminder is only
 * logged.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "foundation/logger.hpp"
#include "foundation/notification_center.hpp"
#include "reminder_test_support.hpp"
#include "reminders/notification_response_handler.hpp"
#include "sys/application.hpp"

// Passed to posix_spawnp so that the daemon inherits this process's environment.
extern char** environ;

namespace quimbel {
namespace {

// A desktop notification service on the test's private session bus: it keeps what it is
// shown and closed, and activates a notification on request.
class FakeNotificationServer {
public:
    // One Notify call as the server received it; id is the server's own number for it.
    struct Shown {
        std::uint32_t id;
        std::string applicationName;
        std::string summary;
        std::string body;
        std::vector<std::string> actions;
    };

    // Starts the loop thread and blocks until the name is owned or setup has failed; ready() then
    // tells which of the two happened.
    FakeNotificationServer() {
        thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return ownsName_ || failed_; });
    }
    // The quit request is queued on the loop's own context; join then waits until run() has
    // released the name, the object and the connection, and only after that are the loop and
    // context unreferenced.
    ~FakeNotificationServer() {
        g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        }, loop_);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    // Meaningful once the constructor has returned, because the constructor waited for the
    // outcome.
    bool ready() const { return ownsName_; }

    // Both getters return copies taken under the lock, because the server thread appends to these
    // lists.
    std::vector<Shown> shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    std::vector<std::uint32_t> closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

    // The user clicks the notification.
    void activate(std::uint32_t id) {
        // The request is on the heap because the callback may run later on the server thread; the
        // destroy function deletes it once that source is finished.
        auto* request = new std::pair<FakeNotificationServer*, std::uint32_t>(this, id);
        g_main_context_invoke_full(
            context_, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* request = static_cast<std::pair<FakeNotificationServer*, std::uint32_t>*>(data);
                // Broadcasts ActionInvoked with the action key "default", which is what a click on
                // the notification's body sends.
                g_dbus_connection_emit_signal(request->first->connection_, nullptr, "/org/freedesktop/Notifications",
                                              "org.freedesktop.Notifications", "ActionInvoked",
                                              g_variant_new("(us)", request->second, "default"), nullptr);
                return G_SOURCE_REMOVE;
            },
            request, [](gpointer data) { delete static_cast<std::pair<FakeNotificationServer*, std::uint32_t>*>(data); });
    }

private:
    // Introspection data for just the methods and signal the test uses; Notify's inputs are the
    // application name, the id to replace, icon, summary, body, actions, hints and timeout, and it
    // returns the new id.
    static constexpr const char* kInterface = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

    // Runs on the server thread. context_ is pushed as the thread default first, so the
    // connection, the name-ownership callbacks and incoming calls all dispatch on this loop.
    void run() {
        g_main_context_push_thread_default(context_);
        // Connects to the bus named by DBUS_SESSION_BUS_ADDRESS, which is the private daemon's
        // address by now; the message-bus flag makes GIO register with the bus.
        connection_ = g_dbus_connection_new_for_address_sync(
            std::getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        // If the connection fails, node stays null and the else branch settles as failed, so the
        // constructor stops waiting.
        GDBusNodeInfo* node = connection_ ? g_dbus_node_info_new_for_xml(kInterface, nullptr) : nullptr;
        // Only method calls are handled; the interface has no properties.
        static const GDBusInterfaceVTable vtable{&FakeNotificationServer::call, nullptr, nullptr, {}};
        guint registration = 0;
        guint owner = 0;
        if (node != nullptr) {
            // The object is exported before the name is requested, so a client that sees the name
            // can already call it.
            registration = g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                                             node->interfaces[0], &vtable, this, nullptr, nullptr);
            // Getting the name settles as owned; losing it, or never getting it, settles as
            // failed.
            owner = g_bus_own_name_on_connection(
                connection_, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                [](GDBusConnection*, const gchar*, gpointer self) { static_cast<FakeNotificationServer*>(self)->settle(true); },
                [](GDBusConnection*, const gchar*, gpointer self) { static_cast<FakeNotificationServer*>(self)->settle(false); },
                this, nullptr);
        } else {
            settle(false);
        }
        // Blocks until the destructor queues the quit; the teardown after it undoes the setup in
        // reverse order.
        g_main_loop_run(loop_);
        if (owner != 0) g_bus_unown_name(owner);
        if (registration != 0) g_dbus_connection_unregister_object(connection_, registration);
        if (node != nullptr) g_dbus_node_info_unref(node);
        if (connection_ != nullptr) {
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
        g_main_context_pop_thread_default(context_);
    }

    void settle(bool owns) {
        std::lock_guard lock(mutex_);
        (owns ? ownsName_ : failed_) = true;
        changed_.notify_all();
    }

    // Runs on the server thread and holds the mutex while it reads and appends to the lists.
    static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<FakeNotificationServer*>(data);
        std::lock_guard lock(self->mutex_);
        if (g_strcmp0(method, "Notify") == 0) {
            const gchar *name, *icon, *summary, *body;
            guint32 replaces;
            GVariantIter* actions;
            GVariant* hints;
            gint32 timeout;
            // The & formats borrow strings from parameters and are copied into Shown at once; "as"
            // yields an iterator that must be freed, and "@a{sv}" a reference that must be
            // unreferenced.
            g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &name, &replaces, &icon, &summary, &body, &actions,
                          &hints, &timeout);
            // Ids are the count so far plus one, so the first notification is 1 and the second is
            // 2; the replaces id is ignored, so every Notify gets a new id.
            Shown shown{static_cast<std::uint32_t>(self->shown_.size() + 1), name, summary, body, {}};
            const gchar* action;
            while (g_variant_iter_next(actions, "&s", &action)) shown.actions.emplace_back(action);
            g_variant_iter_free(actions);
            g_variant_unref(hints);
            self->shown_.push_back(shown);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", shown.id));
        } else {
            guint32 id;
            g_variant_get(parameters, "(u)", &id);
            self->closed_.push_back(id);
            // A null value sends an empty reply, since CloseNotification returns nothing.
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    // The order of these fields matters: loop_ is created on context_, so context_ must be
    // initialised first.
    GMainContext* context_ = g_main_context_new();
    GMainLoop* loop_ = g_main_loop_new(context_, FALSE);
    GDBusConnection* connection_ = nullptr;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool ownsName_ = false;
    bool failed_ = false;
    std::vector<Shown> shown_;
    std::vector<std::uint32_t> closed_;
};

// A private session bus for one test: a dbus-daemon of its own, whose address the session
// bus variable names while the test runs.
class PrivateSessionBus {
public:
    // Spawns dbus-daemon with its stdout on a pipe; --print-address=1 makes it write its address
    // to descriptor 1, followed by a newline.
    PrivateSessionBus() {
        int output[2];
        // Without a pipe, the constructor returns with daemon_ still -1 and the bus variable left
        // as it was.
        if (::pipe(output) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
        if (posix_spawnp(&daemon_, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ) != 0) daemon_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        std::string address;
        char c;
        while (daemon_ > 0 && ::read(output[0], &c, 1) == 1 && c != '\n') address += c;
        ::close(output[0]);
        // Overwrites any session address already set, so the test's bus traffic goes to the
        // private daemon.
        if (!address.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~PrivateSessionBus() {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // If the spawn failed there is no daemon to stop; otherwise SIGTERM is sent and the daemon
        // is reaped.
        if (daemon_ <= 0) return;
        ::kill(daemon_, SIGTERM);
        ::waitpid(daemon_, nullptr, 0);
    }

    // Reports whether a session bus address is set in the environment.
    bool isUp() const { return std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr; }

private:
    pid_t daemon_ = -1;
};

// Builds a request with a fixed summary containing "<", the given body and an interval trigger of
// the given seconds.
sys::NotificationRequest reminder(std::string identifier, std::string body, double seconds) {
    return {std::move(identifier), {"Quimbel <3", std::move(body), std::nullopt}, sys::IntervalTrigger{seconds, false}};
}

TEST(DesktopDeliveryTest, DueReminderShowsAsPlainTextAndActivatingItRemovesOnlyIt) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isUp());
    FakeNotificationServer server;
    ASSERT_TRUE(server.ready());
    testing::ReminderFixture fixture(sys::PermissionPolicy::grant, true);
    auto& center = *fixture.center;
    center.setDelegate(NotificationResponseHandler::shared());
    // Permission starts undetermined; it is then requested, and the main actor runs until the
    // grant is recorded.
    ASSERT_TRUE(sys::PermissionStore::shared().status(sys::PermissionKind::notifications) ==
                    sys::PermissionStatus::notDetermined);
    sys::PermissionStore::shared().requestAccess(sys::PermissionKind::notifications, [](bool) {});
    ASSERT_TRUE(testing::runMainActorUntil([] {
        return sys::PermissionStore::shared().status(sys::PermissionKind::notifications) ==
               sys::PermissionStatus::authorized;
    }));
    foundation::LogCapture capture;

    center.startDelivering();
    // The body holds &, <, >, quotes and a newline; the reminders are due after 5 and 6 seconds,
    // so advancing 6 seconds makes both due.
    center.add(reminder("first", "Tom & <b>Jerry</b>\nsay \"hi\"", 5));
    center.add(reminder("second", "Second", 6));
    fixture.clock->advance(std::chrono::seconds(6));
    ASSERT_TRUE(testing::runMainActorUntil([&] { return server.shown().size() == 2; }));

    const auto shown = server.shown();
    EXPECT_EQ(shown[0].applicationName, "Quimbel");
    EXPECT_EQ(shown[0].summary, "Quimbel <3");
    // The body reaches the server escaped as markup: & becomes &amp;, < &lt;, > &gt; and " &quot;,
    // while the newline is kept.
    EXPECT_EQ(shown[0].body, "Tom &amp; &lt;b&gt;Jerry&lt;/b&gt;\nsay &quot;hi&quot;");
    // The action list pairs the key "default" with an empty label, so a click on the body reports
    // "default".
    EXPECT_EQ(shown[0].actions, (std::vector<std::string>{"default", ""}));
    EXPECT_EQ(center.deliveredNotifications().size(), 2u);

    // The click arrives as a bus signal; the response handler must remove from the delivered list
    // only the notification that was clicked.
    server.activate(shown[0].id);
    ASSERT_TRUE(testing::runMainActorUntil([&] { return center.deliveredNotifications().size() == 1; }));
    EXPECT_EQ(center.deliveredNotifications()[0].request.identifier, "second");
    EXPECT_EQ(capture.messages("NotificationResponseManager"),
              std::vector<std::string>{"Received notification response: default"});
    // The close reaches the server separately over the bus, so it is waited for on its own.
    ASSERT_TRUE(testing::runMainActorUntil([&] { return !server.closed().empty(); }));
    EXPECT_EQ(server.closed(), std::vector<std::uint32_t>{shown[0].id});

    // While the app's window is in front, a due reminder is not shown.
    sys::Application application(nullptr);
    application.becomeActive();
    center.add(reminder("third", "Third", 5));
    fixture.clock->advance(std::chrono::seconds(5));
    // Nothing marks an event that should not happen, so the main actor runs for a fixed 300 ms
    // before the check.
    testing::runMainActorFor(std::chrono::milliseconds(300));
    EXPECT_EQ(server.shown().size(), 2u);
    EXPECT_TRUE(capture.contains("Not showing third: the application is in front"));
    application.resignActive();
}

}  // namespace
}  // namespace quimbel
