#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sys::detail {

struct DesktopNotice {
    std::string applicationName;
    std::string summary;  // plain text
    std::string body;     // plain text; escaped here, since servers may read the body as markup
    std::optional<std::filesystem::path> soundFile;
};

// The desktop's notification service (org.freedesktop.Notifications on the session bus),
// spoken to from a thread of its own that runs a GLib main loop.
class DesktopNotifications {
public:
    using ActionHandler = std::function<void(std::uint32_t id, const std::string& actionKey)>;
    using ShowCompletion = std::function<void(std::optional<std::uint32_t> id)>;

    // Connects to the session bus (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus); none
    // when there is none. `onAction` runs on the bus thread when the user activates one of
    // the notifications shown through this connection.
    static std::unique_ptr<DesktopNotifications> connect(ActionHandler onAction);
    ~DesktopNotifications();
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    // Shows a notice with a default action; `done` runs on the bus thread with the desktop's
    // id, or none when the service refused it or is missing.
    void show(const DesktopNotice& notice, ShowCompletion done);
    void close(std::uint32_t id);

    struct Connection;

private:
    explicit DesktopNotifications(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connection_;
};

// The text with &, <, >, ' and " written as entities.
std::string escapeMarkup(std::string_view text);

}  // namespace sys::detail
