#pragma once

#include <string>
#include <utility>
#include <vector>

namespace calvane {

// One subtitle line of a result movie. Any text and offset are accepted.
struct Subtitle {
    Subtitle(std::string text, double offset) : text(std::move(text)), offset(offset) {}

    // The words shown.
    std::string text;
    // Seconds: for the first subtitle, its start from the start of the movie; for every later
    // one, its start from the start of the subtitle before it.
    double offset;
};

// For logs: Subtitle(text: "Hello", offset: 1.5)
std::string describe(const Subtitle& subtitle);
// For logs: the subtitles' forms in brackets, separated by ", ".
std::string describe(const std::vector<Subtitle>& subtitles);

}  // namespace calvane
