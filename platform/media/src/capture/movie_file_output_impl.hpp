#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "recording.hpp"

namespace media {

// The state a movie file output shares with its session and its recordings.
struct MovieFileOutput::Impl {
    Impl();

    // Called by the session.
    void attach(bool running);
    void detach();
    void setConnections(CaptureConnections connections);
    void setSessionRunning(bool running);
    // The session stops: a recording that has not been stopped is interrupted.
    void sessionStopping();
    void receive(const CaptureConnection& connection, const AVFrame& frame, std::int64_t time);

    // Called by a recording just before its delegate hears of the finish.
    void recordingEnded(const capture::Recording* recording);

    mutable std::mutex mutex;
    bool inSession = false;
    bool sessionRunning = false;
    CaptureConnections connections;
    std::map<const CaptureConnection*, OutputSettings> settings;
    Time maxDuration;
    // The recording under way. Its writer thread, then its finish, keep it alive, and it keeps
    // the output alive: held here strongly, the two would keep each other when the finish is
    // never delivered (its queue ends with the process).
    std::weak_ptr<capture::Recording> current;
    capture::OutputQueue queue;
};

}  // namespace media
