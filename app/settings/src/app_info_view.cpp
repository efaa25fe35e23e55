/*
 * Builds the settings sheet's view tree and its tap actions. Each action captures copies of what
 * it needs (the origin, the environment's openURL, bindings, the wording flag) rather than the
 * view itself. The link actions send their analytics event first and only then look up the Info
 * dictionary, at tap time, through linkURL. The share sheet's content is rebuilt from appShare on
 * every body call while the visibility state is set, so the link is read again each time.
 */
#include "settings/app_info_view.hpp"

#include <vector>

#include "analytics/analytics.hpp"
#include "events/event.hpp"
#include "foundation/locale.hpp"
#include "foundation/logger.hpp"
#include "foundation/property_list.hpp"
#include "registry/registry.hpp"
#include "ui/animation.hpp"
#include "ui/button.hpp"
#include "ui/color.hpp"
#include "ui/environment.hpp"
#include "ui/image.hpp"
#include "ui/shapes.hpp"
#include "ui/stacks.hpp"
#include "ui/text.hpp"
#include "views/app_button.hpp"
#include "views/display_title.hpp"
#include "views/popup_card.hpp"

namespace quimbel {

namespace {

using foundation::localized;

// Every rounded shape in the rows uses continuous corners.
constexpr auto corners = graphics::CornerStyle::continuous;

// The help text used while the wording gate is locked. Both help texts are passed to localized
// exactly as written.
const char* const lockedHelpText =
    "Have even more fun with your pet!\n"
    "Quimbel lets you interact with your cat in a playful manner.\n"
    "You can use cool pet sounds to show how you’re feeling and watch how your pet responds.\n"
    "It’s like a new toy for you and your furry friend!\n"
    "Try it out and enjoy playing with your pet in a whole new way!";

const char* const helpTextWithTranslation =
    "Have even more fun with your pet!\n"
    "Quimbel lets you talk to your cat in their language and see how they react.\n"
    "You can use cool pet sounds to show how you’re feeling and watch how your pet responds. \n"
    "It’s like a translator for you and your furry friend!\n"
    "Try it out and enjoy playing with your pet in a whole new way!";

// A function-local static logger, made on first call and shared by every settings message.
const foundation::Logger& settingsLog() {
    static const foundation::Logger logger("Quimbel", "Settings");
    return logger;
}

// Analytics is resolved on every call, so the registry must hold it by the time the sheet appears
// or a control is tapped. A missing entry stops the program.
void send(const Event& event) { common::sharedRegistry().resolve<common::Analytics>()->send(event); }

// A large row: a white face on a blue rim with a hard shadow, the icon and the title at its
// leading side.
ui::View row(const std::string& text, const std::string& icon, std::function<void()> action) {
    // The text is localised before the title rule is applied. The font may shrink to 80 %, and the
    // title stays on one line truncated at the tail.
    const auto title = ui::Text(displayTitle(localized(text)))
                           .font(ui::Font::custom("Airfool", 15))
                           .minimumScaleFactor(0.8)
                           .foregroundStyle(graphics::Color::rgb255(9, 176, 221))
                           .lineLimit(1)
                           .truncationMode(ui::TruncationMode::tail);
    // The label is capped at 228 points wide so the icon and title fit inside the 248-point white
    // face.
    const auto label = ui::HStack({ui::Image(icon), ui::HStack({title, ui::Spacer()})}).frame({.maxWidth = 228});
    // The blue rim (254.38 by 56.38) is drawn first. The white face (248 by 50) over it leaves
    // (254.38 − 248) / 2 = 3.19 points of rim on each side, the same above and below.
    const auto face = ui::ZStack({ui::RoundedRectangle(15.93, corners)
                                      .fill(graphics::Color::rgb255(6, 195, 246))
                                      .frame(254.38, 56.38)
                                      .shadow(graphics::Color::black(0.15), 0, 0, 3.19),
                                  ui::RoundedRectangle(15.93, corners).fill(graphics::Color::white()).frame(248, 50),
                                  label});
    // The row's identity is the untranslated title, so it stays the same in every language.
    return ui::Button(std::move(action), face).id(ui::ViewID(text));
}

}  // namespace

AppInfoView::AppInfoView(SettingsOrigin origin, ui::Binding<std::optional<std::string>> infoPanelText,
                         std::function<void()> onDismiss, bool locked)
    : origin(origin), infoPanelText(std::move(infoPanelText)), onDismiss(std::move(onDismiss)), locked(locked) {}

std::string AppInfoView::helpText(bool locked) {
    // true selects the locked text; false selects the text that mentions translation.
    return localized(locked ? lockedHelpText : helpTextWithTranslation);
}

std::optional<foundation::URL> AppInfoView::linkURL(const std::string& key) {
    const auto info = common::sharedRegistry().resolve<foundation::PropertyListDictionary>();
    const auto found = info.find(key);
    // A missing key and a non-text value both become null and share one error line.
    const std::string* text = found == info.end() ? nullptr : found->second.text();
    if (text == nullptr) {
        settingsLog().error("The Info dictionary has no link text under %s", key);
        return std::nullopt;
    }
    // An unparsable string is logged, and the empty result is returned as is.
    auto url = foundation::URL::parse(*text);
    if (!url) settingsLog().error("The link under %s is not a valid URL: %s", key, *text);
    return url;
}

std::shared_ptr<const ShareableEntity> AppInfoView::appShare() {
    auto url = linkURL("LinkApp");
    if (!url) return nullptr;
    return std::make_shared<const ShareableEntity>(*url, localized("Try to talk with your cat using Quimbel! 😺"));
}

ui::View AppInfoView::body() const {
    // The origin is copied into a local so the closures below capture a value, not this.
    const auto origin = this->origin;
    const auto openURL = ui::Environment::current().openURL;
    // The outer lambda takes an event factory and an Info key and returns the tap action. The
    // event is sent even when the link or openURL is missing.
    auto openLink = [origin, openURL](Event (*event)(SettingsOrigin), const char* key) {
        return [origin, openURL, event, key] {
            send(event(origin));
            if (auto url = linkURL(key); url && openURL) openURL(*url);
        };
    };
    auto howToUse = [origin, infoPanelText = infoPanelText, locked = locked] {
        send(Event::settingsHowToUsePressed(origin));
        // Only the binding update runs inside the animation; the event is sent before it, outside
        // the animation.
        ui::withDefaultAnimation([&] { infoPanelText.set(helpText(locked)); });
    };
    // The state handle is copied into the share closure instead of being reached through this.
    const auto shareSheetVisible = isShareSheetVisible;
    auto shareToFriends = [origin, shareSheetVisible] {
        send(Event::settingsShareToFriendsPressed(origin));
        // Without a link there is nothing to share: the sheet stays closed, so the next tap
        // works the same way.
        if (appShare()) shareSheetVisible.set(true);
    };

    // The rows run top to bottom in this order, 11.62 points apart.
    const auto rows = ui::VStack({.alignment = ui::HorizontalAlignment::center, .spacing = 11.62},
                                 {row("How to use?", "settings_question", howToUse),
                                  row("Rate us", "settings_star", openLink(&Event::settingsRateUsPressed, "LinkRate")),
                                  row("Feedback", "settings_message",
                                      openLink(&Event::settingsFeedbackPressed, "LinkFeedback")),
                                  row("Share to friends", "settings_share", shareToFriends)});
    const auto buttons = ui::HStack(
        {.alignment = ui::VerticalAlignment::center, .spacing = 13.74},
        {ui::View(AppButton{AppButtonStyle::primary, localized("Terms"),
                            openLink(&Event::settingsTermsPressed, "LinkTermsOfUse")})
             .frame(113, 46),
         ui::View(AppButton{AppButtonStyle::secondary, localized("Privacy"),
                            openLink(&Event::settingsPrivacyPressed, "LinkPrivacy")})
             .frame(113, 46)});
    const auto column =
        ui::VStack({.alignment = ui::HorizontalAlignment::center, .spacing = 15.62}, {rows, buttons}).offset(0, 52);
    // Top-aligned layers, drawn in order: back plate, panel, then the column over both.
    const auto card = ui::ZStack(ui::Alignment::top, {popupBackPlate(418), popupPanel(411), column});
    // The ribbon is raised 35 points, and its localised title is laid over its top edge without
    // the title rule.
    const auto ribbon = ui::Image("settings_ribbon").offset(0, -35).overlay(popupRibbonTitle(localized("Settings")), ui::Alignment::top);

    // The sheet's items are read when it opens; a link that went missing meanwhile shows nothing.
    const auto share = *shareSheetVisible ? appShare() : nullptr;
    // With no entity the sheet gets an empty view, so a raised flag without a link shows nothing.
    const auto sheet = share ? ui::View(SharePopup({share})) : ui::View();
    // The close button uses onDismiss wrapped by animatedDismiss. The appearance event is sent on
    // appear with the captured origin.
    return closableCard(card, animatedDismiss(onDismiss), {ribbon})
        .sheet(shareSheetVisible.binding(), sheet)
        .onAppear([origin] { send(Event::settingsPresented(origin)); });
}

}  // namespace quimbel
