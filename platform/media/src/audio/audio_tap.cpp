/*
 * Converts each microphone frame with a libswresample context to planar float at the tap's rate
 * and channel count, gathers the result per channel, and calls the tap's block with buffers of
 * exactly the requested size. Every public entry point takes the tap's mutex, so installing,
 * removing, resetting and delivering never overlap. Delivery builds the resampler on the first
 * frame, and again whenever the remembered input no longer matches the frame. Installing, removing
 * and resetting drop the resampler and any partial sound, so the next frame starts a fresh
 * conversion.
 */
#include "audio_tap.hpp"

#include <cmath>
#include <new>

extern "C" {
#include <libavutil/opt.h>
}

namespace media {

namespace {

// The library's default layout for the channel count. The caller uninitialises it after use.
AVChannelLayout layoutFor(int channels) {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    return layout;
}

}  // namespace

// Replaces any earlier tap. Dropping the conversion means sound converted for the old format or
// size never reaches the new block.
void AudioTap::install(std::size_t bufferSize, AudioFormat format, AudioInputNode::TapBlock block) {
    std::lock_guard lock(mutex_);
    bufferSize_ = bufferSize;
    requested_ = format;
    block_ = std::move(block);
    resetConversion();
}

// Delivery takes the same mutex, so a delivery under way finishes before the block is cleared, and
// later ones find no block.
void AudioTap::remove() {
    std::lock_guard lock(mutex_);
    block_ = nullptr;
    resetConversion();
}

void AudioTap::reset() {
    std::lock_guard lock(mutex_);
    resetConversion();
}

// Called with the mutex held.
void AudioTap::resetConversion() {
    resampler_.reset();
    input_.forget();
    pending_.clear();
}

void AudioTap::deliver(const AVFrame& frame) {
    std::lock_guard lock(mutex_);
    // A zero buffer size would make handOnWholeBuffers loop forever on empty buffers, so it is
    // refused here. Empty frames carry nothing to convert.
    if (!block_ || bufferSize_ == 0 || frame.nb_samples <= 0) return;
    if (!prepareConversion(frame)) return;
    convert(frame);
    handOnWholeBuffers();
}

bool AudioTap::prepareConversion(const AVFrame& frame) {
    // Reuses the resampler while the input still matches the frame it was made for.
    if (resampler_ && input_.matches(frame)) return true;

    // A tap without a format of its own takes the microphone's.
    int rate = requested_.sampleRate > 0 ? static_cast<int>(std::lround(requested_.sampleRate)) : frame.sample_rate;
    int channels = requested_.channelCount > 0 ? requested_.channelCount : frame.ch_layout.nb_channels;
    // Without positive rates and channels nothing is remembered, so the frame is dropped and the
    // next frame tries again.
    if (rate <= 0 || channels <= 0 || frame.sample_rate <= 0) return false;

    // Pending sound in the old format may have another channel count, so it is dropped.
    resetConversion();
    AVChannelLayout outputLayout = layoutFor(channels);
    AVChannelLayout inputLayout{};
    if (av_channel_layout_copy(&inputLayout, &frame.ch_layout) < 0) throw std::bad_alloc();
    SwrContext* context = nullptr;
    int status = swr_alloc_set_opts2(&context, &outputLayout, AV_SAMPLE_FMT_FLTP, rate, &inputLayout,
                                     static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
    // Both layouts are released here, whether the allocation succeeded or not.
    av_channel_layout_uninit(&outputLayout);
    av_channel_layout_uninit(&inputLayout);
    if (status < 0 || !context) return false;
    // Owned from here on, so a failed swr_init frees it through the reset below.
    resampler_.reset(context);
    // Fewer channels are mixed without gain (stereo to mono is the average), as for 16-bit
    // output, so the converted sound never clips.
    av_opt_set_double(context, "rematrix_maxval", 1.0, 0);
    if (swr_init(context) < 0) {
        resampler_.reset();
        return false;
    }
    input_.remember(frame);
    output_ = AudioFormat{static_cast<double>(rate), channels};
    // One empty vector per output channel, e.g. two for stereo.
    pending_.assign(channels, {});
    return true;
}

void AudioTap::convert(const AVFrame& frame) {
    // The most output samples this input can yield, counting samples the resampler still holds.
    // Each channel grows by that much, then shrinks to what was actually converted.
    int capacity = swr_get_out_samples(resampler_.get(), frame.nb_samples);
    if (capacity <= 0) return;
    std::vector<float*> outputs;
    std::vector<std::size_t> starts;
    for (auto& channel : pending_) {
        starts.push_back(channel.size());
        channel.resize(channel.size() + capacity);
        outputs.push_back(channel.data() + starts.back());
    }
    int converted = swr_convert(resampler_.get(), reinterpret_cast<std::uint8_t**>(outputs.data()), capacity,
                                const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
    // A negative result counts as zero, so none of the room grown above is kept.
    for (std::size_t c = 0; c < pending_.size(); ++c) pending_[c].resize(starts[c] + std::max(converted, 0));
}

void AudioTap::handOnWholeBuffers() {
    // Every channel holds the same count, so the first one decides. E.g. with a size of 1024 and
    // 2500 pending, two buffers go out and 452 samples wait for the next frame.
    while (!pending_.empty() && pending_.front().size() >= bufferSize_) {
        AudioPCMBuffer buffer;
        buffer.format = output_;
        buffer.channels.reserve(pending_.size());
        for (auto& channel : pending_) {
            buffer.channels.emplace_back(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(bufferSize_));
            channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(bufferSize_));
        }
        // Runs with the mutex held, so installing, removing or resetting from inside the block
        // would wait on that same mutex.
        block_(buffer);
    }
}

}  // namespace media
