#pragma once

#include "media/output_volume.hpp"

namespace quimbel {

// Sets the output volume. Every caller passes the maximum, 1.0, before it plays something the
// user asked for.
class DeviceVolume {
public:
    virtual ~DeviceVolume() = default;
    virtual void setVolume(float level) = 0;
};

// The app's DeviceVolume: the loudness of the app's own output (media::OutputVolume: its
// stream in the desktop mixer, or its own gain), set only while the configuration's
// "EnableMaxVolume" is true (Config resolved from the registry at each call).
class VolumeControl final : public DeviceVolume {
public:
    explicit VolumeControl(media::OutputVolume& output = media::OutputVolume::shared());
    void setVolume(float level) override;

private:
    media::OutputVolume& output_;
};

}  // namespace quimbel
