#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace media {

// The app's one sound output: an SDL2 audio device that mixes every playing source, applies
// the player gain of OutputVolume and clips. SDL_AUDIODRIVER chooses the device (pulseaudio,
// alsa, …; "disk" writes what it plays to SDL_DISKAUDIOFILE and "dummy" discards it, both for
// runs without sound hardware). The device opens when first needed and stays open; when none
// can be opened the output runs SDL's "dummy" driver, so players still keep time, and says so
// once in the log. Safe to use from any thread.
class AudioOutput {
public:
    // What every source renders: 32-bit float samples, interleaved stereo, at this rate.
    static constexpr int sampleRate = 48000;
    static constexpr int channelCount = 2;

    // Something that plays through the output.
    class Source {
    public:
        virtual ~Source() = default;
        // On the audio thread: writes up to `frameCount` frames into `samples` (silent when
        // called) and says whether it goes on. After false it is taken out and ended() follows;
        // what it wrote in that call is still played.
        virtual bool render(float* samples, std::size_t frameCount) = 0;
        // After render() said false: on a background thread, never the audio thread.
        virtual void ended() {}
        // Another source started while the audio session does not mix, and this one was taken
        // out: on the thread that started the other one.
        virtual void interrupted() {}
    };

    static AudioOutput& shared();

    // Opens the device now, so that the first start has no delay.
    void prepare();
    // Mixes `source` into the output from the next buffer on, and activates the audio session;
    // a source that plays already goes on as it is. When the session does not mix, the other
    // sources are taken out and interrupted first.
    void start(std::shared_ptr<Source> source);
    // Takes `source` out. Once this returns, its render() is not called again.
    void stop(const Source& source);
    bool isPlaying(const Source& source) const;
    // How many sources play.
    std::size_t playingCount() const;

    // Receives every mixed buffer as it is handed to the device (after the gain), on the audio
    // thread; it must return quickly. Replaces an earlier tap.
    using TapBlock = std::function<void(const float* samples, std::size_t frameCount)>;
    void installTap(TapBlock block);
    // Once this returns, the tap is not called again.
    void removeTap();

    // The SDL driver that plays ("pulseaudio", "disk", "dummy", …); empty before the device opens.
    std::string driverName() const;

    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

private:
    AudioOutput();
    ~AudioOutput();

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace media
