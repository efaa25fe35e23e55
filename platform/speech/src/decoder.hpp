#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "speech_model.hpp"

struct ps_decoder_s;

namespace speech::detail {

// PocketSphinx could not load the model or failed while decoding.
class DecoderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One PocketSphinx decoder: loading it takes a second or two, so decoders are lent from one
// recognizer to the next (DecoderPool) and decode one utterance after another. Its running
// normalisation of the sound adapts from each utterance to the next. Used from one thread at
// a time.
class Decoder {
public:
    // Throws DecoderError when a file is missing or unreadable, or PocketSphinx refuses it.
    explicit Decoder(const SpeechModel& model);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    void startUtterance();
    // 16 kHz mono samples.
    void process(std::span<const std::int16_t> samples);
    // The best transcription so far (partial during the utterance, final after it ended).
    std::string hypothesis() const;
    void endUtterance();
    bool inUtterance() const { return inUtterance_; }

    // The voice-activity detector's state after the audio processed so far: whether it hears
    // speech. It says speech has ended only after speechEndDelay() of silence.
    bool inSpeech() const;
    // The silence the detector waits for before it says speech has ended, in 16 kHz samples.
    std::size_t speechEndDelay() const { return speechEndDelay_; }

private:
    ps_decoder_s* decoder_ = nullptr;
    bool inUtterance_ = false;
    std::size_t speechEndDelay_ = 0;
};

}  // namespace speech::detail
