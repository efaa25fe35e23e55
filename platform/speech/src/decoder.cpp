/*
 * Wraps one PocketSphinx decoder. The constructor checks the model files, builds a configuration
 * from their paths, derives the detector's hang-over in 16 kHz samples and frees its
 * configuration. After that, callers run startUtterance, then process as often as needed, then
 * endUtterance, and may read hypothesis at any point. `inUtterance_` follows this cycle so the
 * destructor can close an open utterance. Failures throw DecoderError.
 */
#include "decoder.hpp"

#include <fstream>
#include <mutex>

extern "C" {
#include <pocketsphinx.h>
#include <sphinxbase/err.h>
}

namespace speech::detail {

namespace {

// What the acoustic model hears.
constexpr std::size_t kSampleRate = 16000;

// PocketSphinx writes pages of progress to standard error; the recognizer reports failures
// itself.
void silencePocketSphinx() {
    static std::once_flag once;
    // The log setting is global to the library, so it is set once per process.
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

void requireReadable(const std::filesystem::path& path, const std::string& what) {
    std::error_code error;
    // A filesystem error makes exists() return false through the error code, and the path is
    // reported as missing.
    if (!std::filesystem::exists(path, error)) throw DecoderError(what + " " + path.string() + " does not exist");
    // Readability is tested only for regular files; any other path that exists, such as a
    // directory, passes on existence alone.
    if (std::filesystem::is_regular_file(path, error) && !std::ifstream(path, std::ios::binary))
        throw DecoderError(what + " " + path.string() + " cannot be read");
}

}  // namespace

Decoder::Decoder(const SpeechModel& model) {
    silencePocketSphinx();
    requireReadable(model.acousticModel, "the acoustic model");
    requireReadable(model.dictionary, "the dictionary");
    if (model.grammar) requireReadable(*model.grammar, "the grammar");
    if (model.languageModel) requireReadable(*model.languageModel, "the language model");

    const std::string hmm = model.acousticModel.string();
    const std::string dictionary = model.dictionary.string();
    // A grammar wins when both are given; with neither, an empty path goes to -lm.
    const std::string search = model.grammar ? model.grammar->string() : model.languageModel.value_or("").string();
    // Arguments are handed over one by one, never through a shell or a command line.
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", dictionary.c_str(),
                                   model.grammar ? "-jsgf" : "-lm", search.c_str(), nullptr);
    if (!config) throw DecoderError("PocketSphinx refused the settings for " + model.description());
    decoder_ = ps_init(config);
    if (decoder_) {
        // The detector's hang-over, in frames of its frame rate.
        const auto frames = cmd_ln_int32_r(config, "-vad_postspeech");
        const auto frameRate = cmd_ln_int32_r(config, "-frate");
        // Example: a hang-over of 50 frames at 100 frames per second gives 50 × 16000 / 100 = 8000
        // samples, half a second; if either value is not positive, the delay stays 0.
        if (frames > 0 && frameRate > 0)
            speechEndDelay_ = static_cast<std::size_t>(frames) * kSampleRate / static_cast<std::size_t>(frameRate);
    }
    cmd_ln_free_r(config);  // the decoder keeps its own reference
    if (!decoder_) throw DecoderError("PocketSphinx cannot load " + model.description());
}

Decoder::~Decoder() {
    // An open utterance is closed before the decoder is freed, and its result is ignored.
    if (inUtterance_) ps_end_utt(decoder_);
    ps_free(decoder_);
}

void Decoder::startUtterance() {
    if (ps_start_utt(decoder_) < 0) throw DecoderError("PocketSphinx cannot start an utterance");
    // This is set only when the start succeeded.
    inUtterance_ = true;
}

void Decoder::process(std::span<const std::int16_t> samples) {
    if (samples.empty()) return;
    // The two FALSE flags ask the decoder to search as the audio arrives and not to treat this
    // call as the whole utterance.
    if (ps_process_raw(decoder_, samples.data(), samples.size(), FALSE, FALSE) < 0)
        throw DecoderError("PocketSphinx cannot decode the audio");
}

std::string Decoder::hypothesis() const {
    std::int32_t score = 0;
    // The score is not used.
    const char* text = ps_get_hyp(decoder_, &score);
    return text ? std::string(text) : std::string();
}

bool Decoder::inSpeech() const { return ps_get_in_speech(decoder_) != 0; }

void Decoder::endUtterance() {
    // The flag is cleared before the call, so even after a failed end, neither the destructor nor
    // a later caller tries to end this utterance again.
    inUtterance_ = false;
    if (ps_end_utt(decoder_) < 0) throw DecoderError("PocketSphinx cannot end the utterance");
}

}  // namespace speech::detail
