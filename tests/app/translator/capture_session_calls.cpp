/*
 * Interposes the capture session's blocking member functions. The test program defines them
 * itself, so calls reach these definitions, and each one does two things. It records its name and
 * the calling thread in a process-wide journal guarded by a mutex. It then forwards to the next
 * definition of the same symbol, which dlsym finds with RTLD_NEXT. captureSessionCalls returns a
 * copy of the journal and clearCaptureSessionCalls empties it, so tests clear before they act and
 * read afterwards.
 */
#include "capture_session_calls.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>

#include "media/capture_session.hpp"

namespace quimbel::testing {

namespace {

// Shared by every session and the test thread; the mutex guards calls because sessions may note
// calls from worker threads while a test reads the journal.
struct Journal {
    std::mutex mutex;
    std::vector<CaptureSessionCall> calls;
};

Journal& journal() {
    static auto* shared = new Journal;  // outlives sessions dropped at exit
    return *shared;
}

void note(const char* name) {
    std::lock_guard lock(journal().mutex);
    // Appended in the order calls are entered; the thread id is what the handler test compares
    // against its main thread.
    journal().calls.push_back({name, std::this_thread::get_id()});
}

// The platform library's definition of a member function, by its mangled name.
template <typename Function>
Function original(const char* symbol) {
    // RTLD_NEXT searches only objects loaded after the program, skipping these definitions; if
    // none defines the symbol there is nothing to forward to, so the process aborts.
    void* found = ::dlsym(RTLD_NEXT, symbol);
    if (!found) {
        std::cerr << "capture_session_calls: no " << symbol << " after the test program\n";
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

using Plain = void (*)(media::CaptureSession*);
using WithInput = void (*)(media::CaptureSession*, std::shared_ptr<media::CaptureDeviceInput>);
using WithInputReference = void (*)(media::CaptureSession*, const std::shared_ptr<media::CaptureDeviceInput>&);

}  // namespace

std::vector<CaptureSessionCall> captureSessionCalls() {
    std::lock_guard lock(journal().mutex);
    // Returns a copy, so callers iterate without holding the lock while sessions keep appending.
    return journal().calls;
}

void clearCaptureSessionCalls() {
    std::lock_guard lock(journal().mutex);
    journal().calls.clear();
}

}  // namespace quimbel::testing

namespace media {

using quimbel::testing::note;
using quimbel::testing::original;

void CaptureSession::startRunning() {
    // The lookup runs once per function, on its first call. Noting before forwarding makes the
    // journal's order the order the calls began, even for calls that block.
    static const auto call = original<quimbel::testing::Plain>("_ZN5media14CaptureSession12startRunningEv");
    note("startRunning");
    call(this);
}

void CaptureSession::stopRunning() {
    static const auto call = original<quimbel::testing::Plain>("_ZN5media14CaptureSession11stopRunningEv");
    note("stopRunning");
    call(this);
}

void CaptureSession::beginConfiguration() {
    static const auto call = original<quimbel::testing::Plain>("_ZN5media14CaptureSession18beginConfigurationEv");
    note("beginConfiguration");
    call(this);
}

void CaptureSession::commitConfiguration() {
    static const auto call = original<quimbel::testing::Plain>("_ZN5media14CaptureSession19commitConfigurationEv");
    note("commitConfiguration");
    call(this);
}

void CaptureSession::addInput(std::shared_ptr<CaptureDeviceInput> input) {
    static const auto call =
        original<quimbel::testing::WithInput>("_ZN5media14CaptureSession8addInputESt10shared_ptrINS_18CaptureDeviceInputEE");
    note("addInput");
    // The argument is moved on, so forwarding adds no extra reference to the input.
    call(this, std::move(input));
}

void CaptureSession::removeInput(const std::shared_ptr<CaptureDeviceInput>& input) {
    static const auto call = original<quimbel::testing::WithInputReference>(
        "_ZN5media14CaptureSession11removeInputERKSt10shared_ptrINS_18CaptureDeviceInputEE");
    note("removeInput");
    call(this, input);
}

}  // namespace media
