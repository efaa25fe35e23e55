#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <asio/awaitable.hpp>

#include "concurrency/observable.hpp"
#include "concurrency/subject.hpp"
#include "zazizi/document.hpp"
#include "zazizi/event.hpp"

namespace zazizi {

// One run through an onboarding document: the screens shown (the document's screens without the
// disabled ones: every index below counts in this list), the answers given so far, and the
// events for the host. It carries out what a screen's action asks for:
// - tracking: the tracking prompt (the permission store's tracking kind), when the user leaves
//   the screen;
// - notifications: the notification prompt (the notification centre's authorisation), when the
//   user leaves the screen;
// - rating: a review request (the view environment's action), each time the screen is shown.
// A screen with a permission action can only be left once its prompt has been answered: the
// first attempt starts the prompt and is refused; the host tries again after the matching
// resolution event. Once answered, "tracking_requested" or "notifications_requested" is set in
// the standard user defaults and such screens are left at once for good.
//
// An observable model on the main actor; make it with std::make_shared (the permission requests
// keep it alive while they wait). Events are sent synchronously, on the main actor. It logs
// nothing.
class Onboarding : public concurrency::ObservableObject, public std::enable_shared_from_this<Onboarding> {
public:
    using Container = onboarding::Container;
    using Section = onboarding::Section;
    using Screen = onboarding::Screen;
    using Action = onboarding::Action;
    using Event = onboarding::Event;
    using Answers = onboarding::Answers;

    static constexpr const char* trackingRequestedKey = "tracking_requested";
    static constexpr const char* notificationsRequestedKey = "notifications_requested";

    explicit Onboarding(const Container& container);
    ~Onboarding() override = default;

    // The document's sections, and its screens in order less the disabled ones.
    const concurrency::Published<Container>& container() const { return container_; }
    // Every event from now on (nothing sent before subscribing).
    concurrency::Publisher<Event> eventPublisher() const { return events_.publisher(); }
    void send(const Event& event) const { events_.send(event); }

    const Answers& answers() const { return answers_; }
    void setAnswers(Answers answers) { answers_ = std::move(answers); }
    // Records the answer text given on the screen with that id.
    void recordAnswer(const std::string& screenID, std::string answer) { answers_[screenID] = std::move(answer); }

    // The screen at `index` is shown: reports it, and asks for a review on a rating screen. An
    // index outside the screens does nothing.
    virtual void screenAppeared(std::size_t index);
    // The user wants to leave `screen`: true (and screenFinished reported) when that may be now;
    // false when the screen's permission request has just been started.
    virtual bool screenFinished(const Screen& screen);
    // True when a tracking request has already completed; otherwise starts one and answers false.
    virtual bool requestTracking();
    // True when the notification prompt has already been answered; otherwise starts a request
    // and answers false. A request that fails reports nothing and leaves the flag unset.
    virtual bool requestNotifications();
    // Asks for a review through the review action, when there is one, and reports it. Always true.
    virtual bool requestReview();

    // The action that asks the user for a review of the app (the view environment's); without
    // one (the run is not on a screen) no review is requested and nothing reported.
    void setReviewAction(std::function<void()> action) { reviewAction_ = std::move(action); }

protected:
    // The notification centre's authorisation for badges, sounds and alerts; throws when the
    // request fails.
    virtual asio::awaitable<bool> authorizeNotifications();

private:
    static asio::awaitable<void> resolveTracking(std::shared_ptr<Onboarding> run);
    static asio::awaitable<void> resolveNotifications(std::shared_ptr<Onboarding> run);

    concurrency::PassthroughSubject<Event> events_;
    Answers answers_;
    concurrency::Published<Container> container_;
    std::function<void()> reviewAction_;
};

}  // namespace zazizi
