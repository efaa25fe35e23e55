// Records a moment of sound, prints the recording's URL and returns from main while the
// recorder's last work may still be running on the shared pool: the process must end cleanly.
// The microphone and the permissions come from the environment (QUIMBEL_MICROPHONE,
// QUIMBEL_PERMISSIONS=grant), the Documents folder from QUIMBEL_HOME.

#include <chrono>
#include <cstdio>
#include <exception>
#include <future>
#include <memory>
#include <optional>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include "concurrency/actor.hpp"
#include "concurrency/task.hpp"
#include "foundation/file_manager.hpp"
#include "ostrev/simple_media_recorder.hpp"

namespace {

asio::awaitable<std::optional<foundation::URL>> recordAMoment(std::shared_ptr<ostrev::SimpleMediaRecorder> recorder,
                                                              foundation::URL target) {
    auto starting = recorder->startSimpleRecorder(target);
    ostrev::SimpleMediaRecorder::RecordingFuture recording = co_await std::move(starting);
    auto waiting = concurrency::sleep(std::chrono::milliseconds(300));
    co_await std::move(waiting);
    auto stopping = recorder->stopSimpleRecorder();
    co_await std::move(stopping);
    auto finishing = recording.value();
    co_return co_await std::move(finishing);
}

}  // namespace

int main() {
    try {
        const foundation::URL target =
            foundation::FileManager::defaultManager().documentsDirectory().appending("exit.mov");
        auto recorder = ostrev::SimpleMediaRecorder::make();
        auto recording = recordAMoment(recorder, target);
        std::future<std::optional<foundation::URL>> url =
            asio::co_spawn(concurrency::sharedPool(), std::move(recording), asio::use_future);
        if (url.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            std::fprintf(stderr, "the recording did not end\n");
            return 2;
        }
        std::printf("%s\n", url.get()->absoluteString().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
