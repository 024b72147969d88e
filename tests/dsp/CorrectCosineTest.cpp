// SPDX-License-Identifier: ISC
// The correctly rounded cosine against GNU MPFR's, bit for bit: its constants, arguments of every
// size, phases of the kind that streams produce, and published hard-to-round arguments, which need
// the slower, more precise evaluations.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "dsp/CorrectCosine.h"

namespace {

// cos(x) rounded to nearest by MPFR (which is correctly rounded by its documentation).
double MpfrCos(double x) {
    mpfr_t value;
    mpfr_init2(value, 53);
    mpfr_set_d(value, x, MPFR_RNDN);
    mpfr_cos(value, value, MPFR_RNDN);
    const double result = mpfr_get_d(value, MPFR_RNDN);
    mpfr_clear(value);
    return result;
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The 32-bit words after the binary point of `value`'s fractional part.
std::vector<uint32_t> FractionWords(mpfr_t value, int count) {
    mpfr_t rest;
    mpfr_init2(rest, 4096);
    mpfr_frac(rest, value, MPFR_RNDN);
    std::vector<uint32_t> words;
    for (int i = 0; i < count; ++i) {
        mpfr_mul_2ui(rest, rest, 32, MPFR_RNDN);
        const unsigned long word = mpfr_get_ui(rest, MPFR_RNDZ);
        words.push_back(static_cast<uint32_t>(word));
        mpfr_sub_ui(rest, rest, word, MPFR_RNDN);
    }
    mpfr_clear(rest);
    return words;
}

TEST(CorrectCosine, ConstantsAreThoseOfPi) {
    mpfr_t pi, value;
    mpfr_init2(pi, 4096);
    mpfr_init2(value, 4096);
    mpfr_const_pi(pi, MPFR_RNDN);
    mpfr_ui_div(value, 2, pi, MPFR_RNDN);
    const std::vector<uint32_t> twoOverPi = FractionWords(value, vibrato::kTwoOverPiWords);
    for (int i = 0; i < vibrato::kTwoOverPiWords; ++i) {
        EXPECT_EQ(vibrato::TwoOverPiWord(i), twoOverPi[static_cast<size_t>(i)]) << "word " << i;
    }
    mpfr_div_2ui(value, pi, 1, MPFR_RNDN);
    const std::vector<uint32_t> halfPi = FractionWords(value, vibrato::kHalfPiFractionWords);
    for (int i = 0; i < vibrato::kHalfPiFractionWords; ++i) {
        EXPECT_EQ(vibrato::HalfPiFractionWord(i), halfPi[static_cast<size_t>(i)]) << "word " << i;
    }
    mpfr_clears(pi, value, nullptr);
}

struct ArgumentRange {
    const char* name;
    double low;
    double high;
    bool logarithmic;
};

// Uniform or log-uniform samples of each range, and every finite bit pattern's share.
const ArgumentRange kRanges[] = {
    {"the first period", 0.0, 6.3, false},
    {"stream phases below 2^26", 1.0, 0x1p26, true},
    {"stream phases far beyond", 0x1p26, 0x1p50, true},
    {"tiny", 0x1p-40, 0x1p-10, true},
    {"huge", 0x1p60, 0x1p1023, true},
    {"negative", -1e6, 0.0, false},
};

TEST(CorrectCosine, EqualsMpfrOverEveryKindOfArgument) {
    std::mt19937_64 random(20270103);
    for (const ArgumentRange& range : kRanges) {
        SCOPED_TRACE(range.name);
        std::uniform_real_distribution<double> uniform(
            range.logarithmic ? std::log(range.low) : range.low,
            range.logarithmic ? std::log(range.high) : range.high);
        int mismatches = 0;
        for (int i = 0; i < 100000; ++i) {
            const double x = range.logarithmic ? std::exp(uniform(random)) : uniform(random);
            if (!SameBits(vibrato::CorrectlyRoundedCos(x), MpfrCos(x)) && mismatches++ < 5) {
                ADD_FAILURE() << std::hexfloat << "cos(" << x << ")";
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
    // Any finite double, its bits drawn at random (so most are huge or tiny).
    int mismatches = 0;
    for (int i = 0; i < 200000; ++i) {
        const uint64_t bits = random();
        double x = 0.0;
        std::memcpy(&x, &bits, sizeof x);
        if (!std::isfinite(x)) continue;
        if (!SameBits(vibrato::CorrectlyRoundedCos(x), MpfrCos(x)) && mismatches++ < 5) {
            ADD_FAILURE() << std::hexfloat << "cos(" << x << ")";
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Doubles next to multiples of pi/2, where the cosine is small and the reduction must keep its
// relative precision, and the edges of the special cases.
TEST(CorrectCosine, EqualsMpfrNearZerosAndAtTheEdges) {
    for (int k = 1; k < 200000; k += 2) {
        const double zero = static_cast<double>(k) * 1.5707963267948966;
        for (double x = std::nextafter(std::nextafter(zero, 0.0), 0.0); x <= zero * (1 + 1e-15);
             x = std::nextafter(x, 1e300)) {
            ASSERT_TRUE(SameBits(vibrato::CorrectlyRoundedCos(x), MpfrCos(x)))
                << std::hexfloat << "cos(" << x << ")";
        }
    }
    const double edges[] = {
        0.0,
        -0.0,
        std::numeric_limits<double>::denorm_min(),
        0x1p-27,
        std::nextafter(0x1p-27, 0.0),
        0x1.6a09e667f3bccp-27,
        0x1.6a09e667f3bcdp-27,
        1.5707963267948966,
        3.141592653589793,
        6381956970095103.0 * 0x1p797,  // the double nearest to a multiple of pi/2
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::min(),
        0x1p26,
        0x1p52,
        0x1p53 + 2.0,
        -1.0e308};
    for (const double x : edges) {
        EXPECT_TRUE(SameBits(vibrato::CorrectlyRoundedCos(x), MpfrCos(x)))
            << std::hexfloat << "cos(" << x << ")";
    }
    EXPECT_TRUE(std::isnan(vibrato::CorrectlyRoundedCos(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(vibrato::CorrectlyRoundedCos(-std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(vibrato::CorrectlyRoundedCos(std::nan(""))));
}

// Arguments whose cosine has 46 to 54 identical bits after the rounding bit, from Vincent
// Lefevre's published search for the hardest cases in [0, pi]: the first evaluation (96 bits)
// cannot decide them, and the later ones must.
const double kHardCases[] = {
    0x1.0009effd4bedap-12, 0x1.00147eec5cfa5p+0, 0x1.0066bbcf2cf68p-7,  0x1.00786b0bf421p-2,
    0x1.00ff807f60deep-23, 0x1.0203b71ba100fp-1, 0x1.03f81f636b80cp-24, 0x1.062a2f8ff7e5p+0,
    0x1.065be6e6ee03cp-1,  0x1.0bfbedfb16285p+0, 0x1.0f876ccdf6cd7p-25, 0x1.1c2d9650ac5f2p+0,
    0x1.2c2fc595456a4p-25, 0x1.3aca9ac4d718dp+0, 0x1.4fdb840109affp-1,  0x1.5504c91eb9e32p+0,
    0x1.64af4ea49404p+0,   0x1.6b87ec3ad8729p+0, 0x1.45c1a864fbec2p+0,  0x1.35b3a711dc35ap-1,
};

TEST(CorrectCosine, DecidesPublishedHardCasesWithMorePrecision) {
    for (const double x : kHardCases) {
        int words = 0;
        const double cosine = vibrato::CorrectlyRoundedCos(x, words);
        EXPECT_TRUE(SameBits(cosine, MpfrCos(x))) << std::hexfloat << "cos(" << x << ")";
        EXPECT_TRUE(SameBits(vibrato::CorrectlyRoundedCos(-x), cosine));
        // Within 2^-86 of a midpoint: the first evaluation cannot decide it, a later one must.
        EXPECT_GT(words, 3) << std::hexfloat << "cos(" << x << ")";
    }
}

}  // namespace
