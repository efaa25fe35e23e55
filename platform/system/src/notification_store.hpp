#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "foundation/property_list.hpp"
#include "sys/user_notifications.hpp"

namespace sys::detail {

// A pending request and the date from which its next firing is counted: when it was added,
// then when it last fired.
struct PendingRecord {
    NotificationRequest request;
    foundation::Date anchor;
};

// A delivered request and the desktop's id for it (none when it was not shown there).
struct DeliveredRecord {
    DeliveredNotification notification;
    std::optional<std::uint32_t> desktopID;
};

struct NotificationStoreContents {
    std::vector<PendingRecord> pending;
    std::vector<DeliveredRecord> delivered;
};

// Why a trigger cannot be used; none when it can.
std::optional<std::string> triggerProblem(const NotificationTrigger& trigger);

// The next firing of a pending request strictly after its anchor; none when it never fires.
std::optional<foundation::Date> nextFiring(const NotificationTrigger& trigger, foundation::Date anchor,
                                          const TimeZone& zone);

// The centre's file. Entries that cannot be read are dropped with an error log line; a missing
// file is empty. Writing is atomic and throws foundation::Error.
NotificationStoreContents readNotificationStore(const std::filesystem::path& file);
void writeNotificationStore(const std::filesystem::path& file, const NotificationStoreContents& contents);

}  // namespace sys::detail
