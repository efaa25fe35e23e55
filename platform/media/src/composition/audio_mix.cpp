/*
 * Mixes a composition's audio tracks into a buffer of planar float stereo. mixAudio allocates
 * zeroed channels of the requested length. For each segment, addSegment decodes the source stream,
 * converts it through a Resampler to stereo float at the mix rate, and adds only the samples that
 * fall inside the segment's source range, at the matching offset in the target. Overlapping
 * segments add together, and the result is clamped to [-1, 1] only after every segment has been
 * added.
 */
#include "audio_mix.hpp"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "media/media_error.hpp"
#include "export_decoding.hpp"

namespace media::composition {

namespace {

constexpr int kChannels = 2;

// Rounds to the nearest sample: 1.5 s at 48000 Hz gives sample 72000.
std::int64_t sampleAt(Time time, int sampleRate) { return std::llround(time.seconds() * sampleRate); }

// Converts a source's frames to the mix's format.
class Resampler {
public:
    Resampler(const AVCodecContext& source, int sampleRate) {
        AVChannelLayout input{};
        // When the channel order is unspecified, the default layout for the stream's channel count
        // is used, with at least one channel.
        if (source.ch_layout.order != AV_CHANNEL_ORDER_UNSPEC) {
            av_channel_layout_copy(&input, &source.ch_layout);
        } else {
            av_channel_layout_default(&input, std::max(source.ch_layout.nb_channels, 1));
        }
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* context = nullptr;
        int status = swr_alloc_set_opts2(&context, &stereo, AV_SAMPLE_FMT_FLTP, sampleRate, &input, source.sample_fmt,
                                         source.sample_rate, 0, nullptr);
        av_channel_layout_uninit(&input);
        context_.reset(context);
        if (status < 0 || !context_) fail(status);
        if (source.ch_layout.nb_channels == 1) {
            // A mono sound plays at its full level on both sides (not 3 dB down, as a centre
            // channel spread over two would).
            const double bothSides[kChannels] = {1.0, 1.0};
            // The stride of 1 lays out one coefficient per output channel for the single input
            // channel. It must be set before swr_init.
            status = swr_set_matrix(context_.get(), bothSides, 1);
            if (status < 0) fail(status);
        }
        status = swr_init(context_.get());
        if (status < 0) fail(status);
    }

    // Converts `frame` (or, without one, what the resampler still holds) and hands the samples
    // to `take(left, right, count)`.
    template <typename Take>
    void convert(const AVFrame* frame, Take&& take) {
        // A null frame flushes out the samples the resampler still buffers.
        const int inputCount = frame ? frame->nb_samples : 0;
        // swr_get_out_samples gives an upper bound on the output size. When it is zero or less,
        // there is nothing to produce and take is not called.
        const int capacity = swr_get_out_samples(context_.get(), inputCount);
        if (capacity <= 0) return;
        for (auto& channel : buffer_) channel.resize(static_cast<std::size_t>(capacity));
        std::uint8_t* outputs[kChannels] = {reinterpret_cast<std::uint8_t*>(buffer_[0].data()),
                                            reinterpret_cast<std::uint8_t*>(buffer_[1].data())};
        const int count = swr_convert(context_.get(), outputs, capacity,
                                      frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                                      inputCount);
        if (count < 0) fail(count);
        if (count > 0) take(buffer_[0].data(), buffer_[1].data(), count);
    }

private:
    [[noreturn]] static void fail(int status) {
        throw MediaError(MediaError::exportFailed, "Cannot resample sound: " + capture::ffmpegErrorText(status));
    }

    capture::ResamplerPtr context_;
    std::vector<float> buffer_[kChannels];
};

// Adds the segment's part of its source into `mix`.
void addSegment(const CompositionTrackSegment& segment, AudioMix& mix) {
    const int rate = mix.sampleRate;
    // Start and duration are each rounded separately, so the source span is exactly as many
    // samples as the duration alone would give. For example, a source range of 2.0 s lasting 0.5 s
    // at 48000 Hz covers samples 96000 to 120000.
    const std::int64_t sourceStart = sampleAt(segment.sourceRange.start(), rate);
    const std::int64_t sourceEnd = sourceStart + sampleAt(segment.sourceRange.duration(), rate);
    const std::int64_t targetStart = sampleAt(segment.target.start(), rate);
    const auto mixLength = static_cast<std::int64_t>(mix.channels[0].size());

    decoding::StreamDecoder decoder(segment.source.asset()->url().path(), segment.source.info().streamIndex,
                                    exportDecoding());
    Resampler resampler(decoder.context(), rate);
    // position counts converted samples at the mix rate, starting from zero, so sample indices
    // line up with sourceStart and sourceEnd.
    std::int64_t position = 0;  // samples of the source converted so far
    auto take = [&](const float* left, const float* right, int count) {
        // Only the overlap with the source range is added. With position 95000, count 2048 and
        // sourceStart 96000, samples 96000 to 97048 are added; they come from buffer index 1000
        // onward and land at targetStart and later.
        const std::int64_t from = std::max(position, sourceStart);
        const std::int64_t to = std::min(position + count, sourceEnd);
        for (std::int64_t sample = from; sample < to; ++sample) {
            const std::int64_t target = targetStart + (sample - sourceStart);
            // Samples that fall outside the mix length are dropped rather than extending the
            // buffer.
            if (target < 0 || target >= mixLength) continue;
            mix.channels[0][target] += left[sample - position];
            mix.channels[1][target] += right[sample - position];
        }
        position += count;
    };

    capture::FramePtr frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    // Decoding stops as soon as enough samples have been converted, so a source is not decoded to
    // its end unless the range needs it.
    while (position < sourceEnd && decoder.next(frame.get())) {
        resampler.convert(frame.get(), take);
        av_frame_unref(frame.get());
    }
    // The flush is needed only when the decoded frames fell short of sourceEnd.
    if (position < sourceEnd) resampler.convert(nullptr, take);
}

}  // namespace

AudioMix mixAudio(const Composition& composition, std::int64_t length, int sampleRate) {
    AudioMix mix;
    mix.sampleRate = sampleRate;
    // A negative length gives empty channels.
    mix.channels.assign(kChannels, std::vector<float>(static_cast<std::size_t>(std::max<std::int64_t>(length, 0))));
    for (const auto& track : composition.tracks(MediaType::audio)) {
        for (const CompositionTrackSegment& segment : track->segments()) addSegment(segment, mix);
    }
    for (auto& channel : mix.channels) {
        // Clamping happens after all tracks are summed, so overlapping segments clip only in the
        // final result.
        for (float& sample : channel) sample = std::clamp(sample, -1.0f, 1.0f);
    }
    return mix;
}

}  // namespace media::composition
