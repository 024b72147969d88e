// SPDX-License-Identifier: ISC
#include "dsp/LfoCosine.h"

#include <array>
#include <cmath>
#include <cstring>

#include "dsp/CorrectCosine.h"

namespace vibrato {

namespace {

// ---------------------------------------------------------------------------------------------
// The table: cos and sin of k * pi / 256 for k = 0 .. 511, computed by the compiler in
// double-double arithmetic (Taylor series on [0, pi/4], the rest by symmetry, so that the
// multiples of pi/2 come out exactly 0 and +-1). Each value is exact to about 2^-100.

struct DoubleDouble {
    double hi;
    double lo;
};

constexpr DoubleDouble FastTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

constexpr DoubleDouble TwoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

constexpr DoubleDouble Split(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}

constexpr DoubleDouble TwoProduct(double a, double b) {
    const double p = a * b;
    const DoubleDouble x = Split(a);
    const DoubleDouble y = Split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

constexpr DoubleDouble Add(DoubleDouble x, DoubleDouble y) {
    DoubleDouble s = TwoSum(x.hi, y.hi);
    s.lo += x.lo + y.lo;
    return FastTwoSum(s.hi, s.lo);
}

constexpr DoubleDouble Multiply(DoubleDouble x, DoubleDouble y) {
    DoubleDouble p = TwoProduct(x.hi, y.hi);
    p.lo += x.hi * y.lo + x.lo * y.hi;
    return FastTwoSum(p.hi, p.lo);
}

constexpr DoubleDouble Divide(DoubleDouble x, double b) {
    const double q1 = x.hi / b;
    const DoubleDouble p = TwoProduct(q1, b);
    const double q2 = (((x.hi - p.hi) - p.lo) + x.lo) / b;
    return FastTwoSum(q1, q2);
}

constexpr DoubleDouble kPi = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};

struct CosSin {
    DoubleDouble cos;
    DoubleDouble sin;
};

// cos and sin of m * pi / 256 for 0 <= m <= 64.
constexpr CosSin TaylorCosSin(int m) {
    const DoubleDouble theta = Divide(Multiply(kPi, {static_cast<double>(m), 0.0}), 256.0);
    const DoubleDouble theta2 = Multiply(theta, theta);
    DoubleDouble cosine = {1.0, 0.0};
    DoubleDouble sine = theta;
    DoubleDouble cosTerm = {1.0, 0.0};
    DoubleDouble sinTerm = theta;
    for (int n = 1; n <= 20; ++n) {
        cosTerm = Divide(Multiply(cosTerm, theta2), static_cast<double>((2 * n - 1) * (2 * n)));
        sinTerm = Divide(Multiply(sinTerm, theta2), static_cast<double>((2 * n) * (2 * n + 1)));
        const double sign = n % 2 == 1 ? -1.0 : 1.0;
        cosine = Add(cosine, {sign * cosTerm.hi, sign * cosTerm.lo});
        sine = Add(sine, {sign * sinTerm.hi, sign * sinTerm.lo});
    }
    return {cosine, sine};
}

constexpr DoubleDouble Negate(DoubleDouble x) {
    return {-x.hi, -x.lo};
}

// The first octant, each angle's series summed once (a compiler's constant evaluation has a
// step limit).
constexpr std::array<CosSin, 65> MakeOctant() {
    std::array<CosSin, 65> octant{};
    for (int m = 0; m <= 64; ++m) octant[static_cast<size_t>(m)] = TaylorCosSin(m);
    return octant;
}

// cos and sin of k * pi / 256 for 0 <= k < 512.
constexpr CosSin TableCosSin(const std::array<CosSin, 65>& octant, int k) {
    const int quadrant = k / 128;
    const int m = k % 128;
    CosSin first = m <= 64 ? octant[static_cast<size_t>(m)] : CosSin{};
    if (m > 64) {
        const CosSin& mirrored = octant[static_cast<size_t>(128 - m)];
        first = {mirrored.sin, mirrored.cos};
    }
    switch (quadrant) {
        case 0:
            return first;
        case 1:
            return {Negate(first.sin), first.cos};
        case 2:
            return {Negate(first.cos), Negate(first.sin)};
        default:
            return {first.sin, Negate(first.cos)};
    }
}

constexpr CosineTableEntry MakeEntry(const CosSin& value) {
    // The sine's high part keeps 26 significant bits, so that its product with a 27-bit number
    // is exact.
    const DoubleDouble sinParts = Split(value.sin.hi);
    return {value.cos.hi, value.cos.lo, sinParts.hi, sinParts.lo + value.sin.lo};
}

constexpr std::array<CosineTableEntry, kCosineTableSize> MakeTable() {
    const std::array<CosSin, 65> octant = MakeOctant();
    std::array<CosineTableEntry, kCosineTableSize> table{};
    for (int k = 0; k < kCosineTableSize; ++k) {
        table[static_cast<size_t>(k)] = MakeEntry(TableCosSin(octant, k));
    }
    return table;
}

alignas(64) constexpr std::array<CosineTableEntry, kCosineTableSize> kTable = MakeTable();

// ---------------------------------------------------------------------------------------------
// The kernel. For a run of phases p_j = p_0 + d_j (d_j = j * step, exact: see UniformSteps),
// p_0 is reduced once: p_0 - M * 2pi = bh + bl, bh a multiple of ulp(p_0), so that s_j = bh + d_j
// is exact too. Per lane, with k = round(s * 256 / pi) and the table's C = cos(k pi/256),
// S = sin(k pi/256), the remainder r = s + bl - k pi/256 (|r| <= 0.00614) gives
//   cos(p) = C cos(r) - S sin(r) = C - S r - C u + S v,  u = 1 - cos r, v = r - sin r,
// where C - S r is carried in double-double and the rest in double.
//
// Error bound (absolute, against the exact cosine of the double p), for |r| <= 0.00614:
//   r as t1 + t2: pi/256 in two parts (C1 43 bits, C2; the rest < 2^-103 per unit of k),
//     k * C2 and t2 rounded, bl to 2^-80 .......................................... < 2^-79
//   u from rr = fl(t1 + t2) (off by 2^-60.3), q = rr^2, Horner rounding, r^8/8! ..... < 2^-66.1
//   v (relative 2^-50.5 of at most 2^-24.6, series cut after r^7) .................... < 2^-74
//   table: C to 2^-105, S to 2^-79 ...................................................< 2^-78
//   cos(k pi/256)'s low part times u (|Cl| <= 2^-54, u <= 2^-15.7) ................... < 2^-69.6
//   rounding of the products and sums of the low part (|low part| <= 2^-15.6) ........ < 2^-67.6
//   in all .......................................................................... < 2^-65.6
// The lane is decided when hi + (low + kErrorBound) and hi + (low - kErrorBound) round to the
// same double: the exact cosine lies between them, so that double is its correct rounding.
// kErrorBound also covers the rounding of low +- kErrorBound itself (< 2^-68.6). The other lanes
// go to CorrectlyRoundedCos.

constexpr double kErrorBound = 0x1.4p-65;

constexpr double kTwoPiPart1 = 0x1.921fb54000000p+2;  // 2pi in 29-bit parts
constexpr double kTwoPiPart2 = 0x1.10b4612000000p-28;
constexpr double kTwoPiPart3 = -0x1.676733b000000p-58;
constexpr double kTwoPiPart4 = 0x1.701b83a000000p-90;
constexpr double kInverseTwoPi = 0x1.45f306dc9c883p-3;
constexpr double kStepPart1 = 0x1.921fb54442c00p-7;  // pi / 256, 43 bits
constexpr double kStepPart2 = 0x1.18469898cc517p-51;
constexpr double kInverseStep = 0x1.45f306dc9c883p+6;  // 256 / pi
// Adding and subtracting 1.5 * 2^52 rounds a double below 2^51 to an integer, which the low
// bits of the sum then hold in two's complement.
constexpr double kRoundToInteger = 0x1.8p52;
// Adding and subtracting this rounds t1 (|t1| < 2^-7) to a multiple of 2^-34: 27 bits.
constexpr double kSplitTo27Bits = 0x1.8p18;
constexpr double kUnreducedBelow = 8.0;

// Every operation of the kernel and of the reduction rounds to double: the arithmetic is done
// in vector registers, which no target carries in extended precision.
typedef double Double4 __attribute__((vector_size(32)));
typedef int64_t Int4x64 __attribute__((vector_size(32)));
typedef double Double4Unaligned __attribute__((vector_size(32), aligned(8), may_alias));

// Macros rather than functions: a function that returns a 32-byte vector has a different ABI with
// and without AVX.
#define LOAD4(p) (*reinterpret_cast<const Double4Unaligned*>(p))
#define BROADCAST(x) (Double4{(x), (x), (x), (x)})

struct Reduced {
    double bh;
    double bl;
};

// p0 - M * 2pi as bh + bl for 0 <= p0 < kCosineKernelLimit, bh a multiple of ulp(p0).
[[gnu::always_inline]] inline Reduced ReduceBase(double p0) {
    if (p0 < kUnreducedBelow) return {p0, 0.0};
    const Double4 p = BROADCAST(p0);
    const Double4 m = (p * kInverseTwoPi + kRoundToInteger) - kRoundToInteger;  // < 2^24
    const Double4 x1 = p - m * kTwoPiPart1;                                     // exact
    const Double4 b = -(m * kTwoPiPart2);
    const Double4 h = x1 + b;
    const Double4 bb = h - x1;
    Double4 l = (x1 - (h - bb)) + (b - bb);
    l = (l - m * kTwoPiPart3) - m * kTwoPiPart4;
    uint64_t bits = 0;
    std::memcpy(&bits, &p0, sizeof bits);
    const uint64_t ulpBits = (bits & 0x7ff0000000000000ull) - (uint64_t{52} << 52);
    double ulp = 0.0;
    std::memcpy(&ulp, &ulpBits, sizeof ulp);
    const Double4 rounder = BROADCAST(ulp * kRoundToInteger);
    const Double4 bh = (h + rounder) - rounder;
    const Double4 bl = (h - bh) + l;
    return {bh[0], bl[0]};
}

// The phases of a run as p_0 + j * step. Within one binade [2^e, 2^(e+1)) the doubles are the
// multiples of u = ulp(p_0), so p + increment rounds to p + step, step = increment rounded to a
// multiple of u, the same for every p there unless the increment lies exactly halfway between two
// multiples (then the tie goes by the last bit of p). So while p_0 + n * step stays below
// 2^(e+1), phase j of the run is p_0 + j * step exactly, each product and sum exact.
struct UniformSteps {
    double step;
    double end;        // p_0 + frames * step: the phase after the run
    double binadeEnd;  // 2^(e+1)
};

// The step and the binade's end for phases from p_0: false where the phases from p_0 are not
// uniform steps (p_0 zero, subnormal, negative or not a number, a negative increment, an increment
// halfway between two multiples of the ulp, or one too large to count in them).
[[gnu::always_inline]] inline bool BinadeStep(double p0, double increment, double& step,
                                              double& binadeEnd) {
    if (!(p0 >= 0x1p-900 && increment >= 0.0)) return false;
    uint64_t bits = 0;
    std::memcpy(&bits, &p0, sizeof bits);
    const uint64_t exponent = bits & 0x7ff0000000000000ull;
    const uint64_t ulpBits = exponent - (uint64_t{52} << 52);
    const uint64_t inverseBits = (uint64_t{2 * 1023 + 52} << 52) - exponent;  // 1 / ulp
    const uint64_t binadeEndBits = exponent + (uint64_t{1} << 52);
    double ulp = 0.0, inverseUlp = 0.0;
    std::memcpy(&ulp, &ulpBits, sizeof ulp);
    std::memcpy(&inverseUlp, &inverseBits, sizeof inverseUlp);
    std::memcpy(&binadeEnd, &binadeEndBits, sizeof binadeEnd);
    const Double4 multiples = BROADCAST(increment) * inverseUlp;  // exact: a power of two
    const Double4 rounded = (multiples + kRoundToInteger) - kRoundToInteger;
    const Double4 tie = multiples - rounded;
    if (multiples[0] >= 0x1p51 || __builtin_fabs(tie[0]) == 0.5) return false;
    step = (rounded * ulp)[0];
    return true;
}

// The run's steps when they are uniform and the kernel is proven for all its phases: p_0 > 0
// normal, every phase below kCosineKernelLimit, the run spanning at most kCosineKernelSpan. The
// steps are not negative, so the checks of the run's end bound p_0 and the step from above too.
[[gnu::always_inline]] inline bool StepsAreUniform(double p0, double increment, int32_t frames,
                                                   UniformSteps& steps) {
    double step = 0.0, binadeEnd = 0.0;
    if (!BinadeStep(p0, increment, step, binadeEnd)) return false;
    const Double4 end = BROADCAST(p0) + BROADCAST(step) * static_cast<double>(frames);
    if (!(end[0] < binadeEnd && end[0] < kCosineKernelLimit && end[0] - p0 <= kCosineKernelSpan)) {
        return false;
    }
    steps = {step, end[0], binadeEnd};
    return true;
}

// For a run that is not uniform as a whole: how many of its first frames, at most `frames`, the
// kernel can take as one run of its own, with their steps. Those are the frames whose phases
// p_0 + j * step lie below the binade's end (and the kernel's limit, a binade's end too) and within
// kCosineKernelSpan of p_0; p_0 + j * step is then exact and the phase the processor sums. 0 where
// the phases from p_0 are not uniform steps at all. steps.end is p_0 + n * step, rounded: the
// phase after the piece only where it is below the binade's end.
[[gnu::always_inline]] inline int32_t UniformPiece(double p0, double increment, int32_t frames,
                                                   UniformSteps& steps) {
    double step = 0.0, binadeEnd = 0.0;
    if (!(p0 < kCosineKernelLimit) || !BinadeStep(p0, increment, step, binadeEnd)) return 0;
    // A product or sum at or past the binade's end rounds to at least that end, so these
    // comparisons are exact where it matters.
    const auto fits = [&](int32_t n) {
        const double offset = static_cast<double>(n - 1) * step;
        return p0 + offset < binadeEnd && offset <= kCosineKernelSpan;
    };
    int32_t n = frames;
    if (step > 0.0) {
        const double room = (binadeEnd - p0) / step + 1.0;
        if (room < static_cast<double>(n)) n = static_cast<int32_t>(room);
        if (n < 1) n = 1;
        while (n > 1 && !fits(n)) --n;
        while (n < frames && fits(n + 1)) ++n;
    }
    steps = {step, p0 + static_cast<double>(n) * step, binadeEnd};
    return n;
}

// A run that starts where the stream's last run through the kernel ended, with the same
// increment, continues that run: its phases are p_prev + n * step for the same step, in the same
// binade (the last run ended below its end), so that p_0 - M * 2pi = (bh_prev + n * step) + bl_prev
// for the same M, with the reduction's error unchanged, and bh_prev + n * step is exact (both are
// multiples of ulp(p_0), far below 2^53 of them). That sum is what the carry keeps as bh. It is
// used while below kUnreducedBelow, as an unreduced phase is, so that every s_j of the run stays
// below kUnreducedBelow + kCosineKernelSpan; beyond, the phase is reduced afresh.
[[gnu::always_inline]] inline bool ContinuesRun(const CosineCarry& carry, double p0,
                                                double increment, int32_t frames,
                                                UniformSteps& steps, Reduced& base) {
    if (!(p0 == carry.nextPhase && increment == carry.increment && carry.bh < kUnreducedBelow)) {
        return false;
    }
    const double end = p0 + carry.step * static_cast<double>(frames);
    if (!(end < carry.binadeEnd && end < kCosineKernelLimit && end - p0 <= kCosineKernelSpan)) {
        return false;
    }
    steps = {carry.step, end, carry.binadeEnd};
    base = {carry.bh, carry.bl};
    return true;
}

// Four cosines of the phases p_0 + d (d = j * step, exact). The lanes that could not be decided
// are all ones in `undecided`, and their results are not the cosine.
[[gnu::always_inline]] inline void Cosine4(const Double4& d, const Double4& bh, const Double4& bl,
                                           double* out, Int4x64& undecided) {
    const Double4 s = d + bh;
    const Double4 big = s * kInverseStep + kRoundToInteger;
    const Double4 k = big - kRoundToInteger;
    // The entry's first double, counted in doubles from the table's start.
    const Int4x64 offset = (__builtin_bit_cast(Int4x64, big) & (kCosineTableSize - 1)) << 2;
    const double* table = &kTable[0].cosHigh;

    // Each lane's entry is one row of four values; transpose the four rows.
    const Double4 e0 = LOAD4(table + offset[0]);
    const Double4 e1 = LOAD4(table + offset[1]);
    const Double4 e2 = LOAD4(table + offset[2]);
    const Double4 e3 = LOAD4(table + offset[3]);
    const Double4 even01 = __builtin_shufflevector(e0, e1, 0, 4, 2, 6);
    const Double4 odd01 = __builtin_shufflevector(e0, e1, 1, 5, 3, 7);
    const Double4 even23 = __builtin_shufflevector(e2, e3, 0, 4, 2, 6);
    const Double4 odd23 = __builtin_shufflevector(e2, e3, 1, 5, 3, 7);
    const Double4 ch = __builtin_shufflevector(even01, even23, 0, 1, 4, 5);
    const Double4 sh = __builtin_shufflevector(even01, even23, 2, 3, 6, 7);
    const Double4 cl = __builtin_shufflevector(odd01, odd23, 0, 1, 4, 5);
    const Double4 sl = __builtin_shufflevector(odd01, odd23, 2, 3, 6, 7);

    const Double4 t1 = s - k * kStepPart1;   // exact
    const Double4 t2 = bl - k * kStepPart2;  // r = t1 + t2
    const Double4 rr = t1 + t2;
    const Double4 q = rr * rr;
    const Double4 u = q * (0.5 + q * (-1.0 / 24.0 + q * (1.0 / 720.0)));
    const Double4 v = (rr * q) * (1.0 / 6.0 + q * (-1.0 / 120.0 + q * (1.0 / 5040.0)));

    // C - S t1 exactly as hi + z + the low terms: sh has 26 bits and t1High 27.
    const Double4 t1High = (t1 + kSplitTo27Bits) - kSplitTo27Bits;
    const Double4 t1Low = t1 - t1High;
    const Double4 product = sh * t1High;  // exact
    const Double4 hi = ch - product;      // |ch| >= |product| unless ch = 0
    const Double4 z = (ch - hi) - product;
    const Double4 sine = sh + sl;
    Double4 low = z + cl;
    low = low - sh * t1Low;
    low = low - sl * t1;
    low = low - sine * t2;
    low = low + sine * v;
    low = low - ch * u;

    const Double4 up = hi + (low + kErrorBound);
    const Double4 down = hi + (low - kErrorBound);
    std::memcpy(out, &up, sizeof up);
    undecided = up != down;
}

// The kernel over a uniform run: cosines[j] for the phases p_0 + j * step, p_0 - M * 2pi = base.
[[gnu::always_inline]] inline void KernelRun(double p0, double step, const Reduced& base,
                                             int32_t frames, double* cosines,
                                             int64_t& scalarCalls) {
    const Double4 bh = BROADCAST(base.bh);
    const Double4 bl = BROADCAST(base.bl);
    // The frames that the kernel leaves undecided are listed during the vector loop and go to
    // CorrectlyRoundedCos after it, so that no call (and no saving of vector registers around it)
    // sits in the loop. The list is written without a branch: undecided lanes fall at random, and
    // a mispredicted branch would stall the loop each time.
    int32_t undecidedFrames[kCosineRunFrames + 4];
    int32_t undecidedCount = 0;
    Double4 index = {0.0, 1.0, 2.0, 3.0};
    const int32_t groups = frames & ~3;
    for (int32_t j = 0; j < groups; j += 4) {
        Int4x64 undecided;
        Cosine4(index * step, bh, bl, cosines + j, undecided);
#pragma GCC unroll 4
        for (int lane = 0; lane < 4; ++lane) {
            undecidedFrames[undecidedCount] = j + lane;
            undecidedCount += static_cast<int32_t>(undecided[lane] & 1);
        }
        index += 4.0;
    }
    for (int32_t j = groups; j < frames; ++j) undecidedFrames[undecidedCount++] = j;
    for (int32_t i = 0; i < undecidedCount; ++i) {
        const int32_t frame = undecidedFrames[i];
        cosines[frame] = CorrectlyRoundedCos(p0 + static_cast<double>(frame) * step);
    }
    scalarCalls += undecidedCount;
}

// A run through the kernel from its own reduction of p_0, which becomes the stream's carry.
[[gnu::always_inline]] inline void ReducedRun(double p0, double increment,
                                              const UniformSteps& steps, int32_t frames,
                                              double* cosines, CosineCarry& carry,
                                              int64_t& scalarCalls) {
    const Reduced base = ReduceBase(p0);
    carry.nextPhase = steps.end;
    carry.increment = increment;
    carry.step = steps.step;
    carry.binadeEnd = steps.binadeEnd;
    carry.bh = base.bh + static_cast<double>(frames) * steps.step;  // exact: see ContinuesRun
    carry.bl = base.bl;
    KernelRun(p0, steps.step, base, frames, cosines, scalarCalls);
}

// Fewer frames than this that the kernel could take as a piece go to CorrectlyRoundedCos one by
// one: a group of four is the kernel's unit.
constexpr int32_t kShortestPiece = 4;

[[gnu::always_inline]] inline double CosinesBody(double phase, double increment, int32_t frames,
                                                 double* cosines, CosineCarry& carry,
                                                 int64_t& scalarCalls) {
    if (frames > kCosineRunFrames) frames = kCosineRunFrames;
    UniformSteps steps{};
    Reduced base{};
    if (ContinuesRun(carry, phase, increment, frames, steps, base)) {
        carry.nextPhase = steps.end;
        carry.bh = base.bh + static_cast<double>(frames) * steps.step;  // exact: see ContinuesRun
        KernelRun(phase, steps.step, base, frames, cosines, scalarCalls);
        return steps.end;
    }
    if (StepsAreUniform(phase, increment, frames, steps)) {
        ReducedRun(phase, increment, steps, frames, cosines, carry, scalarCalls);
        return steps.end;
    }
    // The start of a stream, a run across a binade's end, or one leaving the proven range: the
    // run in pieces, each uniform within one binade, the frames between them one by one. After a
    // piece that ends at a binade's end, the carry names a phase at or past that end, which no
    // later run can continue (ContinuesRun checks the binade).
    int32_t done = 0;
    while (done < frames) {
        const int32_t piece = UniformPiece(phase, increment, frames - done, steps);
        if (piece < kShortestPiece) {
            cosines[done] = CorrectlyRoundedCos(phase);
            ++scalarCalls;
            phase = phase + increment;
            ++done;
            continue;
        }
        ReducedRun(phase, increment, steps, piece, cosines + done, carry, scalarCalls);
        // The last phase of the piece is exact; the processor's next one is that plus the
        // increment, rounded.
        phase = (phase + static_cast<double>(piece - 1) * steps.step) + increment;
        done += piece;
    }
    return phase;
}

double ScalarCosines(double phase, double increment, int32_t frames, double* cosines, CosineCarry&,
                     int64_t& scalarCalls) {
    for (int32_t j = 0; j < frames; ++j) {
        cosines[j] = CorrectlyRoundedCos(phase);
        phase = phase + increment;
    }
    scalarCalls += frames;
    return phase;
}

}  // namespace

// The kernel's proof holds for IEEE double arithmetic, each operation rounded to nearest. A build
// or a process where that fails (x87 registers carrying extra precision, a changed rounding mode at
// load) would break it, while CorrectlyRoundedCos, integer arithmetic throughout, would not. This
// compares the two over 16 runs of 64 phases spread over the kernel's range (about a millisecond:
// each CorrectlyRoundedCos is the slow path).
bool AgreesWithExactCosines(LfoCosinesFunction kernel) {
    uint64_t state = 0x9e3779b97f4a7c15ull;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) * 0x1p-53;
    };
    constexpr int32_t kFrames = 64;
    double cosines[kFrames];
    for (int run = 0; run < 16; ++run) {
        const double start = std::exp(next() * std::log(kCosineKernelLimit)) - 1.0;
        const double increment = 0.1 * std::exp(next() * std::log(100.0)) * 6.283185307178 /
                                 (8000.0 + 376000.0 * next());
        int64_t scalarCalls = 0;
        CosineCarry carry{};
        kernel(start, increment, kFrames, cosines, carry, scalarCalls);
        double phase = start;
        for (double cosine : cosines) {
            const double expected = CorrectlyRoundedCos(phase);
            if (std::memcmp(&cosine, &expected, sizeof cosine) != 0) return false;
            phase = phase + increment;
        }
    }
    return true;
}

namespace {

struct Choice {
    LfoCosinesFunction function;
    bool fast;
};

Choice ChooseCosines() {
    const LfoCosinesFunction kernel = Avx2CosineAvailable() ? &LfoCosinesAvx2 : &LfoCosinesPortable;
    if (AgreesWithExactCosines(kernel)) return {kernel, true};
    return {&ScalarCosines, false};
}

const Choice chosen = ChooseCosines();

}  // namespace

double LfoCosines(double phase, double increment, int32_t frames, double* cosines,
                  CosineCarry& carry) {
    int64_t scalarCalls = 0;
    return chosen.function(phase, increment, frames, cosines, carry, scalarCalls);
}

double LfoCosines(double phase, double increment, int32_t frames, double* cosines) {
    CosineCarry carry{};
    return LfoCosines(phase, increment, frames, cosines, carry);
}

bool UniformPhases(double phase, double increment, int32_t frames, double& step) {
    UniformSteps steps{};
    if (!StepsAreUniform(phase, increment, frames, steps)) return false;
    step = steps.step;
    return true;
}

bool FastCosinesInUse() {
    return chosen.fast;
}

double LfoCosinesPortable(double phase, double increment, int32_t frames, double* cosines,
                          CosineCarry& carry, int64_t& scalarCalls) {
    return CosinesBody(phase, increment, frames, cosines, carry, scalarCalls);
}

const CosineTableEntry& CosineTableAt(int k) {
    return kTable[static_cast<size_t>(k)];
}

#if defined(__x86_64__) || defined(__i386__)
bool Avx2CosineAvailable() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

__attribute__((target("avx2"))) double LfoCosinesAvx2(double phase, double increment,
                                                      int32_t frames, double* cosines,
                                                      CosineCarry& carry, int64_t& scalarCalls) {
    return CosinesBody(phase, increment, frames, cosines, carry, scalarCalls);
}
#else
bool Avx2CosineAvailable() {
    return false;
}

double LfoCosinesAvx2(double phase, double increment, int32_t frames, double* cosines,
                      CosineCarry& carry, int64_t& scalarCalls) {
    return CosinesBody(phase, increment, frames, cosines, carry, scalarCalls);
}
#endif

}  // namespace vibrato
