// SPDX-License-Identifier: ISC
// The LFO's fast cosines at the edges of what the kernel proves, against the correctly rounded
// cosine bit for bit, in both builds; and the kernel's table against quadruple precision where the
// compiler has it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "dsp/CorrectCosine.h"
#include "dsp/LfoCosine.h"

#if defined(__GNUC__) && !defined(__clang__) && __has_include(<quadmath.h>)
#include <quadmath.h>
#define VIBRATO_HAVE_QUADMATH 1
#endif

namespace {

using Variant = double (*)(double, double, int32_t, double*, vibrato::CosineCarry&, int64_t&);

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct CosineRun {
    const char* name;
    double phase;
    double increment;
    int32_t frames;
};

constexpr double kHalfPi = 1.5707963267948966;

const CosineRun kRuns[] = {
    {"a fresh stream", 0.0, 10.0 * 6.283185307178 / 8000.0, 256},
    {"no increment", 12345.678, 0.0, 256},
    {"a 64-frame block", 3.0, 0.0001, 64},
    {"tails after the groups of four", 1.0, 0.01, 7},
    {"one frame", 100.0, 0.01, 1},
    {"no frames", 100.0, 0.01, 0},
    {"across the unreduced range's end", 7.99, 0.0001, 256},
    {"cosine near zero", 1001.0 * kHalfPi, 1e-12, 256},
    {"cosine near one", 2000.0 * 6.283185307178, 1e-9, 256},
    {"from just past zero", 1e-300, 1e-6, 256},
    {"just below the limit", vibrato::kCosineKernelLimit - 1.0, 0.00785, 256},
    {"across the limit", vibrato::kCosineKernelLimit - 0.5, 0.00785, 256},
    {"beyond the limit", 1e12, 0.001, 256},
    {"a span too wide", 50.0, 1.0, 256},
    {"a negative phase", -20.0, 0.001, 256},
    {"a negative increment", 20.0, -0.001, 256},
    {"not a number", std::numeric_limits<double>::quiet_NaN(), 0.001, 12},
    {"infinite", std::numeric_limits<double>::infinity(), 0.001, 12},
};

void ExpectCorrectlyRounded(Variant variant) {
    for (const CosineRun& run : kRuns) {
        SCOPED_TRACE(run.name);
        double cosines[vibrato::kCosineRunFrames];
        int64_t scalarCalls = 0;
        vibrato::CosineCarry carry{};
        const double after =
            variant(run.phase, run.increment, run.frames, cosines, carry, scalarCalls);
        double phase = run.phase;
        for (int32_t j = 0; j < run.frames; ++j) {
            const double expected = vibrato::CorrectlyRoundedCos(phase);
            EXPECT_TRUE(SameBits(cosines[j], expected) ||
                        (std::isnan(expected) && std::isnan(cosines[j])))
                << "frame " << j << ": " << std::hexfloat << cosines[j] << " for " << expected;
            phase = phase + run.increment;
        }
        EXPECT_TRUE(SameBits(after, phase) || (std::isnan(after) && std::isnan(phase)));
        EXPECT_LE(scalarCalls, run.frames);
    }
}

double ChosenPath(double phase, double increment, int32_t frames, double* cosines,
                  vibrato::CosineCarry& carry, int64_t& scalarCalls) {
    scalarCalls += vibrato::FastCosinesInUse() ? 0 : frames;
    return vibrato::LfoCosines(phase, increment, frames, cosines, carry);
}

TEST(LfoCosine, ProcessorsPathIsCorrectlyRoundedAtTheKernelsEdges) {
    ExpectCorrectlyRounded(&ChosenPath);
}

TEST(LfoCosine, PortableBuildIsCorrectlyRoundedAtTheKernelsEdges) {
    ExpectCorrectlyRounded(&vibrato::LfoCosinesPortable);
}

TEST(LfoCosine, Avx2BuildIsCorrectlyRoundedAtTheKernelsEdges) {
    if (!vibrato::Avx2CosineAvailable()) GTEST_SKIP() << "this machine has no AVX2";
    ExpectCorrectlyRounded(&vibrato::LfoCosinesAvx2);
}

// Every target the project builds for does its double arithmetic in SSE2 or wider registers, each
// operation rounded to double, as the kernel's proof needs: the check at load must keep the kernel
// on. Where it does not, every cosine costs the slow exact path.
TEST(LfoCosine, KernelIsInUseWhereDoublesRoundAsIeeeSays) {
#if defined(__x86_64__) || defined(__SSE2_MATH__) || defined(__aarch64__)
    EXPECT_TRUE(vibrato::FastCosinesInUse());
#else
    GTEST_SKIP() << "a target whose double arithmetic this test does not know";
#endif
}

// The check at load keeps both builds of the kernel, and would turn off one whose cosines differ
// from the exact ones in a single bit of one frame a run (what a build whose doubles carry extra
// precision would give, in far more frames).
double OneBitOff(double phase, double increment, int32_t frames, double* cosines,
                 vibrato::CosineCarry& carry, int64_t& scalarCalls) {
    const double after =
        vibrato::LfoCosinesPortable(phase, increment, frames, cosines, carry, scalarCalls);
    if (frames > 17) cosines[17] = std::nextafter(cosines[17], 2.0);
    return after;
}

TEST(LfoCosine, CheckAtLoadKeepsTheKernelAndRefusesOneBitOff) {
    EXPECT_TRUE(vibrato::AgreesWithExactCosines(&vibrato::LfoCosinesPortable));
    if (vibrato::Avx2CosineAvailable()) {
        EXPECT_TRUE(vibrato::AgreesWithExactCosines(&vibrato::LfoCosinesAvx2));
    }
    EXPECT_FALSE(vibrato::AgreesWithExactCosines(&OneBitOff));
}

// A stream's runs one after another, each continuing the last through the carry, where what the
// carry holds stops applying: the unreduced range's end, a binade's end, a carried reduction grown
// past its range, and a phase or increment that the stream changes between runs.
struct ChainedStream {
    const char* name;
    double start;
    double increment;
    int32_t runFrames;
    int runs;
    int changeAt;  // before this run the phase becomes `newPhase` and the increment `newIncrement`
    double newPhase;
    double newIncrement;
};

const ChainedStream kChains[] = {
    {"across the unreduced range's end", 7.9, 0.01, 64, 40, -1, 0.0, 0.0},
    {"across a binade's end", 15.5, 0.01, 64, 100, -1, 0.0, 0.0},
    {"a carried reduction growing past its range", 1000.0, 0.00785, 64, 200, -1, 0.0, 0.0},
    {"odd runs", 3.0, 0.003, 7, 300, -1, 0.0, 0.0},
    {"the phase set back", 5000.0, 0.001, 64, 20, 10, 5000.0, 0.001},
    {"another increment from the same phase", 5000.0, 0.001, 64, 20, 10, -1.0, 0.002},
    {"no increment", 321.0, 0.0, 64, 10, -1, 0.0, 0.0},
};

void ExpectChainsCorrectlyRounded(Variant variant) {
    for (const ChainedStream& chain : kChains) {
        SCOPED_TRACE(chain.name);
        double cosines[vibrato::kCosineRunFrames];
        vibrato::CosineCarry carry{};
        int64_t scalarCalls = 0;
        double phase = chain.start;
        double increment = chain.increment;
        int mismatches = 0;
        for (int run = 0; run < chain.runs; ++run) {
            if (run == chain.changeAt) {
                if (chain.newPhase >= 0.0) phase = chain.newPhase;
                increment = chain.newIncrement;
            }
            const double after =
                variant(phase, increment, chain.runFrames, cosines, carry, scalarCalls);
            for (int32_t j = 0; j < chain.runFrames; ++j) {
                if (!SameBits(cosines[j], vibrato::CorrectlyRoundedCos(phase))) ++mismatches;
                phase = phase + increment;
            }
            if (!SameBits(after, phase)) ++mismatches;
            phase = after;
        }
        EXPECT_EQ(mismatches, 0);
        // The kernel, not the slow path, computed nearly all of them but the tails of fewer than
        // four.
        EXPECT_LT(scalarCalls, chain.runs * (chain.runFrames % 4 + chain.runFrames / 4));
    }
}

TEST(LfoCosine, ChainedRunsAreCorrectlyRoundedThroughTheirCarry) {
    ExpectChainsCorrectlyRounded(&vibrato::LfoCosinesPortable);
    if (vibrato::Avx2CosineAvailable()) ExpectChainsCorrectlyRounded(&vibrato::LfoCosinesAvx2);
}

// Beyond the limit and at negative phases every frame is the exact path's. A run that is not
// uniform as a whole but in pieces (the start of a stream, a binade's end, a span too wide) goes
// through the kernel piece by piece: only the pieces' tails and the frames between them are exact.
TEST(LfoCosine, RunsOutsideTheProvenRangeGoToTheExactPathOthersInPieces) {
    const struct {
        const CosineRun& run;
        int64_t mostExact;
        int64_t leastExact;
    } rows[] = {
        {kRuns[12], 256, 256},  // beyond the limit
        {kRuns[14], 256, 256},  // a negative phase
        {kRuns[0], 24, 1},      // a fresh stream: a binade every doubling
        {kRuns[6], 8, 0},       // across the unreduced range's end, which is a binade's end
        {kRuns[13], 60, 40},    // a span too wide: pieces of five frames, the fifth exact
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.run.name);
        for (const Variant variant : {&vibrato::LfoCosinesPortable, &vibrato::LfoCosinesAvx2}) {
            if (variant == &vibrato::LfoCosinesAvx2 && !vibrato::Avx2CosineAvailable()) continue;
            double cosines[vibrato::kCosineRunFrames];
            int64_t scalarCalls = 0;
            vibrato::CosineCarry carry{};
            variant(row.run.phase, row.run.increment, row.run.frames, cosines, carry, scalarCalls);
            EXPECT_LE(scalarCalls, row.mostExact);
            EXPECT_GE(scalarCalls, row.leastExact);
        }
    }
}

TEST(LfoCosine, TableHoldsCosAndSinOfItsAngles) {
    for (int k = 0; k < vibrato::kCosineTableSize; ++k) {
        const vibrato::CosineTableEntry& e = vibrato::CosineTableAt(k);
        SCOPED_TRACE("k = " + std::to_string(k));
        // The sine's high part has at most 26 significant bits.
        int exponent = 0;
        const double mantissa = std::frexp(e.sinHigh, &exponent);
        EXPECT_EQ(std::ldexp(mantissa, 26), std::trunc(std::ldexp(mantissa, 26)));
        if (k % 128 == 0) {
            // Multiples of pi/2 are exact.
            const double c[] = {1.0, 0.0, -1.0, 0.0};
            const double s[] = {0.0, 1.0, 0.0, -1.0};
            EXPECT_EQ(e.cosHigh, c[k / 128]);
            EXPECT_EQ(e.cosLow, 0.0);
            EXPECT_EQ(e.sinHigh + e.sinLow, s[k / 128]);
        }
#ifdef VIBRATO_HAVE_QUADMATH
        __extension__ typedef __float128 Quad;
        const Quad angle = static_cast<Quad>(k) * acosq(-1) / 256;
        const Quad cosError = (static_cast<Quad>(e.cosHigh) + e.cosLow) - cosq(angle);
        const Quad sinError = (static_cast<Quad>(e.sinHigh) + e.sinLow) - sinq(angle);
        EXPECT_LT(std::fabs(static_cast<double>(cosError)), 0x1p-100);
        EXPECT_LT(std::fabs(static_cast<double>(sinError)), 0x1p-78);
#else
        // Without quadruple precision, long double at least.
        const long double angle = static_cast<long double>(k) * 3.14159265358979323846264338L / 256;
        EXPECT_LT(std::fabs(static_cast<double>((static_cast<long double>(e.cosHigh) + e.cosLow) -
                                                std::cos(angle))),
                  0x1p-60);
#endif
    }
}

}  // namespace
