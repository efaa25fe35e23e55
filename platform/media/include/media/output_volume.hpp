#pragma once

#include <memory>

namespace media {

// The loudness of the app's own sound output, from 0 to 1. Where PulseAudio runs it is the
// volume of the app's playback streams in the desktop mixer: those playing when it is set and
// those that start later (this process's sink inputs). Elsewhere it is a gain that the app's
// players apply to what they play. The desktop's master volume is never touched.
// Safe to use from any thread.
class OutputVolume {
public:
    // The process's volume, connected to PulseAudio when it runs.
    static OutputVolume& shared();

    // With `useDesktopMixer`, connects to the PulseAudio server (never starting one).
    explicit OutputVolume(bool useDesktopMixer);
    ~OutputVolume();
    OutputVolume(const OutputVolume&) = delete;
    OutputVolume& operator=(const OutputVolume&) = delete;

    // Levels outside [0, 1] are held to it; a level that is not a number changes nothing.
    void setVolume(float level);
    // The level last set; 1 until one is set.
    float volume() const;
    // The factor the app's players apply to their samples: the level without a desktop mixer,
    // 1 with one (the mixer applies the level).
    float playerGain() const;
    bool usesDesktopMixer() const;

private:
    struct Mixer;
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace media
