#pragma once
// A small seeded generator whose sequence is fixed by its algorithm alone, so generated levels are
// the same with every standard library.

#include <cstdint>

class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        state_ += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1), from the top 53 bits.
    double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }

    double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }

    // True with the given probability.
    bool Chance(double p) { return Unit() < p; }

private:
    std::uint64_t state_;
};
