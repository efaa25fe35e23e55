#pragma once

// What the tests of the emoji screens share: a bundle with the shipped pictures, animations,
// fonts and texts but no sounds (the screens' players stay silent) and a catalogue the test
// chooses, and a catalogue entry written as JSON.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app_test_support.hpp"
#include "foundation/bundle.hpp"

namespace emoji_test {

class ScreenBundle {
public:
    // `catalogue`: the text of "registry.json"; the shipped one when absent.
    explicit ScreenBundle(const std::optional<std::string>& catalogue = std::nullopt) {
        namespace fs = std::filesystem;
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() /
                (std::string("quimbel-screens-") + test->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        const fs::path shipped = quimbel::testing::TemporaryAppHome::shippedResources();
        for (const auto& entry : fs::directory_iterator(shipped)) {
            const auto name = entry.path().filename();
            if (name.extension() == ".wav" || (catalogue && name == "registry.json")) continue;
            fs::create_symlink(entry.path(), root_ / name);
        }
        if (catalogue) std::ofstream(root_ / "registry.json") << *catalogue;
        foundation::Bundle::setMain(root_);
    }
    ~ScreenBundle() {
        foundation::Bundle::setMain(quimbel::testing::TemporaryAppHome::shippedResources());
        std::filesystem::remove_all(root_);
    }
    ScreenBundle(const ScreenBundle&) = delete;
    ScreenBundle& operator=(const ScreenBundle&) = delete;

private:
    std::filesystem::path root_;
};

// One catalogue entry as the file writes it; the n-th fixture id.
inline std::string catalogueEntry(int id, const std::string& name, const std::string& icon, int sort) {
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, "00000000-0000-4000-8000-%012d", id);
    return std::string(R"({"id": ")") + uuid + R"(", "name": ")" + name + R"(", "keywords": [], "icon": ")" + icon +
           R"(", "audio": "meow_)" + icon + R"(.wav", "translator": true, "sort": )" + std::to_string(sort) + "}";
}

inline std::string catalogueOf(const std::vector<std::string>& entries) {
    std::string text = R"({"assets": [)";
    for (std::size_t index = 0; index < entries.size(); ++index) text += (index ? ", " : "") + entries[index];
    return text + "]}";
}

}  // namespace emoji_test
