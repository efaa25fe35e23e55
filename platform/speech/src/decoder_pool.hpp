#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "decoder.hpp"
#include "speech_model.hpp"

namespace speech::detail {

// The process's decoders, by model. Loading a model takes a second or two, so it is loaded
// once, in the background, and the decoder is lent: a recognizer borrows one for its life and
// gives it back, and the next recognizer of that model gets it at once. Recognizers that live
// at the same time each get a decoder of their own. Made on first use and never destroyed, so
// a decoder given back during exit still finds it. Safe to use from any thread.
class DecoderPool {
public:
    // Receives a borrowed decoder, or nullptr when the model cannot be loaded.
    using Receiver = std::function<void(std::unique_ptr<Decoder> decoder)>;

    static DecoderPool& shared();

    // Hands a decoder of `model` to `receive`: on this thread when one is idle, otherwise on
    // the loading thread once one has loaded (or failed to). A model that failed is tried
    // again by the next borrower.
    void borrow(const SpeechModel& model, Receiver receive);
    // Takes a decoder back; it must be between utterances.
    void giveBack(const SpeechModel& model, std::unique_ptr<Decoder> decoder);

private:
    struct Shelf {
        SpeechModel model;
        std::vector<std::unique_ptr<Decoder>> idle;
        std::deque<Receiver> waiting;
        bool loading = false;
    };

    DecoderPool() = default;
    Shelf& shelfLocked(const SpeechModel& model);
    void loadLocked(Shelf& shelf);
    void runLoads();
    void loaded(const SpeechModel& model, std::unique_ptr<Decoder> decoder);

    std::mutex mutex_;
    std::condition_variable loadRequested_;
    std::deque<std::unique_ptr<Shelf>> shelves_;
    std::deque<SpeechModel> loads_;
    bool loaderStarted_ = false;
};

}  // namespace speech::detail
