#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <asio/any_io_executor.hpp>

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
    // Shared with weak references and queued deliveries, which may outlive the center.
    struct State;

public:
    using Handler = std::function<void(const Notification&)>;

    // A reference that may outlive the center, for observers whose removal may come after it
    // (the publisher form, in the concurrency layer): once the center is gone, adding an
    // observer gives no token and removing one does nothing.
    class WeakReference {
    public:
        std::optional<ObserverToken> addObserver(std::string name, const void* object, Handler handler) const;
        void removeObserver(ObserverToken token) const;

    private:
        friend class NotificationCenter;
        explicit WeakReference(std::weak_ptr<State> state) : state_(std::move(state)) {}
        std::weak_ptr<State> state_;
    };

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

    WeakReference weakReference() const;

private:
    std::shared_ptr<State> state_;
};

}  // namespace foundation
