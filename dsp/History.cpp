// SPDX-License-Identifier: ISC
#include "dsp/History.h"

#include <cstdlib>
#include <cstring>

#include "dsp/HistoryAppend.h"

namespace vibrato {

namespace {

// Buffer layout, in floats, for a window of L samples. The owner's bytes come first; the window
// starts at kFirstStart or later, leaving room for them and its three records. Once it starts at
// BuildFrom(L) or later, the region from kFirstStart up, which it has left, can take its copy: that
// copy ends at most L + kHistoryMaxAppend past kFirstStart, below the window's records. The copy
// takes every block's input from then on and is whole, so that the window jumps back to it, once
// the window has moved L frames on; the buffer holds the window until then. Built from the input
// alone, the copy costs a block nothing but its own samples a second time.
constexpr int32_t kRecordFloats = 3;
constexpr int32_t kFirstStart =
    static_cast<int32_t>(kHistoryOwnerBytes / sizeof(float)) + kRecordFloats;
constexpr int32_t BuildFrom(int32_t length) {
    return kFirstStart + length + kHistoryMaxAppend + kRecordFloats;
}
constexpr size_t BufferLength(int32_t length) {
    return static_cast<size_t>(BuildFrom(length)) + kHistoryMaxAppend +
           2 * static_cast<size_t>(length);
}

// The window's records (HistoryAppend.h writes them): window[-1] its start in the buffer,
// window[-2] the offset by which the copy being built lies below the window (0 while none is),
// window[-3] its length (read by HistoryWindowLength, inline in History.h, since every block
// asks for it).
int32_t ReadRecord(const float* window, int which) {
    int32_t value = 0;
    std::memcpy(&value, window - which, sizeof value);
    return value;
}

float* PlaceWindow(float* buffer, int32_t start, int32_t copyOffset, int32_t length) {
    float* window = buffer + start;
    history_append::WriteRecords(window, start, copyOffset, length);
    return window;
}

using history_append::CopyForward;

}  // namespace

float* AllocateHistoryWindow(int32_t length) {
    if (length < kHistoryLength) return nullptr;
    // calloc, not a zero-initialised new: a buffer this large comes straight from the system as
    // zero pages, which the owner touches (TouchHistoryWindow) when it opens the stream, not
    // zeroed twice.
    auto* buffer = static_cast<float*>(std::calloc(BufferLength(length), sizeof(float)));
    return buffer == nullptr ? nullptr : PlaceWindow(buffer, kFirstStart, 0, length);
}

void ReleaseHistoryWindow(float* window) {
    if (window != nullptr) std::free(window - ReadRecord(window, 1));
}

void TouchHistoryWindow(float* window) {
    float* const buffer = window - ReadRecord(window, 1);
    const size_t length = BufferLength(HistoryWindowLength(window));
    // One float in every 1024 (4 KiB, the smallest page) and the last: rewritten with its own
    // value, through a volatile access that the compiler keeps.
    for (size_t i = 0; i < length; i += 1024) {
        volatile float* p = buffer + i;
        *p = *p;
    }
    volatile float* last = buffer + length - 1;
    *last = *last;
}

namespace {

[[gnu::always_inline]] inline float* Append(float* window, const float* input, int32_t frames) {
    const int32_t start = ReadRecord(window, 1);
    int32_t copyOffset = ReadRecord(window, 2);
    const int32_t length = HistoryWindowLength(window);
    float* const buffer = window - start;
    // Where this block's input lands behind the kept samples.
    float* const behind = buffer + start + length;
    const int32_t nextStart = start + frames;

    // The copy's first sample, the input of the block that begins it, goes to kFirstStart.
    if (copyOffset == 0 && start >= BuildFrom(length)) copyOffset = start + length - kFirstStart;
    if (copyOffset == 0) {
        CopyForward<false>(behind, nullptr, input, frames);
        return PlaceWindow(buffer, nextStart, 0, length);
    }
    if (nextStart - copyOffset >= kFirstStart) {
        // The copy now holds the whole history: the window moves there, with this block's input.
        CopyForward<false>(behind - copyOffset, nullptr, input, frames);
        return PlaceWindow(buffer, nextStart - copyOffset, 0, length);
    }
    CopyForward<true>(behind - copyOffset, behind, input, frames);
    return PlaceWindow(buffer, nextStart, copyOffset, length);
}

}  // namespace

float* AppendToHistory(float* window, const float* input, int32_t frames) {
    if (frames == 0) return window;
    return Append(window, input, frames);
}

void AppendToHistories(float** windows, const float* const* inputs, size_t count, int32_t frames) {
    if (frames == 0) return;
    for (size_t k = 0; k < count; ++k) windows[k] = Append(windows[k], inputs[k], frames);
}

PlainAppends PlainAppendsAhead(const float* window) {
    const int32_t start = ReadRecord(window, 1);
    const int32_t copyOffset = ReadRecord(window, 2);
    const int32_t length = HistoryWindowLength(window);
    // Append's choices, as they fall for a block that starts at `start`: with no copy, a plain
    // append while the window starts below BuildFrom; with one, while the window stays above it.
    if (copyOffset == 0) return {BuildFrom(length) - start, start, 0, length};
    return {kFirstStart + copyOffset - start - 1, start, copyOffset, length};
}

}  // namespace vibrato
