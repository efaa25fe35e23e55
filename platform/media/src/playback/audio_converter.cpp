/*
 * Converts decoded sound to interleaved float at AudioOutput's rate through a resampler. The
 * resampler is rebuilt only when input_ finds that a frame differs from the one it was built for.
 * Mono is resampled as one channel and copied into both output channels; any other layout is mixed
 * to stereo by the resampler.
 */
#include "audio_converter.hpp"

#include "media/audio_output.hpp"
#include "media/media_error.hpp"

namespace media::playback {

void AudioConverter::configure(const AVFrame& frame) {
    if (resampler_ && input_.matches(frame)) return;
    input_.remember(frame);
    const AVChannelLayout& layout = frame.ch_layout;

    // A file that does not name its channels has them in the usual order for their count.
    AVChannelLayout usable{};
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&usable, layout.nb_channels);
    } else {
        av_channel_layout_copy(&usable, &layout);
    }
    // Mono stays one channel in the resampler, so run() must duplicate each sample.
    mono_ = usable.nb_channels == 1;
    AVChannelLayout outputLayout{};
    av_channel_layout_default(&outputLayout, mono_ ? 1 : 2);
    SwrContext* context = nullptr;
    const bool ready = swr_alloc_set_opts2(&context, &outputLayout, AV_SAMPLE_FMT_FLT, AudioOutput::sampleRate, &usable,
                                           static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0,
                                           nullptr) >= 0 &&
                       swr_init(context) >= 0;
    // usable was filled on both branches, so it is freed whether or not the build succeeded.
    av_channel_layout_uninit(&usable);
    if (!ready) {
        swr_free(&context);
        resampler_.reset();
        throw MediaError(MediaError::cannotOpen, "The sound cannot be converted for the output");
    }
    resampler_.reset(context);
}

void AudioConverter::convert(const AVFrame& frame, std::vector<float>& samples) {
    configure(frame);
    run(frame.extended_data, frame.nb_samples, samples);
}

void AudioConverter::flush(std::vector<float>& samples) {
    // With no resampler nothing has been converted. A null input asks swr_convert for what it
    // still buffers.
    if (resampler_) run(nullptr, 0, samples);
}

void AudioConverter::reset() {
    resampler_.reset();
    input_.forget();
}

void AudioConverter::run(const std::uint8_t* const* input, int inputFrames, std::vector<float>& samples) {
    // This bound covers the input plus the resampler's buffered samples, so converted_ is large
    // enough for swr_convert.
    const int capacity = swr_get_out_samples(resampler_.get(), inputFrames);
    if (capacity <= 0) return;
    const int outputChannels = mono_ ? 1 : 2;
    converted_.resize(static_cast<std::size_t>(capacity) * outputChannels);
    auto* output = reinterpret_cast<std::uint8_t*>(converted_.data());
    const int produced =
        swr_convert(resampler_.get(), &output, capacity, const_cast<const std::uint8_t**>(input), inputFrames);
    // Zero frames, with everything still buffered, or an error code appends nothing.
    if (produced <= 0) return;
    const auto count = static_cast<std::size_t>(produced);
    if (mono_) {
        samples.reserve(samples.size() + count * AudioOutput::channelCount);
        for (std::size_t i = 0; i < count; ++i) {
            samples.push_back(converted_[i]);
            samples.push_back(converted_[i]);
        }
    } else {
        // Stereo output is already interleaved, two floats a frame, so count × 2 samples are
        // copied.
        samples.insert(samples.end(), converted_.begin(), converted_.begin() + static_cast<std::ptrdiff_t>(count * 2));
    }
}

}  // namespace media::playback
