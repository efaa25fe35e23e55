/*
 * Tests the cloud storage client against a loopback HTTP server. It checks how child paths become
 * request targets below the bucket's address with the bucket's query kept, how each failure maps
 * to a StorageError code without that query showing in messages or logs, and how the default
 * storage is chosen between the configured app's bucket and an environment variable. The fetched
 * helper turns the asynchronous getData future into a blocking result, so each case reads as a
 * plain call.
 */
#include "clients/cloud_storage.hpp"

#include <cctype>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "clients/firebase.hpp"
#include "foundation/logger.hpp"
#include "loopback_http_server.hpp"
#include "test_support.hpp"

namespace clients {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackHTTPServer;

// The future's result, waited for.
std::variant<std::string, StorageError> fetched(const StorageReference& reference, std::size_t maxSize) {
    // The promise is filled by whichever callback fires first: the bytes, or a failing completion.
    std::promise<std::variant<std::string, StorageError>> result;
    auto future = reference.getData(maxSize);
    auto subscription = future.publisher().subscribe(
        {[&result](const std::string& bytes) { result.set_value(bytes); },
         [&result](const concurrency::Completion<StorageError>& completion) {
             // A finished completion comes after the bytes were already delivered, so only a
             // failing one sets the promise; setting it a second time would throw
             // std::future_error.
             if (!completion.isFinished()) result.set_value(completion.error());
         }});
    auto waiting = result.get_future();
    // The 20 s bound turns a fetch that never answers into a test failure instead of a hang. The
    // error returned here lets the caller's checks still run.
    if (waiting.wait_for(20s) != std::future_status::ready) {
        ADD_FAILURE() << "no answer";
        return StorageError(StorageError::downloadFailed, "no answer");
    }
    return waiting.get();
}

TEST(CloudStorage, ObjectsAreFetchedBelowTheBucketsAddressWithItsQuery) {
    // Echoing the target lets each case compare the exact path and query the client requested.
    LoopbackHTTPServer server([](LoopbackHTTPServer::Exchange& exchange) {
        exchange.send(LoopbackHTTPServer::answer(200, "object at " + exchange.target()));
    });
    CloudStorage storage(server.address("/buckets/quimbel?token=s3cret"));
    struct Case {
        std::string path;
        std::string fullPath;
        std::string target;
    };
    // Repeated, leading and trailing slashes are dropped from the full path. "..", the space and
    // "?" are percent-encoded (%2E%2E, %20, %3F) rather than resolved or taken as a query. The
    // bucket's own query, token=s3cret, always follows the object path.
    const Case cases[] = {
        {"onboarding.v2.json", "onboarding.v2.json", "/buckets/quimbel/onboarding.v2.json?token=s3cret"},
        {"/texts//en/intro.json/", "texts/en/intro.json", "/buckets/quimbel/texts/en/intro.json?token=s3cret"},
        {"../other/a b?.json", "../other/a b?.json", "/buckets/quimbel/%2E%2E/other/a%20b%3F.json?token=s3cret"},
    };
    for (const auto& [path, fullPath, target] : cases) {
        SCOPED_TRACE(path);
        const StorageReference reference = storage.reference().child(path);
        EXPECT_EQ(reference.fullPath(), fullPath);
        const auto result = fetched(reference, 1024);
        ASSERT_TRUE(std::holds_alternative<std::string>(result));
        // Percent escapes may come in either case.
        std::string answered = std::get<std::string>(result);
        std::string expected = "object at " + target;
        // Lowercasing both sides makes %3f and %3F compare equal; the rest of both texts is
        // already lowercase.
        for (auto* text : {&answered, &expected}) {
            for (auto& character : *text) character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
        }
        EXPECT_EQ(answered, expected);
    }
}

TEST(CloudStorage, FailuresSayWhyAndNeverShowTheBucketsAddress) {
    LoopbackHTTPServer server([](LoopbackHTTPServer::Exchange& exchange) {
        // The handler picks by target prefix: 2048 bytes with Content-Length, the same 2048 bytes
        // chunked in 100-byte pieces, a stall, or otherwise a 404.
        if (exchange.target().find("/large") == 0) {
            exchange.send(LoopbackHTTPServer::answer(200, std::string(2048, ' ')));
        } else if (exchange.target().find("/chunked") == 0) {
            LoopbackHTTPServer::sendChunked(exchange, std::string(2048, ' '), 100);
        } else if (exchange.target().find("/slow") == 0) {
            exchange.stall();
        } else {
            exchange.send(LoopbackHTTPServer::answer(404, "{}"));
        }
    });
    struct Case {
        std::string bucket;
        StorageError::Code code;
    };
    // Both the announced and the chunked 2048-byte bodies exceed the 1024-byte limit passed to
    // fetched. The stalled server must come after the other server cases: stall() blocks the
    // single serving thread until the server is destroyed. Buckets with a non-HTTP scheme or no
    // address at all are invalid.
    const Case cases[] = {
        {server.address("/large?token=s3cret"), StorageError::downloadSizeExceeded},
        {server.address("/chunked?token=s3cret"), StorageError::downloadSizeExceeded},
        {server.address("/missing?token=s3cret"), StorageError::objectUnavailable},
        {server.address("/slow?token=s3cret"), StorageError::timedOut},
        {"ftp://127.0.0.1/bucket?token=s3cret", StorageError::invalidBucket},
        {"s3cret", StorageError::invalidBucket},
    };
    // The capture spans the whole loop, so the check after it covers every log line written by
    // every case.
    foundation::LogCapture log;
    for (const auto& [bucket, code] : cases) {
        SCOPED_TRACE(bucket);
        CloudStorage storage(bucket);
        // 300 ms keeps the stalled case short; it is what yields timedOut.
        storage.setMaxDownloadTime(300ms);
        const auto result = fetched(storage.reference().child("object.json"), 1024);
        ASSERT_TRUE(std::holds_alternative<StorageError>(result));
        const auto& error = std::get<StorageError>(result);
        EXPECT_EQ(error.code(), code) << error.localizedDescription();
        EXPECT_EQ(error.localizedDescription().find("s3cret"), std::string::npos);
    }
    for (const auto& line : log.lines()) EXPECT_EQ(line.message.find("s3cret"), std::string::npos) << line.message;
}

TEST(CloudStorage, TheDefaultStorageIsTheConfiguredBucket) {
    // With the variable unset and no configured app, there is no default storage at all.
    foundation::testing::ScopedEnvironment unset("QUIMBEL_STORAGE_BUCKET", std::nullopt);
    FirebaseApp::resetForTesting();
    EXPECT_FALSE(CloudStorage::defaultStorage());

    FirebaseOptions options("app", "sender");
    FirebaseApp::configure(options);
    EXPECT_FALSE(CloudStorage::defaultStorage()) << "an app without a bucket";

    LoopbackHTTPServer app([](LoopbackHTTPServer::Exchange& exchange) { exchange.send(LoopbackHTTPServer::answer(200, "app")); });
    LoopbackHTTPServer environment(
        [](LoopbackHTTPServer::Exchange& exchange) { exchange.send(LoopbackHTTPServer::answer(200, "environment")); });
    // Once the app's options carry a bucket, the default storage fetches from that server.
    options.storageBucket = app.address("/b");
    FirebaseApp::configure(options);
    auto storage = CloudStorage::defaultStorage();
    ASSERT_TRUE(storage);
    EXPECT_EQ(std::get<std::string>(fetched(storage->reference().child("x"), 100)), "app");

    {
        // A non-empty variable wins over the app's bucket for as long as this block lasts.
        foundation::testing::ScopedEnvironment set("QUIMBEL_STORAGE_BUCKET", environment.address("/b"));
        storage = CloudStorage::defaultStorage();
        ASSERT_TRUE(storage);
        EXPECT_EQ(std::get<std::string>(fetched(storage->reference().child("x"), 100)), "environment");
    }
    {
        foundation::testing::ScopedEnvironment empty("QUIMBEL_STORAGE_BUCKET", "");
        EXPECT_TRUE(CloudStorage::defaultStorage()) << "an empty variable leaves the app's bucket";
    }
    // Resetting again leaves later tests without a configured app.
    FirebaseApp::resetForTesting();
}

}  // namespace
}  // namespace clients
