#include "decoder_pool.hpp"

#include <thread>

#include "foundation/logger.hpp"

namespace speech::detail {

namespace {

const foundation::Logger& log() {
    // Never destroyed: the loading thread may log during exit.
    static const auto* logger = new foundation::Logger("Platform", "SpeechRecognizer");
    return *logger;
}

}  // namespace

DecoderPool& DecoderPool::shared() {
    // Never destroyed: recognizers give their decoders back from any thread, also during exit.
    static auto* pool = new DecoderPool();
    return *pool;
}

DecoderPool::Shelf& DecoderPool::shelfLocked(const SpeechModel& model) {
    for (auto& shelf : shelves_)
        if (shelf->model == model) return *shelf;
    shelves_.push_back(std::make_unique<Shelf>());
    shelves_.back()->model = model;
    return *shelves_.back();
}

void DecoderPool::borrow(const SpeechModel& model, Receiver receive) {
    std::unique_ptr<Decoder> decoder;
    {
        std::lock_guard lock(mutex_);
        Shelf& shelf = shelfLocked(model);
        if (shelf.idle.empty()) {
            shelf.waiting.push_back(std::move(receive));
            if (!shelf.loading) loadLocked(shelf);
            return;
        }
        decoder = std::move(shelf.idle.back());
        shelf.idle.pop_back();
    }
    receive(std::move(decoder));
}

void DecoderPool::giveBack(const SpeechModel& model, std::unique_ptr<Decoder> decoder) {
    if (!decoder) return;
    Receiver waiting;
    {
        std::lock_guard lock(mutex_);
        Shelf& shelf = shelfLocked(model);
        if (shelf.waiting.empty()) {
            shelf.idle.push_back(std::move(decoder));
            return;
        }
        waiting = std::move(shelf.waiting.front());
        shelf.waiting.pop_front();
    }
    waiting(std::move(decoder));
}

void DecoderPool::loadLocked(Shelf& shelf) {
    shelf.loading = true;
    loads_.push_back(shelf.model);
    if (!loaderStarted_) {
        loaderStarted_ = true;
        // The loading thread lives as long as the process and is never joined: nothing waits
        // for a model to load except the borrowers it hands the decoder to.
        std::thread([this] { runLoads(); }).detach();
    }
    loadRequested_.notify_one();
}

void DecoderPool::runLoads() {
    while (true) {
        SpeechModel model;
        {
            std::unique_lock lock(mutex_);
            loadRequested_.wait(lock, [this] { return !loads_.empty(); });
            model = std::move(loads_.front());
            loads_.pop_front();
        }
        std::unique_ptr<Decoder> decoder;
        try {
            decoder = std::make_unique<Decoder>(model);
        } catch (const DecoderError& error) {
            log().error("Speech recognition is not available: %s", error.what());
        }
        loaded(model, std::move(decoder));
    }
}

// A decoder goes to the first borrower waiting; when more wait, the next one loads. A failure
// reaches every borrower waiting for the model.
void DecoderPool::loaded(const SpeechModel& model, std::unique_ptr<Decoder> decoder) {
    std::deque<Receiver> receivers;
    {
        std::lock_guard lock(mutex_);
        Shelf& shelf = shelfLocked(model);
        shelf.loading = false;
        if (!decoder) {
            receivers.swap(shelf.waiting);
        } else if (!shelf.waiting.empty()) {
            receivers.push_back(std::move(shelf.waiting.front()));
            shelf.waiting.pop_front();
            if (!shelf.waiting.empty()) loadLocked(shelf);
        } else {
            shelf.idle.push_back(std::move(decoder));
        }
    }
    if (decoder) {
        receivers.front()(std::move(decoder));
        return;
    }
    for (auto& receive : receivers) receive(nullptr);
}

}  // namespace speech::detail
