#include <cstdio>

#include "concurrency/main_actor.hpp"
#include "foundation/logger.hpp"

int main() {
    foundation::Logger logger("Quimbel", "Main");
    // The window arrives with the view framework; until then start-up runs without one.
    std::fprintf(stderr, "Quimbel: no window yet, running the headless start-up\n");
    logger.debug("Headless start-up finished");
    concurrency::MainActor::shared().runUntilIdle();
    return 0;
}
