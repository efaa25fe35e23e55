#pragma once

// A small HTTP server for tests: it listens on 127.0.0.1 on a port the system picks and answers
// each request with what the test's handler writes, which may come in pieces, late or never.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace clients::testing {

// A listening socket on 127.0.0.1, on a port the system picks.
struct LoopbackListener {
    int socket = -1;
    int port = 0;
};

inline LoopbackListener listenOnLoopback(int backlog) {
    LoopbackListener listener;
    listener.socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener.socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener.socket, backlog);
    socklen_t length = sizeof address;
    ::getsockname(listener.socket, reinterpret_cast<sockaddr*>(&address), &length);
    listener.port = ntohs(address.sin_port);
    return listener;
}

class LoopbackHTTPServer {
public:
    // One accepted connection, for the handler to answer on.
    class Exchange {
    public:
        Exchange(LoopbackHTTPServer& server, int socket, std::string target)
            : server_(server), socket_(socket), target_(std::move(target)) {}

        // The request's target: its path and query ("/bucket/onboarding.v2.json?token=x").
        const std::string& target() const { return target_; }
        // Sends bytes as they are; false once the client has gone.
        bool send(std::string_view bytes) {
            while (!bytes.empty()) {
                const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (sent <= 0) return false;
                bytes.remove_prefix(static_cast<std::size_t>(sent));
            }
            return true;
        }
        // Answers nothing until the server stops: a stalled server.
        void stall() { server_.waitUntilStopping(); }

    private:
        LoopbackHTTPServer& server_;
        int socket_;
        std::string target_;
    };
    using Handler = std::function<void(Exchange&)>;

    explicit LoopbackHTTPServer(Handler handler) : handler_(std::move(handler)) {
        const LoopbackListener listener = listenOnLoopback(16);
        listener_ = listener.socket;
        port_ = listener.port;
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackHTTPServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stopped_.notify_all();
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
    LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;

    std::string address(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // The targets requested so far, in order.
    std::vector<std::string> targets() const {
        std::lock_guard lock(mutex_);
        return targets_;
    }
    // Waits until `count` requests have arrived, for at most `limit`; whether they have.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
        std::unique_lock lock(mutex_);
        return requested_.wait_for(lock, limit, [&] { return targets_.size() >= count; });
    }

    // A whole answer with its length announced.
    static std::string answer(int status, std::string_view body) {
        return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + std::string(body);
    }
    // The head of an answer whose body follows in chunks of unannounced total length.
    static std::string chunkedHead(int status) {
        return "HTTP/1.1 " + std::to_string(status) +
               " Status\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    }
    static std::string chunk(std::string_view bytes) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
        return size + std::string(bytes) + "\r\n";
    }
    // Sends `body` in chunks of `piece` bytes, then the last chunk; false once the client has gone.
    static bool sendChunked(Exchange& exchange, std::string_view body, std::size_t piece = 64 * 1024) {
        if (!exchange.send(chunkedHead(200))) return false;
        for (std::size_t at = 0; at < body.size(); at += piece) {
            if (!exchange.send(chunk(body.substr(at, piece)))) return false;
        }
        return exchange.send("0\r\n\r\n");
    }

private:
    void serve() {
        while (true) {
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) return;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t received = ::recv(connection, buffer, sizeof buffer, 0);
                if (received <= 0) break;
                request.append(buffer, static_cast<std::size_t>(received));
            }
            // "GET <target> HTTP/1.1"
            const std::string line = request.substr(0, request.find("\r\n"));
            const auto first = line.find(' ');
            const auto last = line.rfind(' ');
            const std::string target = first != std::string::npos && last > first ? line.substr(first + 1, last - first - 1) : "";
            {
                std::lock_guard lock(mutex_);
                targets_.push_back(target);
            }
            requested_.notify_all();
            Exchange exchange(*this, connection, target);
            handler_(exchange);
            ::close(connection);
        }
    }

    void waitUntilStopping() {
        std::unique_lock lock(mutex_);
        stopped_.wait(lock, [this] { return stopping_; });
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    mutable std::condition_variable requested_;
    bool stopping_ = false;
    std::vector<std::string> targets_;
};

}  // namespace clients::testing
