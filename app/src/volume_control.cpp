/*
 * Passes a volume change to the output only while the configuration's enableMaxVolume flag is on;
 * otherwise the request is dropped.
 */
#include "app/device_volume.hpp"

#include "config/config.hpp"
#include "registry/registry.hpp"

namespace quimbel {

VolumeControl::VolumeControl(media::OutputVolume& output) : output_(output) {}

void VolumeControl::setVolume(float level) {
    if (!common::sharedRegistry().resolve<common::Config>()->enableMaxVolume()) return;
    output_.setVolume(level);
}

}  // namespace quimbel
