#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "foundation/url.hpp"
#include "ui/share_sheet.hpp"
#include "ui/state.hpp"
#include "ui/view.hpp"

namespace quimbel {

// What can be shared: a file or web address, or a text.
using ShareableValue = std::variant<foundation::URL, std::string>;

// One item for the share sheet together with a subject line, for the places that have one
// (mail). It offers the same item as its placeholder and for every activity. Immutable; shared
// by reference with the sheet that shows it.
class ShareableEntity {
public:
    ShareableEntity(ShareableValue entity, std::string topic);

    const ShareableValue& entity() const { return entity_; }
    const std::string& topic() const { return topic_; }

    // What the sheet shows before an activity is chosen, what it hands on, and the subject.
    const ShareableValue& placeholderItem() const { return entity_; }
    const ShareableValue& item() const { return entity_; }
    const std::string& subject() const { return topic_; }

    ui::ShareItem shareItem() const;

private:
    ShareableValue entity_;
    std::string topic_;
};

// One entry of a share popup: a value as it is, or an entity with its subject.
using SharePopupItem = std::variant<foundation::URL, std::string, std::shared_ptr<const ShareableEntity>>;

// The share sheet over `items`, in order, as a view to present in a sheet. The sheet is made
// with the items it has when it is installed and keeps them: changing `items` afterwards
// changes nothing in it. It reports nothing back.
struct SharePopup {
    explicit SharePopup(std::vector<SharePopupItem> items);

    std::vector<SharePopupItem> items;

    ui::View body() const;

private:
    ui::State<std::vector<ui::ShareItem>> installedItems_;
};

}  // namespace quimbel
