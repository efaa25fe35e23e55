#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The onboarding document: its sections and, in the order of the run, its screens. Plain
// values, decoded from JSON (see document_decoding.hpp) and never encoded.
namespace zazizi::onboarding {

// What a screen asks the platform for: the tracking prompt or the notification prompt when the
// user leaves it, a review of the app when it is shown. Written as "tracking", "notifications"
// and "rating".
enum class Action { tracking, notifications, rating };

std::string_view actionText(Action action);
// The action written as `text`; none for any other text (the comparison is exact).
std::optional<Action> actionNamed(std::string_view text);

struct Section {
    std::string id;
    std::string title;
    bool operator==(const Section&) const = default;
};

// A header with a line below it.
struct TextContent {
    std::string header;
    std::string subheader;
    bool operator==(const TextContent&) const = default;
};

// A screen that only shows something, drawn by the host from its template name.
struct Static {
    std::string templateName;  // "template"
    std::string header;
    std::string subheader;
    bool operator==(const Static&) const = default;
};

// One choice of a radio or check answer, written as "id|title".
struct Option {
    std::string id;
    std::string title;
    bool operator==(const Option&) const = default;
};

// How a question is answered.
struct Answer {
    // One of the options.
    struct Radio {
        std::vector<Option> options;
        bool operator==(const Radio&) const = default;
    };
    // Any of the options.
    struct Check {
        std::vector<Option> options;
        bool operator==(const Check&) const = default;
    };
    // A number from lowerBound to upperBound, both included (never lowerBound > upperBound).
    struct Scale {
        double lowerBound = 0;
        double upperBound = 0;
        bool operator==(const Scale&) const = default;
    };
    // Free text, asked for with a prompt.
    struct Freeform {
        std::string prompt;
        bool operator==(const Freeform&) const = default;
    };

    std::variant<Radio, Check, Scale, Freeform> value;
    bool operator==(const Answer&) const = default;
};

struct Question {
    bool required = true;
    std::string title;
    std::string icon;
    Answer answer;
    std::optional<Action> action;
    bool operator==(const Question&) const = default;
};

// A summary of the user's goals: a progress text while it works, a done text, the steps listed.
struct Goals {
    std::string title;
    TextContent progress;
    TextContent done;
    std::string button;
    std::vector<std::string> steps;
    bool operator==(const Goals&) const = default;
};

// What a screen shows: exactly one of static content, a question and goals.
struct ScreenContent {
    std::variant<Static, Question, Goals> value;
    bool operator==(const ScreenContent&) const = default;
};

struct Screen {
    std::string id;
    // The id of the screen's section; nothing checks that such a section exists.
    std::optional<std::string> section;
    bool disabled = false;
    ScreenContent content;
    std::optional<Action> action;
    // Free texts for the host.
    std::optional<std::map<std::string, std::string>> meta;
    bool operator==(const Screen&) const = default;
};

// The document. The order of `screens` is the order of the run.
struct Container {
    std::vector<Section> sections;
    std::vector<Screen> screens;
    bool operator==(const Container&) const = default;
};

}  // namespace zazizi::onboarding
