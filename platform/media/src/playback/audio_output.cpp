#include "media/audio_output.hpp"

#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include <asio/post.hpp>

#include "concurrency/actor.hpp"
#include "foundation/logger.hpp"
#include "media/audio_session.hpp"
#include "media/output_volume.hpp"

namespace media {

namespace {

// About 11 ms a buffer: short enough for a tap to be heard at once.
constexpr Uint16 kBufferFrames = 512;

}  // namespace

struct AudioOutput::State {
    foundation::Logger log{"Platform", "AudioOutput"};
    OutputVolume& volume = OutputVolume::shared();

    // One lock order: SDL's device lock, which the audio thread holds while it mixes, comes
    // before `mutex`, so nothing that takes the device lock (opening, pausing or closing the
    // device) runs under `mutex`.
    //
    // Guards opening the device: the device, whether it opened, its driver. Never taken by
    // the audio thread.
    mutable std::mutex deviceMutex;
    SDL_AudioDeviceID device = 0;
    bool opened = false;
    std::string driver;
    // Guards the playing sources and the tap; the audio thread holds it while it mixes, so
    // stop() and removeTap() return only after the buffer in progress.
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Source>> playing;
    TapBlock tap;
    // Used on the audio thread only.
    std::vector<float> scratch;

    void open();
    bool openWithDriver(const char* forcedDriver);
    void mix(float* output, std::size_t frameCount);

    static void callback(void* self, Uint8* stream, int length) {
        static_cast<State*>(self)->mix(reinterpret_cast<float*>(stream),
                                        static_cast<std::size_t>(length) / (sizeof(float) * channelCount));
    }
};

AudioOutput& AudioOutput::shared() {
    static AudioOutput output;
    return output;
}

AudioOutput::AudioOutput() : state_(std::make_unique<State>()) {
    // Made first, so that the pool the end reports go to outlives the output.
    concurrency::sharedPool();
}

AudioOutput::~AudioOutput() {
    if (state_->device != 0) SDL_CloseAudioDevice(state_->device);
    if (state_->opened) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOutput::State::openWithDriver(const char* forcedDriver) {
    if (forcedDriver != nullptr) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, forcedDriver, SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Quimbel");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;

    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = channelCount;
    wanted.samples = kBufferFrames;
    wanted.callback = &State::callback;
    wanted.userdata = this;
    // No changes allowed: SDL converts to whatever the device takes.
    SDL_AudioSpec obtained{};
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    const char* name = SDL_GetCurrentAudioDriver();
    driver = name != nullptr ? name : "";
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void AudioOutput::State::open() {
    std::lock_guard lock(deviceMutex);
    if (opened) return;
    scratch.assign(static_cast<std::size_t>(kBufferFrames) * channelCount * 4, 0.0f);
    if (openWithDriver(nullptr)) {
        opened = true;
        log.debug("Sound plays through the SDL driver %s", driver);
    } else {
        log.error("No audio device can be opened (%s): sound is discarded", std::string(SDL_GetError()));
        opened = openWithDriver("dummy");
    }
    // SDL keeps its error text per thread; this thread may be one that ends soon (a player's).
    SDL_TLSCleanup();
}

void AudioOutput::State::mix(float* output, std::size_t frameCount) {
    const std::size_t sampleCount = frameCount * channelCount;
    std::fill(output, output + sampleCount, 0.0f);
    std::vector<std::shared_ptr<Source>> ended;
    {
        std::lock_guard lock(mutex);
        if (scratch.size() < sampleCount) scratch.resize(sampleCount);
        for (auto it = playing.begin(); it != playing.end();) {
            std::fill(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(sampleCount), 0.0f);
            const bool goesOn = (*it)->render(scratch.data(), frameCount);
            for (std::size_t i = 0; i < sampleCount; ++i) output[i] += scratch[i];
            if (goesOn) {
                ++it;
            } else {
                ended.push_back(std::move(*it));
                it = playing.erase(it);
            }
        }
        const float gain = volume.playerGain();
        for (std::size_t i = 0; i < sampleCount; ++i) output[i] = std::clamp(output[i] * gain, -1.0f, 1.0f);
        if (tap) tap(output, frameCount);
    }
    for (auto& source : ended) {
        asio::post(concurrency::sharedPool(), [source = std::move(source)] { source->ended(); });
    }
}

void AudioOutput::prepare() { state_->open(); }

void AudioOutput::start(std::shared_ptr<Source> source) {
    if (!source) return;
    AudioSession& session = AudioSession::shared();
    session.setActive(true);
    const bool mixes = session.mixesWithOthers();
    std::vector<std::shared_ptr<Source>> interrupted;
    state_->open();
    {
        std::lock_guard lock(state_->mutex);
        auto& playing = state_->playing;
        if (std::find(playing.begin(), playing.end(), source) != playing.end()) return;
        if (!mixes) interrupted.swap(playing);
        playing.push_back(std::move(source));
    }
    for (auto& other : interrupted) other->interrupted();
}

void AudioOutput::stop(const Source& source) {
    std::shared_ptr<Source> removed;  // released outside the lock
    std::lock_guard lock(state_->mutex);
    auto& playing = state_->playing;
    auto found = std::find_if(playing.begin(), playing.end(), [&](const auto& item) { return item.get() == &source; });
    if (found == playing.end()) return;
    removed = std::move(*found);
    playing.erase(found);
}

bool AudioOutput::isPlaying(const Source& source) const {
    std::lock_guard lock(state_->mutex);
    const auto& playing = state_->playing;
    return std::any_of(playing.begin(), playing.end(), [&](const auto& item) { return item.get() == &source; });
}

std::size_t AudioOutput::playingCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->playing.size();
}

void AudioOutput::installTap(TapBlock block) {
    std::lock_guard lock(state_->mutex);
    state_->tap = std::move(block);
}

void AudioOutput::removeTap() {
    TapBlock removed;
    std::lock_guard lock(state_->mutex);
    removed = std::move(state_->tap);
    state_->tap = nullptr;
}

std::string AudioOutput::driverName() const {
    std::lock_guard lock(state_->deviceMutex);
    return state_->driver;
}

}  // namespace media
