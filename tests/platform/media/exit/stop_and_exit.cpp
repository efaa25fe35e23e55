// Records a moment of sound, stops the recorder and returns from main without waiting for the
// recording's result: the file may still be finishing, and its finish may never be delivered,
// when the process ends. Nothing the recording holds may be left behind (LeakSanitizer). The
// microphone and the permissions come from the environment (QUIMBEL_MICROPHONE,
// QUIMBEL_PERMISSIONS=grant), the Documents folder from QUIMBEL_HOME.

#include <chrono>
#include <cstdio>
#include <exception>
#include <future>
#include <memory>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include "concurrency/actor.hpp"
#include "concurrency/task.hpp"
#include "foundation/file_manager.hpp"
#include "ostrev/simple_media_recorder.hpp"

namespace {

asio::awaitable<void> recordAMomentAndStop(std::shared_ptr<ostrev::SimpleMediaRecorder> recorder,
                                           foundation::URL target) {
    auto starting = recorder->startSimpleRecorder(target);
    co_await std::move(starting);  // the recording's future is dropped unheard
    auto waiting = concurrency::sleep(std::chrono::milliseconds(300));
    co_await std::move(waiting);
    auto stopping = recorder->stopSimpleRecorder();
    co_await std::move(stopping);
}

}  // namespace

int main() {
    try {
        const foundation::URL target =
            foundation::FileManager::defaultManager().documentsDirectory().appending("stop.mov");
        auto recording = recordAMomentAndStop(ostrev::SimpleMediaRecorder::make(), target);
        std::future<void> stopped = asio::co_spawn(concurrency::sharedPool(), std::move(recording), asio::use_future);
        if (stopped.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            std::fprintf(stderr, "the recorder did not stop\n");
            return 2;
        }
        stopped.get();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
