// SPDX-License-Identifier: ISC
// Port indices of the two plug-ins, shared by the LV2 description (vibrato.ttl) and the LADSPA
// descriptors: the first controls, then the inputs, then the outputs, then the controls added
// since (so that the first ones keep the indices that hosts and saved sessions know).
#pragma once

#include <cstdint>

namespace vibrato_lv2 {

enum Port : uint32_t {
    kRatePort = 0,
    kMixPort = 1,
    kDepthPort = 2,
    kLatencyPort = 3,
    kEnabledPort = 4,  // LV2 only: the bypass
};

// The first audio port: inputs from here, then as many outputs.
inline constexpr uint32_t kLv2FirstAudioPort = 5;
inline constexpr uint32_t kLadspaFirstAudioPort = 4;

// The ports after the audio ones, counted from the first port past the outputs. LADSPA has the
// depth range only.
enum LatePort : uint32_t {
    kDepthRangeLate = 0,
    kSyncLate = 1,       // LV2 only
    kNoteValueLate = 2,  // LV2 only
    kTransportLate = 3,  // LV2 only: the atom input that carries time:Position
};

inline constexpr uint32_t LatePortIndex(uint32_t firstAudioPort, int channels, LatePort late) {
    return firstAudioPort + 2 * static_cast<uint32_t>(channels) + late;
}

}  // namespace vibrato_lv2
