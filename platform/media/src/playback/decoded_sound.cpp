/*
 * The audio stream of a file is read frame by frame, and each frame is converted into interleaved
 * float samples appended to one vector. The length cap is checked after every frame, so an
 * overlong file fails without being decoded in full.
 */
#include "decoded_sound.hpp"

#include "audio_converter.hpp"
#include "media/audio_output.hpp"
#include "media/media_error.hpp"
#include "../decoding/stream_decoder.hpp"

namespace media::playback {

namespace {
// The cap is ten minutes: 10 × 60 seconds times the output's sample rate, in frames.
constexpr std::size_t kLongestSoundFrames = std::size_t{10} * 60 * AudioOutput::sampleRate;
constexpr std::size_t kLongestSoundSamples = kLongestSoundFrames * AudioOutput::channelCount;
}  // namespace

std::vector<float> decodeWholeSound(const std::filesystem::path& path) {
    decoding::StreamDecoder reader(path, AVMEDIA_TYPE_AUDIO, decoding::DecoderOptions{});
    AudioConverter converter;
    capture::FramePtr frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    std::vector<float> samples;
    while (reader.next(frame.get())) {
        converter.convert(*frame, samples);
        // The frame is unreferenced so the same allocation can be filled again by the next read.
        av_frame_unref(frame.get());
        // Because the check runs after each frame, decoding stops as soon as the samples pass the
        // cap.
        if (samples.size() > kLongestSoundSamples) {
            throw MediaError(MediaError::cannotOpen,
                             "The sound of " + path.filename().string() + " is longer than ten minutes");
        }
    }
    // The flush adds samples the converter still holds after the last frame; the cap is not
    // checked again here.
    converter.flush(samples);
    if (samples.empty()) {
        throw MediaError(MediaError::cannotOpen, "The file " + path.filename().string() + " holds no sound");
    }
    return samples;
}

}  // namespace media::playback
