// SPDX-License-Identifier: ISC
#include "formats/dpf/Parameters.h"

#include <algorithm>
#include <cmath>

namespace vibrato::formats {

// Changes only the control at `index`, so a caller can build a full set by calling it once per
// index; an index past the table leaves `controls` untouched.
void SetParameter(daw::Controls& controls, uint32_t index, float value) {
    if (index >= kParameterCount) {
        return;
    }
    const daw::ControlInfo& info = daw::kControls[index];
    if (info.id == daw::ControlId::kEnabled) {  // the bypass: 1 bypasses, NaN does not
        // Negated rather than written as `value < 0.5f`: comparisons with NaN are false, so that
        // form would bypass on NaN.
        controls.enabled = !(value >= 0.5f);
        return;
    }
    // NaN is tested first because std::clamp would hand it back unchanged; infinities end up at
    // the range's limits.
    const float clamped =
        std::isnan(value) ? info.defaultValue : std::clamp(value, info.minimum, info.maximum);
    switch (info.id) {
        case daw::ControlId::kRate:
            controls.rateHz = clamped;
            break;
        case daw::ControlId::kMix:
            controls.mix = clamped;
            break;
        case daw::ControlId::kDepth:
            controls.depth = clamped;
            break;
        case daw::ControlId::kDepthRange:
            controls.depthRange = clamped;
            break;
        // Never reached: the bypass has already returned above.
        case daw::ControlId::kEnabled:
            break;
        case daw::ControlId::kSync:
            controls.sync = clamped >= 0.5f;
            break;
        case daw::ControlId::kNoteValue:
            // Rounds to the nearest index, so 2.9 selects 3 where a plain cast would give 2.
            controls.noteValue = static_cast<int>(std::lround(clamped));
            break;
    }
}

}  // namespace vibrato::formats
