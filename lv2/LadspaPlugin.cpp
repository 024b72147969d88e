// SPDX-License-Identifier: ISC
// The LADSPA entry point: the mono and the stereo vibrato over the same VibratoInstance as the
// LV2 plug-ins, with the same controls (no bypass and no tempo sync: LADSPA has no way to mark a
// bypass nor to give a transport) and an output control "latency", the name by which LADSPA
// hosts find a plug-in's delay. The depth range comes last, after the audio ports, and defaults
// to 0, which makes it follow the depth: LADSPA hosts set controls they are not given to the
// default or to 0 (ecasound), and either way the plug-in gives the same samples as before the
// range existed.
#include <ladspa.h>

#include <cstdint>
#include <memory>
#include <new>

#include "daw/ControlInfo.h"
#include "lv2/Ports.h"
#include "lv2/VibratoInstance.h"

namespace vibrato_lv2 {

namespace {

// Free of the IDs that ladspa.org has handed out, below the 0x1000000 that hosts assume.
constexpr unsigned long kMonoId = 12244001;
constexpr unsigned long kStereoId = 12244002;

VibratoInstance& Instance(LADSPA_Handle handle) {
    return *static_cast<VibratoInstance*>(handle);
}

template <int Channels>
LADSPA_Handle Instantiate(const LADSPA_Descriptor*, unsigned long sampleRate) {
    return VibratoInstance::Create(static_cast<double>(sampleRate), Channels, kLadspaFirstAudioPort,
                                   false, nullptr)
        .release();
}

void ConnectPort(LADSPA_Handle handle, unsigned long port, LADSPA_Data* data) {
    // A port number past 32 bits is none of ours.
    if (port <= 0xFFFFFFFFul) Instance(handle).Connect(static_cast<uint32_t>(port), data);
}

void Activate(LADSPA_Handle handle) {
    Instance(handle).Activate();
}

void Run(LADSPA_Handle handle, unsigned long frames) {
    // Hosts' blocks fit 32 bits; a longer one goes through as several runs.
    while (frames > 0) {
        const auto now = static_cast<uint32_t>(frames > 0xFFFFFFFFul ? 0xFFFFFFFFul : frames);
        Instance(handle).Run(now);
        frames -= now;
    }
}

void Cleanup(LADSPA_Handle handle) {
    delete &Instance(handle);
}

constexpr LADSPA_PortDescriptor kControlIn = LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL;
constexpr LADSPA_PortDescriptor kControlOut = LADSPA_PORT_OUTPUT | LADSPA_PORT_CONTROL;
constexpr LADSPA_PortDescriptor kAudioIn = LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO;
constexpr LADSPA_PortDescriptor kAudioOut = LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO;
constexpr LADSPA_PortRangeHintDescriptor kBounded =
    LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE;

using vibrato::daw::ControlId;
using vibrato::daw::Info;
constexpr float Min(ControlId id) {
    return Info(id).minimum;
}
constexpr float Max(ControlId id) {
    return Info(id).maximum;
}

// LADSPA states defaults only as points of the range: the rate's middle is 5.05 Hz (its
// logarithmic middle 1 Hz would change what hosts have always started with) and the depth's
// 50.5, which a host rounds to its integer step. So the depth keeps whole steps here, where the
// mix, whose middle is its default 50, is continuous as in every other format.
static_assert(!Info(ControlId::kMix).integer && Info(ControlId::kMix).defaultValue == 50.0f);
const LADSPA_PortRangeHint kControlHints[] = {
    {kBounded | LADSPA_HINT_DEFAULT_MIDDLE, Min(ControlId::kRate), Max(ControlId::kRate)},
    {kBounded | LADSPA_HINT_DEFAULT_MIDDLE, Min(ControlId::kMix), Max(ControlId::kMix)},
    {kBounded | LADSPA_HINT_INTEGER | LADSPA_HINT_DEFAULT_MIDDLE, Min(ControlId::kDepth),
     Max(ControlId::kDepth)},
    // A default for an output too: sox asks for a value for every control port that has none.
    {LADSPA_HINT_INTEGER | LADSPA_HINT_DEFAULT_0, 0.0f, 0.0f},
};
constexpr const char* kControlNames[] = {"Rate (Hz)", "Mix (% wet)", "Depth (1 to 100 ms)",
                                         "latency"};
// After the audio ports.
constexpr LADSPA_PortRangeHint kDepthRangeHint = {
    kBounded | LADSPA_HINT_INTEGER | LADSPA_HINT_DEFAULT_0, 0.0f, Max(ControlId::kDepthRange)};
constexpr const char* kDepthRangeName = "Depth range (0 follows depth)";

// The port tables of one plug-in: the four controls, the inputs, the outputs, the depth range.
template <int Channels>
struct PortTables {
    static constexpr int kCount = 4 + 2 * Channels + 1;
    LADSPA_PortDescriptor descriptors[kCount];
    const char* names[kCount];
    LADSPA_PortRangeHint hints[kCount];

    PortTables(const char* const* inputNames, const char* const* outputNames) {
        const LADSPA_PortDescriptor controls[] = {kControlIn, kControlIn, kControlIn, kControlOut};
        for (int i = 0; i < 4; ++i) {
            descriptors[i] = controls[i];
            names[i] = kControlNames[i];
            hints[i] = kControlHints[i];
        }
        for (int k = 0; k < Channels; ++k) {
            descriptors[4 + k] = kAudioIn;
            names[4 + k] = inputNames[k];
            descriptors[4 + Channels + k] = kAudioOut;
            names[4 + Channels + k] = outputNames[k];
            hints[4 + k] = hints[4 + Channels + k] = {0, 0.0f, 0.0f};
        }
        descriptors[kCount - 1] = kControlIn;
        names[kCount - 1] = kDepthRangeName;
        hints[kCount - 1] = kDepthRangeHint;
    }
};

const char* const kMonoIn[] = {"Input"};
const char* const kMonoOut[] = {"Output"};
const char* const kStereoIn[] = {"Input L", "Input R"};
const char* const kStereoOut[] = {"Output L", "Output R"};
const PortTables<1> kMonoPorts(kMonoIn, kMonoOut);
const PortTables<2> kStereoPorts(kStereoIn, kStereoOut);

template <int Channels>
LADSPA_Descriptor MakeDescriptor(unsigned long id, const char* label, const char* name,
                                 const PortTables<Channels>& ports) {
    return {id,
            label,
            LADSPA_PROPERTY_HARD_RT_CAPABLE,
            name,
            "Kelvora Ltd (CY)",
            "Copyright Kelvora Ltd (CY)",
            PortTables<Channels>::kCount,
            ports.descriptors,
            ports.names,
            ports.hints,
            nullptr,
            Instantiate<Channels>,
            ConnectPort,
            Activate,
            Run,
            nullptr,
            nullptr,
            nullptr,
            Cleanup};
}

const LADSPA_Descriptor kDescriptors[] = {
    MakeDescriptor(kMonoId, "vibrato_mono", "Vibrato (mono)", kMonoPorts),
    MakeDescriptor(kStereoId, "vibrato_stereo", "Vibrato (stereo)", kStereoPorts),
};

}  // namespace

}  // namespace vibrato_lv2

extern "C" __attribute__((visibility("default"))) const LADSPA_Descriptor* ladspa_descriptor(
    unsigned long index) {
    return index < std::size(vibrato_lv2::kDescriptors) ? &vibrato_lv2::kDescriptors[index]
                                                        : nullptr;
}
