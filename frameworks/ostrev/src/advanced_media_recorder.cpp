/*
 * Runs the movie recorder as an actor around one movie file output that it adds to a caller's
 * session. Each public call hops onto the actor. The output's finish report arrives on the
 * output's queue and is judged on the shared pool: an error that still left a non-empty file
 * counts as success. The result then returns to the actor through resume(). There it either ends
 * the stop() held in continuation_ or waits in unclaimedFinish_ for the next one. finishesOwed_
 * lets a stop() that finds the output already idle decide whether to wait, answer at once or fail.
 */
#include "ostrev/advanced_media_recorder.hpp"

#include <algorithm>
#include <cstdint>

#include "concurrency/task.hpp"
#include "foundation/file_manager.hpp"
#include "foundation/formatting.hpp"
#include "kept_alive.hpp"

namespace ostrev {

namespace {

std::string describeCase(AdvancedMediaRecorderError::Case value) {
    // With only two cases, anything other than configuration reads as the recording case.
    return value == AdvancedMediaRecorderError::Case::configuration ? "The movie recorder is not configured"
                                                                    : "There is no recording to stop";
}

}  // namespace

const AdvancedMediaRecorderError AdvancedMediaRecorderError::configuration(Case::configuration);
const AdvancedMediaRecorderError AdvancedMediaRecorderError::recording(Case::recording);

// Without a detail the message is the case text plus a period; with one, for example the recording
// case and "a later stop() took over", it becomes "There is no recording to stop: a later stop()
// took over".
AdvancedMediaRecorderError::AdvancedMediaRecorderError(Case value, const std::string& detail)
    : foundation::Error("Ostrev.AdvancedMediaRecorderError", static_cast<int>(value),
                        detail.empty() ? describeCase(value) + "." : describeCase(value) + ": " + detail),
      value_(value) {}

std::shared_ptr<AdvancedMediaRecorder> AdvancedMediaRecorder::make(std::shared_ptr<media::CaptureSession> session) {
    return std::make_shared<AdvancedMediaRecorder>(MakeKey(), std::move(session));
}

AdvancedMediaRecorder::AdvancedMediaRecorder(MakeKey, std::shared_ptr<media::CaptureSession> session)
    : log_("Ostrev", "MediaRecorder"),
      session_(std::move(session)),
      output_(std::make_shared<media::MovieFileOutput>()) {
    // Only an output already connected could take HEVC here; a new one is not.
    auto codecs = output_->availableVideoCodecTypes();
    auto videoConnection = output_->connection(media::MediaType::video);
    if (std::find(codecs.begin(), codecs.end(), media::VideoCodecType::hevc) != codecs.end() && videoConnection) {
        output_->setOutputSettings({{media::kCodecSettingKey, media::videoCodecName(media::VideoCodecType::hevc)}},
                                   *videoConnection);
    }

    // A refusal is only logged, so make() still returns a recorder whose output the session did
    // not take.
    if (session_->canAddOutput(output_)) {
        log_.debug("Adding file output to session");
        session_->addOutput(output_);
    } else {
        log_.error("Could not add file output to session");
        log_.debug("Current connections: %s", media::describe(session_->connections()));
    }
}

asio::awaitable<void> AdvancedMediaRecorder::start(foundation::URL url) {
    // Every public call follows this pattern: the body runs on the actor while a strong reference
    // keeps the recorder alive.
    return detail::keepingAlive(shared_from_this(), onActor(startOnActor(std::move(url))));
}

asio::awaitable<void> AdvancedMediaRecorder::startOnActor(foundation::URL url) {
    log_.debug("Configuring media recording");
    log_.debug("Starting media record");
    for (const auto& connection : output_->connections())
        log_.debug("  Connection %@\n    Settings: %s", connection->description(),
                   media::describe(output_->outputSettings(*connection)));
    // A new recording drops any finish left from the previous one, so a later stop() cannot return
    // an old file. The owed count rises before startRecording so that this recording's finish is
    // already expected.
    unclaimedFinish_.reset();
    ++finishesOwed_;
    // The recorder is its own delegate, so this recording's finish comes back through
    // fileOutputDidFinishRecording.
    output_->startRecording(url, shared_from_this());
    co_return;
}

asio::awaitable<bool> AdvancedMediaRecorder::isRecording() {
    return detail::keepingAlive(shared_from_this(), onActor(isRecordingOnActor()));
}

asio::awaitable<bool> AdvancedMediaRecorder::isRecordingOnActor() {
    co_return output_->isRecording();
}

asio::awaitable<foundation::URL> AdvancedMediaRecorder::stop() {
    return detail::keepingAlive(shared_from_this(), onActor(stopOnActor()));
}

asio::awaitable<foundation::URL> AdvancedMediaRecorder::stopOnActor() {
    log_.debug("Stopping media record");
    auto self = shared_from_this();
    // The lambda captures a strong self so the recorder outlives the wait. stop() returns whatever
    // end() or a later stop() passes to the continuation.
    auto body = [self](concurrency::CheckedContinuation<foundation::URL> continuation) {
        self->waitForFinish(std::move(continuation));
    };
    auto wait = concurrency::withCheckedContinuation<foundation::URL>(std::move(body));
    co_return co_await std::move(wait);
}

// On the actor, before stop() suspends: the continuation is stored before the output is asked
// to stop, so a finish on its way finds it.
void AdvancedMediaRecorder::waitForFinish(concurrency::CheckedContinuation<foundation::URL> continuation) {
    if (continuation_) {
        // An earlier stop() still waiting is ended with the recording case, so only the newest
        // stop() receives the file.
        auto earlier = *std::exchange(continuation_, std::nullopt);
        earlier.resumeThrowing(
            AdvancedMediaRecorderError(AdvancedMediaRecorderError::Case::recording, "a later stop() took over"));
    }
    continuation_ = std::move(continuation);
    // While the output still records, the stop request is enough: its finish will reach
    // resumeOnActor and end the stored continuation.
    if (output_->isRecording()) {
        log_.debug("Sending stop to file output");
        output_->stopRecording();
        return;
    }
    log_.debug("Output no longer recording");
    // A finish still on its way ends this stop() when it arrives; one that came already ends
    // it now; with neither, nothing ever would.
    if (finishesOwed_ > 0) return;
    if (unclaimedFinish_) {
        end(*std::exchange(unclaimedFinish_, std::nullopt));
        return;
    }
    // Nothing owed and nothing stored, so this stop() fails at once with the recording case.
    end(FinishResult::failure(std::make_exception_ptr(AdvancedMediaRecorderError::recording)));
}

void AdvancedMediaRecorder::fileOutputDidStartRecording(const std::shared_ptr<media::MovieFileOutput>&,
                                                        const foundation::URL& url, const media::CaptureConnections&) {
    log_.debug("Recording started to %s", url.absoluteString());
}

void AdvancedMediaRecorder::fileOutputDidPauseRecording(const std::shared_ptr<media::MovieFileOutput>&,
                                                        const foundation::URL&, const media::CaptureConnections&) {
    log_.debug("Recording paused");
}

void AdvancedMediaRecorder::fileOutputDidResumeRecording(const std::shared_ptr<media::MovieFileOutput>&,
                                                         const foundation::URL&, const media::CaptureConnections&) {
    log_.debug("Recording resumed");
}

// This runs on the output's queue. The judging is spawned on the shared pool with a strong
// recorder, so the recorder survives until the result reaches the actor.
void AdvancedMediaRecorder::fileOutputDidFinishRecording(const std::shared_ptr<media::MovieFileOutput>&,
                                                         const foundation::URL& url, const media::CaptureConnections&,
                                                         std::exception_ptr error) {
    auto self = shared_from_this();
    foundation::URL finished = url;
    auto evaluation = evaluateFinish(self, finished, error);
    concurrency::spawn(concurrency::sharedPool().get_executor(), std::move(evaluation));
}

// Outside the actor: only the logger is read here.
asio::awaitable<void> AdvancedMediaRecorder::evaluateFinish(std::shared_ptr<AdvancedMediaRecorder> recorder,
                                                            foundation::URL url, std::exception_ptr error) {
    const foundation::Logger& log = recorder->log_;
    auto result = FinishResult::success(url);
    if (error) {
        log.error("MovieRecorder finished with error: %@", error);
        result = FinishResult::failure(error);
        const auto& files = foundation::FileManager::defaultManager();
        // An error with, say, a 2 MB file still present becomes success with that URL. An error
        // with a zero-byte file or no file stays a failure.
        if (files.fileExists(url.path())) {
            try {
                std::uint64_t size = files.attributesOfItem(url.path()).size;
                if (static_cast<std::int64_t>(size) >= 1) {
                    log.debug("Output file exists though and is %s", foundation::byteCountText(size));
                    result = FinishResult::success(url);
                }
            } catch (const std::exception&) {
                // Unreadable attributes: the recording's own error stands.
            }
        }
    } else {
        log.debug("Recording finished to %s successfully", url.absoluteString());
    }
    // The judged result goes back through the actor, the only place where the stored state is
    // changed.
    auto delivery = recorder->resume(result);
    co_await std::move(delivery);
}

asio::awaitable<void> AdvancedMediaRecorder::resume(FinishResult result) {
    return onActor(resumeOnActor(std::move(result)));
}

asio::awaitable<void> AdvancedMediaRecorder::resumeOnActor(FinishResult result) {
    // The guard keeps the count from going below zero if more finishes arrive than starts were
    // counted.
    if (finishesOwed_ > 0) --finishesOwed_;
    // With a stop() waiting, the result ends it now. Otherwise the result is kept for the next
    // stop() and replaces any earlier unclaimed one.
    if (continuation_)
        end(std::move(result));
    else
        unclaimedFinish_ = std::move(result);
    co_return;
}

// Ends the waiting stop() with the result.
void AdvancedMediaRecorder::end(FinishResult result) {
    // With no stop() waiting, the result is dropped. waitForFinish calls this only after storing a
    // continuation.
    if (!continuation_) return;
    auto waiting = *std::exchange(continuation_, std::nullopt);
    if (result.isSuccess())
        waiting.resume(result.value());
    else
        waiting.resumeThrowing(result.error());
}

}  // namespace ostrev
