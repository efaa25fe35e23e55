#pragma once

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

// One PocketSphinx decoder: loading it takes about half a second, so a recognizer keeps one
// and decodes one utterance after another with it. Used from one thread at a time.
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

private:
    ps_decoder_s* decoder_ = nullptr;
    bool inUtterance_ = false;
};

}  // namespace speech::detail
