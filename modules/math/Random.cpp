// CMWC4096 generator (Marsaglia) and the process-wide instance.
#include <math/Random.h>

namespace math {

Random::Random(uint32_t seedValue) {
    seed(seedValue);
}

void Random::seed(uint32_t seedValue) {
    x = seedValue;
    y = 362436069;
    z = 521288629;
    w = 88675123;
    for (uint32_t k = 0; k < LAG; ++k) {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        Q[k] = w;
    }
    c = 362436;
    i = LAG - 1;
}

uint32_t Random::next() {
    i = (i + 1) & (LAG - 1);
    const uint64_t t = 18782ull * Q[i] + c;
    c = static_cast<uint32_t>(t >> 32);
    uint32_t v = static_cast<uint32_t>(t + c);
    if (v < c) {
        ++v;
        ++c;
    }
    Q[i] = 0xFFFFFFFEu - v;
    return Q[i];
}

double Random::nextDouble() {
    const uint64_t lo = next();
    const uint64_t hi = next();
    // One rounding, uint64 to double. The top word never exceeds 0xFFFFFFFE, so the
    // rounded value stays below 2^64 and the result below 1.
    return static_cast<double>(hi << 32 | lo) * 0x1p-64;
}

namespace {
// Seeded on first use, so static initialisers elsewhere may draw from it safely.
Random& global() {
    static Random instance(Random::DEFAULT_SEED);
    return instance;
}
}  // namespace

double randomDouble() {
    return global().nextDouble();
}

void seedRandom(uint32_t seed) {
    global().seed(seed);
}

Random saveRandom() {
    return global();
}

void restoreRandom(const Random& saved) {
    global() = saved;
}

}  // namespace math
