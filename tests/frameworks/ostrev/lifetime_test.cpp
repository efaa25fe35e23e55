// Each awaited call of the recorders and recognizers keeps its object alive: the caller drops
// its last reference while the call waits (for its turn on the actor, for the user's answer to
// a prompt, for the speech model, for a recording's finish), then the wait ends. The call must
// end, with a value or an error, and the object must go afterwards; a call that used a freed
// object is a sanitizer report.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <asio/post.hpp>
#include <gtest/gtest.h>

#include "actor_hold.hpp"
#include "await.hpp"
#include "concurrency/main_actor.hpp"
#include "media/capture_device.hpp"
#include "media/capture_device_input.hpp"
#include "media/capture_session.hpp"
#include "ostrev/advanced_media_recorder.hpp"
#include "ostrev/human_recognizer.hpp"
#include "ostrev/pet_recognizer.hpp"
#include "ostrev/simple_media_recorder.hpp"
#include "scripted_speech.hpp"
#include "sys/permissions.hpp"

namespace {

using namespace std::chrono_literals;
using sys::PermissionKind;
using sys::PermissionPolicy;

// Ends with the call, whether it returned or threw.
template <typename T>
asio::awaitable<void> ending(asio::awaitable<T> call) {
    // Swallows every std::exception, so the launched future reports only that the call ended,
    // whether it returned a value or threw.
    try {
        co_await std::move(call);
    } catch (const std::exception&) {
    }
}

// Polls every 5 ms for up to 10 seconds. Returns true as soon as the condition holds.
bool eventually(const std::function<bool()>& condition) {
    for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(5ms))
        if (condition()) return true;
    return false;
}

// A call under way and the one reference to its object.
struct Waiting {
    // The test's only strong reference to the object. Resetting it leaves the waiting call as the
    // only owner.
    std::shared_ptr<void> object;
    Launched<void> call;
    // Ends the wait: it releases a hold, answers a prompt or releases the model.
    std::function<void()> answer;
};

class LifetimeTest : public testing::Test {
public:
    void SetUp() override {
        // Creates the main actor before any store exists, so prompts have a thread to run on.
        concurrency::MainActor::shared();  // prompts are shown on this thread
        std::filesystem::create_directories(directory);
        ::setenv("QUIMBEL_MICROPHONE", "lavfi:anullsrc=r=16000:cl=mono", 1);
    }
    void TearDown() override {
        ::unsetenv("QUIMBEL_MICROPHONE");
        std::filesystem::remove_all(directory);
    }

    // A new permission store; a prompt it shows waits for answerPrompt().
    void usePermissions(PermissionPolicy speech, PermissionPolicy microphone) {
        // Every permission kind is granted except the two set here.
        sys::PermissionPolicies policies(PermissionPolicy::grant);
        policies.setPolicy(PermissionKind::speechRecognition, speech);
        policies.setPolicy(PermissionKind::microphone, microphone);
        // Each store gets its own numbered file, so an answer saved by one case cannot be read by
        // the next.
        sys::PermissionStore store(directory / ("permissions-" + std::to_string(stores_++) + ".plist"), policies);
        // The handler keeps the answer callback instead of answering, so the prompt stays open
        // until answerPrompt().
        store.setPromptHandler([this](PermissionKind, sys::PermissionStore::PromptAnswer answer) {
            std::lock_guard lock(mutex_);
            prompt_ = std::move(answer);
        });
        sys::PermissionStore::setShared(std::move(store));
    }

    // The call waits for its turn on the object's actor.
    template <typename Object, typename T>
    Waiting duringItsTurn(std::shared_ptr<Object> object, asio::awaitable<T> call) {
        // The hold is posted before the call is launched, so the call queues behind it. The answer
        // lambda shares the hold, which keeps it alive until released.
        auto hold = std::make_shared<ActorHold>(*object);
        auto launched = launch(ending(std::move(call)));
        return {std::move(object), std::move(launched), [hold] { hold->release(); }};
    }

    // The call waits for the user's answer to a prompt, which refuses.
    template <typename Object, typename T>
    Waiting duringThePrompt(std::shared_ptr<Object> object, asio::awaitable<T> call) {
        auto launched = launch(ending(std::move(call)));
        // Runs the main actor, where prompts are shown, for up to 10 seconds until the prompt
        // handler has been called.
        EXPECT_TRUE(concurrency::MainActor::shared().runUntil([this] { return promptIsOpen(); }, 10s));
        return {std::move(object), std::move(launched), [this] { answerPrompt(false); }};
    }

    bool promptIsOpen() {
        std::lock_guard lock(mutex_);
        return prompt_.has_value();
    }
    void answerPrompt(bool granted) {
        std::optional<sys::PermissionStore::PromptAnswer> answer;
        {
            std::lock_guard lock(mutex_);
            // Takes the answer out under the lock and calls it outside it. A second call finds
            // nothing and does nothing.
            answer.swap(prompt_);
        }
        if (answer) (*answer)(granted);
    }

    std::shared_ptr<ostrev::HumanRecognizer> humanRecognizer() { return ostrev::HumanRecognizer::make(speech); }

    std::shared_ptr<ostrev::AdvancedMediaRecorder> movieRecorder() {
        return ostrev::AdvancedMediaRecorder::make(std::make_shared<media::CaptureSession>());
    }

    foundation::URL url(const std::string& name) const { return foundation::URL::fileURL(directory / name); }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("ostrev-lifetime-" + std::to_string(::getpid()));
    std::shared_ptr<ScriptedRecognizer> speech = std::make_shared<ScriptedRecognizer>();

private:
    std::mutex mutex_;
    std::optional<sys::PermissionStore::PromptAnswer> prompt_;
    int stores_ = 0;
};

TEST_F(LifetimeTest, ACallKeepsItsObjectAliveThroughEachWait) {
    struct Case {
        const char* name;
        std::function<Waiting(LifetimeTest&)> begin;
    };
    const std::vector<Case> cases = {
        {"movie recorder stop, the recording's finish",
         [](LifetimeTest& t) {
             auto session = std::make_shared<media::CaptureSession>();
             // A real test camera on a running session makes the recording start, so the stop has
             // a finish to wait for.
             auto camera = media::CaptureDevice::open({media::DeviceFormat::lavfi, "testsrc2=size=32x32:rate=30"},
                                                      media::MediaType::video, media::CaptureDevicePosition::front);
             session->addInput(media::CaptureDeviceInput::make(camera));
             auto recorder = ostrev::AdvancedMediaRecorder::make(session);
             session->startRunning();
             awaitResult(recorder->start(t.url("movie.mov")));
             std::this_thread::sleep_for(100ms);
             // The stop takes its turn between two holds: it asks the output to stop, then
             // waits for the finish, which cannot reach the recorder while the second holds it.
             ActorHold first(*recorder);
             auto launched = launch(ending(recorder->stop()));
             std::this_thread::sleep_for(200ms);
             // This hold is posted while the stop has its turn, so the output's finish queues
             // behind it until answer() releases it.
             auto second = std::make_shared<ActorHold>(*recorder);
             first.release();
             return Waiting{recorder, std::move(launched), [second] { second->release(); }};
         }},
        {"sound recorder start, its turn",
         [](LifetimeTest& t) {
             // Both the microphone refusal and the held turn come before the start can fail, so
             // only the turn is being waited on.
             t.usePermissions(PermissionPolicy::grant, PermissionPolicy::deny);
             auto recorder = ostrev::SimpleMediaRecorder::make();
             return t.duringItsTurn(recorder, recorder->startSimpleRecorder(t.url("sound.mov")));
         }},
        {"sound recorder start, the microphone prompt",
         [](LifetimeTest& t) {
             // "ask" makes the microphone permission show a prompt, which duringThePrompt waits
             // for and then refuses.
             t.usePermissions(PermissionPolicy::grant, PermissionPolicy::ask);
             auto recorder = ostrev::SimpleMediaRecorder::make();
             return t.duringThePrompt(recorder, recorder->startSimpleRecorder(t.url("sound.mov")));
         }},
        {"sound recorder stop, its turn",
         [](LifetimeTest& t) {
             auto recorder = ostrev::SimpleMediaRecorder::make();
             return t.duringItsTurn(recorder, recorder->stopSimpleRecorder());
         }},
        {"sound recorder cancel, its turn",
         [](LifetimeTest& t) {
             auto recorder = ostrev::SimpleMediaRecorder::make();
             return t.duringItsTurn(recorder, recorder->cancelSimpleRecorder());
         }},
        {"speech recognizer start, its turn",
         [](LifetimeTest& t) {
             // Speech is denied, so after its turn the start fails without reaching the microphone
             // or the model.
             t.usePermissions(PermissionPolicy::deny, PermissionPolicy::grant);
             auto recognizer = t.humanRecognizer();
             return t.duringItsTurn(recognizer, recognizer->start(nullptr));
         }},
        {"speech recognizer start, the speech prompt",
         [](LifetimeTest& t) {
             t.usePermissions(PermissionPolicy::ask, PermissionPolicy::grant);
             auto recognizer = t.humanRecognizer();
             return t.duringThePrompt(recognizer, recognizer->start(nullptr));
         }},
        {"speech recognizer start, the speech model",
         [](LifetimeTest& t) {
             t.usePermissions(PermissionPolicy::grant, PermissionPolicy::grant);
             // The scripted model is held until releaseModel(), and isModelAwaited() shows the
             // start has reached it.
             t.speech->holdModel();
             auto recognizer = t.humanRecognizer();
             auto launched = launch(ending(recognizer->start(nullptr)));
             EXPECT_TRUE(eventually([&] { return t.speech->isModelAwaited(); }));
             auto speech = t.speech;
             return Waiting{recognizer, std::move(launched), [speech] { speech->releaseModel(); }};
         }},
        {"speech recognizer start, the microphone prompt",
         [](LifetimeTest& t) {
             t.usePermissions(PermissionPolicy::grant, PermissionPolicy::ask);
             auto recognizer = t.humanRecognizer();
             return t.duringThePrompt(recognizer, recognizer->start(nullptr));
         }},
        {"speech recognizer stop, its turn",
         [](LifetimeTest& t) {
             auto recognizer = t.humanRecognizer();
             return t.duringItsTurn(recognizer, recognizer->stop());
         }},
        {"speech recognizer deactivate, its turn",
         [](LifetimeTest& t) {
             auto recognizer = t.humanRecognizer();
             return t.duringItsTurn(recognizer, recognizer->deactivate());
         }},
        {"movie recorder start, its turn",
         [](LifetimeTest& t) {
             auto recorder = t.movieRecorder();
             return t.duringItsTurn(recorder, recorder->start(t.url("movie.mov")));
         }},
        {"movie recorder isRecording, its turn",
         [](LifetimeTest& t) {
             auto recorder = t.movieRecorder();
             return t.duringItsTurn(recorder, recorder->isRecording());
         }},
        {"movie recorder stop, its turn",
         [](LifetimeTest& t) {
             auto recorder = t.movieRecorder();
             return t.duringItsTurn(recorder, recorder->stop());
         }},
        {"pet recognizer start, its turn",
         [](LifetimeTest& t) {
             // A single-entry list is enough for the recognizer to start and stop.
             auto pet = ostrev::PetRecognizer::make({{"Feed me", 1.0}});
             return t.duringItsTurn(pet, pet->start());
         }},
        {"pet recognizer stop, its turn",
         [](LifetimeTest& t) {
             auto pet = ostrev::PetRecognizer::make({{"Feed me", 1.0}});
             return t.duringItsTurn(pet, pet->stop());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Waiting waiting = c.begin(*this);
        std::weak_ptr<void> object = waiting.object;
        // Dropping the test's reference while the call waits. The object must survive on the
        // call's own reference.
        waiting.object.reset();
        EXPECT_FALSE(object.expired()) << "the waiting call holds its object";
        waiting.answer();
        // The call must end once answered; ending() has already absorbed any error it threw.
        EXPECT_NO_THROW(awaitResult(std::move(waiting.call)));
        // Polled, because the call's last reference may go on another thread slightly after the
        // future is ready.
        EXPECT_TRUE(eventually([&] { return object.expired(); })) << "the object outlived its call";
        // Recreates an empty directory so the next case starts without files left by this one.
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
    }
}

}  // namespace
