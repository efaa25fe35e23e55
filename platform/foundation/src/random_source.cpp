#include "foundation/random_source.hpp"

#include <cerrno>
#include <limits>
#include <mutex>
#include <sys/random.h>

#include "foundation/error.hpp"

namespace foundation {

std::uint64_t RandomSource::uniform(std::uint64_t upperInclusive) {
    if (upperInclusive == 0) return 0;
    if (upperInclusive == std::numeric_limits<std::uint64_t>::max()) return next();
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t range = upperInclusive + 1;
    // Draws above the last whole multiple of `range` in 2^64 would favour the small results;
    // they are drawn again. 2^64 mod range = (kMax mod range + 1) mod range.
    const std::uint64_t limit = kMax - (kMax % range + 1) % range;
    for (;;) {
        std::uint64_t draw = next();
        if (draw <= limit) return draw % range;
    }
}

double RandomSource::unitDouble() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

std::uint64_t SystemRandomSource::next() {
    std::uint64_t value = 0;
    auto* bytes = reinterpret_cast<char*>(&value);
    std::size_t filled = 0;
    while (filled < sizeof value) {
        ssize_t count = ::getrandom(bytes + filled, sizeof value - filled, 0);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw Error("Foundation.Random", errno, "The system's random numbers are not available");
        }
        filled += static_cast<std::size_t>(count);
    }
    return value;
}

namespace {

// What shared() returns: every draw goes to the source installed at that moment, so a
// reference taken earlier follows a later setShared.
class InstalledSource final : public RandomSource {
public:
    std::uint64_t next() override {
        std::shared_ptr<RandomSource> source;
        {
            std::lock_guard lock(mutex_);
            source = installed_;
        }
        return source ? source->next() : system_.next();
    }
    void install(std::shared_ptr<RandomSource> source) {
        std::lock_guard lock(mutex_);
        installed_ = std::move(source);
    }

private:
    std::mutex mutex_;
    std::shared_ptr<RandomSource> installed_;
    SystemRandomSource system_;
};

InstalledSource& installedSource() {
    // Never destroyed: other threads may still use it while the process exits.
    static InstalledSource& source = *new InstalledSource();
    return source;
}

}  // namespace

RandomSource& RandomSource::shared() { return installedSource(); }

void RandomSource::setShared(std::shared_ptr<RandomSource> source) { installedSource().install(std::move(source)); }

}  // namespace foundation
