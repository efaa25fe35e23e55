/*
 * Computes a 64-bit digest by folding words one at a time into a running value with a
 * splitmix64-style mix. Each add overload reduces its argument to such words, so call order
 * matters: add(x).add(y) differs from add(y).add(x). Composite values add a count or an index
 * before their parts, so different structures do not line up into the same word sequence.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>
#include <variant>

#include "graphics/geometry.hpp"
#include "graphics/paint.hpp"
#include "graphics/path.hpp"

namespace ui::detail {

// A 64-bit digest of the values a drawing depends on: equal inputs give equal digests, and
// different ones almost surely different digests.
class Fingerprint {
public:
    Fingerprint() = default;
    // Mixes the seed into the default start value, so seeded fingerprints start from different
    // points.
    explicit Fingerprint(std::uint64_t seed) { add(seed); }

    std::uint64_t value() const { return value_; }

    Fingerprint& add(std::uint64_t word) {
        // splitmix64's finaliser over the running value and the word.
        std::uint64_t mixed = value_ ^ (word + 0x9e3779b97f4a7c15ull + (value_ << 6) + (value_ >> 2));
        mixed = (mixed ^ (mixed >> 30)) * 0xbf58476d1ce4e5b9ull;
        mixed = (mixed ^ (mixed >> 27)) * 0x94d049bb133111ebull;
        value_ = mixed ^ (mixed >> 31);
        return *this;
    }
    // Negative zero is mapped to positive zero first, so -0.0 and 0.0, which compare equal, give
    // the same digest; otherwise the raw bit pattern is used.
    Fingerprint& add(double number) { return add(std::bit_cast<std::uint64_t>(number == 0 ? 0.0 : number)); }
    // Sign-extends through int64, so -1 becomes all one bits rather than a 32-bit pattern.
    Fingerprint& add(int number) { return add(static_cast<std::uint64_t>(static_cast<std::int64_t>(number))); }
    Fingerprint& add(bool flag) { return add(static_cast<std::uint64_t>(flag)); }
    // Digests the address, not what it points to.
    Fingerprint& add(const void* pointer) { return add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer))); }
    Fingerprint& add(std::string_view text) {
        // The length goes in first, because a text of "a" and a text of a zero byte followed by
        // "a" pack into the same word; only the length tells them apart.
        add(static_cast<std::uint64_t>(text.size()));
        std::uint64_t word = 0;
        int filled = 0;
        for (const char c : text) {
            // Packs up to eight bytes per word, first byte highest. A 10-byte text adds its
            // length, one full word, then a word holding its last 2 bytes.
            word = (word << 8) | static_cast<unsigned char>(c);
            if (++filled == 8) {
                add(word);
                word = 0;
                filled = 0;
            }
        }
        return filled ? add(word) : *this;
    }
    Fingerprint& add(graphics::Point point) { return add(point.x).add(point.y); }
    Fingerprint& add(const graphics::Rect& rect) { return add(rect.origin).add(rect.size.width).add(rect.size.height); }
    Fingerprint& add(const graphics::AffineTransform& t) { return add(t.a).add(t.b).add(t.c).add(t.d).add(t.tx).add(t.ty); }
    Fingerprint& add(const graphics::Color& color) { return add(color.red).add(color.green).add(color.blue).add(color.alpha); }
    Fingerprint& add(graphics::UnitPoint point) { return add(point.x).add(point.y); }
    Fingerprint& add(const graphics::Path& path) {
        add(static_cast<std::uint64_t>(path.elements().size()));
        for (const auto& element : path.elements()) {
            add(static_cast<int>(element.kind));
            for (const auto& point : element.points) add(point);
        }
        return *this;
    }
    Fingerprint& add(const graphics::Paint& paint) {
        // The alternative's index goes first, so a linear and an elliptical gradient with the same
        // stops do not start with the same words.
        add(static_cast<std::uint64_t>(paint.index()));
        if (const auto* color = std::get_if<graphics::Color>(&paint)) return add(*color);
        if (const auto* linear = std::get_if<graphics::LinearGradient>(&paint)) {
            addStops(linear->stops);
            return add(linear->startPoint).add(linear->endPoint);
        }
        // The remaining case is taken to be an elliptical gradient.
        const auto& elliptical = std::get<graphics::EllipticalGradient>(paint);
        addStops(elliptical.stops);
        return add(elliptical.center).add(elliptical.startRadiusFraction).add(elliptical.endRadiusFraction);
    }

private:
    void addStops(const std::vector<graphics::GradientStop>& stops) {
        // The stop count goes first, then each stop's colour and location in order.
        add(static_cast<std::uint64_t>(stops.size()));
        for (const auto& stop : stops) add(stop.color).add(stop.location);
    }

    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

}  // namespace ui::detail
