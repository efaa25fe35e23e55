// The translator's shared values, the data files it reads from the bundle and the movie files it
// deletes from the Documents folder.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_test_support.hpp"
#include "events/event.hpp"
#include "foundation/bundle.hpp"
#include "foundation/error.hpp"
#include "foundation/locale.hpp"
#include "foundation/logger.hpp"
#include "screen_test_support.hpp"
#include "test_support.hpp"
#include "translator/advanced_translation_state.hpp"
#include "translator/app_error.hpp"
#include "translator/document_files.hpp"
#include "translator/translator_resources.hpp"

namespace quimbel {
namespace {

namespace fs = std::filesystem;
using foundation::testing::ScopedEnvironment;
using foundation::testing::TemporaryDirectory;
using State = AdvancedTranslationState;

// "é" as one code point, and as "e" followed by a combining acute accent.
const std::string composed = "Caf\xC3\xA9 closed";
// Differs from composed in its bytes but not canonically; AppError is expected to treat the two
// alike.
const std::string decomposed = "Cafe\xCC\x81 closed";

// Equality and id() must agree in every case, and equal errors must hash alike. Messages are
// compared canonically, so the composed and decomposed forms match, but letter case still counts.
// The id is the case name, followed for avFoundation by the message in quotes.
TEST(AppError, EqualityAndIdentityFollowTheCaseAndTheMessagesText) {
    struct Case {
        AppError a;
        AppError b;
        bool equal;
    };
    const Case cases[] = {
        {AppError::speechPermission(), AppError::speechPermission(), true},
        {AppError::recognition(), AppError::recognition(), true},
        {AppError::micPermission(), AppError::cameraPermission(), false},
        {AppError::configuration(), AppError::avFoundation(""), false},
        {AppError::avFoundation("Could not find camera"), AppError::avFoundation("Could not find camera"), true},
        {AppError::avFoundation("Could not find camera"), AppError::avFoundation("Could not find microphone"), false},
        {AppError::avFoundation(composed), AppError::avFoundation(decomposed), true},
        {AppError::avFoundation("Closed"), AppError::avFoundation("closed"), false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.a.id() + " / " + item.b.id());
        EXPECT_EQ(item.a == item.b, item.equal);
        EXPECT_EQ(item.a.id() == item.b.id(), item.equal);
        if (item.equal) {
            EXPECT_EQ(std::hash<AppError>()(item.a), std::hash<AppError>()(item.b));
        }
    }
    EXPECT_EQ(AppError::recognition().id(), "recognition");
    EXPECT_EQ(AppError::cameraPermission().id(), "cameraPermission");
    EXPECT_EQ(AppError::avFoundation("Could not find camera").id(), "avFoundation(\"Could not find camera\")");
}

TEST(AppError, EveryCaseDescribesItselfInTheUsersLanguage) {
    struct Case {
        AppError (*make)();
        const char* english;
    };
    const Case cases[] = {
        {&AppError::configuration, "Sorry, the translator could not be set up. Please try again."},
        {&AppError::speechPermission, "Allow access to Speech Recognition in Settings to continue using the app"},
        {&AppError::micPermission, "Allow access to Microphone in Settings to continue using the app"},
        {&AppError::cameraPermission, "Allow access to Camera in Settings to continue using the app"},
        {&AppError::recognition, "Sorry, didn't get it. Can you say that again?"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.english);
        {
            // The inner block ends the English scope before the Russian one starts, so the two
            // locales never overlap.
            testing::LocaleScope english("en_US.UTF-8");
            EXPECT_EQ(item.make().localizedDescription(), item.english);
        }
        testing::LocaleScope russian("ru_RU.UTF-8");
        const AppError error = item.make();
        // Only a difference from the English text is required, not a particular Russian text.
        EXPECT_NE(error.localizedDescription(), item.english);
        // What an analytics event reports as the reason.
        const auto event = Event::translationRecordingFailed(TranslationMode::human, error, 1, std::nullopt);
        // The event's reason is expected to be the description in the active locale, here Russian.
        EXPECT_EQ(std::get<std::string>(event.analyticsParams->at("reason")), error.localizedDescription());
    }
    // A message is the caller's, already localised: it is shown and reported as it is.
    EXPECT_EQ(AppError::avFoundation("Kamera fehlt").localizedDescription(), "Kamera fehlt");
}

TEST(TranslationMode, TextFormIsForLogLinesAndEventsUseTheirOwnWords) {
    // The same mode has different words in its description and in modeText, so neither can stand
    // in for the other.
    EXPECT_EQ(description(TranslationMode::human), "human-pet");
    EXPECT_EQ(description(TranslationMode::pet), "pet-human");
    EXPECT_EQ(modeText(TranslationMode::human), "cat-human");
    EXPECT_EQ(modeText(TranslationMode::pet), "human-cat");
}

// Recording states match whatever their transcripts and ready states whatever their results; only
// error states compare their payload, through AppError's equality. Both directions are checked, so
// equality must be symmetric.
TEST(AdvancedTranslationState, EqualByCaseAndErrorsByTheirError) {
    const AdvancedTranslationResult first{foundation::URL::fileURL("/a/ui.mov"), foundation::URL::fileURL("/a/share.mov"),
                                          "hello", 2.5};
    const AdvancedTranslationResult second{foundation::URL::fileURL("/b/ui.mov"), foundation::URL::fileURL("/b/share.mov"),
                                           "meow", 7};
    struct Case {
        State a;
        State b;
        bool equal;
    };
    const Case cases[] = {
        {State::idle(), State::idle(), true},
        {State::processing(), State::processing(), true},
        {State::recording(), State::recording("hello cat"), true},
        {State::ready(first), State::ready(second), true},
        {State::error(AppError::recognition()), State::error(AppError::recognition()), true},
        {State::error(AppError::avFoundation(composed)), State::error(AppError::avFoundation(decomposed)), true},
        {State::error(AppError::avFoundation("a")), State::error(AppError::avFoundation("b")), false},
        {State::error(AppError::micPermission()), State::error(AppError::speechPermission()), false},
        {State::idle(), State::processing(), false},
        {State::recording(), State::idle(), false},
        {State::ready(first), State::processing(), false},
        {State::error(AppError::configuration()), State::idle(), false},
    };
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(cases[index].a == cases[index].b, cases[index].equal);
        EXPECT_EQ(cases[index].b == cases[index].a, cases[index].equal);
    }
    // The accessors return the payload only for their own case: an empty optional or null
    // otherwise, as checked for idle.
    EXPECT_EQ(State::recording("hello cat").transcript(), "hello cat");
    EXPECT_EQ(State::recording().transcript(), std::nullopt);
    EXPECT_EQ(State::idle().transcript(), std::nullopt);
    ASSERT_NE(State::ready(second).result(), nullptr);
    EXPECT_EQ(State::ready(second).result()->phrase, "meow");
    EXPECT_EQ(State::idle().appError(), nullptr);
    EXPECT_EQ(State::error(AppError::recognition()).value(), State::Case::error);
}

// A bundle folder of its own that holds only the files a test writes.
class BundleFolder {
public:
    // Makes the temporary folder the main bundle for as long as the object lives. The destructor
    // switches back to the shipped resources, not to whatever bundle was main before, so instances
    // should not be nested.
    BundleFolder() { foundation::Bundle::setMain(folder_.path()); }
    ~BundleFolder() { foundation::Bundle::setMain(testing::TemporaryAppHome::shippedResources()); }
    void write(const std::string& name, const std::string& contents) const {
        // The stream is a temporary, so the file is closed, and complete, at the end of the
        // statement, before anything loads it.
        std::ofstream(folder_ / name) << contents;
    }

private:
    TemporaryDirectory folder_;
};

// Turns the phrases into plain pairs that EXPECT_EQ can compare and print.
std::vector<std::pair<std::string, double>> entries(const std::vector<ostrev::Phrase>& phrases) {
    std::vector<std::pair<std::string, double>> result;
    for (const auto& phrase : phrases) result.emplace_back(phrase.text, phrase.probability);
    return result;
}

TEST(TranslatorResources, VocabularyComesMostLikelyFirstOrEmpty) {
    struct Case {
        const char* name;
        std::optional<std::string> file;
        std::vector<std::pair<std::string, double>> expected;
    };
    // Eighteen phrases of three probabilities, mixed: more than a sort that is not stable keeps
    // in order (it sorts up to sixteen by insertion, which happens to be stable).
    std::string mixed = "[";
    std::vector<std::pair<std::string, double>> mixedSorted;
    // The expected order: probabilities from high to low, and inside each probability the file's
    // order. 0.5 gives phrases 0, 3, …, 15, then 0.2 gives 1, 4, …, 16, then 0.1 gives 2, 5, …,
    // 17, six of each.
    for (const double probability : {0.5, 0.2, 0.1}) {
        for (int index = 0; index < 18; ++index) {
            const double own = index % 3 == 0 ? 0.5 : index % 3 == 1 ? 0.2 : 0.1;
            if (own == probability) mixedSorted.emplace_back("phrase " + std::to_string(index), own);
        }
    }
    for (int index = 0; index < 18; ++index) {
        const double own = index % 3 == 0 ? 0.5 : index % 3 == 1 ? 0.2 : 0.1;
        // std::to_string writes each probability with six decimals, such as 0.500000, which still
        // reads back as a JSON number.
        mixed += std::string(index ? ", " : "") + R"({"text": "phrase )" + std::to_string(index) +
                 R"(", "probability": )" + std::to_string(own) + "}";
    }
    mixed += "]";
    // One bad entry empties the whole list, as do a probability written as a string, a top level
    // that is not a list, cut-off JSON and a missing file.
    const Case cases[] = {
        {"equal ones keep the file's order", mixed, mixedSorted},
        {"integers are probabilities", R"([{"text": "never", "probability": 0}, {"text": "always", "probability": 1}])",
         {{"always", 1}, {"never", 0}}},
        {"one entry without a probability", R"([{"text": "a", "probability": 0.5}, {"text": "b"}])", {}},
        {"a probability written as text", R"([{"text": "a", "probability": "0.5"}])", {}},
        {"not a list", R"({"text": "a", "probability": 0.5})", {}},
        {"not JSON", "[{\"text\": \"a\", ", {}},
        {"no vocabulary in the bundle", std::nullopt, {}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // A new bundle for each case, so a file written in one case cannot be seen in the next;
        // the missing-file case depends on this.
        BundleFolder bundle;
        if (item.file) bundle.write("vocabulary.json", *item.file);
        EXPECT_EQ(entries(loadVocabulary()), item.expected);
    }
}

TEST(TranslatorResources, TheShippedFilesLoadAndAMissingCatalogueIsEmpty) {
    const auto vocabulary = loadVocabulary();
    // The shipped vocabulary has 44 phrases, each no more likely than the one before it.
    ASSERT_EQ(vocabulary.size(), 44u);
    for (std::size_t index = 1; index < vocabulary.size(); ++index)
        EXPECT_GE(vocabulary[index - 1].probability, vocabulary[index].probability);
    EXPECT_FALSE(loadEmojiRegistry().assets.empty());

    BundleFolder bundle;
    EXPECT_TRUE(loadEmojiRegistry().assets.empty()) << "no catalogue in the bundle";
    // An asset with no id makes the whole catalogue empty.
    bundle.write("registry.json", R"({"assets": [{"name": "no id"}]})");
    EXPECT_TRUE(loadEmojiRegistry().assets.empty()) << "a malformed catalogue";
}

// The bundle's JSON files are read up to the 1 MiB a remote document may have; a larger one is
// empty, with an error line that names it, before anything parses it.
TEST(TranslatorResources, FilesOverTheDocumentLimitAreEmptyWithALineNamingThem) {
    const std::string vocabulary = R"([{"text": "Meow", "probability": 1}])";
    const std::string catalogue = R"({"assets": [{"id": "8D5C1D0C-4A1B-4E0B-9C64-1B2F3A4D5E6F", "name": "Curious",
        "keywords": ["hello"], "icon": "curious", "audio": "curious.wav", "translator": true, "sort": 1}]})";
    // Spaces after the JSON keep it valid while reaching the wanted size; size must be at least
    // the text's length.
    auto paddedTo = [](const std::string& text, std::size_t size) { return text + std::string(size - text.size(), ' '); };
    // Exactly 1048576 bytes is accepted; one byte more is refused.
    for (const std::size_t size : {std::size_t{1} << 20, (std::size_t{1} << 20) + 1}) {
        SCOPED_TRACE(size);
        const bool tooLarge = size > std::size_t{1} << 20;
        BundleFolder bundle;
        bundle.write("vocabulary.json", paddedTo(vocabulary, size));
        bundle.write("registry.json", paddedTo(catalogue, size));
        // Catches the log lines written while it exists; the two expected lines follow the order
        // of the two loads.
        foundation::LogCapture log;
        EXPECT_EQ(loadVocabulary().size(), tooLarge ? 0u : 1u);
        EXPECT_EQ(loadEmojiRegistry().assets.size(), tooLarge ? 0u : 1u);
        const auto folder = foundation::Bundle::main().resourcePath();
        if (tooLarge) {
            EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                          "Ignoring the document " + (folder / "vocabulary.json").string() +
                                              ": larger than 1048576 bytes",
                                          "Ignoring the document " + (folder / "registry.json").string() +
                                              ": larger than 1048576 bytes"}));
        } else {
            EXPECT_TRUE(log.messages().empty());
        }
    }
}

TEST(TranslatorResources, RussianCatalogueTranslatesEveryPhraseOfTheVocabulary) {
    testing::LocaleScope russian("ru_RU.UTF-8");
    // Every shipped phrase needs a Russian entry that differs from the English key.
    for (const auto& phrase : loadVocabulary()) {
        EXPECT_NE(foundation::localized(phrase.text), phrase.text) << "no Russian for \"" << phrase.text << "\"";
    }
}

// A data folder whose path needs percent-encoding in a URL.
class DocumentsFolder {
public:
    // The folder's name contains a space and non-ASCII bytes. root_ is declared before home_, so
    // it is already built when its path is used here.
    DocumentsFolder() : home_("QUIMBEL_HOME", (root_ / "My Files \xC3\xBC").string()) {}
    fs::path documents() const { return root_ / "My Files \xC3\xBC" / "Documents"; }
    void touch(const std::string& name) const {
        fs::create_directories(documents());
        // Creates the Documents folder first, so a file can be written even in a fresh data
        // folder.
        std::ofstream(documents() / name) << "movie";
    }

private:
    TemporaryDirectory root_;
    ScopedEnvironment home_;
};

// Names that do not exist are skipped without an error, and files not named are never touched; a
// second call with nothing left to delete does nothing and does not throw.
TEST(DeleteDocumentFiles, DeletesWhatIsThereInOrderAndSkipsWhatIsNot) {
    DocumentsFolder folder;
    folder.touch(DocumentFile::recording);
    folder.touch(DocumentFile::translationShare);
    folder.touch("keep.mov");
    deleteDocumentFiles({DocumentFile::recording, DocumentFile::translationUI, DocumentFile::translationShare});
    EXPECT_FALSE(fs::exists(folder.documents() / DocumentFile::recording));
    EXPECT_FALSE(fs::exists(folder.documents() / DocumentFile::translationShare));
    EXPECT_TRUE(fs::exists(folder.documents() / "keep.mov"));

    // Nothing there: nothing happens.
    deleteDocumentFiles({DocumentFile::recording, DocumentFile::translationUI});
    EXPECT_TRUE(fs::exists(folder.documents() / "keep.mov"));
}

// A folder with content where a movie belongs makes its removal fail with ENOTEMPTY, and the error
// message names it. The file named before it is already gone, and the one after it is left in
// place.
TEST(DeleteDocumentFiles, StopsAtTheFirstRemovalThatFails) {
    DocumentsFolder folder;
    folder.touch(DocumentFile::recording);
    // A folder with something in it where a movie belongs: it is not emptied.
    fs::create_directories(folder.documents() / DocumentFile::translationUI);
    std::ofstream(folder.documents() / DocumentFile::translationUI / "notes.txt") << "mine";
    folder.touch(DocumentFile::translationShare);

    try {
        deleteDocumentFiles({DocumentFile::recording, DocumentFile::translationUI, DocumentFile::translationShare});
        ADD_FAILURE() << "the removal did not fail";
    } catch (const foundation::Error& error) {
        EXPECT_EQ(error.code(), ENOTEMPTY);
        EXPECT_NE(error.localizedDescription().find(DocumentFile::translationUI), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(folder.documents() / DocumentFile::recording));
    EXPECT_TRUE(fs::exists(folder.documents() / DocumentFile::translationUI / "notes.txt"));
    EXPECT_TRUE(fs::exists(folder.documents() / DocumentFile::translationShare)) << "names after the failure are left";
}

}  // namespace
}  // namespace quimbel
