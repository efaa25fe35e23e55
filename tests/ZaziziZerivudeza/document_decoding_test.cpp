/*
 * Tests the onboarding decoder by starting from one full JSON document, changing or removing a
 * single value addressed by a JSON pointer, and checking either the decoded Container or the
 * thrown DecodingError's kind, coding path and description. changed() builds the altered text,
 * decodingFailure() runs decodeContainer and captures the error, and pathText() turns the pointer
 * into the path text that describe() must produce for the error's coding path. Case tables cover
 * missing keys, wrong types, nulls, option and scale strings, which key decides the content,
 * rule-breaking values and text that is not a JSON object.
 */
#include "zazizi/document_decoding.hpp"

#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/bundle.hpp"

namespace zazizi::onboarding {
namespace {

using Json = nlohmann::json;
using Kind = DecodingError::Kind;

// A document with every kind of content, answer and optional member.
const char* const kFullDocument = R"({
  "sections": [{"id": "intro", "title": "Intro"}, {"id": "quiz", "title": "Quiz"}],
  "screens": [
    {"id": "hello", "section": "intro", "disabled": false,
     "static": {"template": "hero", "header": "Hi", "subheader": "There"},
     "action": "rating", "meta": {"image": "cat"}},
    {"id": "age",
     "question": {"required": false, "title": "Age?", "icon": "cake", "action": "tracking",
                  "radio": ["young|Young", "old|Old"]}},
    {"id": "likes", "question": {"title": "Likes?", "icon": "paw", "check": ["a|A"]}},
    {"id": "chatty", "question": {"title": "Chatty?", "icon": "talk", "scale": "1...5"}},
    {"id": "name", "question": {"title": "Name?", "icon": "tag", "freeform": "Type"}},
    {"id": "plan", "action": "notifications",
     "goals": {"title": "Plan", "progress": {"header": "P", "subheader": "p"},
               "done": {"header": "D", "subheader": "d"}, "button": "Go", "steps": ["one", "two"]}}
  ]
})";

// Parses the text again on each call, so every test edits its own copy and never sees another
// test's changes.
Json fullDocument() { return Json::parse(kFullDocument); }

// Dumps to text first so the decoder takes the same entry point as a document read from disk.
Container decode(const Json& document) { return decodeContainer(document.dump()); }

// Returns whatever DecodingError decodeContainer throws; any other exception type escapes and
// fails the test.
DecodingError decodingFailure(const std::string& text) {
    try {
        decodeContainer(text);
    } catch (const DecodingError& error) {
        return error;
    }
    // ADD_FAILURE is used instead of FAIL because FAIL returns from the function and cannot be
    // used in one that returns a value; the empty dataCorrupted error returned below lets the
    // caller's expectations run and report too.
    ADD_FAILURE() << "decoded: " << text;
    return DecodingError(Kind::dataCorrupted, {}, "");
}

// The document with the value at `pointer` replaced (or removed when `value` is absent).
std::string changed(const std::string& pointer, const std::optional<Json>& value) {
    Json document = fullDocument();
    // Assigning through a pointer creates the member when it is missing, so the same helper can
    // add keys as well as replace them.
    const Json::json_pointer at(pointer);
    if (value) {
        document[at] = *value;
    } else {
        // The pointer's last token is taken as a member name and erased from its parent, so every
        // removal pointer in these tests ends in an object key, never an array index.
        document[at.parent_pointer()].erase(at.back());
    }
    return document.dump();
}

// "screens[1].question.title" for "/screens/1/question/title".
std::string pathText(const std::string& pointer) {
    std::string text;
    // substr(1) drops the leading '/', so the pointer must be non-empty and begin with a slash.
    std::istringstream parts(pointer.substr(1));
    std::string part;
    while (std::getline(parts, part, '/')) {
        // Any part starting with a digit counts as an array index and is bracketed with no dot:
        // "/screens/5/goals" gives "screens", then "[5]", then ".goals", i.e. "screens[5].goals".
        if (!part.empty() && std::isdigit(static_cast<unsigned char>(part[0]))) {
            text += "[" + part + "]";
        } else {
            text += (text.empty() ? "" : ".") + part;
        }
    }
    return text;
}

// Decodes the full document and checks one screen of each content kind and each answer kind, plus
// the members it leaves out.
TEST(OnboardingDocument, DecodesEveryKindOfContentAndOptionalMember) {
    const Container container = decode(fullDocument());
    ASSERT_EQ(container.sections, (std::vector<Section>{{"intro", "Intro"}, {"quiz", "Quiz"}}));
    ASSERT_EQ(container.screens.size(), 6u);

    const Screen& hello = container.screens[0];
    EXPECT_EQ(hello.section, "intro");
    EXPECT_EQ(hello.action, Action::rating);
    EXPECT_EQ(hello.meta, (std::map<std::string, std::string>{{"image", "cat"}}));
    EXPECT_EQ(std::get<Static>(hello.content.value), (Static{"hero", "Hi", "There"}));

    const auto& age = std::get<Question>(container.screens[1].content.value);
    EXPECT_FALSE(age.required);
    EXPECT_EQ(age.action, Action::tracking);
    EXPECT_EQ(age.answer, (Answer{Answer::Radio{{{"young", "Young"}, {"old", "Old"}}}}));
    // The "action" of screen 1 sits inside its question, so it lands on Question::action and the
    // screen-level action stays empty.
    EXPECT_FALSE(container.screens[1].action.has_value());
    EXPECT_FALSE(container.screens[1].section.has_value());

    EXPECT_EQ(std::get<Question>(container.screens[2].content.value).answer, (Answer{Answer::Check{{{"a", "A"}}}}));
    // Screen 2's question has no "required" member, so the decoder falls back to true.
    EXPECT_TRUE(std::get<Question>(container.screens[2].content.value).required);
    EXPECT_EQ(std::get<Question>(container.screens[3].content.value).answer, (Answer{Answer::Scale{1, 5}}));
    EXPECT_EQ(std::get<Question>(container.screens[4].content.value).answer, (Answer{Answer::Freeform{"Type"}}));

    const Screen& plan = container.screens[5];
    EXPECT_EQ(plan.action, Action::notifications);
    EXPECT_EQ(std::get<Goals>(plan.content.value),
              (Goals{"Plan", {"P", "p"}, {"D", "d"}, "Go", {"one", "two"}}));
}

// Loads onboarding.v2.json from the main bundle and checks that it decodes and uses all three
// actions and all three content kinds.
TEST(OnboardingDocument, TheShippedDocumentDecodes) {
    const auto url = foundation::Bundle::main().url("onboarding.v2", "json");
    // ASSERT stops the test here, before url is dereferenced below, when the bundle has no such
    // file.
    ASSERT_TRUE(url);
    std::ifstream file(url->path());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const Container container = decodeContainer(text);
    EXPECT_FALSE(container.sections.empty());
    std::set<Action> actions;
    std::set<std::size_t> contents;
    for (const auto& screen : container.screens) {
        if (screen.action) actions.insert(*screen.action);
        // The variant index tells static, question and goals content apart, so three distinct
        // indices mean every kind appears at least once.
        contents.insert(screen.content.value.index());
    }
    EXPECT_EQ(actions, (std::set<Action>{Action::tracking, Action::notifications, Action::rating}));
    EXPECT_EQ(contents.size(), 3u) << "static, question and goals content";
}

// Removing each required key in turn must give keyNotFound, and the coding path must end at the
// missing key itself, e.g. "/screens/5/goals/progress/header" gives
// "screens[5].goals.progress.header".
TEST(OnboardingDocument, EachMissingRequiredKeyIsReportedWithItsPath) {
    const char* const requiredKeys[] = {
        "/sections",
        "/screens",
        "/sections/1/id",
        "/sections/0/title",
        "/screens/0/id",
        "/screens/0/static/template",
        "/screens/0/static/header",
        "/screens/0/static/subheader",
        "/screens/1/question/title",
        "/screens/2/question/icon",
        "/screens/5/goals/title",
        "/screens/5/goals/progress",
        "/screens/5/goals/progress/header",
        "/screens/5/goals/done",
        "/screens/5/goals/done/subheader",
        "/screens/5/goals/button",
        "/screens/5/goals/steps",
    };
    for (const std::string pointer : requiredKeys) {
        SCOPED_TRACE(pointer);
        const DecodingError error = decodingFailure(changed(pointer, std::nullopt));
        EXPECT_EQ(error.kind(), Kind::keyNotFound);
        EXPECT_EQ(describe(error.codingPath()), pathText(pointer));
        // Only requires a non-empty description; its wording is not fixed for missing keys.
        EXPECT_FALSE(error.debugDescription().empty());
    }
}

// A value of the wrong JSON type gives typeMismatch at its exact path, while an explicit null
// where a value is required gives valueNotFound instead.
TEST(OnboardingDocument, EachWrongTypeIsATypeMismatchAndNullARequiredValueIsMissing) {
    struct Case {
        std::string pointer;
        Json value;
    };
    // The table includes optional members (section, disabled, action, meta): being optional allows
    // absence or null, not a value of another type. The scale is a string, so the number 5 is a
    // mismatch too.
    const Case wrongTypes[] = {
        {"/sections", Json::object()},
        {"/screens", "screens"},
        {"/sections/0", Json::array()},
        {"/sections/0/title", 7},
        {"/screens/0", "hello"},
        {"/screens/0/id", 1},
        {"/screens/0/section", true},
        {"/screens/0/disabled", "no"},
        {"/screens/0/static", Json::array()},
        {"/screens/0/static/header", Json::array()},
        {"/screens/0/action", 1},
        {"/screens/0/meta", "image"},
        {"/screens/0/meta/image", 3},
        {"/screens/1/question/required", 0},
        {"/screens/1/question/radio", "young|Young"},
        {"/screens/1/question/radio/1", Json::object()},
        {"/screens/3/question/scale", 5},
        {"/screens/4/question/freeform", false},
        {"/screens/5/goals/progress", "P"},
        {"/screens/5/goals/steps/1", 2},
    };
    for (const auto& [pointer, value] : wrongTypes) {
        SCOPED_TRACE(pointer);
        const DecodingError error = decodingFailure(changed(pointer, value));
        EXPECT_EQ(error.kind(), Kind::typeMismatch);
        EXPECT_EQ(describe(error.codingPath()), pathText(pointer));
    }

    // The last entry nulls an array element, so the expected path ends in an index:
    // "screens[2].question.check[0]".
    const char* const requiredValues[] = {"/sections", "/screens/0/id", "/screens/0/static", "/screens/1/question",
                                          "/screens/5/goals/steps", "/screens/2/question/check/0"};
    for (const std::string pointer : requiredValues) {
        SCOPED_TRACE(pointer);
        // nullptr becomes a JSON null inside an engaged optional, so changed() assigns null rather
        // than erasing the member.
        const DecodingError error = decodingFailure(changed(pointer, nullptr));
        EXPECT_EQ(error.kind(), Kind::valueNotFound);
        EXPECT_EQ(describe(error.codingPath()), pathText(pointer));
    }
}

// Optional members that are null and optional members that are absent must decode the same way: no
// section, action or meta, disabled false, and required true.
TEST(OnboardingDocument, NullOrMissingOptionalMembersAreAbsent) {
    // An engaged optional holding null writes nulls; an empty optional removes the members
    // instead.
    for (const std::optional<Json>& value : {std::optional<Json>(nullptr), std::optional<Json>()}) {
        SCOPED_TRACE(value ? "null" : "missing");
        Json document = fullDocument();
        // All six members are changed in one document, which is then decoded once.
        for (const char* pointer : {"/screens/0/section", "/screens/0/disabled", "/screens/0/action", "/screens/0/meta",
                                    "/screens/1/question/required", "/screens/1/question/action"}) {
            const Json::json_pointer at(pointer);
            if (value) {
                document[at] = *value;
            } else {
                document[at.parent_pointer()].erase(at.back());
            }
        }
        const Container container = decode(document);
        const Screen& hello = container.screens[0];
        EXPECT_FALSE(hello.section.has_value());
        EXPECT_FALSE(hello.disabled);
        EXPECT_FALSE(hello.action.has_value());
        EXPECT_FALSE(hello.meta.has_value());
        const auto& age = std::get<Question>(container.screens[1].content.value);
        EXPECT_TRUE(age.required);
        EXPECT_FALSE(age.action.has_value());
    }
}

// An option string must hold exactly one '|': the text before it is the id, the text after it the
// title, both kept as written with spaces and empty sides allowed. Zero or two bars is
// dataCorrupted with an empty coding path and a fixed description, unlike scale errors, which
// carry the member's path.
TEST(OnboardingDocument, OptionsSplitIntoAnIdAndATitleAtOneBar) {
    struct Case {
        std::string text;
        std::optional<Option> option;
    };
    const Case cases[] = {
        {"cat|Cat", Option{"cat", "Cat"}},
        {"|Cat", Option{"", "Cat"}},
        {"cat|", Option{"cat", ""}},
        {" cat | Cat ", Option{" cat ", " Cat "}},
        {"cat", std::nullopt},
        {"cat|Cat|Kitty", std::nullopt},
        {"", std::nullopt},
        {"||", std::nullopt},
    };
    for (const char* kind : {"radio", "check"}) {
        for (const auto& [text, option] : cases) {
            SCOPED_TRACE(std::string(kind) + " \"" + text + "\"");
            Json document = fullDocument();
            auto& question = document["screens"][1]["question"];
            // "radio" is removed so that a "check" list is the answer read, since a present radio
            // list takes precedence.
            question.erase("radio");
            // The case text is placed second, after a valid option, so a success also shows that
            // the list keeps its order.
            question[kind] = Json::array({"first|First", text});
            if (option) {
                const auto answer = std::get<Question>(decode(document).screens[1].content.value).answer;
                const auto& options = std::string(kind) == "radio" ? std::get<Answer::Radio>(answer.value).options
                                                                   : std::get<Answer::Check>(answer.value).options;
                EXPECT_EQ(options, (std::vector<Option>{{"first", "First"}, *option}));
            } else {
                const DecodingError error = decodingFailure(document.dump());
                EXPECT_EQ(error.kind(), Kind::dataCorrupted);
                EXPECT_TRUE(error.codingPath().empty());
                EXPECT_EQ(error.debugDescription(), "Option must have |");
            }
        }
    }
}

// A scale must be "A...B" with exactly one "..." and two numbers that each fill their side
// completely; sign, exponent, hex and inf forms are accepted. A leading space fails the min and a
// trailing space fails the max, so nothing around the numbers may remain.
TEST(OnboardingDocument, ScalesAreTwoNumbersInOrder) {
    struct Case {
        std::string text;
        std::optional<std::pair<double, double>> range;
        std::string error;
    };
    const std::string format = "Invalid scale range format. Expected \"A...B\".";
    const std::string min = "Invalid range min value. Expected number.";
    const std::string max = "Invalid range max value. Expected number.";
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"1...5", std::pair{1.0, 5.0}, ""},
        {"0.5...1e1", std::pair{0.5, 10.0}, ""},
        {"5...5", std::pair{5.0, 5.0}, ""},
        {"-2...+3", std::pair{-2.0, 3.0}, ""},
        {"0x10...inf", std::pair{16.0, infinity}, ""},
        {"1..5", std::nullopt, format},
        {"1...5...9", std::nullopt, format},
        {"15", std::nullopt, format},
        {" 1...5", std::nullopt, min},
        {"1 ...5", std::nullopt, min},
        {"...5", std::nullopt, min},
        {"1,5...7", std::nullopt, min},
        {"1...x", std::nullopt, max},
        {"1...5 ", std::nullopt, max},
        {"1...", std::nullopt, max},
        {std::string("1...5\0", 6), std::nullopt, max},
        {"5...1", std::nullopt, "lower"},
        {"nan...1", std::nullopt, "lower"},
        {"1...nan", std::nullopt, "lower"},
    };
    // Every case edits the scale of screen 3, so each failure must point at
    // "screens[3].question.scale".
    for (const auto& [text, range, error] : cases) {
        SCOPED_TRACE("\"" + text + "\"");
        const std::string document = changed("/screens/3/question/scale", text);
        if (range) {
            const auto answer = std::get<Question>(decodeContainer(document).screens[3].content.value).answer;
            // "5...5" passes, so equal bounds are allowed; only a min above the max is refused.
            EXPECT_EQ(std::get<Answer::Scale>(answer.value), (Answer::Scale{range->first, range->second}));
        } else {
            const DecodingError failure = decodingFailure(document);
            EXPECT_EQ(failure.kind(), Kind::dataCorrupted);
            EXPECT_EQ(describe(failure.codingPath()), "screens[3].question.scale");
            // "lower" marks the ordering failures, whose message only has to mention the lower
            // bound; they include a NaN on either side, since every comparison with NaN is false.
            if (error == "lower") {
                EXPECT_NE(failure.debugDescription().find("lower bound"), std::string::npos);
            } else {
                EXPECT_EQ(failure.debugDescription(), error);
            }
        }
    }
}

// The content and the answer come from the first of their keys that is present, and the keys after
// it are never read.
TEST(OnboardingDocument, ContentAndAnswerComeFromTheFirstKeyPresent) {
    // A screen with "static" and a broken "question" is static: the question is not read.
    Json document = fullDocument();
    document["screens"][0]["question"] = "not a question";
    EXPECT_TRUE(std::holds_alternative<Static>(decode(document).screens[0].content.value));

    // A present null is chosen, then fails.
    document = fullDocument();
    document["screens"][0]["static"] = nullptr;
    document["screens"][0]["goals"] = fullDocument()["screens"][5]["goals"];
    // A "static" member that is present but null is still the key chosen, so the decode fails on
    // it even though valid goals follow.
    EXPECT_EQ(decodingFailure(document.dump()).kind(), Kind::valueNotFound);

    // "radio" wins over "scale", whatever the scale holds.
    document = fullDocument();
    document["screens"][1]["question"]["scale"] = "broken";
    EXPECT_TRUE(std::holds_alternative<Answer::Radio>(
        std::get<Question>(decode(document).screens[1].content.value).answer.value));

    // A question's own "id" and "disabled" are not read.
    document = fullDocument();
    // The screen-level keys "id" and "disabled" mean nothing inside a question, so wrong types
    // there are never checked.
    document["screens"][1]["question"]["id"] = 5;
    document["screens"][1]["question"]["disabled"] = "yes";
    EXPECT_NO_THROW(decode(document));
}

// Values of the right type that break a rule are dataCorrupted at their own path: a screen with no
// content key, a question with no answer key, and action strings the decoder does not know, where
// "Tracking" fails just as "review" does because case matters.
TEST(OnboardingDocument, RuleBreakingValuesAreCorruptedDataAtTheirPlace) {
    struct Case {
        std::string pointer;
        std::optional<Json> value;
        std::string path;
        std::string description;
    };
    Json contentless = fullDocument()["screens"][0];
    contentless.erase("static");
    Json answerless = fullDocument()["screens"][4]["question"];
    answerless.erase("freeform");
    const Case cases[] = {
        {"/screens/0", contentless, "screens[0]", ""},
        {"/screens/4/question", answerless, "screens[4].question", "Question type can not be inferred."},
        {"/screens/0/action", "Tracking", "screens[0].action", ""},
        {"/screens/1/question/action", "review", "screens[1].question.action", ""},
    };
    for (const auto& [pointer, value, path, description] : cases) {
        SCOPED_TRACE(pointer);
        const DecodingError error = decodingFailure(changed(pointer, value));
        EXPECT_EQ(error.kind(), Kind::dataCorrupted);
        EXPECT_EQ(describe(error.codingPath()), path);
        // An empty expected description means only the kind and the path are checked.
        if (!description.empty()) {
            EXPECT_EQ(error.debugDescription(), description);
        }
    }
}

// Members the decoder does not know are ignored at any level, a screen's section is not checked
// against the listed sections, and empty section and screen arrays decode.
TEST(OnboardingDocument, UnknownMembersAreIgnoredAndLooseReferencesAccepted) {
    Json document = fullDocument();
    document["version"] = 2;
    document["screens"][0]["colour"] = {{"r", 1}};
    document["sections"][0]["icon"] = nullptr;
    document["screens"][0]["section"] = "nowhere";
    const Container container = decode(document);
    EXPECT_EQ(container.screens[0].section, "nowhere");
    EXPECT_EQ(container.sections.size(), 2u);

    const Container empty = decodeContainer(R"({"sections": [], "screens": []})");
    EXPECT_TRUE(empty.screens.empty());
}

// Text that is not valid JSON is dataCorrupted; valid JSON whose top level is not an object is
// typeMismatch, or valueNotFound when it is null. Every case fails before any member is read, so
// the coding path is always empty.
TEST(OnboardingDocument, TextThatIsNotAJSONObjectIsRefused) {
    struct Case {
        std::string text;
        Kind kind;
    };
    const Case cases[] = {
        {"", Kind::dataCorrupted},
        {"{\"sections\": [", Kind::dataCorrupted},
        {"{\"sections\": [], \"screens\": [], }", Kind::dataCorrupted},
        {"{\"sections\": [1E400], \"screens\": []}", Kind::dataCorrupted},
        {"\"sections\"", Kind::typeMismatch},
        {"[]", Kind::typeMismatch},
        {"null", Kind::valueNotFound},
        {"{\"sections\": [], \"screens\": [{\"id\": \"\xff\"}]}", Kind::dataCorrupted},
    };
    for (const auto& [text, kind] : cases) {
        SCOPED_TRACE(text);
        const DecodingError error = decodingFailure(text);
        EXPECT_EQ(error.kind(), kind);
        EXPECT_TRUE(error.codingPath().empty());
    }
}

}  // namespace
}  // namespace zazizi::onboarding
