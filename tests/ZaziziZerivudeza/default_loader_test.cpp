/*
 * Tests DefaultLoader against a loopback HTTP server acting as the storage bucket. The cases cover
 * publishing the remote document, falling back to the bundle copy on any fetch failure, refusing
 * remote documents that do not decode, publishing during load() when no bucket is set, failing
 * without a bundle copy, and staying silent once released. Received gathers published containers
 * from any thread, and linesOfEndedLoad polls captured logs until a load's final line appears. The
 * fixture resets the default Firebase app around each test and unsets the bucket variable.
 */
#include "zazizi/default_loader.hpp"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "clients/firebase.hpp"
#include "foundation/bundle.hpp"
#include "foundation/logger.hpp"
#include "loopback_http_server.hpp"
#include "test_support.hpp"

namespace zazizi::onboarding {
namespace {

using namespace std::chrono_literals;
using clients::testing::LoopbackHTTPServer;
using foundation::testing::ScopedEnvironment;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Its single screen has the id "remote", so firstScreen tells it apart from the bundle copy's
// "welcome".
const std::string kRemoteDocument =
    R"({"sections": [], "screens": [{"id": "remote", "static": {"template": "t", "header": "h", "subheader": "s"}}]})";

// The remote document padded with blanks to `size` bytes.
std::string remoteDocumentOfSize(std::size_t size) { return kRemoteDocument + std::string(size - kRemoteDocument.size(), ' '); }

// The documents a loader publishes, from whichever thread.
class Received {
public:
    explicit Received(const Loader& loader) {
        // The sink may call from another thread, so each document is appended under the mutex and
        // waiters are woken.
        subscription_ = loader.container().sink([this](const Container& container) {
            std::lock_guard lock(mutex_);
            documents_.push_back(container);
            arrived_.notify_all();
        });
    }
    std::vector<Container> waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        // Waits 20 seconds at most and returns whatever arrived, so callers check the count rather
        // than hang.
        arrived_.wait_for(lock, 20s, [&] { return documents_.size() >= count; });
        return documents_;
    }
    std::vector<Container> documents() const {
        std::lock_guard lock(mutex_);
        return documents_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Container> documents_;
    concurrency::Cancellable subscription_;
};

// A container with no screens gives an empty string.
std::string firstScreen(const Container& container) { return container.screens.empty() ? "" : container.screens[0].id; }

// The loader's lines once a load has ended.
std::vector<std::string> linesOfEndedLoad(const foundation::LogCapture& log) {
    // Polls up to 2000 times at 10 ms, about 20 seconds. The "Container loaded s" prefix matches
    // the success line but not "Container loaded from app bundle".
    for (int wait = 0; wait < 2000; ++wait) {
        for (const auto& line : log.messages("DefaultLoader")) {
            if (line.rfind("Container loaded s", 0) == 0 || line.rfind("Container loaded with error", 0) == 0) {
                return log.messages("DefaultLoader");
            }
        }
        std::this_thread::sleep_for(10ms);
    }
    // On time-out the test fails, but the lines are still returned, so the assertions show them.
    ADD_FAILURE() << "the load did not end";
    return log.messages("DefaultLoader");
}

class DefaultLoaderTest : public ::testing::Test {
protected:
    // Resetting before and after keeps a configured default app from carrying into the next test.
    void SetUp() override { clients::FirebaseApp::resetForTesting(); }
    void TearDown() override { clients::FirebaseApp::resetForTesting(); }

    // The bucket variable is unset for every test unless a case sets it.
    ScopedEnvironment bucket_{"QUIMBEL_STORAGE_BUCKET", std::nullopt};
};

TEST_F(DefaultLoaderTest, PublishesTheRemoteDocumentAndNeverLogsTheBucket) {
    LoopbackHTTPServer server(
        [](LoopbackHTTPServer::Exchange& exchange) { exchange.send(LoopbackHTTPServer::answer(200, kRemoteDocument)); });
    // The bucket of the default app (the Info.plist's, when the Firebase credentials are there).
    clients::FirebaseOptions options("app", "sender");
    // The bucket address carries a query token. The expected target shows the document name
    // appended to the path, ahead of the query.
    options.storageBucket = server.address("/quimbel-bucket?token=s3cret");
    clients::FirebaseApp::configure(options);

    foundation::LogCapture log;
    DefaultLoader loader;
    Received received(loader);
    loader.load();
    const auto documents = received.waitFor(1);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(firstScreen(documents[0]), "remote");
    EXPECT_THAT(linesOfEndedLoad(log), ElementsAre("Container value passed on", "Container loaded sucessfully"));
    EXPECT_THAT(server.targets(), ElementsAre("/quimbel-bucket/onboarding.v2.json?token=s3cret"));
    // No captured line may contain the token or the bucket's path.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.message.find("s3cret"), std::string::npos) << line.message;
        EXPECT_EQ(line.message.find("quimbel-bucket"), std::string::npos) << line.message;
    }
}

TEST_F(DefaultLoaderTest, AnyRemoteFailureFallsBackToTheBundleCopy) {
    // Sizes straddle the limit: exactly largest is accepted and one byte more is refused, whether
    // sent plainly or chunked.
    const std::size_t largest = DefaultLoader::maximumRemoteBytes;
    LoopbackHTTPServer server([largest](LoopbackHTTPServer::Exchange& exchange) {
        const std::string& target = exchange.target();
        if (target.rfind("/over/", 0) == 0) {
            exchange.send(LoopbackHTTPServer::answer(200, remoteDocumentOfSize(largest + 1)));
        } else if (target.rfind("/over-chunked/", 0) == 0) {
            LoopbackHTTPServer::sendChunked(exchange, remoteDocumentOfSize(largest + 1));
        } else if (target.rfind("/largest/", 0) == 0) {
            exchange.send(LoopbackHTTPServer::answer(200, remoteDocumentOfSize(largest)));
        } else if (target.rfind("/largest-chunked/", 0) == 0) {
            LoopbackHTTPServer::sendChunked(exchange, remoteDocumentOfSize(largest));
        } else if (target.rfind("/stalled/", 0) == 0) {
            exchange.stall();
        } else {
            exchange.send(LoopbackHTTPServer::answer(404, R"({"error": "not found"})"));
        }
    });
    // A port nothing listens on any more.
    std::string closedPort;
    {
        // The server is destroyed at the end of the scope, so its address refuses connections.
        LoopbackHTTPServer gone([](LoopbackHTTPServer::Exchange&) {});
        closedPort = gone.address("/gone");
    }
    // Each case with why the fetch failed (the storage client's debug line), and a time-out that
    // only the stalled server runs into.
    struct Case {
        std::string bucket;
        std::string published;
        std::string reason;
        // Only the stalled case shortens the time-out, so the others can't fail by timing out.
        std::chrono::milliseconds timeout = 20s;
    };
    const Case cases[] = {
        {server.address("/over"), "welcome", "is larger than 1048576 bytes"},
        {server.address("/over-chunked"), "welcome", "is larger than 1048576 bytes"},
        {server.address("/largest"), "remote", ""},
        {server.address("/largest-chunked"), "remote", ""},
        {server.address("/missing"), "welcome", "answered with status 404"},
        {closedPort, "welcome", "Could not fetch from 127.0.0.1"},
        {server.address("/stalled"), "welcome", "did not answer within 300 ms", 300ms},
    };
    for (const auto& [bucket, published, reason, timeout] : cases) {
        SCOPED_TRACE(bucket);
        ScopedEnvironment configured("QUIMBEL_STORAGE_BUCKET", bucket);
        foundation::LogCapture log;
        DefaultLoader loader(DefaultLoader::Settings{.remoteTimeout = timeout});
        Received received(loader);
        loader.load();
        const auto documents = received.waitFor(1);
        ASSERT_EQ(documents.size(), 1u);
        EXPECT_EQ(firstScreen(documents[0]), published);
        // The reason is checked only on fallback, so the accepted cases leave it empty.
        if (published == "welcome") {
            EXPECT_THAT(linesOfEndedLoad(log), ElementsAre("Container loaded from app bundle", "Container value passed on",
                                                           "Container loaded sucessfully"));
            const auto failures = log.messages("CloudStorage");
            // The storage client logs two lines for a failed fetch, and the second holds the
            // reason.
            ASSERT_EQ(failures.size(), 2u);
            EXPECT_NE(failures[1].find(reason), std::string::npos) << failures[1];
        }
    }
}

TEST_F(DefaultLoaderTest, ARemoteDocumentThatDoesNotDecodeIsNotPublished) {
    // An id of the wrong type, a body that is not JSON, and an empty body.
    const std::string bodies[] = {R"({"sections": [], "screens": [{"id": 1}]})", "<html>maintenance</html>", ""};
    for (const auto& body : bodies) {
        SCOPED_TRACE(body);
        LoopbackHTTPServer server([body](LoopbackHTTPServer::Exchange& exchange) {
            exchange.send(LoopbackHTTPServer::answer(200, body));
        });
        ScopedEnvironment configured("QUIMBEL_STORAGE_BUCKET", server.address());
        foundation::LogCapture log;
        DefaultLoader loader;
        Received received(loader);
        loader.load();
        const auto lines = linesOfEndedLoad(log);
        // Unlike a failed fetch, a decoding failure ends the load with an error and no fallback.
        ASSERT_EQ(lines.size(), 1u) << "the bundle copy is not tried";
        EXPECT_EQ(lines[0].rfind("Container loaded with error: ", 0), 0u) << lines[0];
        EXPECT_THAT(received.documents(), IsEmpty());
    }
}

TEST_F(DefaultLoaderTest, WithoutABucketTheBundleCopyIsPublishedDuringTheLoad) {
    foundation::LogCapture log;
    DefaultLoader loader;
    Received early(loader);
    loader.load();
    // Published on the calling thread, before load() returns.
    ASSERT_EQ(early.documents().size(), 1u);
    EXPECT_EQ(firstScreen(early.documents()[0]), "welcome");
    EXPECT_THAT(log.messages("DefaultLoader"),
                ElementsAre("Container loaded from app bundle", "Container value passed on", "Container loaded sucessfully"));

    // A late subscriber gets the latest document at once, and once; every load publishes anew.
    Received late(loader);
    // A late subscriber receives the latest document at once, exactly once.
    EXPECT_EQ(late.documents().size(), 1u);
    loader.load();
    EXPECT_EQ(early.documents().size(), 2u);
    EXPECT_EQ(late.documents().size(), 2u);
}

TEST_F(DefaultLoaderTest, WithoutABundleCopyTheLoadFailsWithAConfigurationError) {
    foundation::testing::TemporaryDirectory emptyBundle;
    const auto shipped = foundation::Bundle::main().resourcePath();
    // The main bundle points at an empty directory. It is restored before any ASSERT, whose early
    // return would otherwise leave it changed.
    foundation::Bundle::setMain(emptyBundle.path());
    foundation::LogCapture log;
    DefaultLoader loader;
    Received received(loader);
    loader.load();
    foundation::Bundle::setMain(shipped);

    std::vector<foundation::LogLine> lines;
    for (const auto& line : log.lines()) {
        if (line.category == "DefaultLoader") lines.push_back(line);
    }
    // One error line for the missing bundle copy, then the debug line ending the load.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, foundation::LogLevel::error);
    EXPECT_EQ(lines[0].message, "No container in app bundle");
    EXPECT_EQ(lines[1].level, foundation::LogLevel::debug);
    EXPECT_EQ(lines[1].message, "Container loaded with error: configuration(\"No onboarding.json in bundle\")");
    EXPECT_THAT(received.documents(), IsEmpty());
}

TEST_F(DefaultLoaderTest, ReleasingTheLoaderEndsTheLoadUnderWay) {
    LoopbackHTTPServer server([](LoopbackHTTPServer::Exchange& exchange) { exchange.stall(); });
    ScopedEnvironment configured("QUIMBEL_STORAGE_BUCKET", server.address());
    foundation::LogCapture log;
    // Received outlives the loader, so it can be checked after the loader is destroyed.
    std::optional<Received> received;
    {
        DefaultLoader loader(DefaultLoader::Settings{.remoteTimeout = 200ms});
        received.emplace(loader);
        loader.load();
        // Released only once its fetch is under way.
        ASSERT_TRUE(server.waitForRequests(1, 10s)) << "the fetch never reached the server";
    }
    // Past the time-out, the fetch has ended without anyone to hear of it.
    std::this_thread::sleep_for(600ms);
    // Well past the 200 ms time-out, the released loader has logged nothing and published nothing.
    EXPECT_THAT(log.messages("DefaultLoader"), IsEmpty());
    EXPECT_THAT(received->documents(), IsEmpty());
}

}  // namespace
}  // namespace zazizi::onboarding
