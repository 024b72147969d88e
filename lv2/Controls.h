// SPDX-License-Identifier: ISC
// The plug-in's controls as a host's ports give them (32-bit floats, anything a host sends), read
// into the DAW processor's controls. Ranges and defaults come from the DAW controls' table
// (daw/ControlInfo.h); the LADSPA hints and the LV2 description state the same.
#pragma once

#include "daw/DawProcessor.h"

namespace vibrato_lv2 {

// The host's control ports, connected by the wrapper; a port left unconnected (null) reads as its
// default, an unconnected latency port is not written. Read and written during run only.
struct ControlPorts {
    const float* rate = nullptr;        // Hz
    const float* mix = nullptr;         // wet share in percent
    const float* depth = nullptr;       // depth control, 1 to 100
    const float* depthRange = nullptr;  // 1 to 100; below 1 (a host's zero) the depth itself
    const float* enabled = nullptr;     // 0 bypasses; null means always on
    const float* sync = nullptr;        // on above one half
    const float* noteValue = nullptr;   // index into the note values, rounded
    float* latency = nullptr;           // output: the dry tap's delay in frames
};

// The ports' current values. The processor clamps them (NaN gives the default). A depth range
// below its minimum, as a host that zeroes every port it was not given leaves it (ecasound),
// follows the depth: the latency then moves with the depth, and the output is the one a stored
// preset with that depth gives.
vibrato::daw::Controls ReadControls(const ControlPorts& ports);

}  // namespace vibrato_lv2
