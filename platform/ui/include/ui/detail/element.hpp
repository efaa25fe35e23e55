#pragma once

#include <memory>

namespace ui::detail {

class Behavior;

// What a view says: an immutable description shared by the copies of a view. The framework
// installs it as a node whose behaviour lays it out, draws it and handles its input.
class Element {
public:
    virtual ~Element();
    // Whether a node installed for this element may take `next` as its new description (the
    // same kind of view); otherwise the node is replaced and its state goes.
    virtual bool canUpdate(const Element& next) const;
    virtual std::unique_ptr<Behavior> makeBehavior() const = 0;
};

}  // namespace ui::detail
