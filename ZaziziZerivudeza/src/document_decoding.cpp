/*
 * Turns JSON text into a Container, checking every member against the format and raising a
 * DecodingError that names the path of the failing value. decodeContainer parses the text with
 * nlohmann::json, then walks the tree top-down through one decode function per type. Each function
 * takes the JSON value and the coding path that leads to it, and extends that path before
 * descending. Reader holds the type checks, which report null as value-not-found and any other
 * wrong type as a type mismatch, and the member lookups. Options, scales and actions add text
 * rules of their own and report them as data-corrupted. The only state shared between calls is the
 * C locale used to read scale numbers.
 */
#include "zazizi/document_decoding.hpp"

#include <locale.h>
#include <stdlib.h>

#include <cctype>
#include <functional>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

namespace zazizi::onboarding {

namespace {

using Json = nlohmann::json;

// Returns a copy, so the caller's path is unchanged for its later siblings.
CodingPath appending(const CodingPath& path, CodingKey key) {
    CodingPath longer = path;
    longer.push_back(std::move(key));
    return longer;
}

// The JSON type of a value as the error texts name it.
std::string foundText(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a bool";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "a dictionary";
        case Json::value_t::binary: return "data";
        // The default covers every numeric kind: signed, unsigned and floating values all read as
        // "a number".
        default: return "a number";
    }
}

// Reads the values of one document, each at its coding path.
class Reader {
public:
    // A value that must be there: null is value-not-found, another type a type mismatch.
    static void expect(const Json& value, bool matches, const char* expected, const CodingPath& path) {
        if (matches) return;
        // Null gets its own kind because a null value counts as missing rather than mistyped; for
        // example, "title": null yields valueNotFound at title, while "title": 3 yields a type
        // mismatch that found a number.
        if (value.is_null()) {
            throw DecodingError(DecodingError::Kind::valueNotFound, path,
                                std::string("Expected ") + expected + " value but found null instead.");
        }
        throw DecodingError(DecodingError::Kind::typeMismatch, path,
                            std::string("Expected to decode ") + expected + " but found " + foundText(value) +
                                " instead.");
    }

    static const Json& object(const Json& value, const CodingPath& path) {
        expect(value, value.is_object(), "Dictionary<String, Any>", path);
        return value;
    }
    static std::string text(const Json& value, const CodingPath& path) {
        expect(value, value.is_string(), "String", path);
        return value.get<std::string>();
    }
    static bool boolean(const Json& value, const CodingPath& path) {
        expect(value, value.is_boolean(), "Bool", path);
        return value.get<bool>();
    }
    template <typename T>
    static std::vector<T> array(const Json& value, const CodingPath& path,
                                const std::function<T(const Json&, const CodingPath&)>& element) {
        expect(value, value.is_array(), "Array<Any>", path);
        std::vector<T> items;
        // Each element is decoded at the path with its index appended, so an error in the third
        // screen reads screens[2]….
        items.reserve(value.size());
        for (std::size_t index = 0; index < value.size(); ++index) {
            items.push_back(element(value[index], appending(path, index)));
        }
        return items;
    }

    // The member `key` of an object that must have it.
    static const Json& required(const Json& object, const std::string& key, const CodingPath& path) {
        auto found = object.find(key);
        if (found == object.end()) {
            // The reported path ends with the missing key itself, for example screens[0].id.
            throw DecodingError(DecodingError::Kind::keyNotFound, appending(path, key),
                                "No value associated with key \"" + key + "\".");
        }
        return *found;
    }
    // The member `key`, or none when it is missing or null.
    static const Json* optional(const Json& object, const std::string& key) {
        auto found = object.find(key);
        // Null and absence are treated alike here, so an optional member written as null keeps its
        // default.
        if (found == object.end() || found->is_null()) return nullptr;
        return &*found;
    }
    // True even for a null member; the content and answer choices use it, so "static": null is
    // chosen and then fails in Reader::object.
    static bool has(const Json& object, const std::string& key) { return object.contains(key); }
};

DecodingError corrupted(CodingPath path, std::string description) {
    return DecodingError(DecodingError::Kind::dataCorrupted, std::move(path), std::move(description));
}

// Every part between the separators, empty parts included ("a||b" at "|" gives "a", "", "b").
std::vector<std::string> components(const std::string& text, std::string_view separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string::npos) break;
        parts.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    // The text after the last separator is always added, so "" gives one empty part and "|" gives
    // two.
    parts.push_back(text.substr(start));
    return parts;
}

// The C library's reading of a whole text as a double in the C locale: no blank before it,
// nothing after it. Hexadecimal forms, infinity and NaN are numbers too.
std::optional<double> number(const std::string& part) {
    // Made once, on the first call, and kept for the life of the process, so the parse ignores the
    // process locale's decimal separator.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // strtod skips leading white space by itself, so it is refused here to keep " 1" from reading
    // as 1.
    if (part.empty() || std::isspace(static_cast<unsigned char>(part.front())) != 0) return std::nullopt;
    char* end = nullptr;
    const double value = strtod_l(part.c_str(), &end, cLocale);
    // The whole text must be consumed: "2" reads as 2, while "2x" or "1,5" stop early and are
    // refused.
    if (end != part.c_str() + part.size()) return std::nullopt;  // also a NUL inside the text
    return value;
}

Action decodeAction(const Json& value, const CodingPath& path) {
    const std::string text = Reader::text(value, path);
    if (auto action = actionNamed(text)) return *action;
    // The path is that of the action value itself, for example screens[1].action.
    throw corrupted(path, "Cannot initialize Action from invalid String value " + text);
}

std::optional<Action> optionalAction(const Json& object, const CodingPath& path) {
    const Json* value = Reader::optional(object, "action");
    if (!value) return std::nullopt;
    // Only "action" appended, since the caller's path already leads to the screen or question.
    return decodeAction(*value, appending(path, "action"));
}

std::string requiredText(const Json& object, const std::string& key, const CodingPath& path) {
    // A missing key fails at path plus key with keyNotFound; a present non-text value fails at the
    // same path with a type mismatch.
    return Reader::text(Reader::required(object, key, path), appending(path, key));
}

TextContent decodeTextContent(const Json& value, const CodingPath& path) {
    const Json& object = Reader::object(value, path);
    TextContent content;
    content.header = requiredText(object, "header", path);
    content.subheader = requiredText(object, "subheader", path);
    return content;
}

Static decodeStatic(const Json& value, const CodingPath& path) {
    const Json& object = Reader::object(value, path);
    Static content;
    content.templateName = requiredText(object, "template", path);
    content.header = requiredText(object, "header", path);
    content.subheader = requiredText(object, "subheader", path);
    return content;
}

Goals decodeGoals(const Json& value, const CodingPath& path) {
    const Json& object = Reader::object(value, path);
    Goals goals;
    goals.title = requiredText(object, "title", path);
    // Both text contents are required objects, each checked at its own path, for example
    // goals.progress.header.
    goals.progress = decodeTextContent(Reader::required(object, "progress", path), appending(path, "progress"));
    goals.done = decodeTextContent(Reader::required(object, "done", path), appending(path, "done"));
    goals.button = requiredText(object, "button", path);
    // Every step must be a text; the member function pointer converts to the std::function element
    // reader.
    goals.steps = Reader::array<std::string>(Reader::required(object, "steps", path), appending(path, "steps"),
                                             &Reader::text);
    return goals;
}

// An option is read from its text alone; its errors carry no coding path.
Option decodeOption(const Json& value, const CodingPath& path) {
    const std::string text = Reader::text(value, path);
    auto parts = components(text, "|");
    // "yes|Yes" gives id "yes" and title "Yes"; "a|b|c" (three parts) and "ab" (one part) fail;
    // "|" passes with both parts empty.
    if (parts.size() != 2) throw corrupted({}, "Option must have |");
    return Option{std::move(parts[0]), std::move(parts[1])};
}

std::vector<Option> decodeOptions(const Json& value, const CodingPath& path) {
    return Reader::array<Option>(value, path, &decodeOption);
}

Answer::Scale decodeScale(const Json& value, const CodingPath& path) {
    // "1...5" splits into "1" and "5", giving lower 1 and upper 5; "1..5" has one part and
    // "1...5...9" three, so both fail.
    const auto parts = components(Reader::text(value, path), "...");
    if (parts.size() != 2) throw corrupted(path, "Invalid scale range format. Expected \"A...B\".");
    const auto lower = number(parts[0]);
    if (!lower) throw corrupted(path, "Invalid range min value. Expected number.");
    const auto upper = number(parts[1]);
    if (!upper) throw corrupted(path, "Invalid range max value. Expected number.");
    // Written as a negated <= so that a NaN bound, which compares false, fails too; "5...1" fails,
    // "3...3" passes.
    if (!(*lower <= *upper)) {
        throw corrupted(path, "Invalid scale range. Expected a lower bound not above the upper bound.");
    }
    return Answer::Scale{*lower, *upper};
}

Answer decodeAnswer(const Json& object, const CodingPath& path) {
    // The members are tried in this fixed order, so an object with both "radio" and "scale" is
    // read as radio; at() cannot fail once has() said yes.
    if (Reader::has(object, "radio")) {
        return Answer{Answer::Radio{decodeOptions(object.at("radio"), appending(path, "radio"))}};
    }
    if (Reader::has(object, "check")) {
        return Answer{Answer::Check{decodeOptions(object.at("check"), appending(path, "check"))}};
    }
    if (Reader::has(object, "scale")) return Answer{decodeScale(object.at("scale"), appending(path, "scale"))};
    if (Reader::has(object, "freeform")) {
        return Answer{Answer::Freeform{Reader::text(object.at("freeform"), appending(path, "freeform"))}};
    }
    // The answer members sit in the question object itself, so this path is the question's path.
    throw corrupted(path, "Question type can not be inferred.");
}

// "id" and "disabled" belong to a question's format but are not read.
Question decodeQuestion(const Json& value, const CodingPath& path) {
    const Json& object = Reader::object(value, path);
    Question question;
    // Left out or null, "required" stays true.
    if (const Json* required = Reader::optional(object, "required")) {
        question.required = Reader::boolean(*required, appending(path, "required"));
    }
    question.title = requiredText(object, "title", path);
    question.icon = requiredText(object, "icon", path);
    // The action is read before the answer, so a bad action is reported ahead of any answer error.
    question.action = optionalAction(object, path);
    question.answer = decodeAnswer(object, path);
    return question;
}

ScreenContent decodeContent(const Json& object, const CodingPath& path) {
    // The content members are read from the screen object, in the order static, question, goals;
    // the first present one wins.
    if (Reader::has(object, "static")) return ScreenContent{decodeStatic(object.at("static"), appending(path, "static"))};
    if (Reader::has(object, "question")) {
        return ScreenContent{decodeQuestion(object.at("question"), appending(path, "question"))};
    }
    if (Reader::has(object, "goals")) return ScreenContent{decodeGoals(object.at("goals"), appending(path, "goals"))};
    throw corrupted(path, "Screen content can not be inferred: expected \"static\", \"question\" or \"goals\".");
}

std::map<std::string, std::string> decodeMeta(const Json& value, const CodingPath& path) {
    const Json& object = Reader::object(value, path);
    std::map<std::string, std::string> meta;
    // Every meta value must be a text, each checked at meta plus its key; the std::map keeps the
    // entries sorted by key.
    for (const auto& [key, item] : object.items()) meta.emplace(key, Reader::text(item, appending(path, key)));
    return meta;
}

Screen decodeScreen(const Json& value, const CodingPath& path) {
    const Json& object = Reader::object(value, path);
    Screen screen;
    screen.id = requiredText(object, "id", path);
    if (const Json* section = Reader::optional(object, "section")) {
        screen.section = Reader::text(*section, appending(path, "section"));
    }
    if (const Json* disabled = Reader::optional(object, "disabled")) {
        screen.disabled = Reader::boolean(*disabled, appending(path, "disabled"));
    }
    // Members are checked in the order id, section, disabled, content, action, meta, so the first
    // broken one in that order is the error reported.
    screen.content = decodeContent(object, path);
    screen.action = optionalAction(object, path);
    if (const Json* meta = Reader::optional(object, "meta")) screen.meta = decodeMeta(*meta, appending(path, "meta"));
    return screen;
}

Section decodeSection(const Json& value, const CodingPath& path) {
    const Json& object = Reader::object(value, path);
    Section section;
    section.id = requiredText(object, "id", path);
    section.title = requiredText(object, "title", path);
    return section;
}

}  // namespace

std::string describe(const CodingPath& path) {
    if (path.empty()) return "<root>";
    std::string text;
    // Names are joined with dots and indexes written in brackets: {"screens", 2, "question",
    // "scale"} gives "screens[2].question.scale", and a leading index gives "[0]" with no dot.
    for (const auto& key : path) {
        if (const auto* name = std::get_if<std::string>(&key)) {
            if (!text.empty()) text += '.';
            text += *name;
        } else {
            text += "[" + std::to_string(std::get<std::size_t>(key)) + "]";
        }
    }
    return text;
}

std::string_view kindName(DecodingError::Kind kind) {
    switch (kind) {
        case DecodingError::Kind::keyNotFound: return "keyNotFound";
        case DecodingError::Kind::typeMismatch: return "typeMismatch";
        case DecodingError::Kind::valueNotFound: return "valueNotFound";
        case DecodingError::Kind::dataCorrupted: return "dataCorrupted";
    }
    // Reached only for a value outside the four kinds.
    return "unknown";
}

// The error's description combines kind, path and text, for example "keyNotFound at screens[0].id:
// No value associated with key \"id\".".
DecodingError::DecodingError(Kind kind, CodingPath codingPath, std::string debugDescription)
    : foundation::Error("ZaziziZerivudeza.DecodingError", static_cast<int>(kind),
                        std::string(kindName(kind)) + " at " + describe(codingPath) + ": " + debugDescription),
      kind_(kind),
      codingPath_(std::move(codingPath)),
      debugDescription_(std::move(debugDescription)) {}

Container decodeContainer(std::string_view json) {
    Json document;
    try {
        document = Json::parse(json.begin(), json.end());
    } catch (const Json::exception& error) {  // a syntax error, or a number beyond a double
        // Parse failures carry the empty path, described as "<root>", with the parser's own
        // message appended.
        throw corrupted({}, std::string("The given data was not valid JSON. ") + error.what());
    }
    const CodingPath root;
    // The root must be an object; a top-level array or text fails here with a type mismatch at the
    // root.
    const Json& object = Reader::object(document, root);
    Container container;
    // Sections are decoded before screens, and both members are required; the literal paths start
    // each element path, for example sections[1].title.
    container.sections =
        Reader::array<Section>(Reader::required(object, "sections", root), {"sections"}, &decodeSection);
    container.screens = Reader::array<Screen>(Reader::required(object, "screens", root), {"screens"}, &decodeScreen);
    return container;
}

}  // namespace zazizi::onboarding
