/*
 * Holds the app's output volume in [0, 1] and applies it in one of two ways. When a PulseAudio
 * server answers, a Mixer sets the volume of every sink input owned by this process, both at once
 * and as new ones appear. Players then keep full gain. Without a server, playerGain() passes the
 * level to players, which scale their own samples.
 */
#include "media/output_volume.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include <pulse/pulseaudio.h>

#include "foundation/logger.hpp"

namespace media {

// A connection to the PulseAudio server that keeps this process's sink inputs at a level.
struct OutputVolume::Mixer {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    // Compared with each sink input's process ID property to find this process's streams.
    const std::string processID = std::to_string(::getpid());
    // Read on the mixer's thread; set under the loop's lock.
    bool hasLevel = false;
    float level = 1;

    // Stopping the loop first keeps its thread out of the callbacks during disconnect. The null
    // checks allow for a half-built Mixer left by connect().
    ~Mixer() {
        if (loop != nullptr) pa_threaded_mainloop_stop(loop);
        if (context != nullptr) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        if (loop != nullptr) pa_threaded_mainloop_free(loop);
    }

    static std::unique_ptr<Mixer> connect() {
        auto mixer = std::make_unique<Mixer>();
        mixer->loop = pa_threaded_mainloop_new();
        // Each early return drops the Mixer, and its destructor frees whatever was made so far.
        if (mixer->loop == nullptr) return nullptr;
        mixer->context = pa_context_new(pa_threaded_mainloop_get_api(mixer->loop), "Quimbel");
        if (mixer->context == nullptr) return nullptr;
        // The state callback only wakes the waiter below, which reads the state itself under the
        // lock.
        pa_context_set_state_callback(
            mixer->context, [](pa_context*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
            mixer->loop);
        // NOAUTOSPAWN means no server is started when none is running, so connecting fails
        // instead.
        if (pa_context_connect(mixer->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return nullptr;
        if (pa_threaded_mainloop_start(mixer->loop) < 0) return nullptr;

        pa_threaded_mainloop_lock(mixer->loop);
        pa_context_state_t state;
        // A failed or terminated state ends the wait, and connect() then returns nullptr.
        while ((state = pa_context_get_state(mixer->context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state)) {
            pa_threaded_mainloop_wait(mixer->loop);
        }
        const bool ready = state == PA_CONTEXT_READY;
        if (ready) {
            pa_context_set_subscribe_callback(mixer->context, &Mixer::changed, mixer.get());
            // The subscription is what lets changed() reach sink inputs opened after the level was
            // set.
            if (auto* operation = pa_context_subscribe(mixer->context, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr)) {
                pa_operation_unref(operation);
            }
        }
        pa_threaded_mainloop_unlock(mixer->loop);
        if (!ready) return nullptr;
        return mixer;
    }

    void apply(float newLevel) {
        pa_threaded_mainloop_lock(loop);
        hasLevel = true;
        level = newLevel;
        // Runs on the caller's thread, so it takes the loop lock. adjust() then runs for every
        // existing sink input.
        if (auto* operation = pa_context_get_sink_input_info_list(context, &Mixer::adjust, this)) {
            pa_operation_unref(operation);
        }
        pa_threaded_mainloop_unlock(loop);
    }

    // A sink input appeared: it gets the level when it is ours.
    static void changed(pa_context* context, pa_subscription_event_type_t event, uint32_t index, void* self) {
        const bool newSinkInput = (event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK_INPUT &&
                                  (event & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_NEW;
        // Until a level has been set, new sink inputs keep the server's volume.
        if (!newSinkInput || !static_cast<Mixer*>(self)->hasLevel) return;
        if (auto* operation = pa_context_get_sink_input_info(context, index, &Mixer::adjust, self)) {
            pa_operation_unref(operation);
        }
    }

    static void adjust(pa_context* context, const pa_sink_input_info* info, int endOfList, void* self) {
        // The list ends with a call that carries endOfList and no info; that call does nothing.
        if (endOfList != 0 || info == nullptr) return;
        auto* mixer = static_cast<Mixer*>(self);
        const char* owner = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
        if (owner == nullptr || mixer->processID != owner) return;
        pa_cvolume volume;
        // Every channel gets the same volume: a level of 0.5 gives 32768 when PA_VOLUME_NORM is
        // 65536.
        pa_cvolume_set(&volume, info->volume.channels,
                       static_cast<pa_volume_t>(std::lround(mixer->level * PA_VOLUME_NORM)));
        if (auto* operation = pa_context_set_sink_input_volume(context, info->index, &volume, nullptr, nullptr)) {
            pa_operation_unref(operation);
        }
    }
};

struct OutputVolume::State {
    std::unique_ptr<Mixer> mixer;
    std::atomic<float> level{1};
};

OutputVolume& OutputVolume::shared() {
    static OutputVolume volume(true);
    return volume;
}

OutputVolume::OutputVolume(bool useDesktopMixer) : state_(std::make_unique<State>()) {
    if (!useDesktopMixer) return;
    state_->mixer = Mixer::connect();
    if (!state_->mixer) {
        foundation::Logger("Platform", "OutputVolume").debug("No PulseAudio server: the app's own gain sets its volume");
    }
}

OutputVolume::~OutputVolume() = default;

void OutputVolume::setVolume(float level) {
    // NaN is ignored. Other values are clamped, so 1.5 becomes 1 and −0.2 becomes 0.
    if (std::isnan(level)) return;
    level = std::clamp(level, 0.0f, 1.0f);
    state_->level = level;
    if (state_->mixer) state_->mixer->apply(level);
}

float OutputVolume::volume() const { return state_->level; }

// With the mixer, the server already applies the level, so players stay at gain 1 to avoid
// applying it twice.
float OutputVolume::playerGain() const { return state_->mixer ? 1.0f : state_->level.load(); }

bool OutputVolume::usesDesktopMixer() const { return state_->mixer != nullptr; }

}  // namespace media
