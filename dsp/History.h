// SPDX-License-Identifier: ISC
// The per-channel delay history: the last kHistoryLength input samples of one channel, oldest
// first, at `window[0 .. kHistoryLength)`, the pointer that the record's history slot holds.
//
// The window lies in a longer buffer and slides towards its end by each block's length. Before
// the room behind it runs out, the window's future contents are built up near the buffer's start
// from the input: for the next kHistoryLength frames each block's input goes to both places, and
// then the copy is whole and the window jumps back to it. No block therefore moves the whole
// history: a block costs at most twice its own length in copied samples, whatever its place in
// the cycle. Readers of the slot see the same 40000-sample history wherever the window lies.
//
// The buffer begins with room for the stream processor's state (ProcessorState.h), which the
// record has no field for; the history never reads or writes it.
//
// The three floats just before the window record where the window starts in its buffer, where
// its copy is being built and how long the window is, so that the slot alone identifies the
// buffer; they lie in the part that the window has left behind, which nothing reads.
//
// A window is kHistoryLength samples unless its allocation asks for a longer one (the DAW
// processor's, sized for its sample rate); everything here works on the length the window records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dsp/HistoryAppend.h"
#include "dsp/ProcessorState.h"

namespace vibrato {

inline constexpr int32_t kHistoryLength = 40000;
// The longest block that AppendToHistory takes.
inline constexpr int32_t kHistoryMaxAppend = 4096;

// Bytes in front of every buffer for a ProcessorState, rounded up to 16: zero when allocated, and
// never moved or written here.
inline constexpr size_t kHistoryOwnerBytes = (sizeof(ProcessorState) + 15) / 16 * 16;

// A zero-filled history of `length` samples (kHistoryLength or more), or null when the
// allocation fails.
float* AllocateHistoryWindow(int32_t length = kHistoryLength);

// The length of the window, as its allocation set it: window[-3] holds it.
inline int32_t HistoryWindowLength(const float* window) {
    int32_t length = 0;
    std::memcpy(&length, window - 3, sizeof length);
    return length;
}

// Writes every page of the buffer behind `window` once, keeping its contents, so that no later
// block meets a page for the first time (a page fault on the audio thread).
void TouchHistoryWindow(float* window);

// Releases the buffer behind `window`; null does nothing.
void ReleaseHistoryWindow(float* window);

// The ProcessorState in front of the buffer behind `window`, aligned as malloc aligns. Inline,
// since every block asks for it: window[-1] holds the window's start in its buffer.
inline ProcessorState& HistoryProcessorState(float* window) {
    int32_t start = 0;
    std::memcpy(&start, window - 1, sizeof start);
    return *reinterpret_cast<ProcessorState*>(window - start);
}

// Drops the oldest `frames` samples and appends `input` (0 <= frames <= kHistoryMaxAppend).
// Returns the window that now holds the history; the old window pointer is no longer valid.
float* AppendToHistory(float* window, const float* input, int32_t frames);

// AppendToHistory(windows[k], inputs[k], frames) for every k < count, each window replaced by the
// one it returns: one call for a block's channels.
void AppendToHistories(float** windows, const float* const* inputs, size_t count, int32_t frames);

// The appends ahead that need none of AppendToHistory's decisions: until the window's copy starts
// to be built, or until it is whole, every block's input goes to the same places (behind the
// window, and `copyOffset` floats below that while the copy is being built). The same for every
// window of a stream whose windows have one length and take every block together, as the DAW
// processor's do. It follows from their records (PlainAppendsAhead) and holds while every append
// goes through AppendPlainToHistories: after any other append its owner must ask again.
struct PlainAppends {
    int32_t framesLeft;  // frames that plain appends may take from here; 0: ask again
    int32_t start;       // where the windows start in their buffers
    int32_t copyOffset;  // 0 while no copy is being built
    int32_t length;      // the windows' length
};

// The plain appends ahead of `window`.
PlainAppends PlainAppendsAhead(const float* window);

// AppendToHistories(windows, inputs, count, frames) for a block that `plain` covers (0 < frames
// <= plain.framesLeft): the same samples and records, without the decisions, inline where a block
// is swept. The caller then moves `plain` on (TakePlainAppends).
[[gnu::always_inline]] inline void AppendPlainToHistories(float** windows,
                                                          const float* const* inputs, size_t count,
                                                          int32_t frames,
                                                          const PlainAppends& plain) {
    const int32_t start = plain.start + frames;
    if (plain.copyOffset == 0) {
        for (size_t k = 0; k < count; ++k) {
            float* const window = windows[k];
            history_append::CopyForward<false>(window + plain.length, nullptr, inputs[k], frames);
            history_append::WriteRecords(window + frames, start, 0, plain.length);
            windows[k] = window + frames;
        }
        return;
    }
    for (size_t k = 0; k < count; ++k) {
        float* const window = windows[k];
        float* const behind = window + plain.length;
        history_append::CopyForward<true>(behind - plain.copyOffset, behind, inputs[k], frames);
        history_append::WriteRecords(window + frames, start, plain.copyOffset, plain.length);
        windows[k] = window + frames;
    }
}

// After the windows took a block of `frames` through AppendPlainToHistories.
inline void TakePlainAppends(PlainAppends& plain, int32_t frames) {
    plain.start += frames;
    plain.framesLeft -= frames;
}

}  // namespace vibrato
