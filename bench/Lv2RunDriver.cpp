// SPDX-License-Identifier: ISC
// Runs the LV2 plug-in's run() over a fixed number of frames for callgrind to count, as
// callgrind_driver runs ProcessStream: the same settings (10 Hz, wet only, depth 50), 44.1 kHz,
// one buffer per channel used in place, so the two counts compare the wrappers around one
// processor.
//   lv2_run_driver CHANNELS BLOCK_FRAMES TOTAL_FRAMES
// Run under valgrind --tool=callgrind --toggle-collect=RunLv2Block (see lv2.sh).
#include <dlfcn.h>
#include <lv2/core/lv2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "lv2/Ports.h"

// The function callgrind counts: one run() of the plug-in, with everything it calls.
extern "C" __attribute__((noinline)) void RunLv2Block(const LV2_Descriptor* descriptor,
                                                      LV2_Handle handle, uint32_t frames) {
    descriptor->run(handle, frames);
}

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s CHANNELS BLOCK_FRAMES TOTAL_FRAMES\n", argv[0]);
        return 2;
    }
    const int channels = std::atoi(argv[1]);
    const auto blockFrames = static_cast<uint32_t>(std::atoi(argv[2]));
    const long long totalFrames = std::atoll(argv[3]);
    if (channels < 1 || channels > 2 || blockFrames < 1 || totalFrames < blockFrames) {
        std::fprintf(stderr, "%s: bad arguments\n", argv[0]);
        return 2;
    }
    void* library = dlopen(VIBRATO_LV2_SO, RTLD_NOW | RTLD_LOCAL);
    using Entry = const LV2_Descriptor* (*)(uint32_t);
    auto entry =
        library == nullptr ? nullptr : reinterpret_cast<Entry>(dlsym(library, "lv2_descriptor"));
    if (entry == nullptr) {
        std::fprintf(stderr, "%s: cannot load %s\n", argv[0], VIBRATO_LV2_SO);
        return 1;
    }
    const LV2_Descriptor* descriptor = entry(static_cast<uint32_t>(channels - 1));
    LV2_Handle handle = descriptor->instantiate(descriptor, 44100.0, "", nullptr);
    float rate = 10.0f, mix = 100.0f, depth = 50.0f, latency = 0.0f, enabled = 1.0f;
    descriptor->connect_port(handle, vibrato_lv2::kRatePort, &rate);
    descriptor->connect_port(handle, vibrato_lv2::kMixPort, &mix);
    descriptor->connect_port(handle, vibrato_lv2::kDepthPort, &depth);
    descriptor->connect_port(handle, vibrato_lv2::kLatencyPort, &latency);
    descriptor->connect_port(handle, vibrato_lv2::kEnabledPort, &enabled);
    std::vector<std::vector<float>> buffers(static_cast<size_t>(channels),
                                            std::vector<float>(blockFrames));
    for (size_t i = 0; i < blockFrames; ++i) {
        for (auto& buffer : buffers) buffer[i] = 0.5f * std::sin(0.01f * static_cast<float>(i));
    }
    for (int k = 0; k < channels; ++k) {
        const auto first = vibrato_lv2::kLv2FirstAudioPort;
        descriptor->connect_port(handle, first + static_cast<uint32_t>(k), buffers[k].data());
        descriptor->connect_port(handle, first + static_cast<uint32_t>(channels + k),
                                 buffers[k].data());
    }
    descriptor->activate(handle);
    for (long long done = 0; done < totalFrames; done += blockFrames) {
        RunLv2Block(descriptor, handle, blockFrames);
    }
    bool sane = true;
    for (const auto& buffer : buffers) {
        for (float sample : buffer) sane = sane && std::isfinite(sample) && std::fabs(sample) <= 4;
    }
    descriptor->cleanup(handle);
    dlclose(library);
    if (!sane) {
        std::fprintf(stderr, "%s: output left the signal range\n", argv[0]);
        return 1;
    }
    return 0;
}
