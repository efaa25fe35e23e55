/*
 * Tests UserDefaults, a key-value store held in a property-list file. The tests cover restarts,
 * typed reads, crash safety, damaged or unreadable files, concurrent writers and the process-wide
 * standard instance. Each test gets a fresh temporary folder, and a restart is modelled by
 * building a second UserDefaults on the same path. LogCapture collects log lines, so a test can
 * demand silence or exactly one error. Entries left beside the defaults file show whether
 * temporary files were cleaned up and whether damaged files were moved aside.
 */
#include "foundation/user_defaults.hpp"

#include <csignal>
#include <functional>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/logger.hpp"
#include "test_support.hpp"

namespace {

using foundation::Data;
using foundation::UserDefaults;
using foundation::testing::readFile;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeFile;

class UserDefaultsTest : public ::testing::Test {
protected:
    // Lists every entry in the folder except the defaults file itself. After a clean save this is
    // empty, meaning no temporary file was left behind.
    std::vector<std::filesystem::path> filesBesideTheDefaults() const {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
            if (entry.path() != file) files.push_back(entry.path());
        }
        return files;
    }

    // Declared before file, so it is built first and file can be derived from it; swapping the two
    // members would read an unbuilt path.
    TemporaryDirectory directory;
    std::filesystem::path file = directory / "preferences.plist";
};

TEST_F(UserDefaultsTest, ValuesSurviveARestart) {
    {
        // The inner block destroys this instance before the restart reads the file.
        UserDefaults defaults(file);
        defaults.set("onboarding_presented", true);
        defaults.set("app_launch_count", std::int64_t{3});
        // Both int64 extremes must come back exactly, so stored integers cannot pass through a
        // double.
        defaults.set("smallest", std::numeric_limits<std::int64_t>::min());
        defaults.set("largest", std::numeric_limits<std::int64_t>::max());
        // Compared with EXPECT_EQ, so the real must be written with enough digits to read back as
        // the same double.
        defaults.set("share", 0.1);
        defaults.set("user_id", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
        // Zero bytes inside and at the end must survive, so data is not handled as a C string.
        defaults.set("blob", Data{0, 1, 2, 0});
        defaults.set("gone", 5);
        defaults.remove("gone");
    }
    UserDefaults restarted(file);
    EXPECT_TRUE(restarted.boolean("onboarding_presented"));
    EXPECT_EQ(restarted.integer("app_launch_count"), 3);
    EXPECT_EQ(restarted.integer("smallest"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(restarted.integer("largest"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(restarted.real("share"), 0.1);
    EXPECT_EQ(restarted.string("user_id"), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(restarted.data("blob"), (Data{0, 1, 2, 0}));
    // A removed key is absent after the restart, not stored as an empty value.
    EXPECT_FALSE(restarted.object("gone"));
    EXPECT_TRUE(filesBesideTheDefaults().empty());
}

TEST_F(UserDefaultsTest, MissingKeysAndOtherTypesReadAsEmpty) {
    UserDefaults defaults(file);
    defaults.set("text", "1");
    defaults.set("number", 1);
    // An absent key and a key of another type read the same way: false, 0, 0.0 or an empty
    // optional. The string "1" is never converted to a number.
    for (const char* key : {"absent", "text"}) {
        EXPECT_FALSE(defaults.boolean(key)) << key;
        EXPECT_EQ(defaults.integer(key), 0) << key;
        EXPECT_EQ(defaults.real(key), 0.0) << key;
        EXPECT_FALSE(defaults.data(key)) << key;
    }
    EXPECT_FALSE(defaults.string("number"));
    EXPECT_FALSE(defaults.object("absent"));
}

TEST_F(UserDefaultsTest, AWriteCutOffBeforeItsRenameLosesNothing) {
    {
        UserDefaults defaults(file);
        defaults.set("app_launch_count", 7);
    }
    // What a crash between writing the temporary file and renaming it leaves behind.
    writeFile(directory / "preferences.plist.tmp-Ab12Cd", "<?xml version=\"1.0\"?><plist><dict><key>app_la");
    foundation::LogCapture log;

    // The truncated temporary file is ignored: the real file is read and nothing is logged.
    UserDefaults restarted(file);
    EXPECT_EQ(restarted.integer("app_launch_count"), 7);
    EXPECT_TRUE(log.lines().empty());

    // A save still succeeds with the leftover present, and a fresh instance then reads 8.
    restarted.set("app_launch_count", 8);
    EXPECT_EQ(UserDefaults(file).integer("app_launch_count"), 8);
}

// Writes rounds of values until it is killed: a payload whose bytes all equal the round number
// (mod 251), then the round number itself.
[[noreturn]] void writeRoundsForever(const std::filesystem::path& file, std::size_t payloadSize) {
    // Runs only in a forked child, which the parent ends with SIGKILL. The loop never returns.
    UserDefaults defaults(file);
    for (std::int64_t round = 1;; ++round) {
        // The fill byte is the round modulo 251, so round 252 writes bytes of 1.
        defaults.set("payload", Data(payloadSize, static_cast<std::uint8_t>(round % 251)));
        defaults.set("round", round);
    }
}

TEST_F(UserDefaultsTest, AProcessKilledWhileWritingLeavesACompleteFile) {
    const std::size_t payloadSize = 256 * 1024;  // large writes widen the window for a kill
    // Several kills at different moments of the writer's loop.
    for (int attempt = 1; attempt <= 6; ++attempt) {
        auto attemptFile = directory / ("attempt-" + std::to_string(attempt) + ".plist");
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child never returns from this call, so the lines below run only in the parent.
        if (child == 0) writeRoundsForever(attemptFile, payloadSize);

        while (!std::filesystem::exists(attemptFile)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // After the first save creates the file, each attempt waits 17 ms longer than the one
        // before (17, 34 … 102 ms), so the kills land at different points of the loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(17 * attempt));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Requires that the child died from the signal rather than exiting on its own.
        ASSERT_TRUE(WIFSIGNALED(status));

        foundation::LogCapture log;
        UserDefaults restarted(attemptFile);
        // Loading after a kill must log nothing; a half-written file would be reported as damaged.
        ASSERT_TRUE(log.lines().empty()) << "attempt " << attempt << ": " << log.messages().front();
        auto payload = restarted.data("payload");
        ASSERT_TRUE(payload);
        ASSERT_EQ(payload->size(), payloadSize);
        // The payload belongs to the last round written in full, or to the one after it.
        auto round = restarted.integer("round");
        auto first = payload->front();
        EXPECT_TRUE(first == round % 251 || first == (round + 1) % 251) << "round " << round;
        // Every byte must equal the first, so the payload comes from a single round and is not a
        // mix of two.
        EXPECT_EQ(std::count(payload->begin(), payload->end(), first), static_cast<long>(payloadSize));
    }
}

TEST_F(UserDefaultsTest, ADamagedFileIsReportedOnceAndMovedAsideUntouched) {
    const std::string damaged = "<?xml version=\"1.0\"?><plist><dict><key>app_launch_count</key><integ";
    writeFile(file, damaged);
    foundation::LogCapture log;

    // The damaged content yields empty preferences and exactly one error in the UserDefaults
    // category.
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.integer("app_launch_count"), 0);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, foundation::LogLevel::error);
    EXPECT_EQ(log.lines()[0].category, "UserDefaults");

    // The damaged file is the only other entry, renamed with the damaged- prefix, and the log
    // message names its new path.
    auto aside = filesBesideTheDefaults();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(aside[0].filename().string().starts_with("preferences.plist.damaged-")) << aside[0];
    EXPECT_NE(log.lines()[0].message.find(aside[0].string()), std::string::npos) << log.lines()[0].message;

    // Saving creates a new file rather than writing over the moved-aside one, whose bytes stay
    // unchanged.
    defaults.set("app_launch_count", 1);
    EXPECT_EQ(readFile(aside[0]), damaged);
    UserDefaults restarted(file);
    EXPECT_EQ(restarted.integer("app_launch_count"), 1);
    // The restart reads the new valid file, so no second error is logged.
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(UserDefaultsTest, AFileThatIsNoDictionaryCountsAsDamaged) {
    // A top-level array, and later a top-level string, is not a dictionary, so each load treats
    // the file as damaged.
    writeFile(file, "<plist version=\"1.0\"><array><integer>1</integer></array></plist>");
    writeFile(directory / "older.plist", "<plist version=\"1.0\"><array/></plist>");
    foundation::LogCapture log;
    UserDefaults first(file);
    writeFile(file, "<plist version=\"1.0\"><string>again</string></plist>");
    UserDefaults second(file);  // a second damaged file within the same second gets its own name
    EXPECT_EQ(log.lines().size(), 2u);
    // The two moved-aside files plus older.plist make three entries. Neither instance saved, so
    // nothing exists at the original path.
    EXPECT_EQ(filesBesideTheDefaults().size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// A file the reader cannot or must not take is named for what it is, moved aside untouched
// (so the next save does not replace it) and the preferences start empty; the next save writes
// a new file with the mode any new file gets.
TEST_F(UserDefaultsTest, UnreadableAndDamagedFilesAreNamedAndMovedAside) {
    // state and problem are text expected in the log message. asideType is the type the
    // moved-aside entry must keep.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* state;
        const char* problem;
        std::filesystem::file_type asideType;
    };
    std::string deep = "<plist version=\"1.0\">";
    // 100,000 unclosed array tags.
    for (int i = 0; i < 100'000; ++i) deep += "<array>";
    const std::vector<Case> cases{
        {"nested 100,000 deep", [&](const auto& path) { writeFile(path, deep); }, "Damaged",
         "nested deeper than 512 levels", std::filesystem::file_type::regular},
        {"larger than the limit", [](const auto& path) { writeFile(path, std::string(17 << 20, ' ')); }, "Damaged",
         "larger than 16777216 bytes", std::filesystem::file_type::regular},
        {"a folder", [](const auto& path) { std::filesystem::create_directory(path); }, "Unreadable",
         "not a regular file", std::filesystem::file_type::directory},
        {"a FIFO without a writer", [](const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "Unreadable", "not a regular file", std::filesystem::file_type::fifo},
        {"without read permission",
         [](const auto& path) {
             // A valid file that mode 0 makes unreadable. Under root the expected state is empty
             // and the case is skipped.
             writeFile(path, "<plist version=\"1.0\"><dict/></plist>");
             ::chmod(path.c_str(), 0);
         },
         ::geteuid() == 0 ? "" : "Unreadable", "Permission denied", std::filesystem::file_type::regular},
    };
    // The umask can only be read by setting it, so it is set to 0 and restored at once. mask
    // predicts the new file's mode: umask 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string_view(c.state).empty()) continue;  // root reads any file
        TemporaryDirectory folder;
        const auto path = folder / "preferences.plist";
        c.make(path);
        foundation::LogCapture log;
        // The instance lives in shared storage captured by the lambda. If the constructor blocks
        // (for example, opening a FIFO) and finishesWithin leaves the thread behind, the thread
        // writes only to memory it co-owns.
        auto defaults = std::make_shared<std::unique_ptr<UserDefaults>>();
        ASSERT_TRUE(foundation::testing::finishesWithin(
            [defaults, path] { *defaults = std::make_unique<UserDefaults>(path); }, std::chrono::seconds(10)))
            << "reading the file waits";

        ASSERT_EQ(log.lines().size(), 1u);
        const std::string message = log.lines()[0].message;
        // The message must begin with the state, "preferences file" and the path.
        EXPECT_TRUE(message.starts_with(std::string(c.state) + " preferences file " + path.string())) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        std::vector<std::filesystem::path> aside;
        // The folder must hold just the moved-aside entry. symlink_status checks the entry itself,
        // so a folder must stay a folder and a FIFO stay a FIFO.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_NE(message.find(aside[0].string()), std::string::npos) << message;
        EXPECT_EQ(std::filesystem::symlink_status(aside[0]).type(), c.asideType);

        (*defaults)->set("app_launch_count", 1);
        // After the set, a new regular file exists at the path with mode 0666 less the umask.
        struct stat status{};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
        EXPECT_EQ(UserDefaults(path).integer("app_launch_count"), 1);
    }
}

TEST_F(UserDefaultsTest, AValueTheFileCannotHoldIsRefusedWithoutBlockingLaterSaves) {
    UserDefaults defaults(file);
    defaults.set("count", 1);
    foundation::LogCapture log;
    // The set of this date is refused: the key stays absent and exactly one line is logged.
    defaults.set("when", foundation::PropertyListValue(foundation::Date(std::chrono::hours(24 * 365 * 200))));
    EXPECT_FALSE(defaults.object("when"));
    EXPECT_EQ(log.lines().size(), 1u);
    // A later save still reaches the file, so the refused value does not block the store.
    defaults.set("count", 2);
    EXPECT_EQ(UserDefaults(file).integer("count"), 2);
}

TEST_F(UserDefaultsTest, ConcurrentWritersKeepEveryValue) {
    {
        UserDefaults defaults(file);
        std::vector<std::thread> writers;
        for (int writer = 0; writer < 4; ++writer) {
            // Each of four threads sets its own key from 1 to 25. Reading back right after a set
            // must see at least that round, so no other writer's save brings back an older value.
            writers.emplace_back([&defaults, writer] {
                for (int round = 1; round <= 25; ++round) {
                    defaults.set("writer_" + std::to_string(writer), round);
                    EXPECT_GE(defaults.integer("writer_" + std::to_string(writer)), round);
                }
            });
        }
        for (auto& thread : writers) thread.join();
    }
    UserDefaults restarted(file);
    // Once all threads are joined and the instance is destroyed, every key holds its last round,
    // 25.
    for (int writer = 0; writer < 4; ++writer) EXPECT_EQ(restarted.integer("writer_" + std::to_string(writer)), 25);
}

TEST_F(UserDefaultsTest, StandardDefaultsCanBePointedAtAnotherFile) {
    writeFile(file, "<plist version=\"1.0\"><dict><key>user_id</key><string>A</string></dict></plist>");
    auto other = directory / "other.plist";
    // Points the shared instance at file, which already contains user_id A.
    UserDefaults::resetStandard(file);
    auto& standard = UserDefaults::standard();
    EXPECT_EQ(standard.string("user_id"), "A");

    // The second reset reloads the same object in place from other.plist, which does not exist, so
    // user_id then reads as absent.
    UserDefaults::resetStandard(other);
    EXPECT_EQ(&UserDefaults::standard(), &standard);  // earlier references stay valid
    EXPECT_EQ(standard.file(), other);
    EXPECT_FALSE(standard.string("user_id"));
}

}  // namespace
