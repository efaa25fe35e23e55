/*
 * Reads one capture device on a thread of its own and hands each decoded frame, stamped on the
 * capture clock, to the frame handler. The constructor opens the source with `stop_` as its
 * interrupt flag, and start() runs run() on the new thread. run() first reads and decodes until
 * the end, then, for a non-live source, keeps repeating the last picture or producing silence
 * until stopped. deliver() places each frame on the timeline kept in `anchor_`, `nextTime_` and
 * `samplesDelivered_`, and deliverAt() may sleep in waitUntil() before calling the handler.
 * requestStop() sets `stop_` and wakes any such sleep.
 */
#include "device_reader.hpp"

#include <chrono>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace media::capture {

namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;
constexpr int kSilenceFrameSamples = 1024;
// How many picture periods a paced video frame may fall behind the clock before the timeline jumps
// forward to now.
constexpr int kHeldPictures = 4;

}  // namespace

std::int64_t captureClockNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

DeviceReader::DeviceReader(std::shared_ptr<CaptureDevice> device)
    : device_(std::move(device)),
      source_(openDeviceSource(device_->address(), device_->mediaType(), &stop_)),
      paced_(!device_->isLive() && CaptureDevice::sourcePacing() == SourcePacing::realTime) {}

DeviceReader::~DeviceReader() {
    requestStop();
    join();
}

void DeviceReader::start(FrameHandler onFrame, FailureHandler onFailure) {
    onFrame_ = std::move(onFrame);
    onFailure_ = std::move(onFailure);
    thread_ = std::thread([this] { run(); });
}

void DeviceReader::requestStop() {
    {
        // Setting the flag under `mutex_` keeps it from landing between waitUntil's predicate
        // check and its sleep, which would lose the notify.
        std::lock_guard lock(mutex_);
        stop_.store(true);
    }
    wake_.notify_all();
}

void DeviceReader::join() {
    if (thread_.joinable()) thread_.join();
}

void DeviceReader::run() {
    readUntilEnd();
    // A stop or a read failure (which also sets `stop_`) ends the thread here; a live device never
    // continues past its end.
    if (!stop_.load() && !device_->isLive()) continueAfterEnd();
}

void DeviceReader::readUntilEnd() {
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame) throw std::bad_alloc();
    AVCodecContext* decoder = source_.decoder.get();

    // Returns false once deliverAt() refuses a frame because of a stop, and the read loop then
    // ends.
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame.get()) == 0) {
            bool go = deliver(*frame);
            av_frame_unref(frame.get());
            if (!go) return false;
        }
        return true;
    };

    while (!stop_.load()) {
        int status = av_read_frame(source_.input.get(), packet.get());
        // No packet is ready yet: poll again 5'000 µs (5 ms) later, unless a stop comes first.
        if (status == AVERROR(EAGAIN)) {
            waitUntil(captureClockNow() + 5'000);
            continue;
        }
        if (status < 0) {
            // A read cut short by the stop interrupt is not reported as a failure.
            if (stop_.load()) return;
            if (status == AVERROR_EOF && !device_->isLive()) {
                // A null packet flushes the decoder, so frames it still buffers are delivered
                // before the end.
                avcodec_send_packet(decoder, nullptr);
                drain();
                return;
            }
            onFailure_(
                CaptureError(CaptureError::Code::deviceFailed, device_->uniqueID() + ": " + ffmpegErrorText(status)));
            stop_.store(true);
            return;
        }
        // Packets of other streams are dropped without decoding.
        if (packet->stream_index == source_.streamIndex) avcodec_send_packet(decoder, packet.get());
        av_packet_unref(packet.get());
        if (!drain()) return;
    }
}

void DeviceReader::continueAfterEnd() {
    // A source that ended before delivering any frame starts its repeated timeline now.
    if (!anchored_) {
        anchor_ = nextTime_ = captureClockNow();
        anchored_ = true;
    }
    if (device_->mediaType() == MediaType::video) {
        // No picture was ever decoded, so there is nothing to repeat: sleep until stopped.
        if (!lastPicture_) {
            waitUntil(INT64_MAX);
            return;
        }
        FramePtr picture = std::move(lastPicture_);
        while (!stop_.load()) {
            std::int64_t time = nextTime_;
            nextTime_ += picturePeriod();
            if (!deliverAt(*picture, time)) return;
        }
        return;
    }

    const AVCodecContext& decoder = *source_.decoder;
    FramePtr silence(av_frame_alloc());
    if (!silence) throw std::bad_alloc();
    silence->format = decoder.sample_fmt;
    silence->sample_rate = decoder.sample_rate;
    silence->nb_samples = kSilenceFrameSamples;
    if (av_channel_layout_copy(&silence->ch_layout, &decoder.ch_layout) < 0 ||
        av_frame_get_buffer(silence.get(), 0) < 0)
        throw std::bad_alloc();
    av_samples_set_silence(silence->extended_data, 0, kSilenceFrameSamples, decoder.ch_layout.nb_channels,
                           decoder.sample_fmt);
    while (!stop_.load()) {
        // Times come from the total sample count, so rounding does not build up: at 48000 Hz,
        // after 2048 samples the time is anchor_ + 2048 × 1'000'000 / 48000 = anchor_ + 42'666 µs.
        std::int64_t time = anchor_ + samplesDelivered_ * kMicrosecondsPerSecond / decoder.sample_rate;
        samplesDelivered_ += kSilenceFrameSamples;
        if (!deliverAt(*silence, time)) return;
    }
}

bool DeviceReader::deliver(const AVFrame& frame) {
    if (device_->mediaType() == MediaType::audio) {
        if (!anchored_) {
            anchor_ = captureClockNow();
            anchored_ = true;
        }
        // Falls back to the stream's opened rate when the frame carries none.
        int rate = frame.sample_rate > 0 ? frame.sample_rate : source_.format.sampleRate;
        std::int64_t time = anchor_ + samplesDelivered_ * kMicrosecondsPerSecond / rate;
        samplesDelivered_ += frame.nb_samples;
        return deliverAt(frame, time);
    }

    AVRational timeBase = source_.input->streams[source_.streamIndex]->time_base;
    std::int64_t time;
    if (frame.best_effort_timestamp == AV_NOPTS_VALUE) {
        time = anchored_ ? nextTime_ : captureClockNow();
        if (!anchored_) {
            anchor_ = time;
            anchored_ = true;
        }
    } else {
        std::int64_t sourceTime = av_rescale_q(frame.best_effort_timestamp, timeBase, AVRational{1, 1'000'000});
        if (!anchored_) {
            anchor_ = captureClockNow();
            firstSourceTime_ = sourceTime;
            anchored_ = true;
        }
        // Later pictures keep the source's own spacing, shifted so that the first picture lands at
        // anchor_.
        time = anchor_ + (sourceTime - firstSourceTime_);
    }
    nextTime_ = time + picturePeriod();
    // Kept so continueAfterEnd() can repeat this picture once the source ends.
    if (!device_->isLive()) lastPicture_ = referenceFrame(&frame);
    return deliverAt(frame, time);
}

bool DeviceReader::deliverAt(const AVFrame& frame, std::int64_t time) {
    if (paced_ && device_->mediaType() == MediaType::video) {
        // Like a live camera, a paced picture source keeps to the clock. A camera holds a few
        // pictures for a reader that is briefly late; beyond that, a picture is stamped when
        // it is made, and the pictures after it follow.
        std::int64_t now = captureClockNow();
        // At 30 fps the period is 33'333 µs, so a picture 133'332 µs or more behind now is stamped
        // now; anchor_ moves by the same amount, so later source-timed pictures follow on from it.
        if (time + kHeldPictures * picturePeriod() <= now) {
            anchor_ += now - time;
            time = now;
        }
        nextTime_ = time + picturePeriod();
    }
    // A wait ended by a stop drops the frame; the stop check that follows also covers unpaced
    // delivery.
    if (paced_ && !waitUntil(time)) return false;
    if (stop_.load()) return false;
    onFrame_(frame, time);
    return true;
}

std::int64_t DeviceReader::picturePeriod() const {
    double rate = source_.format.frameRate > 0 ? source_.format.frameRate : 30.0;
    // With no known frame rate 30 fps is assumed, giving 33'333 µs.
    return static_cast<std::int64_t>(kMicrosecondsPerSecond / rate);
}

bool DeviceReader::waitUntil(std::int64_t time) {
    std::unique_lock lock(mutex_);
    // INT64_MAX means no deadline: sleep until stopped.
    if (time == INT64_MAX) {
        wake_.wait(lock, [this] { return stop_.load(); });
    } else {
        // The capture clock counts steady_clock microseconds since its epoch, so a capture time
        // converts straight back into a steady_clock time point.
        auto deadline = std::chrono::steady_clock::time_point(std::chrono::microseconds(time));
        wake_.wait_until(lock, deadline, [this] { return stop_.load(); });
    }
    return !stop_.load();
}

}  // namespace media::capture
