#pragma once

// Helpers for the composer's tests: environment and bundle overrides and the composer's
// internal steps opened up. Movies, and driving coroutines to their end, come from the media
// tests' fixtures.

#include <filesystem>
#include <optional>
#include <string>

#include "calvane/movie_composer.hpp"
#include "movie_fixtures.hpp"

namespace calvane::testing {

using namespace media::testing;

// Sets (or, with nullopt, unsets) an environment variable and restores it afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, std::optional<std::string> value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Points the main bundle at another folder for the life of the scope.
class ScopedMainBundle {
public:
    explicit ScopedMainBundle(const std::filesystem::path& folder);
    ~ScopedMainBundle();
    ScopedMainBundle(const ScopedMainBundle&) = delete;
    ScopedMainBundle& operator=(const ScopedMainBundle&) = delete;

private:
    std::filesystem::path previous_;
};

// The composer's internal steps, opened up for the tests.
class ComposerSteps : public MovieComposer {
public:
    using MovieComposer::addSubtitle;
    using MovieComposer::addSubtitles;
    using MovieComposer::composeAudio;
    using MovieComposer::composeVideo;
};

}  // namespace calvane::testing
