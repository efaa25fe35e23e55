#pragma once

#include <string>

#include "concurrency/publisher.hpp"
#include "foundation/notification_center.hpp"

namespace concurrency {

// The publisher form of a notification center: every notification of `name` (from `object`, or
// from any sender when it is nullptr) becomes a value on the posting thread. The observer is
// removed when the subscription is cancelled, also after the center is gone; a subscription
// made once the center is gone receives nothing.
Publisher<foundation::Notification> notificationPublisher(foundation::NotificationCenter& center, std::string name,
                                                          const void* object = nullptr);

}  // namespace concurrency
