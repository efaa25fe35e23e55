#pragma once

#include <functional>

namespace media::capture {

// Starts a recording's writer on a thread of its own, which ends by itself once `write`
// returns. A writer hands its finish to a queue of the shared pool, and what it holds needs the
// pool to be torn down, so none may outlive the pool: when the process exits, `interrupt` is
// called for every writer still running (it makes `write` return soon), and the exit waits for
// them before the pool is destroyed. `write` is destroyed on its thread before the thread ends.
void startWriterThread(std::function<void()> write, std::function<void()> interrupt);

}  // namespace media::capture
