// SPDX-License-Identifier: ISC
// The plug-in's parameters as DPF numbers them, the same for the plug-in class and the window:
// one per DAW control, in the order of the controls' table, so that a host's saved parameter
// numbers stay valid as long as that table keeps its order. The bypass is the one exception to
// "the control's value as it is": DPF's bypass parameter is 1 when bypassed, the inverse of
// "enabled", so that every format can mark it as its host's bypass.
#pragma once

#include <cstdint>

#include "daw/ControlInfo.h"
#include "daw/DawProcessor.h"

namespace vibrato::formats {

inline constexpr uint32_t kParameterCount =
    static_cast<uint32_t>(sizeof daw::kControls / sizeof daw::kControls[0]);

inline constexpr daw::ControlId ControlOf(uint32_t index) {
    return daw::kControls[index].id;
}

inline constexpr uint32_t IndexOf(daw::ControlId id) {
    return static_cast<uint32_t>(id);
}

static_assert(IndexOf(daw::ControlId::kNoteValue) + 1 == kParameterCount,
              "every control is a parameter, numbered as the table orders them");

// The parameter's value (as the host and the window see it) of a control's value, and back.
inline float ParameterValue(const daw::Controls& controls, uint32_t index) {
    switch (ControlOf(index)) {
        case daw::ControlId::kRate:
            return controls.rateHz;
        case daw::ControlId::kMix:
            return controls.mix;
        case daw::ControlId::kDepth:
            return controls.depth;
        case daw::ControlId::kDepthRange:
            return controls.depthRange;
        case daw::ControlId::kEnabled:
            return controls.enabled ? 0.0f : 1.0f;
        case daw::ControlId::kSync:
            return controls.sync ? 1.0f : 0.0f;
        case daw::ControlId::kNoteValue:
            return static_cast<float>(controls.noteValue);
    }
    return 0.0f;
}

// Sets the control of parameter `index` from a host's or the window's value (clamped into the
// control's range; switches are on from 0.5).
void SetParameter(daw::Controls& controls, uint32_t index, float value);

}  // namespace vibrato::formats
