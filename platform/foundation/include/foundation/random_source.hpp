#pragma once

#include <cstdint>
#include <memory>

namespace foundation {

// Random numbers from the system (getrandom). Tests install their own source.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual std::uint64_t next() = 0;  // 64 uniformly random bits

    // A uniform integer in [0, upperInclusive], by rejection sampling (no bias).
    std::uint64_t uniform(std::uint64_t upperInclusive);
    // A uniform double in [0, 1) with 53 random bits.
    double unitDouble();

    static RandomSource& shared();
    static void setShared(std::shared_ptr<RandomSource> source);  // nullptr restores the system source
};

class SystemRandomSource final : public RandomSource {
public:
    std::uint64_t next() override;
};

}  // namespace foundation
