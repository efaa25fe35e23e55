/*
 * Implements the lifecycle modifiers onAppear, onDisappear, onChange, onReceive, task and
 * onSizeChange. Each element holds the user's closure, and its behavior reacts to one of the
 * node's hooks: didAppear, didDisappear, update or didLayout. Appear actions run inside didAppear
 * itself. Disappear, change and size-change actions are queued through screen().enqueueAction with
 * the node's origin. Some behaviors keep state across updates: the last watched value, the live
 * subscription, the running task and the last reported size.
 */
#include "concurrency/main_actor.hpp"
#include "concurrency/task.hpp"
#include "modifier.hpp"
#include "ui/screen.hpp"

namespace ui {

namespace detail {
namespace {

// ---- onAppear, onDisappear

class AppearElement final : public ModifierElement {
public:
    AppearElement(View content, std::function<void()> action, bool onAppear)
        : ModifierElement(std::move(content)), action(std::move(action)), onAppear(onAppear) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::function<void()> action;
    // A single element type serves both modifiers: true for onAppear, false for onDisappear.
    bool onAppear;
};

class AppearBehavior final : public PassThroughBehavior {
public:
    void didAppear(Node& node) override {
        const auto& element = node.elementAs<AppearElement>();
        if (element.onAppear && element.action) element.action();
    }
    void didDisappear(Node& node) override {
        const auto& element = node.elementAs<AppearElement>();
        if (!element.onAppear && element.action) node.screen().enqueueAction(element.action, node.origin());
    }
    std::string kindName() const override { return "lifecycle"; }
};

std::unique_ptr<Behavior> AppearElement::makeBehavior() const { return std::make_unique<AppearBehavior>(); }

// ---- onChange

class ChangeElement final : public ModifierElement {
public:
    ChangeElement(View content, AnyValue value, std::function<void(const AnyValue&, const AnyValue&)> action)
        : ModifierElement(std::move(content)), value(std::move(value)), action(std::move(action)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    AnyValue value;
    std::function<void(const AnyValue&, const AnyValue&)> action;
};

class ChangeBehavior final : public PassThroughBehavior {
public:
    void update(Node& node) override {
        const auto& element = node.elementAs<ChangeElement>();
        // The first update has nothing to compare with and only records the value. Example: values
        // 1, 2, 2 queue a single action(1, 2).
        if (watched_.hasValue() && !(watched_ == element.value)) {
            // The action and both values are captured by copy, so later updates cannot change what
            // the queued call sees.
            node.screen().enqueueAction([action = element.action, before = watched_,
                                         after = element.value] { action(before, after); },
                                        node.origin());
        }
        watched_ = element.value;
        PassThroughBehavior::update(node);
    }
    std::string kindName() const override { return "onChange"; }

private:
    AnyValue watched_;
};

std::unique_ptr<Behavior> ChangeElement::makeBehavior() const { return std::make_unique<ChangeBehavior>(); }

// ---- onReceive

class ReceiveElement final : public ModifierElement {
public:
    using Subscribe = std::function<concurrency::Cancellable(std::function<void(const std::any&)>)>;
    ReceiveElement(View content, Subscribe subscribe, std::function<void(const std::any&)> action)
        : ModifierElement(std::move(content)), subscribe(std::move(subscribe)), action(std::move(action)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    Subscribe subscribe;
    std::function<void(const std::any&)> action;
};

class ReceiveBehavior final : public PassThroughBehavior {
public:
    void update(Node& node) override {
        // Subscribes once and keeps that subscription while it is active. The subscribe closures
        // of later updates are not called meanwhile.
        if (!subscription_.isActive()) {
            std::weak_ptr<NodeHandle> weak = node.handle();
            subscription_ = node.elementAs<ReceiveElement>().subscribe([weak](const std::any& value) {
                // Each received value is posted to the main actor. The handle is weak, so values
                // arriving after the node is gone are dropped. The action is read from the node's
                // current element at delivery time.
                concurrency::MainActor::shared().post([weak, value] {
                    auto handle = weak.lock();
                    if (!handle || !handle->node) return;
                    handle->node->elementAs<ReceiveElement>().action(value);
                });
            });
        }
        PassThroughBehavior::update(node);
    }
    std::string kindName() const override { return "onReceive"; }

private:
    concurrency::Cancellable subscription_;
};

std::unique_ptr<Behavior> ReceiveElement::makeBehavior() const { return std::make_unique<ReceiveBehavior>(); }

// ---- task

class TaskElement final : public ModifierElement {
public:
    TaskElement(View content, TaskWork work, TaskPriority priority)
        : ModifierElement(std::move(content)), work(std::move(work)), priority(priority) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    TaskWork work;
    TaskPriority priority;
};

class TaskBehavior final : public PassThroughBehavior {
public:
    // The task is cancelled with the behavior, so it cannot outlive the node's behavior.
    ~TaskBehavior() override { task_.cancel(); }
    void didAppear(Node& node) override {
        // Any earlier task is cancelled first, so each appearance restarts the work rather than
        // adding a second run.
        task_.cancel();
        const auto& work = node.elementAs<TaskElement>().work;
        if (work) task_ = concurrency::spawn(concurrency::MainActor::shared().executor(), work());
    }
    void didDisappear(Node&) override { task_.cancel(); }
    std::string kindName() const override { return "task"; }

private:
    concurrency::Task task_;
};

std::unique_ptr<Behavior> TaskElement::makeBehavior() const { return std::make_unique<TaskBehavior>(); }

// ---- onSizeChange

class SizeChangeElement final : public ModifierElement {
public:
    SizeChangeElement(View content, std::function<void(Size)> action)
        : ModifierElement(std::move(content)), action(std::move(action)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::function<void(Size)> action;
};

class SizeChangeBehavior final : public ModifierBehavior {
public:
    void didLayout(Node& node) override {
        const Size size = node.frame().size;
        // The first layout always reports. After that, only a size different from the last
        // reported one does.
        if (reported_ && *reported_ == size) return;
        reported_ = size;
        node.screen().enqueueAction([action = node.elementAs<SizeChangeElement>().action, size] { action(size); },
                                    node.origin());
    }
    std::string kindName() const override { return "onSizeChange"; }

private:
    std::optional<Size> reported_;
};

std::unique_ptr<Behavior> SizeChangeElement::makeBehavior() const { return std::make_unique<SizeChangeBehavior>(); }

}  // namespace
}  // namespace detail

View View::onAppear(std::function<void()> action) const {
    return detail::modify<detail::AppearElement>(*this, std::move(action), true);
}

View View::onDisappear(std::function<void()> action) const {
    return detail::modify<detail::AppearElement>(*this, std::move(action), false);
}

View View::onChangeErased(detail::AnyValue value,
                          std::function<void(const detail::AnyValue&, const detail::AnyValue&)> action) const {
    return detail::modify<detail::ChangeElement>(*this, std::move(value), std::move(action));
}

View View::onReceiveErased(std::function<concurrency::Cancellable(std::function<void(const std::any&)>)> subscribe,
                           std::function<void(const std::any&)> action) const {
    return detail::modify<detail::ReceiveElement>(*this, std::move(subscribe), std::move(action));
}

View View::task(TaskWork work, TaskPriority priority) const {
    return detail::modify<detail::TaskElement>(*this, std::move(work), priority);
}

View View::onSizeChange(std::function<void(Size)> action) const {
    return detail::modify<detail::SizeChangeElement>(*this, std::move(action));
}

}  // namespace ui
