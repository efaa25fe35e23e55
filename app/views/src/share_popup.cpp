/*
 * Converts the popup's items into share-sheet items once, when SharePopup is constructed, and
 * keeps them in state. body hands that stored list to ui::ShareSheet, so later changes to `items`
 * never reach the sheet.
 */
#include "views/share_popup.hpp"

#include <utility>

namespace quimbel {

namespace {

std::vector<ui::ShareItem> shareItemsOf(const std::vector<SharePopupItem>& items) {
    std::vector<ui::ShareItem> shared;
    shared.reserve(items.size());
    for (const auto& item : items) {
        if (const auto* url = std::get_if<foundation::URL>(&item)) {
            shared.push_back(ui::ShareItem::url(*url));
        } else if (const auto* text = std::get_if<std::string>(&item)) {
            shared.push_back(ui::ShareItem::text(*text));
        } else if (const auto& entity = std::get<std::shared_ptr<const ShareableEntity>>(item)) {
            shared.push_back(entity->shareItem());
        }
    }
    return shared;
}

}  // namespace

ShareableEntity::ShareableEntity(ShareableValue entity, std::string topic)
    : entity_(std::move(entity)), topic_(std::move(topic)) {}

// The topic travels with the value as the item's subject.
ui::ShareItem ShareableEntity::shareItem() const { return {entity_, topic_}; }

SharePopup::SharePopup(std::vector<SharePopupItem> items)
    : items(std::move(items)), installedItems_(shareItemsOf(this->items)) {}

ui::View SharePopup::body() const { return ui::ShareSheet(installedItems_.get()); }

}  // namespace quimbel
