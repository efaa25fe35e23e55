#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <asio/any_io_executor.hpp>

#include "concurrency/publisher.hpp"

namespace foundation {

using UserInfo = std::map<std::string, std::any>;

struct Notification {
    std::string name;
    const void* object = nullptr;  // the sender's identity, if any
    UserInfo userInfo;
};

struct ObserverToken {
    std::uint64_t id = 0;
    bool operator==(const ObserverToken&) const = default;
};

// Named notifications within the process. An observer names the notification and optionally
// a sender (nullptr: any sender). It is called on the posting thread, or posted to the
// executor it gave. Posting and observing are safe from any thread.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    ObserverToken addObserver(std::string name, const void* object, Handler handler);
    ObserverToken addObserver(std::string name, const void* object, asio::any_io_executor executor,
                              Handler handler);
    // After removal the observer receives nothing more, also from posts already queued on
    // its executor.
    void removeObserver(ObserverToken token);

    void post(Notification notification);
    void post(std::string name, const void* object = nullptr, UserInfo userInfo = {});

    // The publisher form: every matching notification becomes a value on the posting thread;
    // the observer is removed when the subscription is cancelled (also after the center is gone).
    concurrency::Publisher<Notification> publisher(std::string name, const void* object = nullptr);

private:
    // Shared with subscriptions and queued deliveries, which may outlive the center.
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace foundation
