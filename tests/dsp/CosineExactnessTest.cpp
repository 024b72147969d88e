// SPDX-License-Identifier: ISC
// The LFO's fast cosines against the correctly rounded cosine, bit for bit, over at least
// VIBRATO_COSINE_PHASES phases of the kind that streams produce: rates of 0.1 to 10 Hz, sample
// rates of 8 to 384 kHz, phases summed frame by frame in double from a start anywhere below the
// kernel's limit (as a stream reaches after hours) or from 0 (a fresh stream), in runs of the
// lengths the processor asks for. Spread over every core; plain C++ threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "dsp/CorrectCosine.h"
#include "dsp/LfoCosine.h"

#ifndef VIBRATO_COSINE_PHASES
#define VIBRATO_COSINE_PHASES 1000000000LL
#endif

namespace {

constexpr int64_t kPhases = VIBRATO_COSINE_PHASES;
constexpr int64_t kFramesPerStream = 1 << 20;
constexpr double kTwoPi = 6.283185307178;  // the processor's value

struct Tally {
    int64_t phases = 0;
    int64_t counted = 0;  // phases through the kernel's builds, which count their slow ones
    int64_t scalar = 0;
    int64_t mismatches = 0;
    double largestPhase = 0.0;
    double firstMismatch = -1.0;
};

using Variant = double (*)(double, double, int32_t, double*, vibrato::CosineCarry&, int64_t&);

double ChosenPath(double phase, double increment, int32_t frames, double* cosines,
                  vibrato::CosineCarry& carry, int64_t&) {
    return vibrato::LfoCosines(phase, increment, frames, cosines, carry);
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// One stream: `frames` frames from `start`, in runs whose lengths follow the processor's (256
// within long blocks, the whole of a 64-frame block, or anything up to 256 for odd blocks), each
// run continuing the last through the stream's carry, as the processor's do.
void RunStream(Variant variant, double start, double increment, int runShape, std::mt19937& random,
               Tally& tally) {
    std::uniform_int_distribution<int32_t> anyLength(1, vibrato::kCosineRunFrames);
    double cosines[vibrato::kCosineRunFrames];
    vibrato::CosineCarry carry{};
    double phase = start;
    for (int64_t done = 0; done < kFramesPerStream;) {
        const int32_t run = runShape == 0   ? vibrato::kCosineRunFrames
                            : runShape == 1 ? 64
                                            : anyLength(random);
        const double first = phase;
        const double after = variant(phase, increment, run, cosines, carry, tally.scalar);
        double expectedPhase = first;
        for (int32_t j = 0; j < run; ++j) {
            const double expected = vibrato::CorrectlyRoundedCos(expectedPhase);
            if (!SameBits(cosines[j], expected)) {
                if (tally.mismatches++ == 0) tally.firstMismatch = expectedPhase;
            }
            expectedPhase = expectedPhase + increment;
        }
        if (!SameBits(after, expectedPhase)) ++tally.mismatches;
        phase = after;
        tally.largestPhase = std::max(tally.largestPhase, phase);
        tally.phases += run;
        if (variant != &ChosenPath) tally.counted += run;
        done += run;
    }
}

void Worker(int index, std::atomic<int64_t>& remaining, Tally& tally) {
    std::mt19937 random(static_cast<uint32_t>(7919 * index + 17));
    std::uniform_real_distribution<double> logRate(std::log(0.1), std::log(10.0));
    std::uniform_int_distribution<int32_t> sampleRate(8000, 384000);
    std::uniform_real_distribution<double> logStart(std::log(1.0),
                                                    std::log(vibrato::kCosineKernelLimit));
    const bool haveAvx2 = vibrato::Avx2CosineAvailable();
    for (int64_t stream = 0; remaining.fetch_sub(kFramesPerStream) > 0; ++stream) {
        const double frequency = std::exp(logRate(random));
        const int32_t rate = sampleRate(random);
        const double increment = frequency * kTwoPi / static_cast<double>(rate);
        // One stream in eight starts fresh; the others start where hours of a stream reach,
        // up to the end of the kernel's range (beyond it everything goes to the exact path).
        const double start = stream % 8 == 0 ? 0.0 : std::exp(logStart(random));
        // The processor's own path, and each of the kernel's builds.
        const Variant variant = stream % 4 == 3               ? &ChosenPath
                                : haveAvx2 && stream % 2 == 1 ? &vibrato::LfoCosinesAvx2
                                                              : &vibrato::LfoCosinesPortable;
        RunStream(variant, start, increment, static_cast<int>(stream % 3), random, tally);
    }
}

TEST(CosineExactness, FastCosinesEqualTheScalarCosineOverStreamPhases) {
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::atomic<int64_t> remaining(kPhases);
    std::vector<Tally> tallies(threads);
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i) {
        workers.emplace_back(Worker, static_cast<int>(i), std::ref(remaining),
                             std::ref(tallies[i]));
    }
    for (std::thread& worker : workers) worker.join();

    Tally total;
    for (const Tally& t : tallies) {
        total.phases += t.phases;
        total.counted += t.counted;
        total.scalar += t.scalar;
        total.mismatches += t.mismatches;
        total.largestPhase = std::max(total.largestPhase, t.largestPhase);
        if (t.mismatches > 0 && total.firstMismatch < 0.0) total.firstMismatch = t.firstMismatch;
    }
    const double scalarShare =
        static_cast<double>(total.scalar) / static_cast<double>(total.counted);
    std::printf("%lld phases on %u threads, largest %.4g; %.4f%% through the exact path%s\n",
                static_cast<long long>(total.phases), threads, total.largestPhase,
                100.0 * scalarShare,
                vibrato::FastCosinesInUse() ? "" : " (the vector kernel is not in use here)");
    EXPECT_GE(total.phases, kPhases);
    EXPECT_EQ(total.mismatches, 0) << "first at phase " << std::hexfloat << total.firstMismatch;
    // The kernel decides nearly every lane; if its bound stopped deciding, it would still be
    // exact but several times slower. The processor's path is the kernel's wherever doubles round
    // as IEEE says, as on every target built here.
    EXPECT_LT(scalarShare, 0.01);
#if defined(__x86_64__) || defined(__SSE2_MATH__) || defined(__aarch64__)
    EXPECT_TRUE(vibrato::FastCosinesInUse());
#endif
}

// Runs that start a few hundred frames below a binade's end (from 2^-12 to 2^27), or at phase 0,
// with increments of 2^-29 to 2 and none, in runs of any length continuing through the carry: where
// the kernel takes a run in pieces, and where a piece's end meets the next run.
TEST(CosineExactness, RunsAcrossBinadeEndsEqualTheExactCosines) {
    std::mt19937_64 random(5);
    int64_t phases = 0;
    int64_t mismatches = 0;
    double firstMismatch = -1.0;
    const bool haveAvx2 = vibrato::Avx2CosineAvailable();
    double cosines[vibrato::kCosineRunFrames];
    for (int64_t stream = 0; stream < kPhases / 50000; ++stream) {
        const double end = std::ldexp(1.0, static_cast<int>(random() % 40) - 12);
        double increment = std::ldexp(1.0 + static_cast<double>(random() % 1000) / 1000.0,
                                      -static_cast<int>(random() % 30));
        if (stream % 7 == 0) increment = 0.0;
        double phase = end - increment * static_cast<double>(random() % 300);
        if (phase < 0.0 || stream % 11 == 0) phase = 0.0;
        const Variant variant =
            haveAvx2 && stream % 2 == 1 ? &vibrato::LfoCosinesAvx2 : &vibrato::LfoCosinesPortable;
        vibrato::CosineCarry carry{};
        int64_t scalarCalls = 0;
        for (int run = 0; run < 4; ++run) {
            const auto frames = static_cast<int32_t>(1 + random() % vibrato::kCosineRunFrames);
            const double after = variant(phase, increment, frames, cosines, carry, scalarCalls);
            double expectedPhase = phase;
            for (int32_t j = 0; j < frames; ++j) {
                if (!SameBits(cosines[j], vibrato::CorrectlyRoundedCos(expectedPhase)) &&
                    mismatches++ == 0) {
                    firstMismatch = expectedPhase;
                }
                expectedPhase = expectedPhase + increment;
            }
            if (!SameBits(after, expectedPhase)) ++mismatches;
            phase = after;
            phases += frames;
        }
    }
    std::printf("%lld phases of runs across binade ends\n", static_cast<long long>(phases));
    EXPECT_GT(phases, kPhases / 400);
    EXPECT_EQ(mismatches, 0) << "first at phase " << std::hexfloat << firstMismatch;
}

}  // namespace
