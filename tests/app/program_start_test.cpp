// The program itself, started as a user would start it, with arguments and a data folder it
// cannot use: it says what is wrong and exits with a non-zero status, without starting.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

struct ProgramRun {
    int status = -1;
    std::string errorOutput;
};

// Runs the program with `arguments` and the environment plus `settings`; as the user "nobody"
// when `unprivileged` and this process is root (root may use any folder).
ProgramRun runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& settings,
               bool unprivileged) {
    std::vector<std::string> command;
    if (unprivileged && ::geteuid() == 0) {
        command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    command.push_back(QUIMBEL_PROGRAM);
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = settings;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);

    std::vector<char*> argv;
    for (auto& part : command) argv.push_back(part.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& part : environment) envp.push_back(part.data());
    envp.push_back(nullptr);

    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    ProgramRun run;
    char buffer[4096];
    for (ssize_t count; (count = ::read(pipe[0], buffer, sizeof buffer)) > 0;) run.errorOutput.append(buffer, count);
    ::close(pipe[0]);
    if (spawned != 0) return run;
    int status = 0;
    ::waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

class ProgramStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quimbel-program-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        ::chmod(folder.c_str(), 0755);  // "nobody" reaches what is inside
    }
    void TearDown() override {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_directory()) ::chmod(entry.path().c_str(), 0755);
        }
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
};

TEST_F(ProgramStartTest, BadArgumentsAndUnusableDataFoldersEndWithAMessageAndAStatus) {
    std::ofstream(folder / "file") << "x";
    std::filesystem::create_directories(folder / "read-only");
    ::chmod((folder / "read-only").c_str(), 0555);
    std::filesystem::create_directories(folder / "no-search");
    ::chmod((folder / "no-search").c_str(), 0666);
    const std::string fresh = (folder / "fresh").string();
    auto unusable = [](const std::filesystem::path& home, const std::string& problem) {
        return "quimbel: The data folder \"" + home.string() + "\" " + problem +
               "; set QUIMBEL_HOME to a folder you can write to\n";
    };
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string home;
        bool unprivileged;
        int status;
        std::string errorOutput;
    };
    const Case cases[] = {
        {"a reminder without identifier", {"--deliver-reminder"}, fresh, false, 2,
         "quimbel: --deliver-reminder needs a reminder identifier\n"
         "usage: quimbel [URL...] | quimbel --deliver-reminder IDENTIFIER\n"},
        {"a data folder that is a file", {}, (folder / "file").string(), false, 1,
         unusable(folder / "file", "is not a folder (Not a directory)")},
        {"a data folder under a read-only folder", {}, (folder / "read-only" / "home").string(), true, 1,
         unusable(folder / "read-only" / "home", "cannot be made (Permission denied)")},
        {"a data folder without search permission", {}, (folder / "no-search").string(), true, 1,
         unusable(folder / "no-search", "cannot be used (Permission denied)")},
        {"a reminder to deliver with an unusable data folder", {"--deliver-reminder", "pro.velmorin.quimbel.instant"},
         (folder / "file").string(), false, 1, unusable(folder / "file", "is not a folder (Not a directory)")},
        {"control bytes in an argument", {"x\x1b[2J\ty"}, (folder / "file").string(), false, 1,
         "quimbel: ignoring \"x\\x1b[2J\\x09y\"\n" + unusable(folder / "file", "is not a folder (Not a directory)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram(c.arguments, {"QUIMBEL_HOME=" + c.home, "QUIMBEL_HEADLESS=1"}, c.unprivileged);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.errorOutput, c.errorOutput);
    }
    EXPECT_FALSE(std::filesystem::exists(fresh)) << "nothing starts without a usable command line";
}

}  // namespace
