/*
 * The process-wide session keeps its category, mode, options and active flag behind one mutex. It
 * works out from the category and options whether its sound mixes with that of other apps.
 * Deactivating is refused while the shared output has any sound playing.
 */
#include "media/audio_session.hpp"

#include <utility>

#include "media/audio_output.hpp"

namespace media {

AudioSessionError::AudioSessionError(Code code, std::string description)
    : foundation::Error("media.audio-session", code, std::move(description)) {}

AudioSession& AudioSession::shared() {
    // Never destroyed: other threads may still use it while the process exits.
    static AudioSession& session = *new AudioSession();
    return session;
}

void AudioSession::setCategory(Category category, Mode mode, CategoryOptions options) {
    std::lock_guard lock(mutex_);
    category_ = category;
    mode_ = mode;
    options_ = options;
}

AudioSession::Category AudioSession::category() const {
    std::lock_guard lock(mutex_);
    return category_;
}

AudioSession::Mode AudioSession::mode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}

AudioSession::CategoryOptions AudioSession::categoryOptions() const {
    std::lock_guard lock(mutex_);
    return options_;
}

bool AudioSession::mixesWithOthers() const {
    std::lock_guard lock(mutex_);
    // ambient always mixes, playback and playAndRecord mix only with the mixWithOthers option, and
    // soloAmbient, like any other value, does not.
    switch (category_) {
        case Category::ambient:
            return true;
        case Category::playback:
        case Category::playAndRecord:
            return options_.mixWithOthers;
        case Category::soloAmbient:
            break;
    }
    return false;
}

void AudioSession::setActive(bool active) {
    // Asked before taking the lock: the output asks the session in turn when a sound starts.
    const bool soundPlays = !active && AudioOutput::shared().playingCount() > 0;
    std::lock_guard lock(mutex_);
    // Only deactivation can fail, and a refused call throws with active_ left as it was.
    if (soundPlays) {
        throw AudioSessionError(AudioSessionError::isBusy,
                                "The audio session cannot be deactivated while sound is playing.");
    }
    active_ = active;
}

bool AudioSession::isActive() const {
    std::lock_guard lock(mutex_);
    return active_;
}

}  // namespace media
