#include "foundation/partial_file.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support.hpp"

extern char** environ;

namespace {

using foundation::testing::TemporaryDirectory;

std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// A shell in `folder` that writes a partial file of "recording.mov" under its own process id and
// is then killed with SIGKILL, as a process that has no chance to clean up; returns its id.
pid_t writePartialFileAndGetKilled(const std::filesystem::path& folder) {
    const std::string script = "cd \"$1\" && : > \".recording.mov.$$.0.partial\" && kill -KILL $$";
    const char* arguments[] = {"sh", "-c", script.c_str(), "sh", folder.c_str(), nullptr};
    pid_t child = 0;
    EXPECT_EQ(::posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(arguments), environ), 0);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    return child;
}

TEST(PartialFile, TheNameIsHiddenBesideTheDestinationAndCarriesTheProcess) {
    TemporaryDirectory folder;
    const std::string self = std::to_string(::getpid());
    EXPECT_EQ(foundation::partialFilePath(folder / "movie.mov", "7"), folder / (".movie.mov." + self + ".7.partial"));

    const auto created = foundation::createPartialFile(folder / "movie.mov");
    ::close(created.descriptor);
    const std::string name = created.path.filename();
    EXPECT_EQ(created.path.parent_path(), folder.path());
    EXPECT_TRUE(name.starts_with(".movie.mov." + self + ".")) << name;
    EXPECT_TRUE(name.ends_with(".partial")) << name;
    EXPECT_EQ(name.size(), (".movie.mov." + self + ".").size() + 6 + std::string(".partial").size());
    EXPECT_TRUE(std::filesystem::is_regular_file(created.path));
    // A file of this running process is never taken for an abandoned one.
    EXPECT_TRUE(foundation::removeAbandonedPartialFiles(folder.path(), {"movie.mov"}).empty());
    EXPECT_TRUE(std::filesystem::exists(created.path));
}

TEST(PartialFile, OnlyTheFilesOfTheNamedDestinationsWhoseProcessEndedAreRemoved) {
    TemporaryDirectory folder;
    const std::string gone = std::to_string(writePartialFileAndGetKilled(folder.path()));
    const std::string self = std::to_string(::getpid());
    TemporaryDirectory elsewhere;
    std::ofstream(elsewhere / "target") << "not ours";

    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {".recording.mov." + gone + ".0.partial", true},  // the killed process's own
        {".translation-ui.mov." + gone + ".Ab3xY9.partial", true},
        {".recording.mov." + self + ".1.partial", false},  // this process still runs
        {".recording.mov.1.2.partial", false},             // process 1 runs, whoever owns it
        {".other.mov." + gone + ".0.partial", false},      // not a destination asked for
        {".recording.mov." + gone + ".0", false},
        {".recording.mov." + gone + "..partial", false},
        {".recording.mov." + gone + ".a-b.partial", false},
        {".recording.mov.0" + gone + ".0.partial", false},
        {".recording.mov.x" + gone + ".0.partial", false},
        {"recording.mov." + gone + ".0.partial", false},   // not hidden
        {"recording.mov", false},
    };
    for (const auto& item : cases) {
        if (item.name != cases[0].name) std::ofstream(folder / item.name) << "movie";
    }
    // A folder and a link that carry such a name are not files the app wrote.
    std::filesystem::create_directory(folder / (".translation-share.mov." + gone + ".dir.partial"));
    std::filesystem::create_symlink(elsewhere / "target", folder / (".translation-share.mov." + gone + ".link.partial"));

    const auto removed =
        foundation::removeAbandonedPartialFiles(folder.path(), {"recording.mov", "translation-ui.mov", "translation-share.mov"});

    std::set<std::string> expectedRemoved;
    std::set<std::string> expectedLeft = {".translation-share.mov." + gone + ".dir.partial",
                                          ".translation-share.mov." + gone + ".link.partial"};
    for (const auto& item : cases) (item.removed ? expectedRemoved : expectedLeft).insert(item.name);
    std::set<std::string> removedNames;
    for (const auto& path : removed) {
        EXPECT_EQ(path.parent_path(), folder.path());
        removedNames.insert(path.filename());
    }
    EXPECT_EQ(removedNames, expectedRemoved);
    EXPECT_EQ(namesIn(folder.path()), expectedLeft);
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "target"));

    // A folder that does not exist has nothing to remove.
    EXPECT_TRUE(foundation::removeAbandonedPartialFiles(folder / "missing", {"recording.mov"}).empty());
}

}  // namespace
