// Complementary multiply-with-carry generator with a lag of 4096, seeded through
// xorshift128, and the process-wide instance behind math::randomDouble. A copy
// of a generator holds its whole state: it draws what the original would have.
#pragma once

#include <cstdint>

namespace math {

class Random {
public:
    static constexpr uint32_t DEFAULT_SEED = 123456789;

    explicit Random(uint32_t seed = DEFAULT_SEED);

    void seed(uint32_t seed);
    uint32_t next();
    // Two values (low word first) as a double in [0, 1).
    double nextDouble();

private:
    static constexpr uint32_t LAG = 4096;

    uint32_t Q[LAG];
    uint32_t c;
    uint32_t i;  // index of the last used entry of Q
    uint32_t x, y, z, w;  // xorshift128 state, used only while seeding
};

// Draws from the process-wide generator (seeded with Random::DEFAULT_SEED).
// Not locked: main thread only.
double randomDouble();
// Restarts the process-wide generator from seed, so that a run's draws repeat
// (tests). Main thread only.
void seedRandom(uint32_t seed);
// The process-wide generator's whole state, and putting a saved one back: after
// restoreRandom(saved) the draws are those that followed saveRandom(). Cheaper
// than seeding (a copy of the lag table instead of 4,096 seeding steps). Main
// thread only.
Random saveRandom();
void restoreRandom(const Random& saved);

}  // namespace math
