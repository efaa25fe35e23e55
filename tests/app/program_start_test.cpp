// The program itself, started as a user would start it, with arguments and a data folder it
// cannot use: it says what is wrong and exits with a non-zero status, without starting.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.hpp"

namespace {

using quimbel::testing::ChildRun;
using quimbel::testing::runChild;
using quimbel::testing::UnprivilegedRunner;
using quimbel::testing::unprivilegedRunnerFor;

// One run of the program: the arguments that follow the program's path, the value given to
// QUIMBEL_HOME, the exit status it must end with, and the exact text its captured output must
// equal.
struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string home;
    int status;
    std::string errorOutput;
};

class ProgramStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable array; a null
        // result fails SetUp, and the test body then does not run.
        char pattern[] = "/tmp/quimbel-program-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    // TearDown first gives every directory mode 0755, because remove_all cannot enter or empty the
    // 0555 and 0666 folders that the permission test leaves behind.
    void TearDown() override {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_directory()) ::chmod(entry.path().c_str(), 0755);
        }
        std::filesystem::remove_all(folder);
    }

    // Builds the exact line the program prints for an unusable data folder; for example, the home
    // ".../file" with the problem "is not a folder (Not a directory)" gives the quoted path
    // followed by that problem and the QUIMBEL_HOME hint, ending in a newline.
    static std::string unusable(const std::filesystem::path& home, const std::string& problem) {
        return "quimbel: The data folder \"" + home.string() + "\" " + problem +
               "; set QUIMBEL_HOME to a folder you can write to\n";
    }

    // Runs the program for each case, through `runner` (none: as this process is).
    static void expectEach(const std::vector<Case>& cases, const UnprivilegedRunner& runner = {}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The command is the program's path followed by the case's arguments; with an empty
            // runner, command() hands it on to runChild.
            std::vector<std::string> command{QUIMBEL_PROGRAM};
            command.insert(command.end(), c.arguments.begin(), c.arguments.end());
            // Each run gets the case's data folder and the headless flag in its environment.
            const ChildRun run = runChild(runner.command(command), {"QUIMBEL_HOME=" + c.home, "QUIMBEL_HEADLESS=1"});
            EXPECT_EQ(run.status, c.status);
            EXPECT_EQ(run.output, c.errorOutput);
        }
    }

    std::filesystem::path folder;
};

TEST_F(ProgramStartTest, BadArgumentsAndUnusableDataFoldersEndWithAMessageAndAStatus) {
    // A regular file used as the data folder, so every case that points at it fails with "Not a
    // directory".
    std::ofstream(folder / "file") << "x";
    // No case creates "fresh"; the usage error must stop the program before it makes its data
    // folder, and the final check relies on that.
    const std::string fresh = (folder / "fresh").string();
    expectEach({
        {"a reminder without identifier", {"--deliver-reminder"}, fresh, 2,
         "quimbel: --deliver-reminder needs a reminder identifier\n"
         "usage: quimbel [URL...] | quimbel --deliver-reminder IDENTIFIER\n"},
        {"a data folder that is a file", {}, (folder / "file").string(), 1,
         unusable(folder / "file", "is not a folder (Not a directory)")},
        {"a reminder to deliver with an unusable data folder", {"--deliver-reminder", "pro.velmorin.quimbel.instant"},
         (folder / "file").string(), 1, unusable(folder / "file", "is not a folder (Not a directory)")},
        {"control bytes in an argument", {"x\x1b[2J\ty"}, (folder / "file").string(), 1,
         "quimbel: ignoring \"x\\x1b[2J\\x09y\"\n" + unusable(folder / "file", "is not a folder (Not a directory)")},
    });
    EXPECT_FALSE(std::filesystem::exists(fresh)) << "nothing starts without a usable command line";
}

// Folders whose mode keeps the program out; root passes over modes, so it runs the program
// without its capabilities.
TEST_F(ProgramStartTest, DataFoldersTheUserMayNotUseEndWithAMessageAndAStatus) {
    // Runs the program without root's capabilities, because root would pass over the folder modes;
    // when no such runner can be set up, the test is skipped with its reason.
    const UnprivilegedRunner runner = unprivilegedRunnerFor(QUIMBEL_PROGRAM);
    if (!runner.available()) GTEST_SKIP() << runner.unavailable;
    // With mode 0555 the folder can be entered but nothing can be created in it, so "home" inside
    // it "cannot be made".
    std::filesystem::create_directories(folder / "read-only");
    ::chmod((folder / "read-only").c_str(), 0555);
    // Mode 0666 lacks the search bit, so the folder exists but cannot be entered, which gives
    // "cannot be used".
    std::filesystem::create_directories(folder / "no-search");
    ::chmod((folder / "no-search").c_str(), 0666);
    expectEach({
        {"a data folder under a read-only folder", {}, (folder / "read-only" / "home").string(), 1,
         unusable(folder / "read-only" / "home", "cannot be made (Permission denied)")},
        {"a data folder without search permission", {}, (folder / "no-search").string(), 1,
         unusable(folder / "no-search", "cannot be used (Permission denied)")},
    }, runner);
}

}  // namespace
