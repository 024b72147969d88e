// SPDX-License-Identifier: ISC
// A host that dies on purpose, for the test of host_crash.sh: it loads the LV2 plug-in, runs it
// once properly, and then dies in one of three ways:
//   plug-in  hands the plug-in audio buffers at an address no process may touch, so that the
//            plug-in itself takes SIGSEGV in its run()
//   host     takes SIGSEGV in its own code, the plug-in loaded and idle
//   abort    aborts in its own code, as glibc does on a corrupted heap
// Usage: crashing_host PLUGIN_SO BUNDLE_DIR plug-in|host|abort
#include <dlfcn.h>
#include <lv2/core/lv2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lv2/Ports.h"

namespace {

constexpr uint32_t kFrames = 256;

[[noreturn]] void Usage() {
    std::fprintf(stderr, "usage: crashing_host PLUGIN_SO BUNDLE_DIR plug-in|host|abort\n");
    std::exit(2);
}

// Kept out of line, with a null pointer the compiler cannot see through, so that the fault is an
// instruction of this program's own function.
[[gnu::noinline]] void FaultInTheHost() {
    volatile int* volatile target = nullptr;
    *target = 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) Usage();
    const char* how = argv[3];
    if (std::strcmp(how, "plug-in") != 0 && std::strcmp(how, "host") != 0 &&
        std::strcmp(how, "abort") != 0) {
        Usage();
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "crashing_host: %s\n", dlerror());
        return 1;
    }
    const auto descriptorOf =
        reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(library, "lv2_descriptor"));
    const LV2_Descriptor* stereo = descriptorOf != nullptr ? descriptorOf(1) : nullptr;
    const LV2_Feature* const noFeatures[] = {nullptr};
    LV2_Handle plugin =
        stereo != nullptr ? stereo->instantiate(stereo, 48000.0, argv[2], noFeatures) : nullptr;
    if (plugin == nullptr) {
        std::fprintf(stderr, "crashing_host: no stereo plug-in in %s\n", argv[1]);
        return 1;
    }

    float rate = 5.0f, mix = 50.0f, depth = 50.0f, latency = 0.0f, enabled = 1.0f;
    float* controls[] = {&rate, &mix, &depth, &latency, &enabled};
    for (uint32_t port = 0; port < vibrato_lv2::kLv2FirstAudioPort; ++port) {
        stereo->connect_port(plugin, port, controls[port]);
    }
    std::vector<float> audio(4 * kFrames, 0.25f);
    auto connectAudio = [&](float* (*where)(std::vector<float>&, uint32_t)) {
        for (uint32_t k = 0; k < 4; ++k) {
            stereo->connect_port(plugin, vibrato_lv2::kLv2FirstAudioPort + k, where(audio, k));
        }
    };
    connectAudio([](std::vector<float>& buffers, uint32_t k) { return &buffers[k * kFrames]; });
    stereo->activate(plugin);
    stereo->run(plugin, kFrames);

    if (std::strcmp(how, "plug-in") == 0) {
        // Inputs and outputs in place, below the lowest address a process may map.
        connectAudio([](std::vector<float>&, uint32_t k) {
            return reinterpret_cast<float*>(static_cast<uintptr_t>(64 + (k % 2) * 4096));
        });
        stereo->run(plugin, kFrames);
    } else if (std::strcmp(how, "host") == 0) {
        FaultInTheHost();
    } else {
        std::abort();
    }
    std::fprintf(stderr, "crashing_host: still alive after the crash asked for (%s)\n", how);
    return 1;
}
