// SPDX-License-Identifier: ISC
// The LV2 entry point: descriptors of the mono and the stereo vibrato over VibratoInstance. No
// host feature is required, so that hosts which pass none (lv2apply, lv2proc) load them; with
// urid:map the plug-in reads the host's transport for tempo sync.
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>

#include "lv2/Ports.h"
#include "lv2/Uris.h"
#include "lv2/VibratoInstance.h"

namespace vibrato_lv2 {

namespace {

VibratoInstance& Instance(LV2_Handle handle) {
    return *static_cast<VibratoInstance*>(handle);
}

template <int Channels>
LV2_Handle Instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features) {
    const LV2_URID_Map* map = nullptr;
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i) {
        if (std::strcmp(features[i]->URI, LV2_URID__map) == 0) {
            map = static_cast<const LV2_URID_Map*>(features[i]->data);
        }
    }
    TransportUrids urids{};
    const bool mapped = MapTransportUrids(map, urids);
    return VibratoInstance::Create(sampleRate, Channels, kLv2FirstAudioPort, true,
                                   mapped ? &urids : nullptr)
        .release();
}

void ConnectPort(LV2_Handle handle, uint32_t port, void* data) {
    Instance(handle).Connect(port, data);
}

void Activate(LV2_Handle handle) {
    Instance(handle).Activate();
}

void Run(LV2_Handle handle, uint32_t frames) {
    Instance(handle).Run(frames);
}

void Cleanup(LV2_Handle handle) {
    delete &Instance(handle);
}

const void* ExtensionData(const char*) {
    return nullptr;
}

const LV2_Descriptor kDescriptors[] = {
    {kMonoUri, Instantiate<1>, ConnectPort, Activate, Run, nullptr, Cleanup, ExtensionData},
    {kStereoUri, Instantiate<2>, ConnectPort, Activate, Run, nullptr, Cleanup, ExtensionData},
};

}  // namespace

}  // namespace vibrato_lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index < std::size(vibrato_lv2::kDescriptors) ? &vibrato_lv2::kDescriptors[index]
                                                        : nullptr;
}
