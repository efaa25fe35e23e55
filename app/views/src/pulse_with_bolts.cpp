/*
 * Lays out the pulse view and three copies of the bolt view in one centred stack. Each bolt takes
 * its size, turn and offset from boltPlacements and adds the shared boltsOffset, so all three move
 * as one group.
 */
#include "views/pulse_with_bolts.hpp"

#include <vector>

#include "ui/stacks.hpp"

namespace quimbel {

namespace {

constexpr double pulseSide = 393;

struct BoltPlacement {
    ui::Size frame;
    double degrees;
    ui::Point offset;
};

// Back to front, each moved from the group's place.
constexpr BoltPlacement boltPlacements[] = {
    {{92.48, 130}, 15, {44, -18}},
    {{62.48, 99}, 0, {0, 0}},
    {{52.48, 79}, 18, {4, 36}},
};

}  // namespace

ui::View pulseWithBolts(const ui::View& pulse, const ui::View& bolt, ui::Point boltsOffset) {
    std::vector<ui::View> layers{pulse.frame(pulseSide, pulseSide)};
    for (const auto& placement : boltPlacements) {
        // The turn is applied before the offset. Example: with boltsOffset (100, -80), the bolts
        // land at (144, -98), (100, -80) and (104, -44) from the stack's centre.
        layers.push_back(bolt.frame(placement.frame.width, placement.frame.height)
                             .rotationEffect(ui::Angle::degrees(placement.degrees))
                             .offset(placement.offset.x + boltsOffset.x, placement.offset.y + boltsOffset.y));
    }
    return ui::ZStack(std::move(layers));
}

}  // namespace quimbel
