/*
 * Builds the onboarding view: the constructor creates the run lazily and picks the start screen,
 * and body lays out one page per enabled screen plus an optional overlay for the current one. The
 * current index lives in shared state; advance and regress change it through moveTo, which
 * animates the change and saves the new screen's id in user defaults, while finishRun sends
 * Finished and clears that id. Index changes report screenAppeared to the run, the run's events go
 * to onEvent, and two notifications move the view back or forward by one.
 */
#include "zazizi/onboarding_container.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "concurrency/notification_publisher.hpp"
#include "foundation/notification_center.hpp"
#include "foundation/user_defaults.hpp"
#include "ui/animation.hpp"
#include "ui/environment.hpp"
#include "ui/stacks.hpp"
#include "zazizi/onboarding_tab_view.hpp"

namespace zazizi::onboarding {

namespace {

// The first of the run's screens (the enabled ones) with that id.
std::optional<std::size_t> indexOf(const std::vector<Screen>& screens, const std::string& id) {
    for (std::size_t index = 0; index < screens.size(); ++index) {
        if (screens[index].id == id) return index;
    }
    return std::nullopt;
}

// The screen to start at: the saved one when asked to restore and the run has it, else the first.
int initialScreen(const Container& container, bool restoreState, const foundation::Logger& logger) {
    const auto saved = foundation::UserDefaults::standard().string(ContainerView::restoreScreenIDKey);
    logger.debug("State restoration: %{bool}d, saved screen ID: %s", restoreState, saved.value_or("<none>"));
    // No restoring, or no saved id, starts at screen 0.
    if (!restoreState || !saved) return 0;
    // Filters the same way the run does, so the index refers to the run's screens, not the
    // configured ones.
    std::vector<Screen> enabled;
    for (const auto& screen : container.screens) {
        if (!screen.disabled) enabled.push_back(screen);
    }
    const auto index = indexOf(enabled, *saved);
    // A saved id no longer among the enabled screens also falls back to 0.
    if (!index) return 0;
    logger.debug("Setting initial screen index: %ld", static_cast<long>(*index));
    return static_cast<int>(*index);
}

std::optional<std::size_t> screenIndex(int value, std::size_t count) {
    // Negative or past-the-end values yield no index, e.g. -1 or count itself.
    if (value < 0 || static_cast<std::size_t>(value) >= count) return std::nullopt;
    return static_cast<std::size_t>(value);
}

// Reports the current screen each time the view is shown.
asio::awaitable<void> reportShownScreen(std::shared_ptr<Onboarding> run, ui::State<int> current) {
    if (current.get() >= 0) run->screenAppeared(static_cast<std::size_t>(current.get()));
    co_return;
}

}  // namespace

ContainerView::ContainerView(const Container& container, bool restoreState, ScreenViewBuilder overlayViewBuilder,
                             ScreenViewBuilder screenViewBuilder, std::function<void(const Event&)> onEvent)
    : onboarding([container] { return std::make_shared<Onboarding>(container); }),
      overlayViewBuilder(std::move(overlayViewBuilder)),
      screenViewBuilder(std::move(screenViewBuilder)),
      onEvent(std::move(onEvent)),
      current(initialScreen(container, restoreState, logger)) {}

ui::View ContainerView::body() const {
    const std::shared_ptr<Onboarding> run = onboarding.get();
    // Set on every body pass, so the run uses the current environment's review action.
    run->setReviewAction(ui::Environment::current().requestReview);
    const Container& container = run->container();

    const ContainerView self = *this;  // shares this view's state
    const std::function<void()> back = [self] { self.regress(); };
    const std::function<void(AdvanceDestination)> advance = [self](AdvanceDestination destination) {
        self.advance(destination);
    };

    std::vector<ui::View> pages;
    pages.reserve(container.screens.size());
    for (std::size_t index = 0; index < container.screens.size(); ++index) {
        // Each page gets progress info for its own index, not the current one.
        pages.push_back(screenViewBuilder(ProgressInfo::of(container, index), back, advance));
    }
    std::vector<ui::View> layers{ui::View(OnboardingTabView(std::move(pages), current.binding()))};
    if (overlayViewBuilder) {
        // The overlay follows the current index and is left out when that index is out of range.
        if (auto index = screenIndex(*current, container.screens.size())) {
            layers.push_back(overlayViewBuilder(ProgressInfo::of(container, *index), back, advance));
        }
    }

    const auto receive = onEvent;
    const auto shown = current;
    auto& notifications = foundation::NotificationCenter::defaultCenter();
    return ui::ZStack(std::move(layers))
        .task([run, shown] { return reportShownScreen(run, shown); }, ui::TaskPriority::userInitiated)
        .onChange(*current,
                  [run](const int&, const int& index) {
                      // With the task above, this reports the first screen when the view is shown
                      // and each later screen when the index changes.
                      if (index >= 0) run->screenAppeared(static_cast<std::size_t>(index));
                  })
        .onReceive(run->eventPublisher(),
                   [receive](const Event& event) {
                       if (receive) receive(event);
                   })
        .onReceive(concurrency::notificationPublisher(notifications, regressNotification), [self](const foundation::Notification&) { self.regress(); })
        .onReceive(concurrency::notificationPublisher(notifications, advanceNotification),
                   [self](const foundation::Notification&) { self.advance(AdvanceDestination::by(1)); });
}

void ContainerView::advance(const AdvanceDestination& destination) const {
    const std::shared_ptr<Onboarding> run = onboarding.get();
    const auto& screens = run->container()->screens;
    // Set before any check, so a move that ends the run or stays put is still marked forward.
    isMovingForward.set(true);

    if (const auto* to = std::get_if<AdvanceDestination::ToID>(&destination.value)) {
        const auto target = indexOf(screens, to->id);
        // The id is searched from the first screen; an unknown id ends the run without finishing
        // the current screen.
        if (!target) {
            logger.debug("No screens with id:%s after current, finishing onboarding", to->id);
            finishRun(*run);
            return;
        }
        // The current screen must finish first; a false result, such as a permission prompt under
        // way, keeps the view where it is.
        if (const auto index = screenIndex(*current, screens.size()); index && !run->screenFinished(screens[*index])) {
            return;
        }
        logger.debug("Advancing to %s -> #%ld:%s", to->id, static_cast<long>(*target), screens[*target].id);
        moveTo(static_cast<int>(*target));
        return;
    }

    const std::int64_t steps = std::get<AdvanceDestination::BySteps>(destination.value).steps;
    std::int64_t target = 0;
    // Current index plus steps; on 64-bit overflow it clamps toward the steps' sign, so a huge
    // positive step finishes and a huge negative one stays.
    if (__builtin_add_overflow(static_cast<std::int64_t>(*current), steps, &target)) {
        target = steps > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    // Example: with 5 screens at #4, by(1) gives 5 and finishes the run; screenFinished is not
    // called for #4 on this path.
    if (target >= static_cast<std::int64_t>(screens.size())) {
        logger.debug("No screen at #%ld, finishing onboarding", static_cast<long>(target));
        finishRun(*run);
        return;
    }
    if (target < 0) {
        logger.debug("No screen at #%ld, staying at #%ld", static_cast<long>(target), static_cast<long>(*current));
        return;
    }
    if (const auto index = screenIndex(*current, screens.size()); index && !run->screenFinished(screens[*index])) {
        return;
    }
    logger.debug("Advancing by %ld -> #%ld:%s", static_cast<long>(steps), static_cast<long>(target),
                 screens[static_cast<std::size_t>(target)].id);
    moveTo(static_cast<int>(target));
}

void ContainerView::regress() const {
    const int index = *current;
    const auto& screens = onboarding.get()->container()->screens;
    // At the first screen, or an out-of-range index, nothing happens; going back never calls
    // screenFinished.
    if (index <= 0 || !screenIndex(index - 1, screens.size())) return;
    logger.debug("Regressing to #%ld: %s", static_cast<long>(index - 1), screens[static_cast<std::size_t>(index - 1)].id);
    isMovingForward.set(false);
    moveTo(index - 1);
}

void ContainerView::moveTo(int index) const {
    // Only the index change is animated; the id is then looked up with at, which throws for an
    // index past the screens.
    ui::withDefaultAnimation([&] { current.set(index); });
    const auto& screens = onboarding.get()->container()->screens;
    const std::string& id = screens.at(static_cast<std::size_t>(index)).id;
    logger.debug("Saving current screen ID:%s", id);
    foundation::UserDefaults::standard().set(restoreScreenIDKey, id);
}

void ContainerView::finishRun(const Onboarding& run) const {
    run.send(Event{Event::Finished{run.answers()}});
    logger.debug("Clearing saved screen ID");
    // With the id gone, a later restore starts at screen 0.
    foundation::UserDefaults::standard().remove(restoreScreenIDKey);
}

}  // namespace zazizi::onboarding
