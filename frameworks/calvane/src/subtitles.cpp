#include <algorithm>
#include <memory>

#include "calvane/movie_composer.hpp"
#include "graphics/keyframe_animation.hpp"
#include "subtitle_text.hpp"

namespace calvane {

namespace {

// Room in which a text is measured.
constexpr double kMeasuringExtent = 1000;
// Two subtitles in a row: each begins this much earlier than its offsets add up to.
constexpr double kLeadTime = 0.8;

struct SubtitleTiming {
    double begin;
    double end;
};

// Begins follow the offsets; with two or more subtitles all of them move 0.8 s earlier, the
// first one never before the start of the movie. Each ends where the next one begins, the last
// one at the end of the movie.
std::vector<SubtitleTiming> subtitleTimings(const std::vector<Subtitle>& subtitles, double endTime) {
    std::vector<SubtitleTiming> timings;
    for (std::size_t index = 0; index < subtitles.size(); ++index) {
        double begin = subtitles[index].offset;
        if (index == 0 && subtitles.size() > 1) begin = std::max(begin - kLeadTime, 0.0);
        if (index > 0) begin += timings.back().begin;
        timings.push_back({begin, endTime});
        if (index > 0) timings[index - 1].end = begin;
    }
    return timings;
}

}  // namespace

graphics::TextStyle attributedSubtitle(double scale) {
    graphics::TextStyle style;
    style.font = graphics::Font::system(MovieComposer::subtitleFontSize * scale);
    style.color = graphics::Color::white();
    style.wraps = true;
    style.truncation = graphics::TruncationMode::none;
    style.shadow = graphics::Shadow{graphics::Color::black(0.1), 4, {}};
    return style;
}

void MovieComposer::addSubtitles(const std::vector<Subtitle>& subtitles, graphics::Layer& overlay, double endTime,
                                 double scale) const {
    const double boxHeight =
        graphics::boundingRect("A\nB", attributedSubtitle(scale), {kMeasuringExtent, kMeasuringExtent}).height();
    const graphics::Rect picture = overlay.bounds();
    auto container = std::make_shared<graphics::Layer>();
    container->setFrame({subtitleIndent, picture.height() - boxHeight - subtitleIndent,
                         picture.width() - 2 * subtitleIndent, boxHeight});
    container->setMasksToBounds(true);
    overlay.addSublayer(container);

    const std::vector<SubtitleTiming> timings = subtitleTimings(subtitles, endTime);
    for (std::size_t index = 0; index < subtitles.size(); ++index) {
        addSubtitle(subtitles[index].text, *container, timings[index].begin, timings[index].end, boxHeight, scale);
    }
}

void MovieComposer::addSubtitle(const std::string& text, graphics::Layer& container, double begin, double end,
                                double boxHeight, double scale) const {
    const double bandWidth = container.bounds().width();
    const graphics::Size measured =
        graphics::boundingRect(text, attributedSubtitle(scale), {bandWidth - 2 * subtitleIndent, kMeasuringExtent})
            .size;

    // The subtitle layer stands one indent higher than the band and one indent narrower on the
    // right; the text inside it is placed by the band's width, so it sits one indent right of
    // the picture's centre, its bottom two indents above the picture's bottom edge.
    auto subtitle = std::make_shared<graphics::Layer>();
    subtitle->setFrame({subtitleIndent, -subtitleIndent, bandWidth - 2 * subtitleIndent, boxHeight});
    subtitle->setMasksToBounds(true);
    subtitle->setOpacity(0);
    container.addSublayer(subtitle);

    auto words = std::make_shared<graphics::TextLayer>();
    words->setFrame({(bandWidth - measured.width) / 2, boxHeight - measured.height, measured.width, measured.height});
    words->setString(text);
    words->setAlignment(graphics::TextAlignment::center);
    words->setWrapped(true);
    words->setTruncation(graphics::TruncationMode::none);
    words->setFont(graphics::Font::system(subtitleFontSize * scale));
    words->setForegroundColor(graphics::Color::white());
    words->display();
    subtitle->addSublayer(words);

    log_.debug("Subtitle for \"%s\" visible from %fs for %fs", text, begin, end - begin);

    // Visible from its begin until 99 % of its slot, hidden from then on. A slot of no length
    // (a subtitle that begins at or after the end of the movie) never shows.
    if (!(end > begin)) return;
    graphics::KeyframeAnimation visibility;
    visibility.keyPath = "opacity";
    visibility.values = {1.0, 0.0};
    visibility.keyTimes = {0, 0.99, 1};
    visibility.calculationMode = graphics::CalculationMode::discrete;
    visibility.beginTime = begin;
    visibility.duration = end - begin;
    visibility.fillMode = graphics::FillMode::forwards;
    visibility.isRemovedOnCompletion = false;
    subtitle->addAnimation(std::move(visibility));
}

}  // namespace calvane
