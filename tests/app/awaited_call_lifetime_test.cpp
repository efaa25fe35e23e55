// An awaited call keeps its object alive: for each object with awaited calls, the caller drops
// its last reference while a call waits, then the wait ends. The call must end (with a value or
// an error), under the sanitizers, and dropping must not wait for it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/use_future.hpp>

#include <gtest/gtest.h>

#include "analytics/default_analytics.hpp"
#include "app_test_support.hpp"
#include "calvane/movie_composer.hpp"
#include "concurrency/actor.hpp"
#include "concurrency/task.hpp"
#include "media/asset.hpp"
#include "media/composition.hpp"
#include "media/export_session.hpp"
#include "movie_fixtures.hpp"
#include "reminders/reminder_test_support.hpp"
#include "sys/user_notifications.hpp"

namespace quimbel {
namespace {

using namespace std::chrono_literals;

// A named pipe that stands for a movie file: whoever opens it to read waits there until the
// test releases it, and then reads the movie's bytes.
class HeldFile {
public:
    HeldFile(std::filesystem::path pipe, const std::filesystem::path& content) : pipe_(std::move(pipe)) {
        std::ifstream input(content, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
        if (::mkfifo(pipe_.c_str(), 0600) != 0) throw std::runtime_error("cannot make " + pipe_.string());
    }
    ~HeldFile() {
        if (held_ >= 0) ::close(held_);
        stop_ = true;
        // Wakes a server that waits for the next reader.
        const int wake = ::open(pipe_.c_str(), O_RDONLY | O_NONBLOCK);
        if (server_.joinable()) server_.join();
        if (wake >= 0) ::close(wake);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    foundation::URL url() const { return foundation::URL::fileURL(pipe_); }

    // True once a reader has opened the pipe; the reader then waits for the bytes.
    bool holdReader() {
        if (held_ < 0) held_ = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK);
        return held_ >= 0;
    }
    // Gives the waiting reader the movie.
    void release() {
        if (held_ < 0) return;
        write(std::exchange(held_, -1));
    }
    // Gives every later reader the movie at once.
    void serveEveryReader() {
        server_ = std::thread([this] {
            while (!stop_) {
                const int reader = ::open(pipe_.c_str(), O_WRONLY);
                if (reader < 0) return;
                if (stop_) {
                    ::close(reader);
                    return;
                }
                write(reader);
            }
        });
    }

private:
    void write(int descriptor) const {
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
        std::size_t written = 0;
        while (written < bytes_.size()) {
            const ssize_t count = ::write(descriptor, bytes_.data() + written, bytes_.size() - written);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;  // the reader has had enough
            written += static_cast<std::size_t>(count);
        }
        ::close(descriptor);
    }

    std::filesystem::path pipe_;
    std::vector<char> bytes_;
    int held_ = -1;
    std::atomic<bool> stop_{false};
    std::thread server_;
};

// How a call ended, set on the main actor.
struct Outcome {
    bool ended = false;
    std::string how;
};

template <typename T>
asio::awaitable<void> awaitCall(asio::awaitable<T> call, std::shared_ptr<Outcome> outcome) {
    try {
        co_await std::move(call);
        outcome->how = "value";
    } catch (const std::exception& error) {
        outcome->how = std::string("error: ") + error.what();
    }
    outcome->ended = true;
}

// A call that waits: the caller's only reference to the object, whether the call has reached
// its wait, and what ends the wait.
struct HeldCall {
    std::shared_ptr<void> object;
    std::function<bool()> waiting;
    std::function<void()> release;
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
    // What the call needs around it (folders, stand-in services), kept until the call ended.
    std::shared_ptr<void> surroundings;
};

template <typename T>
void startOnMainActor(HeldCall& held, asio::awaitable<T> call) {
    concurrency::spawn(concurrency::MainActor::shared().executor(), awaitCall(std::move(call), held.outcome));
}

// A temporary app folder whose permission prompt waits for the test's answer.
struct PromptedHome {
    explicit PromptedHome(testing::TemporaryAppHome* ownHome = nullptr) {
        if (!ownHome) home = std::make_unique<testing::TemporaryAppHome>(sys::PermissionPolicy::ask);
        sys::PermissionStore::shared().setPromptHandler(
            [answer = answer](sys::PermissionKind, sys::PermissionStore::PromptAnswer promptAnswer) {
                *answer = std::move(promptAnswer);
            });
    }
    ~PromptedHome() { sys::PermissionStore::shared().setPromptHandler(nullptr); }

    bool prompted() const { return static_cast<bool>(*answer); }
    void grant() const { (*answer)(true); }

    std::unique_ptr<testing::TemporaryAppHome> home;
    std::shared_ptr<sys::PermissionStore::PromptAnswer> answer = std::make_shared<sys::PermissionStore::PromptAnswer>();
};

// A small movie without sound whose metadata comes first, so that it can be read from a pipe.
std::filesystem::path makePipeableMovie(const std::filesystem::path& folder) {
    media::testing::makeQuadrantMovie(folder / "plain.mp4", 128, 128, 0.5, false);
    media::testing::runProgram({"ffmpeg", "-v", "error", "-y", "-i", (folder / "plain.mp4").string(), "-c", "copy",
                                "-movflags", "+faststart", (folder / "movie.mp4").string()});
    return folder / "movie.mp4";
}

struct PipedMovie {
    media::testing::TemporaryDirectory folder;
    HeldFile pipe{folder / "movie.pipe", makePipeableMovie(folder.path())};
};

// The movie on a pipe, and a data folder for what is written.
struct MediaSurroundings {
    media::testing::TemporaryDirectory home;
    foundation::testing::ScopedEnvironment homeSetting{"QUIMBEL_HOME", home.path().string()};
    PipedMovie movie;
};

HeldCall composingAMovie() {
    HeldCall held;
    auto surroundings = std::make_shared<MediaSurroundings>();
    auto composer = std::make_shared<calvane::MovieComposer>();
    startOnMainActor(held, composer->compose(surroundings->movie.pipe.url(), {calvane::Subtitle("Hello", 0.2)},
                                             calvane::UISizes(156, 285), {}, std::nullopt, std::nullopt, "held.mov"));
    held.object = composer;
    held.waiting = [surroundings] { return surroundings->movie.pipe.holdReader(); };
    held.release = [surroundings] {
        surroundings->movie.pipe.release();
        surroundings->movie.pipe.serveEveryReader();  // the export reads the source again
    };
    held.surroundings = surroundings;
    return held;
}

HeldCall exportingAMovie() {
    HeldCall held;
    auto surroundings = std::make_shared<MediaSurroundings>();
    auto& pipe = surroundings->movie.pipe;
    auto source = media::Asset::make(pipe.url());
    auto loading = asio::co_spawn(concurrency::sharedPool(), source->loadTracks(media::MediaType::video),
                                  asio::use_future);
    while (!pipe.holdReader()) std::this_thread::sleep_for(1ms);
    pipe.release();
    const auto tracks = loading.get();
    auto composition = std::make_shared<media::Composition>();
    composition->addMutableTrack(media::MediaType::video)
        ->insertTimeRange(tracks.at(0).info().timeRange, tracks.at(0), media::Time::zero());
    auto session = media::ExportSession::make(composition, media::ExportPreset::hevcHighestQuality);
    startOnMainActor(held, session->exportAsynchronously(
                               foundation::URL::fileURL(surroundings->movie.folder / "exported.mp4"),
                               media::FileType::mpeg4));
    held.object = session;
    held.waiting = [surroundings] { return surroundings->movie.pipe.holdReader(); };
    held.release = [surroundings] { surroundings->movie.pipe.release(); };
    held.surroundings = surroundings;
    return held;
}

HeldCall loadingAnAssetsTracks() {
    HeldCall held;
    auto movie = std::make_shared<PipedMovie>();
    auto asset = media::Asset::make(movie->pipe.url());
    startOnMainActor(held, asset->loadTracks());
    held.object = asset;
    held.waiting = [movie] { return movie->pipe.holdReader(); };
    held.release = [movie] { movie->pipe.release(); };
    held.surroundings = movie;
    return held;
}

HeldCall settingUpTheReminders() {
    struct Surroundings {
        testing::ReminderFixture reminders{sys::PermissionPolicy::ask};
        PromptedHome prompt{&reminders.home};
    };
    HeldCall held;
    auto surroundings = std::make_shared<Surroundings>();
    auto scheduler = std::exchange(surroundings->reminders.scheduler, nullptr);
    startOnMainActor(held, scheduler->setup());
    held.object = scheduler;
    held.waiting = [surroundings] { return surroundings->prompt.prompted(); };
    held.release = [surroundings] { surroundings->prompt.grant(); };
    held.surroundings = surroundings;
    return held;
}

HeldCall askingForNotifications() {
    struct Surroundings {
        PromptedHome prompt;
    };
    HeldCall held;
    auto surroundings = std::make_shared<Surroundings>();
    sys::UserNotificationCenter::Options options;
    options.storeFile = surroundings->prompt.home->home() / "notifications.plist";
    options.desktopDelivery = false;
    options.userTimers = false;
    auto center = std::make_shared<sys::UserNotificationCenter>(options);
    startOnMainActor(held, center->requestAuthorization({true, true, false}));
    held.object = center;
    held.waiting = [surroundings] { return surroundings->prompt.prompted(); };
    held.release = [surroundings] { surroundings->prompt.grant(); };
    held.surroundings = surroundings;
    return held;
}

HeldCall settingTheAnalyticsDebugFlag() {
    // The facade's actor is busy with work that waits for the test.
    struct Surroundings {
        std::promise<void> go;
        std::atomic<bool> busy{false};
    };
    HeldCall held;
    auto surroundings = std::make_shared<Surroundings>();
    auto analytics = std::make_shared<common::DefaultAnalytics>();
    asio::post(analytics->executor(), [surroundings, go = surroundings->go.get_future().share()] {
        surroundings->busy = true;
        go.wait();
    });
    startOnMainActor(held, analytics->setDebug(true));
    held.object = analytics;
    held.waiting = [surroundings] { return surroundings->busy.load(); };
    held.release = [surroundings] { surroundings->go.set_value(); };
    held.surroundings = surroundings;
    return held;
}

TEST(AwaitedCallLifetime, DroppingTheObjectWhileItsCallWaitsLeavesTheCallWhole) {
    std::signal(SIGPIPE, SIG_IGN);  // a reader may leave a pipe before the whole movie
    foundation::testing::ScopedEnvironment preset("QUIMBEL_HEVC_PRESET", "ultrafast");
    struct Row {
        const char* call;
        std::function<HeldCall()> start;
    };
    const std::vector<Row> rows{
        {"MovieComposer::compose, opening the source", composingAMovie},
        {"ExportSession::exportAsynchronously, reading the source", exportingAMovie},
        {"Asset::loadTracks, opening the file", loadingAnAssetsTracks},
        {"PushNotificationScheduler::setup, the notifications prompt", settingUpTheReminders},
        {"UserNotificationCenter::requestAuthorization, the prompt", askingForNotifications},
        {"DefaultAnalytics::setDebug, the actor's turn", settingTheAnalyticsDebugFlag},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        HeldCall held = row.start();
        ASSERT_TRUE(testing::runMainActorUntil(held.waiting)) << "the call never reached its wait";

        // The wait ends on another thread once the object is dropped (or, if dropping blocks,
        // after a while, so that the test ends either way).
        std::promise<void> dropped;
        std::atomic<bool> droppedFirst{false};
        std::thread releaser([&, whenDropped = dropped.get_future()] {
            droppedFirst = whenDropped.wait_for(10s) == std::future_status::ready;
            held.release();
        });
        held.object.reset();
        dropped.set_value();

        EXPECT_TRUE(testing::runMainActorUntil([&] { return held.outcome->ended; }, 120s)) << "the call never ended";
        releaser.join();
        EXPECT_TRUE(droppedFirst) << "dropping the object waited for its call";
        EXPECT_EQ(held.outcome->how, "value");
        held = HeldCall();
        concurrency::MainActor::shared().runUntilIdle();
    }
}

}  // namespace
}  // namespace quimbel
