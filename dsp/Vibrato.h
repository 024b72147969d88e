// SPDX-License-Identifier: ISC
// The vibrato processor: a per-channel fractional delay swept by a cosine LFO around a fixed
// centre, read with a 4-point cubic interpolator and mixed with the centre-delayed input.
//
// It owns no storage: its state (history, phase, frame count) lives in the instance record, and
// what it derives from the record's parameters in a ProcessorState (ProcessorState.h) in front of
// channel 0's history.
#pragma once

#include <cstdint>

#include "abi/DelayGeometry.h"
#include "abi/Records.h"
#include "dsp/History.h"
#include "dsp/ProcessorState.h"

namespace vibrato {

// The largest block the processor accepts; the stream frame slices longer ones. One block plus the
// longest delay must fit the kHistoryLength samples of history (History.h).
inline constexpr int32_t kMaxSliceFrames = 4096;
// Each block appends itself to the history whole.
static_assert(kMaxSliceFrames <= kHistoryMaxAppend, "a block must fit one history append");
// The LFO's phase step uses this value of 2*pi, not 2*pi to full double precision.
inline constexpr double kTwoPi = 6.283185307178;

// True when blocks of kMaxSliceFrames at the largest depth stay inside the history at this sample
// rate.
bool SampleRateFits(int32_t sampleRate);

// Creates every slot's history, zero-filled, and touches every page of it, so that no block takes
// a page fault. Returns false, with every slot null, when an allocation fails.
bool AllocateHistory(EffectSettings& settings);

// The stream's ProcessorState, in front of slot 0's history. The stream must be open.
ProcessorState& ProcessorStateOf(EffectSettings& settings);

// Releases every slot's history and sets the slots to null; harmless on null slots.
void ReleaseHistory(EffectSettings& settings);

// Processes `block.frameCount` frames of every channel of `block` in place and advances the
// record's history, LFO phase and frame count. Allocates nothing and takes no lock. Reads
// frequency, dryLevel and depth once (they may be written concurrently by the settings window).
// Preconditions: the stream is open at a sample rate for which SampleRateFits holds, 0 <=
// frameCount <= kMaxSliceFrames, at most kMaxChannels channels. Returns 1.
int ProcessBlock(const StreamBlock& block, EffectSettings& settings);

}  // namespace vibrato
