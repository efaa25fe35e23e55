/*
 * Stores per-connection output settings and a maximum duration under the Impl's mutex, takes the
 * session's calls through Impl, and on startRecording checks the session's state, plans tracks
 * from the active connections and starts a capture::Recording. Impl holds that recording only
 * weakly in `current`. Each call on it here (push, stop, interrupt) takes a strong reference under
 * the lock and makes the call after the lock is released. recordingEnded clears `current` only
 * when it still names the recording that is finishing.
 */
#include "media/movie_file_output.hpp"

#include <algorithm>
#include <stdexcept>

#include "concurrency/actor.hpp"
#include "movie_file_output_impl.hpp"

namespace media {

namespace {

constexpr const char* kAudioCodecName = "aac";

// Video codecs are offered only when their libx264 or libx265 encoder is found in the FFmpeg that
// is linked; FFmpeg is initialised first, as the writer does.
bool encoderExists(VideoCodecType codec) {
    capture::initialiseFFmpeg();
    return avcodec_find_encoder_by_name(codec == VideoCodecType::hevc ? "libx265" : "libx264") != nullptr;
}

// Maps a setting's name back to its codec: "avc1" gives h264, "hvc1" gives hevc, and any other
// name, the empty one included, gives nullopt.
std::optional<VideoCodecType> videoCodecNamed(const std::string& name) {
    for (auto codec : {VideoCodecType::h264, VideoCodecType::hevc})
        if (videoCodecName(codec) == name) return codec;
    return std::nullopt;
}

// What a connection that was never configured reads as: the codec key alone, "avc1" for video and
// "aac" otherwise.
OutputSettings defaultSettings(MediaType mediaType) {
    return {{kCodecSettingKey, mediaType == MediaType::video ? videoCodecName(VideoCodecType::h264) : kAudioCodecName}};
}

}  // namespace

// The same "hvc1" tag is what the writer stamps on an HEVC track.
std::string videoCodecName(VideoCodecType codec) {
    return codec == VideoCodecType::hevc ? "hvc1" : "avc1";
}

std::string describe(const OutputSettings& settings) {
    std::string text = "{";
    for (const auto& [key, value] : settings) {
        // Example: entries a = x and b = y give "{a = x; b = y}"; size() > 1 means an entry is
        // already written, so only later entries get the separator.
        if (text.size() > 1) text += "; ";
        text += key + " = " + value;
    }
    return text + "}";
}

// The default callbacks do nothing, so a delegate overrides only the ones it needs.
void FileOutputRecordingDelegate::fileOutputDidStartRecording(const std::shared_ptr<MovieFileOutput>&,
                                                              const foundation::URL&, const CaptureConnections&) {}
void FileOutputRecordingDelegate::fileOutputDidPauseRecording(const std::shared_ptr<MovieFileOutput>&,
                                                              const foundation::URL&, const CaptureConnections&) {}
void FileOutputRecordingDelegate::fileOutputDidResumeRecording(const std::shared_ptr<MovieFileOutput>&,
                                                               const foundation::URL&, const CaptureConnections&) {}

// Handlers posted to this strand run one after another, never at the same time, though on the
// shared pool's threads.
MovieFileOutput::Impl::Impl() : queue(asio::make_strand(concurrency::sharedPool().get_executor())) {}

void MovieFileOutput::Impl::attach(bool running) {
    std::lock_guard lock(mutex);
    inSession = true;
    sessionRunning = running;
}

void MovieFileOutput::Impl::detach() {
    std::shared_ptr<capture::Recording> recording;
    {
        std::lock_guard lock(mutex);
        inSession = false;
        sessionRunning = false;
        connections.clear();
        settings.clear();
        // The recording is interrupted only after the lock is released, since recordingEnded,
        // which recordings call, takes this same mutex.
        recording = current.lock();
    }
    if (recording)
        recording->interrupt(CaptureError(CaptureError::Code::recordingInterrupted, "the output left its session"));
}

void MovieFileOutput::Impl::setConnections(CaptureConnections updated) {
    std::lock_guard lock(mutex);
    // Settings are keyed by raw connection addresses, so entries for connections no longer listed
    // are dropped; otherwise a new connection at a reused address would inherit them.
    std::erase_if(settings, [&](const auto& entry) {
        return std::none_of(updated.begin(), updated.end(), [&](const auto& c) { return c.get() == entry.first; });
    });
    connections = std::move(updated);
}

void MovieFileOutput::Impl::setSessionRunning(bool running) {
    std::lock_guard lock(mutex);
    sessionRunning = running;
}

void MovieFileOutput::Impl::sessionStopping() {
    std::shared_ptr<capture::Recording> recording;
    {
        std::lock_guard lock(mutex);
        sessionRunning = false;
        recording = current.lock();
    }
    if (recording) recording->interrupt(CaptureError(CaptureError::Code::recordingInterrupted, "the session stopped"));
}

void MovieFileOutput::Impl::receive(const CaptureConnection& connection, const AVFrame& frame, std::int64_t time) {
    std::shared_ptr<capture::Recording> recording;
    {
        std::lock_guard lock(mutex);
        // Frames that arrive while nothing is recording are dropped; the time goes through
        // unchanged.
        recording = current.lock();
    }
    if (recording) recording->push(connection, frame, time);
}

void MovieFileOutput::Impl::recordingEnded(const capture::Recording* recording) {
    std::lock_guard lock(mutex);
    // Only the recording `current` still names is cleared; a call from any other recording leaves
    // the slot as it is.
    if (current.lock().get() == recording) current.reset();
}

// Impl is shared so that a recording's target can keep it alive after the output itself.
MovieFileOutput::MovieFileOutput() : impl_(std::make_shared<Impl>()) {}

MovieFileOutput::~MovieFileOutput() = default;

std::vector<VideoCodecType> MovieFileOutput::availableVideoCodecTypes() const {
    std::vector<VideoCodecType> codecs;
    for (auto codec : {VideoCodecType::h264, VideoCodecType::hevc})
        if (encoderExists(codec)) codecs.push_back(codec);
    return codecs;
}

CaptureConnections MovieFileOutput::connections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

std::shared_ptr<CaptureConnection> MovieFileOutput::connection(MediaType mediaType) const {
    std::lock_guard lock(impl_->mutex);
    for (const auto& connection : impl_->connections)
        if (connection->mediaType() == mediaType) return connection;
    return nullptr;
}

OutputSettings MovieFileOutput::outputSettings(const CaptureConnection& connection) const {
    std::lock_guard lock(impl_->mutex);
    if (auto found = impl_->settings.find(&connection); found != impl_->settings.end()) return found->second;
    // An unconfigured connection reads as its defaults; reading does not add an entry.
    return defaultSettings(connection.mediaType());
}

void MovieFileOutput::setOutputSettings(const OutputSettings& settings, const CaptureConnection& connection) {
    // The codec is checked before the connection's ownership: audio accepts only "aac", video
    // needs a known name whose encoder exists. Example: "hvc1" on a video connection without
    // libx265 throws encoderUnavailable with "hvc1". Settings without a codec key skip the check.
    auto codec = settings.find(kCodecSettingKey);
    if (codec != settings.end()) {
        bool known = connection.mediaType() == MediaType::audio ? codec->second == kAudioCodecName
                                                                : videoCodecNamed(codec->second).has_value();
        if (!known || (connection.mediaType() == MediaType::video && !encoderExists(*videoCodecNamed(codec->second))))
            throw CaptureError(CaptureError::Code::encoderUnavailable, codec->second);
    }
    std::lock_guard lock(impl_->mutex);
    bool ours = std::any_of(impl_->connections.begin(), impl_->connections.end(),
                            [&](const auto& c) { return c.get() == &connection; });
    if (!ours) throw std::invalid_argument("the connection is not one of this output's");
    // Given keys override the defaults, so every stored entry holds the codec key that
    // startRecording reads with at().
    OutputSettings merged = defaultSettings(connection.mediaType());
    for (const auto& [key, value] : settings) merged[key] = value;
    impl_->settings[&connection] = std::move(merged);
}

Time MovieFileOutput::maxRecordedDuration() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->maxDuration;
}

void MovieFileOutput::setMaxRecordedDuration(Time duration) {
    std::lock_guard lock(impl_->mutex);
    impl_->maxDuration = duration;
}

void MovieFileOutput::startRecording(const foundation::URL& url,
                                     std::shared_ptr<FileOutputRecordingDelegate> delegate) {
    if (!delegate) throw std::invalid_argument("a recording needs a delegate");
    capture::RecordingTarget target{shared_from_this(), impl_, url, std::move(delegate), {}, impl_->queue};

    std::shared_ptr<capture::Recording> recording;
    std::optional<CaptureError> refusal;
    {
        std::lock_guard lock(impl_->mutex);
        // The first failing check, in this order, decides the refusal; the connections are copied
        // either way.
        target.connections = impl_->connections;
        if (!impl_->inSession)
            refusal = CaptureError(CaptureError::Code::outputNotInSession);
        else if (!impl_->sessionRunning)
            refusal = CaptureError(CaptureError::Code::sessionNotRunning);
        else if (!impl_->current.expired())
            refusal = CaptureError(CaptureError::Code::alreadyRecording);
        else if (!url.isFileURL())
            refusal = CaptureError(CaptureError::Code::writeFailed, "not a file URL: " + url.absoluteString());

        if (!refusal) {
            capture::RecordingPlan plan;
            for (const auto& connection : impl_->connections) {
                if (!connection->isActive()) continue;
                const CaptureFormat& format = connection->input()->device()->activeFormat();
                // Only the first active video connection and the first active audio connection
                // become tracks; size, rate and sound format come from each device's active
                // format, the codec from the stored settings or h264.
                if (connection->mediaType() == MediaType::video && !plan.video) {
                    auto settings = impl_->settings.find(connection.get());
                    auto codecName =
                        settings == impl_->settings.end() ? std::string() : settings->second.at(kCodecSettingKey);
                    plan.videoConnection = connection;
                    plan.video = capture::VideoTrackSettings{format.width, format.height, format.frameRate,
                                                             videoCodecNamed(codecName).value_or(VideoCodecType::h264)};
                } else if (connection->mediaType() == MediaType::audio && !plan.audio) {
                    plan.audioConnection = connection;
                    plan.audio = capture::AudioTrackSettings{format.sampleRate, format.channelCount};
                }
            }
            // A positive cap becomes microseconds, e.g. 10 s gives 10'000'000; zero or less means
            // no limit.
            if (impl_->maxDuration > Time::zero()) plan.limit = impl_->maxDuration.convertScale(1'000'000).value();
            recording = std::make_shared<capture::Recording>(target, std::move(plan));
            // Set before the lock is released, so a second startRecording fails the
            // alreadyRecording check.
            impl_->current = recording;
        }
    }
    // Refusing and beginning both run after the lock is released, as every call on a recording in
    // this file does.
    if (refusal)
        capture::Recording::refuse(target, *refusal);
    else
        recording->begin();
}

void MovieFileOutput::stopRecording() {
    std::shared_ptr<capture::Recording> recording;
    {
        std::lock_guard lock(impl_->mutex);
        recording = impl_->current.lock();
    }
    if (recording) recording->stop();
}

bool MovieFileOutput::isRecording() const {
    std::lock_guard lock(impl_->mutex);
    // True until the recording object itself is gone, which by Impl's note can last past stop()
    // until its finish runs.
    return !impl_->current.expired();
}

}  // namespace media
