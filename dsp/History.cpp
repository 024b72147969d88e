#include "dsp/History.h"

#include <cstring>
#include <new>

namespace vibrato {

namespace {

// Window start 1 leaves room for the record of the start; the window may start as late as
// 1 + kHistorySlack.
constexpr int32_t kFirstStart = 1;
constexpr int32_t kBufferLength = kFirstStart + kHistorySlack + kHistoryLength;

int32_t WindowStart(const float* window) {
    int32_t start = 0;
    std::memcpy(&start, window - 1, sizeof start);
    return start;
}

float* PlaceWindow(float* buffer, int32_t start) {
    float* window = buffer + start;
    std::memcpy(window - 1, &start, sizeof start);
    return window;
}

}  // namespace

float* AllocateHistoryWindow() {
    float* buffer = new (std::nothrow) float[kBufferLength]();
    return buffer == nullptr ? nullptr : PlaceWindow(buffer, kFirstStart);
}

void ReleaseHistoryWindow(float* window) {
    if (window != nullptr) delete[](window - WindowStart(window));
}

float* AppendToHistory(float* window, const float* input, int32_t frames) {
    if (frames == 0) return window;
    const int32_t start = WindowStart(window);
    const int32_t keep = kHistoryLength - frames;
    float* buffer = window - start;
    float* moved;
    if (start + frames <= kFirstStart + kHistorySlack) {
        moved = PlaceWindow(buffer, start + frames);
    } else {
        moved = buffer + kFirstStart;
        CopyForward(moved, window + frames, keep);
        PlaceWindow(buffer, kFirstStart);
    }
    CopyForward(moved + keep, input, frames);
    return moved;
}

void CopyForward(float* dest, const float* source, int32_t count) {
    // Four floats at a time in vector registers; written out so that the compiler keeps it a
    // loop, which costs fewer instructions than the string move of the library's memmove.
    typedef float Quad __attribute__((vector_size(16)));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        Quad quad;
        std::memcpy(&quad, source + i, sizeof quad);
        std::memcpy(dest + i, &quad, sizeof quad);
    }
    for (; i < count; ++i) dest[i] = source[i];
}

}  // namespace vibrato
