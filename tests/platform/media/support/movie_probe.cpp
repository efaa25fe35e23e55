/*
 * Reads a movie with libavformat into a MovieProbe and writes sine-tone WAV files for tests that
 * need a recorded sound. probeMovie opens the file, takes the first video and first audio stream
 * it finds, then reads every packet to count the video ones, and closes the context on each path
 * that opened it. writeToneWav builds the 44-byte RIFF header field by field with put and appends
 * the samples.
 */
#include "movie_probe.hpp"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// The tag's lowest byte comes first: 0x64636261 gives "abcd".
std::string fourCC(std::uint32_t tag) {
    std::string text;
    for (int shift = 0; shift < 32; shift += 8) text += static_cast<char>((tag >> shift) & 0xff);
    return text;
}

double seconds(std::int64_t value, AVRational timeBase) {
    // A missing timestamp counts as 0; otherwise ticks times the time base, so 90000 ticks at
    // 1/90000 is 1 s.
    return value == AV_NOPTS_VALUE ? 0 : static_cast<double>(value) * av_q2d(timeBase);
}

template <typename T>
void put(std::ofstream& out, T value) {
    // Writes the value's bytes in the machine's byte order.
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

std::optional<MovieProbe> probeMovie(const std::filesystem::path& path) {
    AVFormatContext* context = nullptr;
    // The "file:" prefix makes libavformat treat the whole path as a local file, even one
    // containing a colon.
    std::string url = "file:" + path.string();
    if (avformat_open_input(&context, url.c_str(), nullptr, nullptr) < 0) return std::nullopt;
    if (avformat_find_stream_info(context, nullptr) < 0) {
        avformat_close_input(&context);
        return std::nullopt;
    }
    MovieProbe probe;
    probe.format = context->iformat->name;
    // Duration is in AV_TIME_BASE units, so 2500000 becomes 2.5 s.
    probe.duration = context->duration == AV_NOPTS_VALUE ? 0 : static_cast<double>(context->duration) / AV_TIME_BASE;
    for (unsigned index = 0; index < context->nb_streams; ++index) {
        const AVStream& stream = *context->streams[index];
        const AVCodecParameters& parameters = *stream.codecpar;
        // Only the first stream of each kind is kept; later video or audio streams are skipped.
        if (parameters.codec_type == AVMEDIA_TYPE_VIDEO && !probe.video) {
            probe.video = MovieProbe::Video{avcodec_get_name(parameters.codec_id),
                                            fourCC(parameters.codec_tag),
                                            parameters.width,
                                            parameters.height,
                                            seconds(stream.duration, stream.time_base),
                                            0};
        } else if (parameters.codec_type == AVMEDIA_TYPE_AUDIO && !probe.audio) {
            probe.audio = MovieProbe::Audio{avcodec_get_name(parameters.codec_id), parameters.sample_rate,
                                            seconds(stream.duration, stream.time_base)};
        }
    }
    AVPacket* packet = av_packet_alloc();
    // Reads to the end of the file, so `frames` counts packets of the first video stream's type
    // across every video stream, not decoded frames.
    while (av_read_frame(context, packet) >= 0) {
        if (probe.video && context->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            ++probe.video->frames;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    return probe;
}

void writeToneWav(const std::filesystem::path& path, double seconds, int sampleRate) {
    // Truncates: 1.5 s at 16000 Hz gives 24000 samples, 48000 data bytes and a RIFF size of 36 +
    // 48000.
    auto count = static_cast<std::uint32_t>(seconds * sampleRate);
    std::vector<std::int16_t> samples(count);
    for (std::uint32_t i = 0; i < count; ++i)
        samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 440.0 * i / sampleRate));
    std::ofstream out(path, std::ios::binary);
    std::uint32_t dataBytes = count * 2;
    out.write("RIFF", 4);
    // The RIFF size counts everything after its own field: the 36 header bytes that follow plus
    // the data.
    put<std::uint32_t>(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put<std::uint32_t>(out, 16);
    put<std::uint16_t>(out, 1);  // PCM
    put<std::uint16_t>(out, 1);  // mono
    put<std::uint32_t>(out, sampleRate);
    // Byte rate, then block alignment: one 16-bit mono sample is 2 bytes.
    put<std::uint32_t>(out, sampleRate * 2);
    put<std::uint16_t>(out, 2);
    put<std::uint16_t>(out, 16);
    out.write("data", 4);
    put<std::uint32_t>(out, dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
}
