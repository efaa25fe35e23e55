/*
 * Checks the process-wide FileManager from defaultManager and the URL type against real files in
 * temporary folders. The data folder tests steer the choice of folder through QUIMBEL_HOME, HOME
 * and XDG_DATA_HOME, and expect failures to arrive as foundation::Error values with a readable
 * message. Other tests check that paths are used exactly as given, that only regular files within
 * a byte limit are read, and how file URLs are encoded and parsed back.
 */
#include "foundation/file_manager.hpp"
#include "foundation/url.hpp"

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/error.hpp"
#include "test_support.hpp"

namespace {

using foundation::FileManager;
using foundation::URL;
using foundation::testing::ScopedEnvironment;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeFile;

TEST(FileManager, DataFolderComesFromQuimbelHomeThenXdgDataHomeThenHome) {
    TemporaryDirectory directory;
    auto& files = FileManager::defaultManager();
    {
        // QUIMBEL_HOME is taken as the data folder itself, with nothing appended.
        // applicationDataDirectory creates it, and documentsDirectory creates a Documents folder
        // inside it.
        ScopedEnvironment home("QUIMBEL_HOME", (directory / "app").string());
        EXPECT_EQ(files.applicationDataDirectory(), directory / "app");
        EXPECT_TRUE(std::filesystem::is_directory(directory / "app"));
        auto documents = files.documentsDirectory();
        EXPECT_EQ(documents.path(), directory / "app" / "Documents");
        EXPECT_TRUE(std::filesystem::is_directory(documents.path()));
    }
    // With QUIMBEL_HOME unset, the remaining cases fall back to XDG_DATA_HOME or HOME. HOME points
    // at the temporary folder so nothing lands in the real home.
    ScopedEnvironment noHome("QUIMBEL_HOME", std::nullopt);
    ScopedEnvironment userHome("HOME", directory.path().string());
    {
        ScopedEnvironment xdg("XDG_DATA_HOME", (directory / "xdg").string());
        EXPECT_EQ(files.applicationDataDirectory(), directory / "xdg" / "pro.velmorin.quimbel");
    }
    // Unset, empty and relative XDG_DATA_HOME values all count as missing, so each one falls back
    // to HOME/.local/share plus the application folder.
    for (std::optional<std::string> xdg : {std::optional<std::string>(), std::optional<std::string>(""),
                                           std::optional<std::string>("relative/data")}) {
        ScopedEnvironment setting("XDG_DATA_HOME", xdg);
        EXPECT_EQ(files.applicationDataDirectory(), directory / ".local" / "share" / "pro.velmorin.quimbel");
    }
}

// A data folder that cannot be made or used is an error that names the folder, the reason and
// the variable to set, never an abort. Rows that need permissions to bite do not apply to root.
TEST(FileManager, AnUnusableDataFolderIsAClearError) {
    TemporaryDirectory directory;
    writeFile(directory / "file", "x");
    std::filesystem::create_directories(directory / "read-only");
    ::chmod((directory / "read-only").c_str(), 0555);
    std::filesystem::create_directories(directory / "no-search");
    ::chmod((directory / "no-search").c_str(), 0666);
    const bool root = ::geteuid() == 0;
    struct Case {
        std::filesystem::path home;
        const char* problem;
        bool applies;
    };
    // The first two rows fail with ENOTDIR: one has a plain file where the folder should be, and
    // the other has a plain file as its parent.
    const Case cases[] = {
        {directory / "file", "is not a folder (Not a directory)", true},
        {directory / "file" / "below", "cannot be made (Not a directory)", true},
        {directory / "read-only" / "home", "cannot be made (Permission denied)", !root},
        {directory / "no-search", "cannot be used (Permission denied)", !root},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home.string());
        if (!c.applies) continue;
        ScopedEnvironment home("QUIMBEL_HOME", c.home.string());
        try {
            FileManager::defaultManager().applicationDataDirectory();
            ADD_FAILURE() << "no error";
        } catch (const foundation::Error& error) {
            EXPECT_EQ(error.localizedDescription(), "The data folder \"" + c.home.string() + "\" " + c.problem +
                                                        "; set QUIMBEL_HOME to a folder you can write to");
        }
    }
    ::chmod((directory / "read-only").c_str(), 0755);
    ::chmod((directory / "no-search").c_str(), 0755);
}

TEST(FileManager, ReadsOnlyRegularFilesUpToALimit) {
    TemporaryDirectory directory;
    auto& files = FileManager::defaultManager();
    writeFile(directory / "small", "12345");
    // A FIFO with no writer can block a plain open for reading, so each case below runs under a
    // ten-second limit that turns a hang into a failure.
    ASSERT_EQ(::mkfifo((directory / "fifo").c_str(), 0600), 0);
    // A limit equal to the file's size is allowed, while the limit of 4 in the first case must
    // fail with EFBIG.
    EXPECT_EQ(files.contentsOfFile(directory / "small", 5), "12345");
    struct Case {
        const char* name;
        std::size_t limit;
        int code;
        const char* reason;
    };
    // An empty name makes the path the temporary folder itself, which is refused as not a regular
    // file, like the FIFO.
    for (const Case& c : {Case{"small", 4, EFBIG, "larger than 4 bytes"}, Case{"fifo", 100, EINVAL, "not a regular file"},
                          Case{"", 100, EINVAL, "not a regular file"},
                          Case{"absent", 100, ENOENT, "No such file or directory"}}) {
        SCOPED_TRACE(c.name);
        const auto path = directory / c.name;
        // The lambda holds its own copy of the shared pointer, so the error slot does not depend
        // on this loop iteration's locals.
        auto error = std::make_shared<std::optional<foundation::Error>>();
        ASSERT_TRUE(foundation::testing::finishesWithin(
            [path, limit = c.limit, error] {
                try {
                    FileManager::defaultManager().contentsOfFile(path, limit);
                } catch (const foundation::Error& failure) {
                    *error = failure;
                }
            },
            std::chrono::seconds(10)));
        ASSERT_TRUE(error->has_value());
        EXPECT_EQ((*error)->code(), c.code);
        EXPECT_EQ((*error)->localizedDescription(), "Could not read \"" + path.string() + "\": " + c.reason);
    }
}

TEST(FileManager, ChecksAttributesAndRemovesItemsOnThePlainPath) {
    TemporaryDirectory directory;
    auto& files = FileManager::defaultManager();
    // The name contains a literal %20, which must stay three characters and never turn into a
    // space.
    writeFile(directory / "a%20b.mov", "12345");
    writeFile(directory / "folder" / "inner.mov", "x");

    EXPECT_TRUE(files.fileExists(directory / "a%20b.mov"));
    EXPECT_FALSE(files.fileExists(directory / "a b.mov"));  // no percent-decoding
    EXPECT_EQ(files.attributesOfItem(directory / "a%20b.mov").size, 5u);

    files.removeItem(directory / "a%20b.mov");
    // removeItem also removes a non-empty folder, taking inner.mov with it.
    files.removeItem(directory / "folder");
    EXPECT_FALSE(files.fileExists(directory / "a%20b.mov"));
    EXPECT_FALSE(files.fileExists(directory / "folder"));

    using Action = void (*)(const std::filesystem::path&);
    // Lambdas without captures convert to plain function pointers, so both operations share one
    // loop that checks the missing-file error.
    const Action actions[] = {
        [](const std::filesystem::path& path) { FileManager::defaultManager().removeItem(path); },
        [](const std::filesystem::path& path) { FileManager::defaultManager().attributesOfItem(path); },
    };
    for (auto action : actions) {
        try {
            action(directory / "absent.mov");
            ADD_FAILURE() << "no error for a missing file";
        } catch (const foundation::Error& error) {
            EXPECT_EQ(error.code(), ENOENT);
            EXPECT_NE(error.localizedDescription().find("absent.mov"), std::string::npos);
        }
    }
}

TEST(Url, FileUrlsArePercentEncodedAndReadBack) {
    auto url = URL::fileURL("/tmp/my movies/kätzchen?#%.mov");
    EXPECT_TRUE(url.isFileURL());
    // Space, ?, # and % are percent-encoded, and the ä is encoded as its two UTF-8 bytes.
    // lastPathComponent still returns the decoded name.
    EXPECT_EQ(url.absoluteString(), "file:///tmp/my%20movies/k%C3%A4tzchen%3F%23%25.mov");
    EXPECT_EQ(url.lastPathComponent(), "kätzchen?#%.mov");

    auto parsed = URL::parse(url.absoluteString());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->path(), "/tmp/my movies/kätzchen?#%.mov");
    EXPECT_EQ(*parsed, url);

    auto appended = URL::fileURL("/data/Documents").appending("translation-ui.mov");
    EXPECT_EQ(appended.path(), "/data/Documents/translation-ui.mov");
    EXPECT_EQ(URL::fileURL("/data/Documents").appending("/recording.mov").path(), "/data/Documents/recording.mov");
    // A relative path is made absolute against the current working directory.
    EXPECT_EQ(URL::fileURL("relative.mov").path(), std::filesystem::current_path() / "relative.mov");
}

TEST(Url, ParsesFileAndWebTextAndRefusesBadText) {
    struct Case {
        const char* text;
        bool valid;
        const char* scheme;
        const char* path;  // file URLs
        const char* last;
    };
    // Schemes match without regard to case and come back lowercased. A file URL may name localhost
    // as its host but no other host, and its query and fragment are left out of path. Web and
    // mailto URLs have an empty path yet still report a last component.
    const Case cases[] = {
        {"file:///tmp/a.json", true, "file", "/tmp/a.json", "a.json"},
        {"FILE://localhost/tmp/a%20b.json", true, "file", "/tmp/a b.json", "a b.json"},
        {"file:///tmp/a.json?x#y", true, "file", "/tmp/a.json", "a.json"},
        {"https://example.com/config/remote.json?v=2", true, "https", "", "remote.json"},
        {"http://127.0.0.1:8080/", true, "http", "", "/"},
        {"mailto:help@example.com", true, "mailto", "", "help@example.com"},
        {"file://example.com/tmp/a.json", false, "", "", ""},
        {"file:tmp/a.json", false, "", "", ""},
        {"file:///tmp/a%2", false, "", "", ""},
        {"file:///tmp/a%zz", false, "", "", ""},
        {"file:///tmp/a%00b", false, "", "", ""},
        {"https://", false, "", "", ""},
        {"https:/example.com", false, "", "", ""},
        {"https://exa mple.com", false, "", "", ""},
        {"1http://example.com", false, "", "", ""},
        {"no scheme", false, "", "", ""},
        {"", false, "", "", ""},
    };
    // Refused texts include broken or zero percent escapes, an empty host or a host with a space,
    // a single slash after https:, a scheme that starts with a digit, and text with no scheme at
    // all.
    for (const auto& item : cases) {
        auto url = URL::parse(item.text);
        ASSERT_EQ(url.has_value(), item.valid) << item.text;
        if (!url) continue;
        EXPECT_EQ(url->scheme(), item.scheme) << item.text;
        EXPECT_EQ(url->path(), item.path) << item.text;
        EXPECT_EQ(url->lastPathComponent(), item.last) << item.text;
    }
}

}  // namespace
