#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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

    static NotificationCenter& defaultCenter();

    ObserverToken addObserver(std::string name, const void* object, Handler handler);
    ObserverToken addObserver(std::string name, const void* object, asio::any_io_executor executor,
                              Handler handler);
    void removeObserver(ObserverToken token);

    void post(Notification notification);
    void post(std::string name, const void* object = nullptr, UserInfo userInfo = {});

    // The publisher form: every matching notification becomes a value; the observer is
    // removed when the subscription is cancelled.
    concurrency::Publisher<Notification> publisher(std::string name, const void* object = nullptr);

private:
    struct Observer {
        ObserverToken token;
        std::string name;
        const void* object;
        std::optional<asio::any_io_executor> executor;
        std::shared_ptr<Handler> handler;
    };

    std::mutex mutex_;
    std::uint64_t nextToken_ = 1;
    std::vector<Observer> observers_;
};

}  // namespace foundation
