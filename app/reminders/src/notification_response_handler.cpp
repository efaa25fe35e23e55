/*
 * Implements the notification centre delegate: one shared handler that logs each response's
 * action, runs its completion handler and removes the answered notification from the delivered
 * list.
 */
#include "reminders/notification_response_handler.hpp"

namespace quimbel {

const std::shared_ptr<NotificationResponseHandler>& NotificationResponseHandler::shared() {
    static const std::shared_ptr<NotificationResponseHandler> handler = std::make_shared<NotificationResponseHandler>();
    return handler;
}

NotificationResponseHandler::NotificationResponseHandler() = default;

void NotificationResponseHandler::didReceive(sys::UserNotificationCenter& center, const sys::NotificationResponse& response,
                                             std::function<void()> completionHandler) {
    log_.debug("Received notification response: %s", response.actionIdentifier);
    // An empty completion handler is skipped rather than called. The removal below runs in either
    // case.
    if (completionHandler) completionHandler();
    center.removeDeliveredNotifications({response.notification.request.identifier});
}

}  // namespace quimbel
