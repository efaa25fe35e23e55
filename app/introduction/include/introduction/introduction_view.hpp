#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "events/event.hpp"
#include "introduction/introduction.hpp"
#include "ui/state.hpp"
#include "ui/view.hpp"

namespace quimbel {

// The first-launch introduction: four pages (welcome, translator, emoji, rating) in a pager
// that follows swipes, over the gradient of the selected page, with a row of four page dots
// 430 points below the top safe-area inset and a "Continue" button (200 × 46) 20 points above
// the bottom one. The whole reaches under the safe areas.
// - Every page that is selected, and the welcome page when the introduction appears, is
//   reported ("Onboarding…Presented" with its introduction step).
// - Each selection of the emoji page asks for tracking authorisation 0.3 s later, through the
//   model; a request already scheduled still asks when the introduction is gone by then.
// - Continue moves to the next page, animated. On the last page the first Continue asks for a
//   review through the environment's requestReview and records that in
//   `ratingRequestPresented`, staying on the page; once recorded, Continue calls `onFinish`.
// The welcome page's wording follows the wording gate, and so does the translator page's
// except in a design-time preview run.
struct IntroductionView {
    explicit IntroductionView(std::function<void()> onFinish,
                              ui::Binding<bool> ratingRequestPresented = storedRatingRequestPresented());

    // Whether the review request has been made.
    ui::Binding<bool> ratingRequestPresented;
    ui::StateObject<Introduction> introduction{[] { return std::make_shared<Introduction>(); }};
    // The index of the page shown.
    ui::State<int> selectedTab{0};
    std::function<void()> onFinish;

    // "rating_request_presented" of the standard user defaults (false when absent).
    static ui::Binding<bool> storedRatingRequestPresented();
    // The event that reports the page at `index`; none outside 0…3.
    static std::optional<Event> pageEvent(int index);

    ui::View body() const;
};

}  // namespace quimbel
