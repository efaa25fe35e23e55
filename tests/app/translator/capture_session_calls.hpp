#pragma once

// The blocking calls this test program makes on capture sessions, with the thread of each.
// capture_session_calls.cpp defines the session's blocking member functions in the program
// itself: each notes its call and passes it on to the platform library's own definition.

#include <string>
#include <thread>
#include <vector>

namespace quimbel::testing {

struct CaptureSessionCall {
    std::string name;  // "startRunning", "stopRunning", "beginConfiguration", …
    std::thread::id thread;
};

// The calls since the last clear, in order.
std::vector<CaptureSessionCall> captureSessionCalls();
void clearCaptureSessionCalls();

}  // namespace quimbel::testing
