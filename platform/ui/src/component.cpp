#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "foundation/logger.hpp"
#include "modifier.hpp"
#include "node.hpp"
#include "ui/detail/component.hpp"
#include "ui/environment.hpp"
#include "ui/screen.hpp"
#include "sys/url_opener.hpp"

namespace ui::detail {

namespace {

// The address ranges of the installed component instances, so that a State member finds the
// storage of the view it belongs to.
struct InstanceRegistry {
    std::mutex mutex;
    std::map<const char*, std::pair<std::size_t, Node*>> ranges;

    static InstanceRegistry& shared() {
        // Never destroyed: other threads may still use it while the process exits.
        static InstanceRegistry& registry = *new InstanceRegistry();
        return registry;
    }
    void add(const ComponentInstance& instance, Node& node) {
        std::lock_guard lock(mutex);
        ranges[static_cast<const char*>(instance.address())] = {instance.size(), &node};
    }
    void remove(const ComponentInstance& instance) {
        std::lock_guard lock(mutex);
        ranges.erase(static_cast<const char*>(instance.address()));
    }
    // The node whose instance holds `address`, and the offset there.
    std::pair<Node*, std::size_t> find(const void* address) {
        const auto* byte = static_cast<const char*>(address);
        std::lock_guard lock(mutex);
        auto found = ranges.upper_bound(byte);
        if (found == ranges.begin()) return {nullptr, 0};
        --found;
        const auto offset = static_cast<std::size_t>(byte - found->first);
        if (offset >= found->second.first) return {nullptr, 0};
        return {found->second.second, offset};
    }
};

std::string readableTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    // The type's own name, without its namespaces or template arguments.
    const auto bracket = name.find('<');
    const auto colon = name.rfind("::", bracket);
    if (colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

// A view of your own: it computes its body from its installed instance.
class ComponentBehavior final : public Behavior {
public:
    ~ComponentBehavior() override {
        if (instance_) InstanceRegistry::shared().remove(*instance_);
    }

    void update(Node& node) override {
        const auto& element = node.elementAs<ComponentElementBase>();
        if (!instance_ || element_ != node.elementPointer()) {
            auto next = element.instantiate();
            if (instance_) InstanceRegistry::shared().remove(*instance_);
            InstanceRegistry::shared().add(*next, node);
            instance_ = std::move(next);
            element_ = node.elementPointer();
            name_ = readableTypeName(element.componentType());
        }
        View body;
        evaluateAs(node, [&] { body = instance_->body(); });
        withOrigin(instance_, [&] { node.reconcileChildren({body}); });
    }

    bool isTransparent() const override { return true; }
    std::string kindName() const override { return name_; }

private:
    std::shared_ptr<ComponentInstance> instance_;
    std::shared_ptr<const Element> element_;
    std::string name_;
};

class RootBehavior final : public ModifierBehavior {
public:
    std::string kindName() const override { return "root"; }
};

}  // namespace

bool ComponentElementBase::canUpdate(const Element& next) const {
    auto* other = dynamic_cast<const ComponentElementBase*>(&next);
    return other && other->componentType() == componentType();
}

std::unique_ptr<Behavior> ComponentElementBase::makeBehavior() const { return std::make_unique<ComponentBehavior>(); }

std::unique_ptr<Behavior> RootElement::makeBehavior() const { return std::make_unique<RootBehavior>(); }

View rootView(View content) { return modify<RootElement>(content); }

void ModifierBehavior::update(Node& node) { node.reconcileChildren({node.elementAs<ModifierElement>().content}); }

Node* ModifierBehavior::content(const Node& node) {
    for (const auto& child : node.children()) {
        if (!child->isRemoving()) return child.get();
    }
    return nullptr;
}

std::shared_ptr<StorageBox> installedStorage(const void* address,
                                             const std::function<std::shared_ptr<StorageBox>()>& make) {
    auto [node, offset] = InstanceRegistry::shared().find(address);
    if (!node) return nullptr;
    auto& storage = node->storage();
    if (auto found = storage.find(offset); found != storage.end()) return found->second;
    auto box = make();
    box->owner = node;
    storage.emplace(offset, box);
    return box;
}

void storageChanged(const StorageBox& box) {
    if (box.owner) box.owner->invalidate(concurrency::currentTransaction());
}

void reportUninstalledStorage(const char* kind) {
    static std::once_flag reported;
    std::call_once(reported, [kind] {
        // Never destroyed: other threads may still use it while the process exits.
        static const foundation::Logger& logger = *new foundation::Logger("Platform", "UI");
        logger.error("%s used outside an installed view: it keeps a value of its own", kind);
    });
}

}  // namespace ui::detail

namespace ui {

Environment::Environment()
    : openURL([](const foundation::URL& url) { sys::openURL(url); }),
      requestReview([] {
          // Never destroyed: other threads may still use it while the process exits.
          static const foundation::Logger& logger = *new foundation::Logger("Platform", "UI");
          logger.debug("A review of the app was requested; the desktop has no review prompt");
      }),
      dismiss([] {}),
      resignFocus([] {}) {}

const Environment& Environment::current() {
    if (const Environment* environment = detail::currentEnvironment()) return *environment;
    // Never destroyed: other threads may still use it while the process exits.
    static const Environment& defaults = *new Environment();
    return defaults;
}

}  // namespace ui
