// The per-channel delay history: the last kHistoryLength input samples of one channel, oldest
// first, at `window[0 .. kHistoryLength)`, the pointer that the record's history slot holds.
//
// The window lies in a longer buffer and slides towards its end by each block's length; only
// when the slack behind it has run out are the kept samples moved back to the buffer's start.
// A block therefore costs a copy of its own length, and the whole-history move is paid once
// every kHistorySlack frames instead of once per block. Readers of the slot see the same
// 40000-sample history whatever the window's place in the buffer.
//
// The float just before the window records where the window starts in its buffer, so that the
// slot alone identifies the buffer; it lies in the slack that the window has left behind.
#pragma once

#include <cstdint>

namespace vibrato {

inline constexpr int32_t kHistoryLength = 40000;
// Frames the window may advance before the kept samples are moved back.
inline constexpr int32_t kHistorySlack = 32768;

// A zero-filled history, or null when the allocation fails.
float* AllocateHistoryWindow();

// Releases the buffer behind `window`; null does nothing.
void ReleaseHistoryWindow(float* window);

// Drops the oldest `frames` samples and appends `input` (0 <= frames <= kHistoryLength). Returns
// the window that now holds the history; the old window pointer is no longer valid.
float* AppendToHistory(float* window, const float* input, int32_t frames);

// dest[0 .. count) = source[0 .. count), front to back, so that dest < source may overlap.
void CopyForward(float* dest, const float* source, int32_t count);

}  // namespace vibrato
