// The CMWC4096 generator: known first outputs for the default seed.
#include <math/Random.h>

#include <gtest/gtest.h>

namespace {

// The other test of the global generator leaves it freshly seeded, so this one
// sees the first values whatever order the tests run in.
TEST(RandomTest, GlobalGeneratorStartsWithKnownValues) {
    EXPECT_DOUBLE_EQ(0.8464619208653759, math::randomDouble());
    EXPECT_DOUBLE_EQ(0.27745286180198747, math::randomDouble());
    EXPECT_DOUBLE_EQ(0.14036374488074815, math::randomDouble());
}

TEST(RandomTest, SeedRandomRestartsTheGlobalGenerator) {
    math::seedRandom(7);
    const double a = math::randomDouble(), b = math::randomDouble();
    math::seedRandom(7);
    EXPECT_EQ(a, math::randomDouble());
    EXPECT_EQ(b, math::randomDouble());
    EXPECT_EQ(math::Random(7).nextDouble(), a);
    math::seedRandom(math::Random::DEFAULT_SEED);
    EXPECT_EQ(0.8464619208653759, math::randomDouble());
    math::seedRandom(math::Random::DEFAULT_SEED);
}

TEST(RandomTest, DefaultSeedFirstWords) {
    math::Random r;
    EXPECT_EQ(0x6d16d313u, r.next());
    EXPECT_EQ(0xd8b1ba7bu, r.next());
    math::Random again(123456789);
    EXPECT_EQ(0.8464619208653759, again.nextDouble());
}

TEST(RandomTest, ReseedingRestartsTheSequence) {
    math::Random r(42);
    uint32_t first[8];
    for (uint32_t& v : first) v = r.next();
    // Run once round the whole lag table, then start over.
    for (int k = 0; k < 5000; ++k) r.next();
    r.seed(42);
    for (uint32_t v : first) EXPECT_EQ(v, r.next());
    math::Random other(43);
    EXPECT_NE(first[0], other.next());
}

// A saved state carries the lag table, the carry and the index: restored after
// draws that went round the table and changed the carry, the generator goes on
// exactly as it did after the save, and a copy of a generator as it would.
TEST(RandomTest, RestoredStateContinuesTheSavedSequence) {
    math::seedRandom(11);
    for (int k = 0; k < 1234; ++k) math::randomDouble();
    const math::Random saved = math::saveRandom();
    double after[6];
    for (double& d : after) d = math::randomDouble();
    for (int k = 0; k < 9000; ++k) math::randomDouble();
    math::restoreRandom(saved);
    for (double d : after) EXPECT_EQ(d, math::randomDouble());
    // Saved mid-sequence, not a reseed: seeding again starts elsewhere.
    math::seedRandom(11);
    EXPECT_NE(after[0], math::randomDouble());

    math::Random r(5);
    for (int k = 0; k < 4100; ++k) r.next();
    math::Random copy = r;
    for (int k = 0; k < 10; ++k) EXPECT_EQ(r.next(), copy.next());
    math::seedRandom(math::Random::DEFAULT_SEED);
}

TEST(RandomTest, DoublesStayInUnitInterval) {
    math::Random r(7);
    double sum = 0;
    for (int k = 0; k < 20000; ++k) {
        const double d = r.nextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        sum += d;
    }
    EXPECT_NEAR(0.5, sum / 20000, 0.02);
}

}  // namespace
