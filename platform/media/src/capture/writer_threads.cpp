#include "writer_threads.hpp"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "concurrency/actor.hpp"

namespace media::capture {

namespace {

struct WriterThreads {
    std::mutex mutex;
    std::condition_variable ended;
    std::uint64_t nextID = 0;
    // The interrupt of each writer still running.
    std::map<std::uint64_t, std::function<void()>> running;
    bool exiting = false;
};

// Never destroyed: writers leave it from their own threads.
WriterThreads& writerThreads() {
    static auto* threads = new WriterThreads();
    return *threads;
}

// Destroyed at exit before the shared pool (it is made after it): interrupts the writers still
// running and waits for them. A writer started meanwhile is interrupted at its start.
struct WaitForWritersAtExit {
    WaitForWritersAtExit() { concurrency::sharedPool(); }
    ~WaitForWritersAtExit() {
        WriterThreads& threads = writerThreads();
        std::vector<std::function<void()>> interrupts;
        {
            std::lock_guard lock(threads.mutex);
            threads.exiting = true;
            for (const auto& [id, interrupt] : threads.running) interrupts.push_back(interrupt);
        }
        for (const auto& interrupt : interrupts) interrupt();
        std::unique_lock lock(threads.mutex);
        threads.ended.wait(lock, [&] { return threads.running.empty(); });
    }
};

}  // namespace

void startWriterThread(std::function<void()> write, std::function<void()> interrupt) {
    static WaitForWritersAtExit waitAtExit;
    WriterThreads& threads = writerThreads();
    std::uint64_t id;
    bool exiting;
    {
        std::lock_guard lock(threads.mutex);
        id = threads.nextID++;
        threads.running.emplace(id, interrupt);
        exiting = threads.exiting;
    }
    std::thread([id, write = std::move(write), &threads]() mutable {
        write();
        write = nullptr;
        std::lock_guard lock(threads.mutex);
        threads.running.erase(id);
        threads.ended.notify_all();
    }).detach();
    if (exiting) interrupt();
}

}  // namespace media::capture
