#include "dsp/History.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vibrato {

namespace {

// Buffer layout, in floats. The owner's bytes come first; the window starts at kFirstStart or
// later, leaving room for them and its two records. Once it starts at kBuildFrom or later, the
// region from kFirstStart up, which it has left, can take its copy: that copy ends at most
// kHistoryLength + kHistoryMaxAppend past kFirstStart, below the window's records. The copy is
// whole, and the window jumps back to it, once the window has moved kLead frames on; the buffer
// holds the window until then.
constexpr int32_t kFirstStart = static_cast<int32_t>(kHistoryOwnerBytes / sizeof(float)) + 2;
constexpr int32_t kBuildFrom = kFirstStart + kHistoryLength + kHistoryMaxAppend + 2;
constexpr int32_t kLead = 24576;
// The kept samples that are older than the start of the copy: copied over the kLead frames.
constexpr int32_t kOldShare = kHistoryLength - kLead;
constexpr int32_t kBufferLength = kBuildFrom + kHistoryMaxAppend + kLead + kHistoryLength;

// The window's records: window[-1] its start in the buffer, window[-2] the offset by which the
// copy being built lies below the window (0 while none is).
int32_t ReadRecord(const float* window, int which) {
    int32_t value = 0;
    std::memcpy(&value, window - which, sizeof value);
    return value;
}

float* PlaceWindow(float* buffer, int32_t start, int32_t copyOffset) {
    float* window = buffer + start;
    std::memcpy(window - 1, &start, sizeof start);
    std::memcpy(window - 2, &copyOffset, sizeof copyOffset);
    return window;
}

typedef float Quad __attribute__((vector_size(16)));

// dest[i] = source[i] for i < 16 and, when `second` is given, second[i] as well: four loads, in
// vector registers, for either.
[[gnu::always_inline]] inline void CopySixteen(float* dest, float* second, const float* source) {
    Quad q0, q1, q2, q3;
    std::memcpy(&q0, source, sizeof q0);
    std::memcpy(&q1, source + 4, sizeof q1);
    std::memcpy(&q2, source + 8, sizeof q2);
    std::memcpy(&q3, source + 12, sizeof q3);
    std::memcpy(dest, &q0, sizeof q0);
    std::memcpy(dest + 4, &q1, sizeof q1);
    std::memcpy(dest + 8, &q2, sizeof q2);
    std::memcpy(dest + 12, &q3, sizeof q3);
    if (second != nullptr) {
        std::memcpy(second, &q0, sizeof q0);
        std::memcpy(second + 4, &q1, sizeof q1);
        std::memcpy(second + 8, &q2, sizeof q2);
        std::memcpy(second + 12, &q3, sizeof q3);
    }
}

// dest[0 .. count) = source[0 .. count), and second[0 .. count) too unless it is null, for
// regions that do not overlap. Sixteen floats at a time, written out so that the compiler keeps
// it a loop, which costs fewer instructions than the string move of the library's memcpy. A count
// that is not a multiple of sixteen ends with the last sixteen floats, some of them written a
// second time with the same values: a short block pays for no loops over the rest on every copy.
[[gnu::always_inline]] inline void CopyForward(float* dest, float* second, const float* source,
                                               int32_t count) {
    if (count < 16) {
        for (int32_t i = 0; i < count; ++i) {
            dest[i] = source[i];
            if (second != nullptr) second[i] = source[i];
        }
        return;
    }
    const int32_t last = count - 16;
    int32_t i = 0;
    do {
        CopySixteen(dest + i, second == nullptr ? nullptr : second + i, source + i);
        i += 16;
    } while (i <= last);
    if (i < count)
        CopySixteen(dest + last, second == nullptr ? nullptr : second + last, source + last);
}

// How many of the older kept samples the copy must hold once the window has moved `moved`
// frames since the copy began: in proportion, rounded up to whole groups of four floats (the
// copy loop's step), so that all are there after kLead.
int32_t OldCopied(int32_t moved) {
    const int64_t share = (int64_t{kOldShare / 4} * moved + kLead - 1) / kLead * 4;
    return static_cast<int32_t>(std::min<int64_t>(share, kOldShare));
}

}  // namespace

float* AllocateHistoryWindow() {
    // calloc, not a zero-initialised new: a buffer this large comes straight from the system as
    // zero pages that nobody writes, so the slots of channels a stream never carries cost no page
    // faults and no zeroing.
    auto* buffer = static_cast<float*>(std::calloc(kBufferLength, sizeof(float)));
    return buffer == nullptr ? nullptr : PlaceWindow(buffer, kFirstStart, 0);
}

void ReleaseHistoryWindow(float* window) {
    if (window != nullptr) std::free(window - ReadRecord(window, 1));
}

namespace {

// AppendToHistory while the copy is being built, which starts at buffer index copyOffset +
// kFirstStart: this block's share of the older samples, and the block's input, which goes behind
// the window as well unless the window jumps to the copy now. Not inlined: the other path, taken
// by most blocks, then saves no registers for it.
[[gnu::noinline]] float* AppendWhileBuilding(float* buffer, int32_t start, int32_t copyOffset,
                                             const float* input, int32_t frames) {
    const int32_t end = start + kHistoryLength;
    const int32_t copyBegan = copyOffset + kFirstStart - kLead;
    const int32_t before = OldCopied(start - copyBegan);
    const int32_t after = OldCopied(start + frames - copyBegan);
    const int32_t oldFirst = copyOffset + kFirstStart + before;
    CopyForward(buffer + oldFirst - copyOffset, nullptr, buffer + oldFirst, after - before);
    if (start + frames - copyBegan >= kLead) {
        CopyForward(buffer + end - copyOffset, nullptr, input, frames);
        return PlaceWindow(buffer, start + frames - copyOffset, 0);
    }
    CopyForward(buffer + end - copyOffset, buffer + end, input, frames);
    return PlaceWindow(buffer, start + frames, copyOffset);
}

}  // namespace

float* AppendToHistory(float* window, const float* input, int32_t frames) {
    if (frames == 0) return window;
    const int32_t start = ReadRecord(window, 1);
    int32_t copyOffset = ReadRecord(window, 2);
    float* const buffer = window - start;

    if (copyOffset == 0 && start >= kBuildFrom) copyOffset = start + kLead - kFirstStart;
    if (copyOffset != 0) return AppendWhileBuilding(buffer, start, copyOffset, input, frames);
    // This block's input lands behind the kept samples.
    CopyForward(buffer + start + kHistoryLength, nullptr, input, frames);
    return PlaceWindow(buffer, start + frames, 0);
}

}  // namespace vibrato
