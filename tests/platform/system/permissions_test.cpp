/*
 * Tests how permission policies are read from text and how PermissionStore answers access
 * requests. A policy of grant or deny answers at once and is not recorded; otherwise the store
 * asks through a prompt handler on the main actor, shares one prompt among concurrent requests,
 * writes the answer to a plist file and reads it back in a later store. Completions run on another
 * thread, while awaited requests resume on the caller's executor. Further cases cover unreadable
 * or damaged answer files, a missing prompt handler, a prompt closed unanswered and setup from
 * QUIMBEL_HOME and QUIMBEL_PERMISSIONS.
 */
#include "sys/permissions.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "concurrency/main_actor.hpp"
#include "foundation/logger.hpp"

namespace sys {
namespace {

using namespace std::chrono_literals;
using concurrency::MainActor;
using testing::ElementsAre;

// Short names for the five kinds, which the policy text calls camera, microphone, speech,
// notifications and tracking.
constexpr auto kCamera = PermissionKind::camera;
constexpr auto kMicrophone = PermissionKind::microphone;
constexpr auto kSpeech = PermissionKind::speechRecognition;
constexpr auto kNotifications = PermissionKind::notifications;
constexpr auto kTracking = PermissionKind::tracking;

// A bare answer applies to every kind, spaces around items and around `=` are trimmed, and a kind
// not listed, blank text or unset text means ask.
TEST(PermissionPolicies, ReadsEveryKindOrEachKind) {
    struct Case {
        std::optional<std::string_view> text;
        PermissionPolicy camera, microphone, speech, notifications, tracking;
    };
    using enum PermissionPolicy;
    const Case cases[] = {
        {std::nullopt, ask, ask, ask, ask, ask},
        {"", ask, ask, ask, ask, ask},
        {"  ", ask, ask, ask, ask, ask},
        {"ask", ask, ask, ask, ask, ask},
        {"grant", grant, grant, grant, grant, grant},
        {" deny ", deny, deny, deny, deny, deny},
        {"camera=grant,microphone=grant,speech=deny,notifications=ask,tracking=deny", grant, grant, deny, ask, deny},
        {"speech=grant", ask, ask, grant, ask, ask},
        {"tracking = deny , camera=grant", grant, ask, ask, ask, deny},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? std::string(*c.text) : "unset");
        PermissionPolicyReading reading = readPermissionPolicies(c.text);
        EXPECT_EQ(reading.problem, std::nullopt);
        EXPECT_EQ(reading.policies.policy(kCamera), c.camera);
        EXPECT_EQ(reading.policies.policy(kMicrophone), c.microphone);
        EXPECT_EQ(reading.policies.policy(kSpeech), c.speech);
        EXPECT_EQ(reading.policies.policy(kNotifications), c.notifications);
        EXPECT_EQ(reading.policies.policy(kTracking), c.tracking);
    }
}

// Any bad item makes the whole text fail: every kind falls back to ask and `problem` describes the
// first bad item. Answers are case-sensitive, and a bare answer cannot be mixed with kind=answer
// items.
TEST(PermissionPolicies, AsksForEveryKindWhenTheValueIsMalformed) {
    struct Case {
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"yes", "\"yes\" is not kind=answer"},
        {"GRANT", "\"GRANT\" is not kind=answer"},
        {"camera", "\"camera\" is not kind=answer"},
        {"grant,camera=deny", "\"grant\" is not kind=answer"},
        {"camera=grant,", "\"\" is not kind=answer"},
        {"camera=maybe", "unknown answer \"maybe\" for camera"},
        {"speechRecognition=grant", "unknown permission \"speechRecognition\""},
        // One bad item spoils the whole value: nothing is granted by half a setting.
        {"camera=grant,microfone=grant", "unknown permission \"microfone\""},
        {"camera=grant,camera=deny", "camera is named twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PermissionPolicyReading reading = readPermissionPolicies(c.text);
        EXPECT_EQ(reading.problem, c.problem);
        EXPECT_EQ(reading.policies, PermissionPolicies(PermissionPolicy::ask));
    }
}

// Collects the prompts the store shows; used on the main actor only.
struct Prompts {
    // Each answer callable is kept so the test decides when to call it, and with what; entries
    // appear in the order the store showed the prompts.
    std::vector<std::pair<PermissionKind, PermissionStore::PromptAnswer>> shown;
    // Stays true only while every handler call has run on the main actor's thread.
    bool allOnMainActor = true;

    PermissionStore::PromptHandler handler() {
        // Captures `this`, so the Prompts object must outlive every prompt the store shows.
        return [this](PermissionKind kind, PermissionStore::PromptAnswer answer) {
            allOnMainActor = allOnMainActor && MainActor::shared().isCurrentThread();
            shown.emplace_back(kind, std::move(answer));
        };
    }
    // Only the kinds, for comparing the prompt order with ElementsAre.
    std::vector<PermissionKind> kinds() const {
        std::vector<PermissionKind> result;
        for (const auto& prompt : shown) result.push_back(prompt.first);
        return result;
    }
};

class PermissionStoreTest : public testing::Test {
protected:
    // Each test gets a fresh folder made by mkdtemp, which replaces the XXXXXX in `pattern`, so
    // stores never share an answers file across tests.
    void SetUp() override {
        MainActor::shared();  // this thread is the main thread
        char pattern[] = "/tmp/quimbel-permissions-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        file_ = folder_ / "permissions.plist";
    }
    void TearDown() override {
        // Work still queued on the main actor runs before the folder is removed, so it cannot
        // write into a deleted folder.
        MainActor::shared().runUntilIdle();
        std::filesystem::remove_all(folder_);
    }

    // The default PermissionPolicies is treated as all-ask by these tests; a store built here
    // reads answers from file_.
    PermissionStore makeStore(PermissionPolicies policies = PermissionPolicies()) {
        return PermissionStore(file_, policies);
    }

    // The answer a completion receives, with the thread it ran on.
    struct Pending {
        // Filled by the completion passed in request().
        std::future<std::pair<bool, std::thread::id>> future;

        // Waits at most 5 s so a missing answer fails the test instead of hanging it.
        bool granted() {
            if (future.wait_for(5s) != std::future_status::ready) {
                ADD_FAILURE() << "no answer arrived";
                return false;
            }
            auto [granted, thread] = future.get();
            EXPECT_NE(thread, std::this_thread::get_id()) << "completions run on the shared pool";
            return granted;
        }
        // A zero wait only polls; it checks that no answer has arrived yet.
        bool isAnswered() const { return future.wait_for(0s) == std::future_status::ready; }
    };

    static Pending request(PermissionStore& store, PermissionKind kind) {
        // Holding the promise through a shared_ptr keeps the completion lambda copyable and keeps
        // the promise alive after request() returns.
        auto promise = std::make_shared<std::promise<std::pair<bool, std::thread::id>>>();
        Pending pending{promise->get_future()};
        store.requestAccess(kind, [promise](bool granted) { promise->set_value({granted, std::this_thread::get_id()}); });
        return pending;
    }

    // ASSERT_TRUE can only be used in a function returning void, so this helper wraps the 5 s
    // bounded run.
    static void runMainActorUntil(const std::function<bool()>& done) {
        ASSERT_TRUE(MainActor::shared().runUntil(done, 5s));
    }

    // Set in SetUp; file_ is always folder_ / "permissions.plist".
    std::filesystem::path folder_;
    std::filesystem::path file_;
};

// The grant and deny policies answer without a prompt and set status for this store only; nothing
// is written, so a later store with the default policy starts undetermined.
TEST_F(PermissionStoreTest, GrantsAndDeniesByPolicyForThisRunOnly) {
    PermissionPolicies policies;
    policies.setPolicy(kCamera, PermissionPolicy::grant);
    policies.setPolicy(kMicrophone, PermissionPolicy::deny);
    PermissionStore store = makeStore(policies);
    Prompts prompts;
    store.setPromptHandler(prompts.handler());

    EXPECT_EQ(store.status(kCamera), PermissionStatus::notDetermined);
    EXPECT_TRUE(request(store, kCamera).granted());
    EXPECT_FALSE(request(store, kMicrophone).granted());
    EXPECT_EQ(store.status(kCamera), PermissionStatus::authorized);
    EXPECT_EQ(store.status(kMicrophone), PermissionStatus::denied);
    // Lets any prompt that might have been queued run before checking that none was shown.
    MainActor::shared().runUntilIdle();
    EXPECT_TRUE(prompts.shown.empty());

    // The policy is configuration, not the user's answer: a later run with another policy
    // starts undetermined.
    EXPECT_FALSE(std::filesystem::exists(file_));
    // Built on the same file with the default policy.
    PermissionStore nextRun = makeStore();
    EXPECT_EQ(nextRun.status(kCamera), PermissionStatus::notDetermined);
    EXPECT_EQ(nextRun.status(kMicrophone), PermissionStatus::notDetermined);
}

// Prompts are shown in request order once the main actor runs, and the completions wait for the
// user's answer, which is then written to the file.
TEST_F(PermissionStoreTest, PromptAnswersAreKeptAcrossRuns) {
    {
        PermissionStore store = makeStore();
        Prompts prompts;
        store.setPromptHandler(prompts.handler());
        Pending camera = request(store, kCamera);
        Pending speech = request(store, kSpeech);
        MainActor::shared().runUntilIdle();
        ASSERT_THAT(prompts.kinds(), ElementsAre(kCamera, kSpeech));
        EXPECT_TRUE(prompts.allOnMainActor);
        // The prompt is shown but unanswered, so its completion must still be pending.
        EXPECT_FALSE(camera.isAnswered());

        prompts.shown[0].second(true);
        prompts.shown[1].second(false);
        EXPECT_TRUE(camera.granted());
        EXPECT_FALSE(speech.granted());
    }

    // A new store on the same file: answered from the file, no prompt.
    PermissionStore store = makeStore(PermissionPolicies(PermissionPolicy::deny));
    Prompts prompts;
    store.setPromptHandler(prompts.handler());
    // A recorded answer outweighs this store's deny policy; tracking was never answered, so its
    // status stays undetermined before any request.
    EXPECT_EQ(store.status(kCamera), PermissionStatus::authorized);
    EXPECT_EQ(store.status(kSpeech), PermissionStatus::denied);
    EXPECT_EQ(store.status(kTracking), PermissionStatus::notDetermined);
    EXPECT_TRUE(request(store, kCamera).granted());
    EXPECT_FALSE(request(store, kSpeech).granted());
    MainActor::shared().runUntilIdle();
    EXPECT_TRUE(prompts.shown.empty());
}

// Eight threads ask for the microphone before any prompt runs; exactly one prompt is shown, and
// its first answer completes all eight requests.
TEST_F(PermissionStoreTest, ConcurrentRequestsShareOnePrompt) {
    PermissionStore store = makeStore();
    Prompts prompts;
    store.setPromptHandler(prompts.handler());

    std::vector<Pending> pending(8);
    std::vector<std::thread> threads;
    for (auto& slot : pending) {
        // Each thread writes only its own slot, and join() below makes those writes visible before
        // the slots are read.
        threads.emplace_back([&store, &slot] { slot = request(store, kMicrophone); });
    }
    for (auto& thread : threads) thread.join();
    MainActor::shared().runUntilIdle();
    ASSERT_THAT(prompts.kinds(), ElementsAre(kMicrophone));

    // Only the first call of an answer counts; the later false leaves every request granted.
    prompts.shown[0].second(true);
    prompts.shown[0].second(false);  // a second answer changes nothing
    for (auto& slot : pending) EXPECT_TRUE(slot.granted());

    // Asked again after the answer: answered at once, still one prompt.
    EXPECT_TRUE(request(store, kMicrophone).granted());
    MainActor::shared().runUntilIdle();
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(store.status(kMicrophone), PermissionStatus::authorized);
}

// Without a prompt handler every request is denied at once and nothing is recorded; two requests
// for the same kind produce one log line.
TEST_F(PermissionStoreTest, DeniesWithoutRecordingWhileNoPromptCanBeShown) {
    PermissionStore store = makeStore();
    // Captures log lines from here on so the test can inspect those under the Permissions
    // category.
    foundation::LogCapture capture;

    Pending first = request(store, kNotifications);
    Pending second = request(store, kNotifications);
    MainActor::shared().runUntilIdle();
    EXPECT_FALSE(first.granted());
    EXPECT_FALSE(second.granted());
    EXPECT_THAT(capture.messages("Permissions"),
                ElementsAre("No permission prompt can be shown; access to notifications denied"));

    // The user was never asked: once the app can prompt, it does.
    EXPECT_EQ(store.status(kNotifications), PermissionStatus::notDetermined);
    Prompts prompts;
    store.setPromptHandler(prompts.handler());
    Pending third = request(store, kNotifications);
    MainActor::shared().runUntilIdle();
    ASSERT_THAT(prompts.kinds(), ElementsAre(kNotifications));
    prompts.shown[0].second(true);
    EXPECT_TRUE(third.granted());
}

// Clearing `shown` destroys the only answer callable; the store treats that as a closed prompt,
// denying the pending request, logging it and leaving the kind undetermined.
TEST_F(PermissionStoreTest, APromptClosedWithoutAnAnswerDeniesItsRequests) {
    PermissionStore store = makeStore();
    foundation::LogCapture capture;
    Prompts prompts;
    store.setPromptHandler(prompts.handler());

    Pending pending = request(store, kTracking);
    MainActor::shared().runUntilIdle();
    ASSERT_EQ(prompts.shown.size(), 1u);
    prompts.shown.clear();  // the prompt goes away unanswered

    EXPECT_FALSE(pending.granted());
    EXPECT_EQ(store.status(kTracking), PermissionStatus::notDetermined);
    EXPECT_TRUE(capture.contains("The tracking prompt closed without an answer; access denied"));
}

// The awaitable form of requestAccess; it records whether the coroutine resumed on the main actor.
asio::awaitable<void> awaitCameraAccess(PermissionStore& store, std::optional<bool>& granted, bool& resumedOnMainActor) {
    bool answer = co_await store.requestAccess(kCamera);
    resumedOnMainActor = MainActor::shared().isCurrentThread();
    granted = answer;
}

TEST_F(PermissionStoreTest, AnAwaitedRequestResumesOnItsOwnExecutor) {
    PermissionStore store = makeStore();
    Prompts prompts;
    store.setPromptHandler(prompts.handler());

    std::optional<bool> granted;
    bool resumedOnMainActor = false;
    // Spawned on the main actor, so the coroutine's executor is the main actor's.
    asio::co_spawn(MainActor::shared().executor(), awaitCameraAccess(store, granted, resumedOnMainActor), asio::detached);
    // Runs the main actor until the store has shown the camera prompt; the coroutine is still
    // suspended, so nothing is granted yet.
    runMainActorUntil([&] { return !prompts.shown.empty(); });
    EXPECT_EQ(granted, std::nullopt);

    // Answered from another thread, as a window's event thread might.
    std::thread([&] { prompts.shown[0].second(true); }).join();
    // The answer arrives on another thread, but the coroutine resumes on its own executor, so it
    // can finish only when the main actor runs again.
    runMainActorUntil([&] { return granted.has_value(); });
    EXPECT_EQ(granted, true);
    EXPECT_TRUE(resumedOnMainActor);
}

// Answers are kept as carefully as preferences: a file the store cannot or must not read is
// reported for what it is and moved aside untouched, so the next answer starts a new file; and
// an answer written is one the next run can read.
TEST_F(PermissionStoreTest, UnreadableAndDamagedAnswersFilesAreMovedAsideAndAnswersStick) {
    // 100,000 nested arrays, for a reader that must reject deep nesting instead of overrunning its
    // stack.
    std::string deep = "<plist version=\"1.0\">";
    for (int i = 0; i < 100'000; ++i) deep += "<array>";
    const std::string microphoneGranted =
        "<plist version=\"1.0\"><dict><key>microphone</key><true/></dict></plist>";
    // Root can read a mode 000 file, so that case expects a normal read instead of an error.
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* state;  // of the error line; empty: none
        std::filesystem::file_type aside;
    };
    using std::filesystem::file_type;
    // Each case builds what stands at file_ and gives the expected state word of the log line and
    // the file type of whatever is moved aside.
    const std::vector<Case> cases{
        {"cut short", [](const auto& file) { std::ofstream(file) << "<plist><dict><key>camera</key>"; }, "Damaged",
         file_type::regular},
        {"nested 100,000 deep", [&](const auto& file) { std::ofstream(file) << deep; }, "Damaged", file_type::regular},
        {"a dictionary inside a list", [](const auto& file) { std::ofstream(file) << "<plist><array><dict/></array></plist>"; },
         "Damaged", file_type::regular},
        {"a FIFO without a writer", [](const auto& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "Unreadable",
         file_type::fifo},
        {"a folder", [](const auto& file) { std::filesystem::create_directory(file); }, "Unreadable",
         file_type::directory},
        {"mode 000",
         [&](const auto& file) {
             // The file names a granted microphone, so a store that can read it reports the
             // microphone authorized.
             std::ofstream(file) << microphoneGranted;
             ::chmod(file.c_str(), 0);
         },
         root ? "" : "Unreadable", file_type::regular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty folder so earlier cases leave nothing behind.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        c.make(file_);
        foundation::LogCapture capture;
        // The store and the promise are shared with a detached thread: opening a FIFO without a
        // writer can block, and a thread stuck there must not reach locals of this test.
        auto store = std::make_shared<std::optional<PermissionStore>>();
        auto reading = std::make_shared<std::promise<void>>();
        std::thread([store, reading, file = file_] {
            store->emplace(file, PermissionPolicies());
            reading->set_value();
        }).detach();
        // A blocked read fails the test after 10 s instead of hanging it.
        ASSERT_EQ(reading->get_future().wait_for(10s), std::future_status::ready) << "reading the file waits";

        const auto messages = capture.messages("Permissions");
        std::vector<std::filesystem::path> aside;
        // Anything in the folder besides file_ is what the store moved aside.
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            if (entry.path() != file_) aside.push_back(entry.path());
        }
        // An empty state word means the file was read normally: no log line, nothing moved aside
        // and the stored microphone answer in force.
        if (std::string_view(c.state).empty()) {
            EXPECT_TRUE(messages.empty());
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ((*store)->status(kMicrophone), PermissionStatus::authorized);
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_TRUE(messages[0].starts_with(std::string(c.state) + " permission answers file " + file_.string()))
                << messages[0];
            EXPECT_TRUE(messages[0].ends_with("; every permission is asked again")) << messages[0];
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_NE(messages[0].find(aside[0].string()), std::string::npos) << messages[0];
            // symlink_status does not follow links, so this is the type of the moved entry itself,
            // showing it was moved untouched.
            EXPECT_EQ(std::filesystem::symlink_status(aside[0]).type(), c.aside);
            EXPECT_EQ((*store)->status(kMicrophone), PermissionStatus::notDetermined);
        }

        // After any of these cases a new answer must make a fresh regular file at file_ that its
        // owner can read and write, and that a new store reads back.
        Prompts prompts;
        (*store)->setPromptHandler(prompts.handler());
        Pending pending = request(**store, kCamera);
        MainActor::shared().runUntilIdle();
        ASSERT_EQ(prompts.shown.size(), 1u);
        prompts.shown[0].second(false);
        EXPECT_FALSE(pending.granted());
        struct stat status{};
        ASSERT_EQ(::stat(file_.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 0600, 0600u) << "the next run must read the answer";
        EXPECT_EQ(makeStore().status(kCamera), PermissionStatus::denied);
        // A damaged regular file keeps its contents when moved aside; the mode 000 case's file is
        // not emptied either.
        if (!aside.empty() && c.aside == file_type::regular) {
            EXPECT_NE(std::filesystem::file_size(aside[0]), 0u);
        }
    }
}

TEST_F(PermissionStoreTest, ReadsItsPolicyAndFolderFromTheEnvironment) {
    // The data folder comes from QUIMBEL_HOME; file_ shows the store keeps its answers file as
    // permissions.plist inside it.
    setenv("QUIMBEL_HOME", folder_.c_str(), 1);
    setenv("QUIMBEL_PERMISSIONS", "camera=yes", 1);
    foundation::LogCapture capture;
    // An answer the reader does not know is logged with the reader's problem, and every kind falls
    // back to ask.
    PermissionStore malformed = PermissionStore::fromEnvironment();
    EXPECT_EQ(malformed.file(), file_);
    EXPECT_THAT(capture.messages("Permissions"),
                ElementsAre("QUIMBEL_PERMISSIONS=camera=yes is not understood (unknown answer \"yes\" for camera); "
                            "every permission is asked for"));
    // Under ask, with no prompt handler set, the request is denied.
    Pending asked = request(malformed, kCamera);
    MainActor::shared().runUntilIdle();
    EXPECT_FALSE(asked.granted());  // asked, with no prompt to show

    // A grant policy from the environment answers without any prompt.
    setenv("QUIMBEL_PERMISSIONS", "grant", 1);
    PermissionStore granting = PermissionStore::fromEnvironment();
    EXPECT_TRUE(request(granting, kTracking).granted());
    // Unset so later tests do not inherit these variables.
    unsetenv("QUIMBEL_PERMISSIONS");
    unsetenv("QUIMBEL_HOME");
}

// A data folder that cannot be used (here a file stands where the folder should be) ends no
// program: the store from the environment, which shared() makes, is made all the same, and every
// request is refused with a line that gives the folder's problem, whatever QUIMBEL_PERMISSIONS
// says.
TEST_F(PermissionStoreTest, AnUnusableDataFolderRefusesEveryRequestWithALogLine) {
    // A regular file stands where QUIMBEL_HOME points, so it cannot serve as the data folder.
    const auto notAFolder = folder_ / "not-a-folder";
    std::ofstream(notAFolder) << "x";
    setenv("QUIMBEL_HOME", notAFolder.c_str(), 1);
    setenv("QUIMBEL_PERMISSIONS", "grant", 1);
    const std::string problem = "The data folder \"" + notAFolder.string() +
                                "\" is not a folder (Not a directory); set QUIMBEL_HOME to a folder you can write to";
    foundation::LogCapture capture;
    std::optional<PermissionStore> store;
    // Building the store must not throw even though the folder cannot be used.
    EXPECT_NO_THROW(store.emplace(PermissionStore::fromEnvironment()));
    // Unset before any ASSERT, so a failed assertion cannot leave the variables set for later
    // tests.
    unsetenv("QUIMBEL_PERMISSIONS");
    unsetenv("QUIMBEL_HOME");
    ASSERT_TRUE(store);

    // Both are refused although the policy is grant: the folder's problem outweighs the policy.
    EXPECT_FALSE(request(*store, kCamera).granted());
    EXPECT_FALSE(request(*store, kTracking).granted());
    EXPECT_EQ(store->status(kCamera), PermissionStatus::notDetermined);
    // With no usable folder the store has no answers file, and file() returns an empty path.
    EXPECT_EQ(store->file(), std::filesystem::path());
    // One log line for each refused request, each giving the kind and the folder's problem.
    EXPECT_THAT(capture.messages("Permissions"),
                ElementsAre("Access to camera denied: " + problem, "Access to tracking denied: " + problem));
}

}  // namespace
}  // namespace sys
