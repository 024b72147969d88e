// SPDX-License-Identifier: ISC
#include "lv2/Controls.h"

#include <cmath>

#include "daw/ControlInfo.h"

namespace vibrato_lv2 {

namespace {
using vibrato::daw::ControlId;
using vibrato::daw::Info;

float Value(const float* port, ControlId id) {
    return port == nullptr ? Info(id).defaultValue : *port;
}

// A toggle is on above one half, as LV2 hosts write 0 or 1 and LADSPA ones anything.
bool Toggle(const float* port, ControlId id) {
    return !(Value(port, id) < 0.5f);
}
}  // namespace

vibrato::daw::Controls ReadControls(const ControlPorts& ports) {
    vibrato::daw::Controls c;
    c.rateHz = Value(ports.rate, ControlId::kRate);
    c.mix = Value(ports.mix, ControlId::kMix);
    c.depth = Value(ports.depth, ControlId::kDepth);
    c.depthRange = Value(ports.depthRange, ControlId::kDepthRange);
    if (c.depthRange < Info(ControlId::kDepthRange).minimum) c.depthRange = c.depth;
    c.enabled = Toggle(ports.enabled, ControlId::kEnabled);
    c.sync = Toggle(ports.sync, ControlId::kSync);
    const float note = Value(ports.noteValue, ControlId::kNoteValue);
    c.noteValue = std::isnan(note)
                      ? static_cast<int>(Info(ControlId::kNoteValue).defaultValue)
                      : static_cast<int>(std::lround(std::fmax(0.0f, std::fmin(note, 1000.0f))));
    return c;
}

}  // namespace vibrato_lv2
