/*
 * Defines the elements behind the empty view, Group and If. The empty element is one shared
 * instance: a default View uses it and isEmpty recognizes it by its type. Its behavior removes any
 * children and measures as zero size. The group and branch behaviors are transparent and reconcile
 * their views as children. A branch records which side was chosen, so a node built for one side
 * cannot be updated with the other side's element.
 */
#include "ui/collections.hpp"

#include "modifier.hpp"
#include "node.hpp"

namespace ui {

namespace detail {
namespace {

class EmptyElement final : public Element {
public:
    std::unique_ptr<Behavior> makeBehavior() const override;
};

class EmptyBehavior final : public Behavior {
public:
    // Reconciling with no views removes any children left over from an element the node had
    // before.
    void update(Node& node) override { node.reconcileChildren({}); }
    bool isEmptyLeaf() const override { return true; }
    Size sizeThatFits(Node&, ProposedSize) override { return {}; }
    std::string kindName() const override { return "EmptyView"; }
};

std::unique_ptr<Behavior> EmptyElement::makeBehavior() const { return std::make_unique<EmptyBehavior>(); }

const std::shared_ptr<const Element>& emptyElement() {
    // Built once on first use and shared by every default-constructed View.
    static const std::shared_ptr<const Element> element = std::make_shared<EmptyElement>();
    return element;
}

class GroupElement final : public Element {
public:
    explicit GroupElement(std::vector<View> children) : children(std::move(children)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::vector<View> children;
};

class GroupBehavior final : public Behavior {
public:
    void update(Node& node) override { node.reconcileChildren(node.elementAs<GroupElement>().children); }
    bool isTransparent() const override { return true; }
    std::string kindName() const override { return "Group"; }
};

std::unique_ptr<Behavior> GroupElement::makeBehavior() const { return std::make_unique<GroupBehavior>(); }

// One branch of a choice: a node of one branch never takes the other branch's view.
class BranchElement final : public Element {
public:
    BranchElement(bool first, View content) : first(first), content(std::move(content)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    bool canUpdate(const Element& next) const override {
        auto* other = dynamic_cast<const BranchElement*>(&next);
        // Updating fails for other element types and for the other side, so a node showing If's
        // then-branch is never reused for its otherwise-branch.
        return other && other->first == first;
    }
    bool first;
    View content;
};

class BranchBehavior final : public Behavior {
public:
    void update(Node& node) override { node.reconcileChildren({node.elementAs<BranchElement>().content}); }
    bool isTransparent() const override { return true; }
    std::string kindName() const override { return "If"; }
};

std::unique_ptr<Behavior> BranchElement::makeBehavior() const { return std::make_unique<BranchBehavior>(); }

}  // namespace
}  // namespace detail

View::View() : element_(detail::emptyElement()) {}

// Only the shared empty element counts: Group({}) or If with an empty branch is not empty here.
bool View::isEmpty() const { return dynamic_cast<const detail::EmptyElement*>(element_.get()) != nullptr; }

View Group(std::vector<View> children) { return View(std::make_shared<detail::GroupElement>(std::move(children))); }

View If(bool condition, View then, View otherwise) {
    // Only the chosen view is kept in the element; the other is dropped.
    return View(std::make_shared<detail::BranchElement>(condition, condition ? std::move(then) : std::move(otherwise)));
}

}  // namespace ui
