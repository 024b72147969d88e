// SPDX-License-Identifier: ISC
// A pass-through effect for the whole-process comparison: vibrato-host with this in place of
// Plugin.so does everything it does with the vibrato except the processing itself. It loads the
// real Plugin.so from the folder above its own and hands every entry point to it, except
// ProcessStream, which only has the host's read callback fill the block and returns what it
// delivered.   vibrato-host process --plugin BIN/passthrough/Plugin.so IN OUT
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "plugin/PluginApi.h"

namespace {

void* RealPlugin() {
    static void* const handle = [] {
        Dl_info self{};
        dladdr(reinterpret_cast<void*>(&RealPlugin), &self);
        std::string path = self.dli_fname;
        path = path.substr(0, path.rfind('/'));
        path = path.substr(0, path.rfind('/')) + "/Plugin.so";
        void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (loaded == nullptr) {
            std::fprintf(stderr, "pass-through plug-in: %s\n", dlerror());
            std::abort();
        }
        return loaded;
    }();
    return handle;
}

template <typename Function>
Function Real(const char* name) {
    void* symbol = dlsym(RealPlugin(), name);
    if (symbol == nullptr) {
        std::fprintf(stderr, "pass-through plug-in: no %s in Plugin.so\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(symbol);
}

}  // namespace

PLUGIN_API int PlugInInfo(PlugInDescriptor* descriptor) {
    static const auto real = Real<decltype(&PlugInInfo)>("PlugInInfo");
    return real(descriptor);
}

PLUGIN_API void Free(void* record) {
    static const auto real = Real<decltype(&Free)>("Free");
    real(record);
}

// vibrato-host copies the preset to share a file's channels out over audio threads: the
// pass-through must offer it too, so that both hosts run the same threads.
PLUGIN_API int CopySettings(EffectSettings** out, const EffectSettings* source) {
    static const auto real = Real<decltype(&CopySettings)>("CopySettings");
    return real(out, source);
}

PLUGIN_API int OpenStream(EffectSettings* settings, const StreamFormat* format) {
    static const auto real = Real<decltype(&OpenStream)>("OpenStream");
    return real(settings, format);
}

PLUGIN_API int SetStreamCallBack(StreamReadCallback callback, intptr_t context,
                                 EffectSettings* settings) {
    static const auto real = Real<decltype(&SetStreamCallBack)>("SetStreamCallBack");
    return real(callback, context, settings);
}

PLUGIN_API uint32_t ProcessStream(StreamBlock* block, EffectSettings* settings) {
    const uint32_t delivered = settings->readCallback(settings->callbackContext, block);
    block->framesRead = delivered;
    return delivered;
}

PLUGIN_API int CloseStream(EffectSettings* settings) {
    static const auto real = Real<decltype(&CloseStream)>("CloseStream");
    return real(settings);
}

PLUGIN_API int Initialize(const wchar_t* fileName, const wchar_t* section, HKEY rootKey,
                          EffectSettings** out) {
    static const auto real = Real<decltype(&Initialize)>("Initialize");
    return real(fileName, section, rootKey, out);
}
