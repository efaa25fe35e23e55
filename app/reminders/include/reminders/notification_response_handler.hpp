#pragma once

#include <functional>
#include <memory>

#include "foundation/logger.hpp"
#include "sys/user_notifications.hpp"

namespace quimbel {

// The delegate of the notification centre: for every response to a delivered notification,
// whichever it is, it logs the action, completes the response and removes that notification
// from the delivered list. It presents nothing while the app is in front.
class NotificationResponseHandler final : public sys::UserNotificationCenterDelegate {
public:
    // The one handler of the process, made on first use (from any thread) and kept until the end.
    static const std::shared_ptr<NotificationResponseHandler>& shared();

    NotificationResponseHandler();

    void didReceive(sys::UserNotificationCenter& center, const sys::NotificationResponse& response,
                    std::function<void()> completionHandler) override;

private:
    foundation::Logger log_{"Quimbel", "NotificationResponseManager"};
};

}  // namespace quimbel
