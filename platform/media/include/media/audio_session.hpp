#pragma once

#include <mutex>
#include <string>

#include "foundation/error.hpp"

namespace media {

// Why the audio session refused a change.
class AudioSessionError : public foundation::Error {
public:
    enum Code {
        // The session was asked to deactivate while some of the app's sounds play.
        isBusy = 1,
    };

    AudioSessionError(Code code, std::string description);
};

// Options of an audio session's category.
struct AudioSessionCategoryOptions {
    // Lets the app's sounds play together in the playback and play-and-record categories.
    bool mixWithOthers = false;
    bool operator==(const AudioSessionCategoryOptions&) const = default;
};

// How the app's sound behaves, process-wide: a category with its options, a mode and the
// activation.
//
// The category decides whether a sound that starts mixes with the app's other sounds (the
// desktop cannot silence other programs, so "others" are the app's other players here):
// - `ambient` always mixes;
// - `playback` and `playAndRecord` mix when the option `mixWithOthers` is set;
// - `soloAmbient`, the category until one is set, never mixes.
// When a sound starts in a session that does not mix, every other sound of the app is
// interrupted: it pauses where it is, as if its pause() had been called.
//
// The mode tunes the phone's signal processing for a use; here it is kept and reported only.
// Starting a player activates the session. Safe to use from any thread.
class AudioSession {
public:
    enum class Category { soloAmbient, ambient, playback, playAndRecord };
    enum class Mode { standard, moviePlayback, videoRecording, measurement };
    using CategoryOptions = AudioSessionCategoryOptions;

    static AudioSession& shared();

    // Never fails here: every category and mode is available on the desktop.
    void setCategory(Category category, Mode mode = Mode::standard, CategoryOptions options = {});
    Category category() const;
    Mode mode() const;
    CategoryOptions categoryOptions() const;
    // Whether a sound that starts leaves the app's other sounds playing (see above).
    bool mixesWithOthers() const;

    // Activating an active session changes nothing. Deactivating while some of the app's sounds
    // play throws AudioSessionError (isBusy) and leaves the session active, as the phone does.
    void setActive(bool active);
    bool isActive() const;

    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;

private:
    AudioSession() = default;

    mutable std::mutex mutex_;
    Category category_ = Category::soloAmbient;
    Mode mode_ = Mode::standard;
    CategoryOptions options_;
    bool active_ = false;
};

}  // namespace media
