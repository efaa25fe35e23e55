/*
 * Turns planar float PCM buffers of any rate and channel count into 16 kHz mono signed 16-bit
 * samples with libswresample, and appends them to a caller's vector. convert() checks the buffer,
 * calls prepare() to reuse or build a resampler for the buffer's format, and then runs it. flush()
 * drains the samples the resampler holds back and drops it, so the next convert() builds a fresh
 * one. The resampler and `input_`, the format it was built for, are the state these methods share.
 */
#include "audio_converter.hpp"

#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace speech::detail {

// swr_free takes a pointer to the pointer, so it is handed the address of this local copy.
void AudioConverter::Deleter::operator()(SwrContext* context) const { swr_free(&context); }

AudioConverter::AudioConverter() = default;
AudioConverter::~AudioConverter() = default;

bool AudioConverter::prepare(const media::AudioFormat& format) {
    // A resampler is reused only when the format is unchanged.
    if (resampler_ && format == input_) return true;
    // A fractional rate is rounded, so 44100.0 becomes 44100, while 0.4 becomes 0 and is refused.
    int rate = static_cast<int>(std::lround(format.sampleRate));
    if (rate <= 0 || format.channelCount <= 0) return false;

    AVChannelLayout inputLayout{};
    AVChannelLayout outputLayout = AV_CHANNEL_LAYOUT_MONO;
    // The default layout for the channel count is the source of the downmix to mono.
    av_channel_layout_default(&inputLayout, format.channelCount);
    SwrContext* context = nullptr;
    // FLTP is planar float, one plane per channel, which matches the per-channel pointers
    // convert() passes in.
    int status = swr_alloc_set_opts2(&context, &outputLayout, AV_SAMPLE_FMT_S16, kRecognizerSampleRate, &inputLayout,
                                     AV_SAMPLE_FMT_FLTP, rate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    if (status < 0 || !context) return false;
    // The context is owned before swr_init, so a failed init frees it through the deleter and
    // leaves no resampler; the next call then tries again.
    resampler_.reset(context);
    if (swr_init(context) < 0) {
        resampler_.reset();
        return false;
    }
    // `input_` changes only after success; while there is no resampler, the check in prepare()
    // ignores a stale value.
    input_ = format;
    return true;
}

void AudioConverter::convert(const media::AudioPCMBuffer& buffer, std::vector<std::int16_t>& output) {
    const std::size_t frames = buffer.frameLength();
    // An empty buffer, or one whose channel count disagrees with its format, appends nothing.
    if (frames == 0 || static_cast<int>(buffer.channels.size()) != buffer.format.channelCount) return;
    for (const auto& channel : buffer.channels)
        if (channel.size() != frames) return;
    // A change of format mid-stream: the old resampler hands out what it holds back first.
    if (resampler_ && !(buffer.format == input_)) flush(output);
    if (!prepare(buffer.format)) return;

    std::vector<const std::uint8_t*> inputs;
    for (const auto& channel : buffer.channels) inputs.push_back(reinterpret_cast<const std::uint8_t*>(channel.data()));
    // This is an upper bound: the input frames plus whatever the resampler still holds back.
    int capacity = swr_get_out_samples(resampler_.get(), static_cast<int>(frames));
    if (capacity <= 0) return;
    std::size_t start = output.size();
    // The vector grows to the bound and is then cut to what was really written; an error count
    // below zero cuts it back to `start`.
    output.resize(start + static_cast<std::size_t>(capacity));
    auto* target = reinterpret_cast<std::uint8_t*>(output.data() + start);
    int converted = swr_convert(resampler_.get(), &target, capacity, inputs.data(), static_cast<int>(frames));
    output.resize(start + static_cast<std::size_t>(std::max(converted, 0)));
}

void AudioConverter::flush(std::vector<std::int16_t>& output) {
    if (!resampler_) return;
    // Asking with no input gives the size of what is held back; converting with a null input
    // drains it.
    int capacity = swr_get_out_samples(resampler_.get(), 0);
    if (capacity > 0) {
        std::size_t start = output.size();
        output.resize(start + static_cast<std::size_t>(capacity));
        auto* target = reinterpret_cast<std::uint8_t*>(output.data() + start);
        int converted = swr_convert(resampler_.get(), &target, capacity, nullptr, 0);
        output.resize(start + static_cast<std::size_t>(std::max(converted, 0)));
    }
    // Dropping the resampler keeps the old format's leftovers out of the next stream.
    resampler_.reset();
}

}  // namespace speech::detail
