#include "device_source.hpp"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <sys/stat.h>

#include <fmt/format.h>

#include "media/capture_error.hpp"

namespace media::capture {

namespace {

int interruptRequested(void* opaque) {
    const auto& interrupt = *static_cast<const DeviceInterrupt*>(opaque);
    const std::atomic<bool>* stop = interrupt.stop.load();
    return interrupt.abandoned.load() || (stop && stop->load()) ? 1 : 0;
}

[[noreturn]] void fail(const DeviceAddress& address, const std::string& reason) {
    throw CaptureError(CaptureError::Code::deviceUnavailable,
                       std::string(deviceFormatName(address.format)) + ":" + address.url + ": " + reason);
}

CaptureFormat formatOf(const AVStream& stream, const AVCodecContext& decoder, MediaType mediaType) {
    CaptureFormat format;
    format.mediaType = mediaType;
    if (mediaType == MediaType::video) {
        format.width = decoder.width;
        format.height = decoder.height;
        AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
        format.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    } else {
        format.sampleRate = decoder.sample_rate;
        format.channelCount = decoder.ch_layout.nb_channels;
    }
    return format;
}

// Opens the device on the calling thread, however long that takes.
DeviceSource openNow(const DeviceAddress& address, MediaType mediaType, std::shared_ptr<DeviceInterrupt> interrupt) {
    const AVInputFormat* inputFormat = nullptr;
    std::string url = address.url;
    AVDictionary* options = nullptr;
    if (address.format == DeviceFormat::file) {
        struct stat status{};
        if (::stat(address.url.c_str(), &status) != 0) fail(address, std::strerror(errno));
        if (!S_ISREG(status.st_mode)) fail(address, "not a regular file");
        // Only the file protocol: the path can never name another protocol.
        url = "file:" + address.url;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
    } else {
        std::string name(deviceFormatName(address.format));
        inputFormat = av_find_input_format(name.c_str());
        if (!inputFormat) fail(address, "this FFmpeg has no " + name + " input");
    }

    DeviceSource source;
    source.interrupt = std::move(interrupt);
    AVFormatContext* context = avformat_alloc_context();
    if (!context) throw std::bad_alloc();
    context->interrupt_callback = AVIOInterruptCB{interruptRequested, source.interrupt.get()};
    int status = avformat_open_input(&context, url.c_str(), inputFormat, &options);
    av_dict_free(&options);
    if (status < 0) fail(address, ffmpegErrorText(status));  // the context is freed on failure

    source.input.reset(context);
    // Files and lavfi graphs say their frame rate only once a few frames have been read.
    if (address.format == DeviceFormat::file || address.format == DeviceFormat::lavfi) {
        status = avformat_find_stream_info(context, nullptr);
        if (status < 0) fail(address, ffmpegErrorText(status));
    }

    AVMediaType type = mediaType == MediaType::video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    const AVCodec* codec = nullptr;
    source.streamIndex = av_find_best_stream(context, type, -1, -1, &codec, 0);
    if (source.streamIndex < 0 || !codec)
        fail(address, std::string("no ") + std::string(mediaTypeName(mediaType)) + " stream");

    AVStream* stream = context->streams[source.streamIndex];
    source.decoder.reset(avcodec_alloc_context3(codec));
    if (!source.decoder) throw std::bad_alloc();
    status = avcodec_parameters_to_context(source.decoder.get(), stream->codecpar);
    if (status >= 0) {
        source.decoder->pkt_timebase = stream->time_base;
        status = avcodec_open2(source.decoder.get(), codec, nullptr);
    }
    if (status < 0) fail(address, "cannot decode: " + ffmpegErrorText(status));

    source.format = formatOf(*stream, *source.decoder, mediaType);
    if (mediaType == MediaType::video && (source.format.width <= 0 || source.format.height <= 0))
        fail(address, "the picture has no size");
    if (mediaType == MediaType::audio && (source.format.sampleRate <= 0 || source.format.channelCount <= 0))
        fail(address, "the sound has no sample rate or channels");
    return source;
}

// One opening, shared by the thread that opens and the one that waits for it.
struct OpeningAttempt {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    std::optional<DeviceSource> source;
    std::exception_ptr error;
};

}  // namespace

// Some inputs block inside calls that never ask the interrupt callback (PulseAudio connecting, a
// V4L2 driver, a graph that paces its pictures). So the device opens on a thread of its own and
// the caller waits a limited time; an opening that finishes after the caller gave up is closed
// again by its thread.
DeviceSource openDeviceSource(const DeviceAddress& address, MediaType mediaType,
                              const std::atomic<bool>* stop) {
    initialiseFFmpeg();
    auto interrupt = std::make_shared<DeviceInterrupt>();
    auto attempt = std::make_shared<OpeningAttempt>();
    std::thread([attempt, interrupt, address, mediaType] {
        std::optional<DeviceSource> source;
        std::exception_ptr error;
        try {
            source = openNow(address, mediaType, interrupt);
        } catch (...) {
            error = std::current_exception();
        }
        std::unique_lock lock(attempt->mutex);
        attempt->done = true;
        if (attempt->abandoned) {
            lock.unlock();
            return;  // `source` closes here, without a caller
        }
        attempt->source = std::move(source);
        attempt->error = error;
        attempt->finished.notify_all();
    }).detach();

    std::unique_lock lock(attempt->mutex);
    if (!attempt->finished.wait_for(lock, kDeviceOpeningTimeout, [&attempt] { return attempt->done; })) {
        attempt->abandoned = true;
        interrupt->abandoned = true;  // FFmpeg's calls that ask give up at once
        fail(address, fmt::format("did not open within {} seconds", kDeviceOpeningTimeout.count()));
    }
    if (attempt->error) std::rethrow_exception(attempt->error);
    DeviceSource source = std::move(*attempt->source);
    source.interrupt->stop = stop;
    return source;
}

}  // namespace media::capture
