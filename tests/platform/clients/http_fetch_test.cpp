/*
 * Tests clients::fetchHTTP, and RemoteConfig fetching over HTTP, against LocalServer: a one-thread
 * raw-socket server that answers from the request line after an optional delay. It covers a
 * successful configuration fetch, then error codes for a bad status, an oversized body and a
 * redirect to a file address. The error descriptions must name the host but never the query. A
 * non-HTTP address is refused outright, and a slow answer runs into the timeout.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "clients/http_fetch.hpp"
#include "clients/remote_config.hpp"
#include "loopback_http_server.hpp"

namespace {

using namespace std::chrono_literals;
using clients::HTTPFetchError;

// Answers each connection on 127.0.0.1 with what `respond` returns for the request line, once
// `delay` has passed.
class LocalServer {
public:
    explicit LocalServer(std::function<std::string(const std::string&)> respond,
                         std::chrono::milliseconds delay = 0ms)
        : respond_(std::move(respond)), delay_(delay) {
        // The system picks the port, so parallel test runs don't collide; the backlog is 8.
        const auto listener = clients::testing::listenOnLoopback(8);
        listener_ = listener.socket;
        port_ = listener.port;
        thread_ = std::thread([this] { serve(); });
    }
    // Shutting down and closing the listener makes the blocked accept fail, so serve returns and
    // the join can finish. Joining first would hang.
    ~LocalServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    // Reads only until the blank line that ends the headers, or until the peer closes; any body is
    // ignored. The delay starts after the request is read, so the client is already waiting for an
    // answer.
    void serve() {
        while (true) {
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) return;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t received = ::recv(connection, buffer, sizeof buffer, 0);
                if (received <= 0) break;
                request.append(buffer, static_cast<std::size_t>(received));
            }
            std::this_thread::sleep_for(delay_);
            // Without a CRLF, find gives npos and the whole received text is passed as the request
            // line.
            const std::string response = respond_(request.substr(0, request.find("\r\n")));
            ::send(connection, response.data(), response.size(), MSG_NOSIGNAL);
            ::close(connection);
        }
    }

    std::function<std::string(const std::string&)> respond_;
    std::chrono::milliseconds delay_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Each header in extraHeaders must end in CRLF, as in "Location: ...\r\n", because the blank line
// follows it directly.
std::string answer(int status, const std::string& body, const std::string& extraHeaders = "") {
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

// Returns the thrown error. A fetch that succeeds is recorded as a test failure and yields a
// failed error, so the caller's checks still run.
HTTPFetchError fetchFailure(const std::string& url, clients::HTTPFetchLimits limits = {}) {
    try {
        clients::fetchHTTP(url, limits);
    } catch (const HTTPFetchError& error) {
        return error;
    }
    ADD_FAILURE() << "the fetch of " << url << " succeeded";
    return HTTPFetchError(HTTPFetchError::failed, "");
}

TEST(HTTPFetchTest, RemoteConfigurationIsFetchedFromAnHTTPAddress) {
    LocalServer server([](const std::string& request) {
        // rfind with position 0 is a prefix test on the request line.
        if (request.rfind("GET /config.json ", 0) == 0) return answer(200, R"({"FeatureGateVersion": "2.0"})");
        return answer(404, "");
    });
    clients::RemoteConfig config({.source = server.url("/config.json")});
    std::promise<std::exception_ptr> done;
    config.fetchAndActivate([&done](std::exception_ptr error) { done.set_value(error); });
    ASSERT_EQ(done.get_future().get(), nullptr);
    EXPECT_EQ(config.configValue("FeatureGateVersion").stringValue(), "2.0");
}

TEST(HTTPFetchTest, FailuresNameTheHostButNeverTheAddress) {
    LocalServer server([](const std::string& request) {
        if (request.find("/large") != std::string::npos) return answer(200, std::string(4096, 'x'));
        if (request.find("/escape") != std::string::npos) return answer(302, "", "Location: file:///etc/passwd\r\n");
        return answer(404, "");
    });
    struct Case {
        std::string path;
        HTTPFetchError::Code code;
    };
    // 404 gives httpStatus; 4096 bytes over the 1024-byte maximum gives tooLarge; a 302 pointing
    // at a file address is not followed and gives failed. Every path carries key=secret-token so
    // the descriptions can be checked for it.
    const Case cases[] = {
        {"/missing?key=secret-token", HTTPFetchError::httpStatus},
        {"/large?key=secret-token", HTTPFetchError::tooLarge},
        {"/escape?key=secret-token", HTTPFetchError::failed},
    };
    for (const auto& [path, code] : cases) {
        SCOPED_TRACE(path);
        const HTTPFetchError error = fetchFailure(server.url(path), {.timeout = 5000ms, .maximumBytes = 1024});
        EXPECT_EQ(error.code(), code);
        EXPECT_NE(error.localizedDescription().find("127.0.0.1"), std::string::npos) << error.localizedDescription();
        EXPECT_EQ(error.localizedDescription().find("secret-token"), std::string::npos);
    }
    // A file address is refused before any connection, with its own code.
    EXPECT_EQ(fetchFailure("file:///etc/passwd").code(), HTTPFetchError::unsupportedAddress);
}

TEST(HTTPFetchTest, ASlowServerRunsIntoTheTimeOut) {
    // The server waits 1500 ms against a 200 ms timeout. Finishing in under 1400 ms shows the
    // fetch gave up rather than waiting for the late answer.
    LocalServer server([](const std::string&) { return answer(200, "{}"); }, 1500ms);
    const auto start = std::chrono::steady_clock::now();
    const HTTPFetchError error = fetchFailure(server.url("/slow"), {.timeout = 200ms});
    EXPECT_EQ(error.code(), HTTPFetchError::timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1400ms);
}

}  // namespace
