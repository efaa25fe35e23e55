// The pictures and animations the screens name. Each picture must load from the resource
// folder by its name, have a size, draw something and suit the frame its screen gives it;
// each animation must have frames and loop without a jump. Contact sheets of all of them,
// on the backgrounds they sit on in the app, are written under test-output/art/ for a person
// to judge; each piece of art must show there in its place.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/bundle.hpp"
#include "graphics/bitmap.hpp"
#include "graphics/canvas.hpp"
#include "graphics/image.hpp"
#include "graphics/lottie.hpp"
#include "graphics/text.hpp"

namespace {

using graphics::Bitmap;
using graphics::Canvas;
using graphics::Color;
using graphics::Image;
using graphics::LottieAnimation;
using graphics::Paint;
using graphics::Path;
using graphics::Rect;
using graphics::Size;

// How a screen draws a picture in its frame.
enum class Placement {
    natural,    // at its own size, which must fit in the frame
    stretched,  // stretched over the frame, so its aspect must be the frame's
    filled,     // scaled to fill the frame and cropped: any aspect serves
};

// What lies behind a picture on its screen; the contact sheets draw it there.
enum class Backdrop { wallpaper, translation, card, alertCard, introPage, tabButton, row, knob, modeSide, cell, disc };

struct Picture {
    std::string name;
    Size frame;
    Placement placement;
    Backdrop backdrop;
};

Paint linear(Color top, Color bottom, graphics::UnitPoint from = graphics::UnitPoint::top(),
             graphics::UnitPoint to = graphics::UnitPoint::bottom()) {
    return graphics::LinearGradient{{{top, 0}, {bottom, 1}}, from, to};
}

Paint paintOf(Backdrop backdrop) {
    using C = Color;
    switch (backdrop) {
    case Backdrop::wallpaper:
        return graphics::LinearGradient{{{C::rgb255(254, 72, 114), 0.1}, {C::rgb255(82, 96, 250), 1}},
                                        graphics::UnitPoint::topLeading(), graphics::UnitPoint::bottomTrailing()};
    case Backdrop::translation:
        return graphics::EllipticalGradient{{{C::rgb255(252, 133, 135), 0}, {C::rgb255(129, 88, 243), 1}}};
    case Backdrop::card: return linear(C::rgb255(173, 233, 255), C::rgb255(146, 138, 251));
    case Backdrop::alertCard: return linear(C::rgb255(252, 133, 135), C::rgb255(175, 148, 249));
    case Backdrop::introPage:
        return linear(C::rgb255(253, 72, 115), C::rgb255(165, 69, 208), graphics::UnitPoint::topLeading(),
                      graphics::UnitPoint::bottomTrailing());
    case Backdrop::tabButton: return C::rgb255(100, 116, 253);
    case Backdrop::row: return C::white();
    case Backdrop::knob: return C::rgb255(254, 92, 128);
    case Backdrop::modeSide: return C::rgb255(214, 247, 255);
    case Backdrop::cell: return C::rgb255(204, 206, 255);
    case Backdrop::disc: return linear(C::rgb255(239, 246, 255), C::rgb255(182, 108, 255));
    }
    return C::white();
}

// Every picture the screens draw by name, with the largest frame it is drawn in.
std::vector<Picture> screenPictures() {
    using P = Placement;
    using B = Backdrop;
    std::vector<Picture> pictures = {
        // splash, translator panes and the in-progress card
        {"avatar_pet", {183.12, 183.12}, P::stretched, B::translation},
        {"avatar_human", {156, 156}, P::stretched, B::card},
        {"splash_text", {393, 200}, P::natural, B::translation},
        {"background_rays", {393, 852}, P::filled, B::introPage},
        {"processing_ribbon", {290, 100}, P::natural, B::card},
        // tab bar, navigation bars, the sound board and its player
        {"paw", {40, 40}, P::natural, B::tabButton},
        {"mic", {40, 40}, P::natural, B::tabButton},
        {"back", {44, 44}, P::natural, B::wallpaper},
        {"settings", {44, 44}, P::natural, B::wallpaper},
        {"paw_bg_top", {393, 552.22}, P::natural, B::wallpaper},
        {"paw_bg_bottom", {393, 552.22}, P::natural, B::wallpaper},
        {"avatar_background", {393, 393}, P::natural, B::wallpaper},
        // info popup and settings sheet
        {"infopanel_ribbon", {290, 100}, P::natural, B::card},
        {"settings_ribbon", {290, 100}, P::natural, B::card},
        {"settings_close", {44, 44}, P::natural, B::card},
        {"settings_question", {50, 50}, P::natural, B::row},
        {"settings_star", {50, 50}, P::natural, B::row},
        {"settings_message", {50, 50}, P::natural, B::row},
        {"settings_share", {50, 50}, P::natural, B::row},
        // warning popups
        {"alert_translator", {284, 200}, P::natural, B::alertCard},
        {"alert_ribbon", {290, 100}, P::natural, B::alertCard},
        {"alert_speech", {281, 150}, P::natural, B::alertCard},
        {"alert_mic", {281, 150}, P::natural, B::alertCard},
        {"alert_camera", {281, 150}, P::natural, B::alertCard},
        // direction switch: the sides' circles are 58 across, the knob's face 62 × 27.77
        {"mode_human", {58, 58}, P::natural, B::modeSide},
        {"mode_pet", {58, 58}, P::natural, B::modeSide},
        {"mode_toggle", {62, 27.77}, P::natural, B::knob},
        // translator buttons: the side slots keep 60 × 60, the stop button's ring is 80 × 80
        {"camera_on_button", {60, 60}, P::natural, B::translation},
        {"camera_off_button", {60, 60}, P::natural, B::translation},
        {"refresh_button", {60, 60}, P::natural, B::translation},
        {"retry_button", {60, 60}, P::natural, B::translation},
        {"back_button", {60, 60}, P::natural, B::translation},
        {"share_button", {60, 60}, P::natural, B::translation},
        {"mic_button", {80, 80}, P::natural, B::translation},
        {"stop_button", {80, 80}, P::natural, B::translation},
        {"play_button", {80, 80}, P::natural, B::translation},
        // introduction pages, on a phone screen under the title
        {"onboarding_welcome", {393, 500}, P::natural, B::introPage},
        {"onboarding_translator", {393, 500}, P::natural, B::introPage},
        {"onboarding_emoji", {393, 500}, P::natural, B::introPage},
        {"onboarding_rating", {393, 500}, P::natural, B::introPage},
    };
    return pictures;
}

// The catalogue's image stems, in catalogue order.
std::vector<std::string> catalogueIcons() {
    const auto url = foundation::Bundle::main().url("registry", "json");
    if (!url) return {};
    std::ifstream file(url->path());
    const auto registry = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
    std::vector<std::string> icons;
    if (!registry.is_object() || !registry.contains("assets")) return icons;
    for (const auto& asset : registry["assets"]) {
        if (asset.contains("icon") && asset["icon"].is_string()) icons.push_back(asset["icon"].get<std::string>());
    }
    return icons;
}

std::vector<Picture> emojiPictures() {
    std::vector<Picture> pictures;
    for (const auto& icon : catalogueIcons()) {
        pictures.push_back({"emoji_" + icon + "_icon", {88, 88}, Placement::stretched, Backdrop::cell});
        pictures.push_back({"emoji_" + icon + "_hero", {195, 195}, Placement::stretched, Backdrop::disc});
    }
    return pictures;
}

struct Animation {
    std::string name;
    std::vector<Size> frames;  // every frame a screen plays it in
    Backdrop backdrop;
};

const std::vector<Animation>& screenAnimations() {
    static const std::vector<Animation> animations = {
        {"pulse.json", {{393, 393}}, Backdrop::translation},
        {"bolt.json", {{92.48, 130}, {62.48, 99}, {52.48, 79}}, Backdrop::translation},
        {"waveform", {{246, 85}, {190, 103}}, Backdrop::card},
    };
    return animations;
}

bool drawsSomething(const Bitmap& bitmap) {
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            if (bitmap.pixel(x, y).alpha > 0.1) return true;
        }
    }
    return false;
}

// The mean difference of two equally sized bitmaps' bytes, from 0 (equal) to 255.
double difference(const Bitmap& a, const Bitmap& b) {
    double total = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = a.data() + y * a.stride();
        const auto* rowB = b.data() + y * b.stride();
        for (int x = 0; x < a.width() * 4; ++x) total += std::abs(int(rowA[x]) - int(rowB[x]));
    }
    return total / (a.width() * a.height() * 4.0);
}

Bitmap renderFrame(const LottieAnimation& animation, Size size, double progress) {
    Bitmap bitmap(int(std::ceil(size.width)), int(std::ceil(size.height)));
    Canvas canvas(bitmap);
    animation.draw(canvas, {{0, 0}, size}, progress);
    return bitmap;
}

// ---------------------------------------------------------------------------------------------

TEST(ArtTest, TheCatalogueIsReadSoEveryEntryGetsChecked) {
    const auto icons = catalogueIcons();
    EXPECT_FALSE(icons.empty()) << "registry.json was not found or holds no entries";
}

TEST(ArtTest, EveryPictureLoadsDrawsAndSuitsItsFrame) {
    auto pictures = screenPictures();
    const auto emoji = emojiPictures();
    pictures.insert(pictures.end(), emoji.begin(), emoji.end());

    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const auto image = Image::named(picture.name);
        if (!image) {
            ADD_FAILURE() << picture.name << " is missing or broken";
            continue;
        }
        const Size size = image->size();
        EXPECT_GT(size.width, 0);
        EXPECT_GT(size.height, 0);
        EXPECT_TRUE(image->isVector()) << "pictures are drawn from vector sources";
        switch (picture.placement) {
        case Placement::natural:
            EXPECT_LE(size.width, picture.frame.width + 1e-6) << "wider than the frame it is drawn in";
            EXPECT_LE(size.height, picture.frame.height + 1e-6) << "taller than the frame it is drawn in";
            break;
        case Placement::stretched:
            EXPECT_NEAR(size.width / size.height, picture.frame.width / picture.frame.height, 0.01)
                << "stretching it over its frame would distort it";
            break;
        case Placement::filled: break;
        }
        EXPECT_TRUE(drawsSomething(*image->bitmap(1))) << "draws nothing";
    }
}

TEST(ArtTest, EveryAnimationLoadsAndLoopsWithoutAJump) {
    for (const auto& animation : screenAnimations()) {
        SCOPED_TRACE(animation.name);
        const auto lottie = LottieAnimation::named(animation.name);
        if (lottie.isEmpty()) {
            ADD_FAILURE() << animation.name << " is missing or broken";
            continue;
        }
        EXPECT_GT(lottie.size().width, 0);
        EXPECT_GT(lottie.size().height, 0);
        if (lottie.frameCount() < 3) {
            ADD_FAILURE() << "too few frames to animate: " << lottie.frameCount();
            continue;
        }
        EXPECT_GT(lottie.duration(), 0);

        // Every view of it plays from progress 0 to 1 and starts again: going from the last
        // frame back to the first must be no bigger a step than the largest one inside.
        // Frames are compared at a small size; that is enough to see a jump.
        const Size played = animation.frames.front();
        const Size frame = played * (128 / std::max(played.width, played.height));
        const int count = lottie.frameCount();
        std::vector<Bitmap> frames;
        for (int index = 0; index < count; ++index) {
            frames.push_back(renderFrame(lottie, frame, double(index) / (count - 1)));
        }
        double largestStep = 0;
        for (int index = 1; index < count; ++index) {
            largestStep = std::max(largestStep, difference(frames[index - 1], frames[index]));
        }
        EXPECT_GT(largestStep, 0) << "it does not move";
        EXPECT_LE(difference(frames.back(), frames.front()), largestStep * 1.05 + 0.01)
            << "it jumps where the loop starts again";
        for (const auto& bitmap : frames) {
            if (!drawsSomething(bitmap)) ADD_FAILURE() << "a frame draws nothing";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Nothing is cut by its own frame: each picture and animation is drawn again with room around
// its frame, and nothing may show in that room.

// The room around a frame, as a share of its longer side.
constexpr double roomShare = 0.15;

// How far drawn content (alpha above a trace) reaches beyond the frame `inside` of `bitmap`, in
// pixels, on the side it reaches furthest; the pixel row along each edge is the frame's own.
struct Overflow {
    double pixels = 0;
    std::string side;
};

Overflow overflowBeyond(const Bitmap& bitmap, const Rect& inside) {
    Overflow overflow;
    auto note = [&](double pixels, const char* side) {
        if (pixels > overflow.pixels) overflow = {pixels, side};
    };
    for (int y = 0; y < bitmap.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(bitmap.data() + std::ptrdiff_t(y) * bitmap.stride());
        for (int x = 0; x < bitmap.width(); ++x) {
            if ((row[x] >> 24) < 13) continue;  // no more than a trace
            // The pixel [x, x + 1) reaches `inside.minX() - x` beyond the left edge; one pixel
            // of that is the edge's own smoothing.
            note(inside.minX() - x - 1, "left");
            note(x - inside.maxX(), "right");
            note(inside.minY() - y - 1, "top");
            note(y - inside.maxY(), "bottom");
        }
    }
    return overflow;
}

std::string attribute(const std::string& tag, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const auto start = tag.find(key);
    if (start == std::string::npos) return {};
    const auto from = start + key.size();
    return tag.substr(from, tag.find('"', from) - from);
}

std::filesystem::path scratchFolder() {
    const auto folder = std::filesystem::temp_directory_path() / ("quimbel-art-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(ArtTest, NoPictureIsCutByItsOwnFrame) {
    auto pictures = screenPictures();
    const auto emoji = emojiPictures();
    pictures.insert(pictures.end(), emoji.begin(), emoji.end());
    const auto folder = scratchFolder();
    for (const auto& picture : pictures) {
        // A picture that fills its frame is cropped on the screen by design.
        if (picture.placement == Placement::filled) continue;
        SCOPED_TRACE(picture.name);
        const auto url = foundation::Bundle::main().url(picture.name, "svg");
        ASSERT_TRUE(url);
        std::ifstream file(url->path());
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const auto open = text.find("<svg");
        ASSERT_NE(open, std::string::npos);
        const auto close = text.find('>', open);
        const std::string tag = text.substr(open, close - open);
        double box[4] = {};
        ASSERT_EQ(std::sscanf(attribute(tag, "viewBox").c_str(), "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]), 4);
        const double width = std::stod(attribute(tag, "width"));
        const double height = std::stod(attribute(tag, "height"));

        // The same document, its view widened by the room on every side.
        const double room = roomShare * std::max(box[2], box[3]);
        char widened[256];
        std::snprintf(widened, sizeof widened,
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" viewBox=\"%g %g %g %g\"",
                      width * (box[2] + 2 * room) / box[2], height * (box[3] + 2 * room) / box[3], box[0] - room,
                      box[1] - room, box[2] + 2 * room, box[3] + 2 * room);
        const auto copy = folder / (picture.name + ".svg");
        std::ofstream(copy) << widened << text.substr(close);

        const double scale = 2;
        const auto drawn = Image::fromFile(copy).bitmap(scale);
        const double pixelsPerUnit = drawn->width() / (box[2] + 2 * room);
        const Rect frame{room * pixelsPerUnit, room * pixelsPerUnit, box[2] * pixelsPerUnit, box[3] * pixelsPerUnit};
        const auto overflow = overflowBeyond(*drawn, frame);
        EXPECT_LE(overflow.pixels, 0) << "drawn " << overflow.pixels / scale << " pt beyond its " << overflow.side
                                      << " edge";
    }
    std::filesystem::remove_all(folder);
}

TEST(ArtTest, NoAnimationIsCutByItsOwnFrame) {
    const auto folder = scratchFolder();
    for (const auto& animation : screenAnimations()) {
        SCOPED_TRACE(animation.name);
        const std::string fileName = animation.name.ends_with(".json") ? animation.name : animation.name + ".json";
        const auto url = foundation::Bundle::main().url(fileName);
        ASSERT_TRUE(url);
        std::ifstream file(url->path());
        // The copy keeps the keys in their order: the player draws nothing of a copy whose keys
        // were sorted.
        auto document = nlohmann::ordered_json::parse(file);

        // The same animation on a canvas widened by the room on every side: its layers move by
        // the room, so each must stand at one place. The player reads the canvas's size only as
        // whole numbers: a copy with "w": 453.0 does not load.
        const int width = document["w"].get<int>();
        const int height = document["h"].get<int>();
        const int room = int(std::ceil(roomShare * std::max(width, height)));
        document["w"] = width + 2 * room;
        document["h"] = height + 2 * room;
        for (auto& layer : document["layers"]) {
            auto& position = layer["ks"]["p"];
            ASSERT_EQ(position.value("a", 0), 0) << "a layer that moves: widen its keyframes here";
            position["k"][0] = position["k"][0].get<double>() + room;
            position["k"][1] = position["k"][1].get<double>() + room;
        }
        const auto copy = folder / fileName;
        std::ofstream(copy) << document.dump();

        const auto widened = LottieAnimation::fromFile(copy);
        ASSERT_FALSE(widened.isEmpty());
        const Size canvas{double(width + 2 * room), double(height + 2 * room)};
        const Rect frame{double(room), double(room), double(width), double(height)};
        Overflow worst;
        double worstAt = 0;
        const int count = widened.frameCount();
        for (int index = 0; index < count; ++index) {
            const double progress = count > 1 ? double(index) / (count - 1) : 0;
            const auto bitmap = renderFrame(widened, canvas, progress);
            if (!drawsSomething(bitmap)) ADD_FAILURE() << "the widened copy draws nothing at " << progress;
            const auto overflow = overflowBeyond(bitmap, frame);
            if (overflow.pixels > worst.pixels) worst = overflow, worstAt = progress;
        }
        EXPECT_LE(worst.pixels, 0) << "drawn " << worst.pixels << " pt beyond its " << worst.side << " edge at "
                                   << worstAt;
    }
    std::filesystem::remove_all(folder);
}

// ---------------------------------------------------------------------------------------------
// Contact sheets

std::filesystem::path outputFolder() {
    const std::filesystem::path folder(QUIMBEL_ART_OUTPUT);
    std::filesystem::create_directories(folder);
    return folder;
}

void label(Canvas& canvas, const std::string& text, const Rect& frame) {
    graphics::TextStyle style;
    style.font = graphics::Font::system(11);
    style.color = Color::rgb255(50, 40, 70);
    style.alignment = graphics::TextAlignment::center;
    style.wraps = false;
    graphics::TextLayout(text, style, frame.size).draw(canvas, frame);
}

// The least share of its place a piece of art must change on a sheet. The faintest art shipped,
// the wallpaper's scattered paw prints, changes 8 % of its place.
constexpr double minimumArtShare = 0.02;

// One cell of a sheet as it is drawn: its backdrop on the canvas, and its art through art().
class SheetCell {
public:
    SheetCell(Canvas& canvas, bool showsArt) : canvas(canvas), showsArt_(showsArt) {}

    Canvas& canvas;

    // Draws a piece of art (when the sheet shows art) in `place`, which it must change.
    void art(std::string name, const Rect& place, const std::function<void()>& draw) {
        places_.push_back({std::move(name), place});
        if (!showsArt_) return;
        graphics::CanvasStateSaver saved(canvas);
        draw();
    }

    struct Place {
        std::string name;
        Rect rect;
    };
    const std::vector<Place>& places() const { return places_; }

private:
    bool showsArt_;
    std::vector<Place> places_;
};

// The share of the pixels of `place` (in points at `scale`) whose colour differs visibly
// between two equally sized bitmaps.
double changedShare(const Bitmap& a, const Bitmap& b, const Rect& place, double scale) {
    const int left = std::max(0, int(place.minX() * scale));
    const int top = std::max(0, int(place.minY() * scale));
    const int right = std::min(a.width(), int(std::ceil(place.maxX() * scale)));
    const int bottom = std::min(a.height(), int(std::ceil(place.maxY() * scale)));
    if (right <= left || bottom <= top) return 0;
    int changed = 0;
    for (int y = top; y < bottom; ++y) {
        const auto* rowA = reinterpret_cast<const std::uint32_t*>(a.data() + std::ptrdiff_t(y) * a.stride());
        const auto* rowB = reinterpret_cast<const std::uint32_t*>(b.data() + std::ptrdiff_t(y) * b.stride());
        for (int x = left; x < right; ++x) {
            for (int shift = 0; shift < 32; shift += 8) {
                if (std::abs(int((rowA[x] >> shift) & 0xff) - int((rowB[x] >> shift) & 0xff)) > 8) {
                    ++changed;
                    break;
                }
            }
        }
    }
    return double(changed) / ((right - left) * (bottom - top));
}

// Writes a sheet of cells, `columns` across, each drawn by `drawCell` in its own frame, at
// twice the resolution. The sheet is drawn a second time without its art: every piece of art
// must change a good part of its place, so one that is missing, draws nothing or lands outside
// its place fails here.
void writeSheet(const std::string& name, int cells, int columns, Size cell,
                const std::function<void(SheetCell&, int, const Rect&)>& drawCell) {
    const double scale = 2;
    const int rows = (cells + columns - 1) / columns;
    std::vector<SheetCell::Place> places;
    auto draw = [&](bool showsArt) {
        Bitmap bitmap(int(columns * cell.width * scale), int(rows * cell.height * scale));
        bitmap.fill(Color::rgb255(238, 236, 244));
        Canvas canvas(bitmap);
        canvas.scale(scale, scale);
        for (int index = 0; index < cells; ++index) {
            const Rect frame{(index % columns) * cell.width, (index / columns) * cell.height, cell.width, cell.height};
            graphics::CanvasStateSaver saved(canvas);
            SheetCell sheetCell(canvas, showsArt);
            drawCell(sheetCell, index, frame);
            if (showsArt) places.insert(places.end(), sheetCell.places().begin(), sheetCell.places().end());
        }
        return bitmap;
    };
    const Bitmap sheet = draw(true);
    const Bitmap backdrops = draw(false);

    const auto file = outputFolder() / (name + ".png");
    sheet.writePNG(file);
    const auto written = Bitmap::readPNG(file);
    EXPECT_EQ(written.width(), sheet.width());
    EXPECT_EQ(written.height(), sheet.height());

    for (const auto& place : places) {
        EXPECT_GE(changedShare(written, backdrops, place.rect, scale), minimumArtShare)
            << name << ": " << place.name << " hardly shows in its place " << place.rect.x() << ", " << place.rect.y()
            << " " << place.rect.width() << " x " << place.rect.height();
    }
}

// The frame a picture takes on the sheet: `size` shrunk to fit `area` and centred in it.
Rect fitted(Size size, const Rect& area) {
    const double factor = std::min({1.0, area.width() / size.width, area.height() / size.height});
    const Size shown{size.width * factor, size.height * factor};
    return {area.midX() - shown.width / 2, area.midY() - shown.height / 2, shown.width, shown.height};
}

// `size` scaled to cover `area`, centred on it (the caller clips to the area).
Rect covering(Size size, const Rect& area) {
    const double factor = std::max(area.width() / size.width, area.height() / size.height);
    const Size shown{size.width * factor, size.height * factor};
    return {area.midX() - shown.width / 2, area.midY() - shown.height / 2, shown.width, shown.height};
}

TEST(ArtTest, ContactSheetsShowEachPieceOfArtInItsPlace) {
    const Size cell{210, 230};
    const auto pictures = screenPictures();
    writeSheet("pictures", int(pictures.size()), 7, cell, [&](SheetCell& sheetCell, int index, const Rect& frame) {
        Canvas& canvas = sheetCell.canvas;
        const auto& picture = pictures[index];
        const Rect area{frame.x() + 8, frame.y() + 8, frame.width() - 16, frame.height() - 34};
        const auto image = Image::named(picture.name);
        const Size shown = picture.placement == Placement::natural && image ? image->size() : picture.frame;
        const Rect place = fitted(shown, area);
        canvas.fill(Path::roundedRect(area, 10), paintOf(picture.backdrop));
        sheetCell.art(picture.name, place, [&] {
            if (image && picture.placement == Placement::filled) {
                canvas.clip(place);
                canvas.drawImage(*image, covering(image->size(), place));
            } else if (image) {
                canvas.drawImage(*image, place);
            }
        });
        label(canvas, picture.name, {frame.x(), frame.maxY() - 24, frame.width(), 16});
    });

    // The sound board: each icon on a grid card, each hero on the player screen's disc.
    const auto icons = catalogueIcons();
    writeSheet("emoji", int(icons.size()), 6, {250, 290}, [&](SheetCell& sheetCell, int index, const Rect& frame) {
        Canvas& canvas = sheetCell.canvas;
        const auto& icon = icons[index];
        canvas.fill(Path::rect(frame.insetBy(4, 4)), paintOf(Backdrop::wallpaper));
        // the grid's card, 101 × 102, with the icon 24 above it
        const Rect card{frame.x() + 12, frame.y() + 40, 101, 102};
        canvas.save();
        canvas.clip(Path::roundedRect(card, 10));
        canvas.fill(Path::rect(card), paintOf(Backdrop::cell));
        canvas.fill(Path::rect({card.x(), card.maxY() - 36, card.width(), 36}), Color::white());
        canvas.restore();
        canvas.stroke(Path::roundedRect(card, 10), Color::white(), {3});
        const Rect iconPlace{card.midX() - 44, card.y() - 24, 88, 88};
        sheetCell.art("emoji_" + icon + "_icon", iconPlace, [&] {
            if (auto image = Image::named("emoji_" + icon + "_icon")) canvas.drawImage(*image, iconPlace);
        });
        label(canvas, icon, {card.x(), card.maxY() - 28, card.width(), 16});
        // the player's disc at half size, with the hero over it
        const double half = 0.5;
        const graphics::Point centre{frame.x() + 180, frame.y() + 150};
        if (auto halo = Image::named("avatar_background")) {
            const Size size = halo->size() * half;
            canvas.drawImage(*halo, {centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height});
        }
        const double disc = 226 * half;
        canvas.fill(Path::ellipse({centre.x - 115 * half, centre.y - 115 * half, 230 * half, 230 * half}), Color::white());
        canvas.fill(Path::ellipse({centre.x - disc / 2, centre.y - disc / 2, disc, disc}), paintOf(Backdrop::disc));
        const double side = 195 * half;
        const Rect heroPlace{centre.x - side / 2, centre.y - side / 2, side, side};
        sheetCell.art("emoji_" + icon + "_hero", heroPlace, [&] {
            if (auto hero = Image::named("emoji_" + icon + "_hero")) canvas.drawImage(*hero, heroPlace);
        });
    });

    // The animations at six moments of their loop, in each frame a screen plays them in.
    const std::vector<double> moments{0, 0.1, 0.25, 0.5, 0.75, 1};
    struct Strip {
        const Animation* animation;
        Size frame;
    };
    std::vector<Strip> strips;
    for (const auto& animation : screenAnimations()) {
        for (const auto& size : animation.frames) strips.push_back({&animation, size});
    }
    writeSheet("animations", int(strips.size() * moments.size()), int(moments.size()), cell,
               [&](SheetCell& sheetCell, int index, const Rect& frame) {
                   Canvas& canvas = sheetCell.canvas;
                   const auto& strip = strips[index / moments.size()];
                   const double progress = moments[index % moments.size()];
                   const Rect area{frame.x() + 8, frame.y() + 8, frame.width() - 16, frame.height() - 34};
                   canvas.fill(Path::roundedRect(area, 10), paintOf(strip.animation->backdrop));
                   char text[80];
                   std::snprintf(text, sizeof text, "%s %.0fx%.0f at %.2f", strip.animation->name.c_str(),
                                 strip.frame.width, strip.frame.height, progress);
                   const Rect place = fitted(strip.frame, area);
                   sheetCell.art(text, place, [&] {
                       LottieAnimation::named(strip.animation->name).draw(canvas, place, progress);
                   });
                   label(canvas, text, {frame.x(), frame.maxY() - 24, frame.width(), 16});
               });
}

}  // namespace
