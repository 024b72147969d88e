// SPDX-License-Identifier: ISC
#include "dsp/CorrectCosine.h"

#include <cstring>

namespace vibrato {

namespace {

// Fixed-point numbers of W fraction words and one integer word, little-endian: word W is the
// integer part, word 0 has the weight 2^(-32 W). All of them are below 2 here. A "unit" below is
// one of word 0, 2^(-32 W).
//
// Error bound, in units, for an evaluation with W fraction words:
//   a product truncated to W words, its columns below word W - 1 left out (< W), its last
//     word cut (< 1) ............................................................. < W + 1 <= 25
//   t = x * 2/pi mod 4: the product of x's 53 bits with a window of 2/pi is exact; the bits of
//     it below the kept fraction (< 1) and the words of 2/pi beyond the window (< 1/2) ..... < 1.5
//   y = |g| * pi/2, g = t - round(t): 1.5 * pi/2, pi/2 truncated (< 1/2), the product (25) . < 28
//   z = y * y, |y| <= pi/4 + 2^-80: 2 * 0.786 * 28 + 25 ..................................... < 70
//   Horner's scheme, every coefficient 1/k! truncated (< 2) and every product (25), each earlier
//     error shrunk by z <= 0.617, z's own error times at most 1/2 per step:
//     (27 + 35) / (1 - 0.617) ............................................................. < 162
//   the final sin(y) = y * series: 28 + 0.786 * 162 + 25 .................................... < 181
//   the series cut where its first omitted term, 0.786^k / k!, is below 2^9 units ....... < 2^9
// in all below 2^10 units, the bound used: the exact |cos x| lies within 2^(10 - 32 W) of the
// result.
constexpr uint32_t kBoundUnits = 1u << 10;
constexpr int kSeriesCutBits = 9;
constexpr int kFirstWords = 3;    // the evaluations tried in turn: to 2^-86, which decides nearly
constexpr int kSecondWords = 8;   // all, then to 2^-246,
constexpr int kFinestWords = 24;  // and to 2^-758, far more than any double's cosine has needed
constexpr int kMaxWords = kFinestWords;
constexpr int kFactorialWords = kMaxWords + 2;
constexpr int kFactorials = 160;  // 1/k! for k < kFactorials: the finest precision needs 128

template <int W>
struct Fixed {
    uint32_t w[W + 1];
};

constexpr uint32_t kTwoOverPi[kTwoOverPiWords] = {
    0xa2f9836eu, 0x4e441529u, 0xfc2757d1u, 0xf534ddc0u, 0xdb629599u, 0x3c439041u, 0xfe5163abu,
    0xdebbc561u, 0xb7246e3au, 0x424dd2e0u, 0x06492eeau, 0x09d1921cu, 0xfe1deb1cu, 0xb129a73eu,
    0xe88235f5u, 0x2ebb4484u, 0xe99c7026u, 0xb45f7e41u, 0x3991d639u, 0x835339f4u, 0x9c845f8bu,
    0xbdf9283bu, 0x1ff897ffu, 0xde05980fu, 0xef2f118bu, 0x5a0a6d1fu, 0x6d367ecfu, 0x27cb09b7u,
    0x4f463f66u, 0x9e5fea2du, 0x7527bac7u, 0xebe5f17bu, 0x3d0739f7u, 0x8a5292eau, 0x6bfb5fb1u,
    0x1f8d5d08u, 0x56033046u, 0xfc7b6babu, 0xf0cfbc20u, 0x9af4361du, 0xa9e39161u, 0x5ee61b08u,
    0x6599855fu, 0x14a06840u, 0x8dffd880u, 0x4d732731u, 0x06061556u, 0xca73a8c9u, 0x60e27bc0u,
    0x8c6b47c4u, 0x19c367cdu, 0xdce8092au, 0x8359c476u, 0x8b961ca6u, 0xddaf44d1u, 0x5719053eu,
    0xa5ff0705u, 0x3f7e33e8u, 0x32c2de4fu, 0x98327dbbu, 0xc33d26efu, 0x6b1e5ef8u, 0x9f3a1f35u,
    0xcaf27f1du, 0x87f12190u, 0x7c7c246au, 0xfa6ed577u, 0x2d30433bu, 0x15c614b5u, 0x9d19c3c2u,
    0xc4ad414du, 0x2c5d000cu,
};

constexpr uint32_t kHalfPiFraction[kHalfPiFractionWords] = {
    0x921fb544u, 0x42d18469u, 0x898cc517u, 0x01b839a2u, 0x52049c11u, 0x14cf98e8u, 0x04177d4cu,
    0x76273644u, 0xa29410f3u, 0x1c6809bbu, 0xdf2a3367u, 0x9a748636u, 0x605614dbu, 0xe4be286eu,
    0x9fc26adau, 0xdaa3848bu, 0xc90b6aecu, 0xc4bcfd8du, 0xe89885d3u, 0x4c6fdad6u, 0x17feb96du,
    0xe80d6fdbu, 0xdc70d7f6u, 0xb5133f4bu, 0x5d3e4822u, 0xf8963fccu,
};

// 1/k! with kFactorialWords fraction words, most significant first after the integer word, each
// from the one before by a long division by k. Every division truncates by less than one of the
// last word, and later divisions shrink earlier errors, so each is below 1/k! by less than
// kFactorials of the last word: far below one unit even at the finest precision.
struct Factorials {
    uint32_t word[kFactorials][kFactorialWords + 1];
};

constexpr Factorials MakeFactorials() {
    Factorials f{};
    f.word[0][0] = 1;
    for (int k = 1; k < kFactorials; ++k) {
        uint64_t remainder = 0;
        for (int i = 0; i <= kFactorialWords; ++i) {
            const uint64_t current = (remainder << 32) | f.word[k - 1][i];
            f.word[k][i] = static_cast<uint32_t>(current / static_cast<uint64_t>(k));
            remainder = current % static_cast<uint64_t>(k);
        }
    }
    return f;
}

constexpr Factorials kFactorial = MakeFactorials();

// The first power k whose term 0.7854^k / k! of the series falls below 2^(kSeriesCutBits - 32 W):
// the series up to k - 1 is then that close to cos or sin, alternating with decreasing terms.
constexpr int TermsFor(int W) {
    double term = 1.0;
    double limit = 1.0;
    for (int i = 0; i < 32 * W - kSeriesCutBits; ++i) limit *= 0.5;
    int k = 0;
    while (term >= limit) {
        ++k;
        term *= 0.7854 / k;
    }
    return k;
}

static_assert(TermsFor(kFinestWords) < kFactorials);
static_assert(kHalfPiFractionWords >= kMaxWords);

// Word i of the number, 0 outside it.
inline uint32_t WordAt(const uint32_t* words, int count, int i) {
    return i >= 0 && i < count ? words[i] : 0;
}

// The 32 bits of a little-endian number starting at bit `bit` (which may be negative).
inline uint32_t BitsAt(const uint32_t* words, int count, int bit) {
    const int word = bit >= 0 ? bit / 32 : -((31 - bit) / 32);
    const int shift = bit - 32 * word;
    const uint64_t pair =
        (static_cast<uint64_t>(WordAt(words, count, word + 1)) << 32) | WordAt(words, count, word);
    return static_cast<uint32_t>(pair >> shift);
}

// out = a * b truncated to W fraction words. Each column's 32-bit halves of the products are summed
// apart (at most 2 W + 2 of them, no carry lost) and the carries run once at the end; the products
// that fall wholly below word W - 1 are left out.
template <int W>
void Multiply(const Fixed<W>& a, const Fixed<W>& b, Fixed<W>& out) {
    uint64_t column[2 * W + 2] = {};
#pragma GCC unroll 32
    for (int i = 0; i <= W; ++i) {
#pragma GCC unroll 32
        for (int j = i < W - 1 ? W - 1 - i : 0; j <= W; ++j) {
            const uint64_t p = static_cast<uint64_t>(a.w[i]) * b.w[j];
            column[i + j] += p & 0xffffffffu;
            column[i + j + 1] += p >> 32;
        }
    }
    uint64_t carry = column[W - 1] >> 32;
#pragma GCC unroll 32
    for (int c = W; c <= 2 * W; ++c) {
        carry += column[c];
        out.w[c - W] = static_cast<uint32_t>(carry);
        carry >>= 32;
    }
}

// a = c - a where c >= a.
template <int W>
void SubtractFrom(const Fixed<W>& c, Fixed<W>& a) {
    uint64_t borrow = 0;
    for (int i = 0; i <= W; ++i) {
        const uint64_t t = static_cast<uint64_t>(c.w[i]) - a.w[i] - borrow;
        a.w[i] = static_cast<uint32_t>(t);
        borrow = (t >> 32) & 1;
    }
}

// 1/k! truncated to W fraction words.
template <int W>
void LoadFactorial(int k, Fixed<W>& out) {
    out.w[W] = kFactorial.word[k][0];
    for (int j = 0; j < W; ++j) out.w[W - 1 - j] = kFactorial.word[k][1 + j];
}

// The series sum of (-1)^i z^i / (2i + first)! over the terms below `terms`, by Horner's scheme.
// Every partial sum stays positive: c_k - z * acc >= c_k (1 - 0.617 / 2).
template <int W>
void Series(const Fixed<W>& z, int first, int terms, Fixed<W>& acc) {
    int k = first;
    while (k + 2 < terms) k += 2;
    LoadFactorial(k, acc);
    Fixed<W> product;
    Fixed<W> coefficient;
    for (k -= 2; k >= first; k -= 2) {
        Multiply(z, acc, product);
        LoadFactorial(k, coefficient);
        SubtractFrom(coefficient, product);
        acc = product;
    }
}

// Adds (sign > 0) or subtracts `units`; false if the result would be negative.
template <int W>
bool AddUnits(Fixed<W>& a, uint32_t units, int sign) {
    uint64_t carry = units;
    for (int i = 0; i <= W && carry != 0; ++i) {
        const uint64_t t = sign > 0 ? static_cast<uint64_t>(a.w[i]) + carry
                                    : static_cast<uint64_t>(a.w[i]) - carry;
        a.w[i] = static_cast<uint32_t>(t);
        carry = sign > 0 ? t >> 32 : (t >> 32) & 1;
    }
    return carry == 0;
}

// The value rounded to the nearest double (the value is never a midpoint here: see the header).
// 0 for 0. Every value here lies in [2^-800, 2), where this is a normal double.
template <int W>
double ToDouble(const Fixed<W>& a) {
    int top = W;
    while (top >= 0 && a.w[top] == 0) --top;
    if (top < 0) return 0.0;
    const int topBit = 32 * top + 31 - __builtin_clz(a.w[top]);
    const uint64_t chunk = (static_cast<uint64_t>(BitsAt(a.w, W + 1, topBit - 31)) << 32) |
                           BitsAt(a.w, W + 1, topBit - 63);
    bool sticky = (chunk & 0x3ff) != 0;
    for (int bit = topBit - 64; bit >= 0 && !sticky; bit -= 32) {
        const int lowest = bit - 31 > 0 ? bit - 31 : 0;
        const uint32_t mask = bit - lowest == 31 ? 0xffffffffu : (1u << (bit - lowest + 1)) - 1;
        sticky = (BitsAt(a.w, W + 1, lowest) & mask) != 0;
    }
    uint64_t mantissa = chunk >> 11;
    if (((chunk >> 10) & 1) != 0 && (sticky || (mantissa & 1) != 0)) ++mantissa;
    const int exponent = topBit - 52 - 32 * W;
    const uint64_t scaleBits = static_cast<uint64_t>(1023 + exponent) << 52;
    double scale = 0.0;
    std::memcpy(&scale, &scaleBits, sizeof scale);
    return static_cast<double>(mantissa) * scale;  // exact: a power of two, a normal result
}

struct Evaluation {
    bool decided;
    double magnitude;
    bool negative;
};

// |x| = m * 2^e, evaluated with W fraction words.
template <int W>
Evaluation Evaluate(uint64_t m, int e) {
    // x * 2/pi mod 4. The words of 2/pi before i0 contribute multiples of 4; those from i0 on
    // are taken into an integer B of `count` words, so that t = m * B / 2^shift, with enough
    // words that the ones left out add less than 2^(53 - shift) <= half a unit.
    const int i0 = e >= 2 ? (e - 2) / 32 : 0;
    const int offset = e - 32 * i0;  // at most 33
    int count = (54 + 32 * W + offset + 31) / 32;
    if (count < 1) count = 1;
    const int shift = 32 * count - offset;
    uint32_t product[kTwoOverPiWords + 2] = {};
    const uint64_t mWords[2] = {m & 0xffffffffu, m >> 32};
    for (int half = 0; half < 2; ++half) {
        uint64_t carry = 0;
        for (int j = 0; j < count; ++j) {
            const uint64_t word = kTwoOverPi[i0 + count - 1 - j];
            const uint64_t t = mWords[half] * word + product[j + half] + carry;
            product[j + half] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        product[count + half] = static_cast<uint32_t>(carry);
    }
    const int productWords = count + 2;
    Fixed<W> g{};
    for (int j = 0; j < W; ++j)
        g.w[W - 1 - j] = BitsAt(product, productWords, shift - 32 * (j + 1));
    unsigned quadrant = BitsAt(product, productWords, shift) & 3u;
    bool gNegative = false;
    if ((g.w[W - 1] >> 31) != 0) {  // f >= 1/2: g = f - 1
        ++quadrant;
        gNegative = true;
        uint64_t borrow = 0;
        for (int i = 0; i < W; ++i) {
            const uint64_t t = 0 - static_cast<uint64_t>(g.w[i]) - borrow;
            g.w[i] = static_cast<uint32_t>(t);
            borrow = (t >> 32) & 1;
        }
    }
    quadrant &= 3u;

    Fixed<W> halfPi{};
    halfPi.w[W] = 1;
    for (int j = 0; j < W; ++j) halfPi.w[W - 1 - j] = kHalfPiFraction[j];
    Fixed<W> y;
    Multiply(g, halfPi, y);
    Fixed<W> z;
    Multiply(y, y, z);
    constexpr int terms = TermsFor(W);
    Fixed<W> result;
    if ((quadrant & 1) == 0) {
        Series(z, 0, terms, result);  // cos y
    } else {
        Fixed<W> series;
        Series(z, 1, terms, series);  // sin |y| / |y|
        Multiply(y, series, result);
    }
    // cos x = cos y, -sin y, -cos y, sin y in the four quadrants, y = g pi/2 with g's sign.
    const bool negative =
        quadrant == 2 || (quadrant == 1 && !gNegative) || (quadrant == 3 && gNegative);
    Fixed<W> low = result;
    Fixed<W> high = result;
    if (!AddUnits(low, kBoundUnits, -1) || !AddUnits(high, kBoundUnits, +1)) {
        return {false, 0.0, negative};
    }
    const double below = ToDouble(low);
    const double above = ToDouble(high);
    return {below == above, below == above ? below : ToDouble(result), negative};
}

}  // namespace

double CorrectlyRoundedCos(double x, int& words) {
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    bits &= ~(uint64_t{1} << 63);  // cos is even
    words = 0;
    if (bits >= 0x7ff0000000000000ull) return x - x;  // NaN for infinities and NaN
    // Below 2^-27, 1 - x^2/2 lies above 1 - 2^-55, nearer to 1 than to the double below it.
    if (bits < 0x3e40000000000000ull) return 1.0;
    const int biased = static_cast<int>(bits >> 52);
    const uint64_t m = (bits & 0xfffffffffffffull) | (uint64_t{1} << 52);
    const int e = biased - 1075;
    words = kFirstWords;
    Evaluation evaluation = Evaluate<kFirstWords>(m, e);
    if (!evaluation.decided) {
        words = kSecondWords;
        evaluation = Evaluate<kSecondWords>(m, e);
    }
    if (!evaluation.decided) {
        words = kFinestWords;
        evaluation = Evaluate<kFinestWords>(m, e);
    }
    return evaluation.negative ? -evaluation.magnitude : evaluation.magnitude;
}

double CorrectlyRoundedCos(double x) {
    int words = 0;
    return CorrectlyRoundedCos(x, words);
}

uint32_t TwoOverPiWord(int i) {
    return kTwoOverPi[i];
}

uint32_t HalfPiFractionWord(int i) {
    return kHalfPiFraction[i];
}

}  // namespace vibrato
