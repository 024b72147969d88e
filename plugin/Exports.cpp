// SPDX-License-Identifier: ISC
// The exported entry points. Each one is the guard of EntryPoint.h around one call: this module's
// class-library state current for its duration, any exception turned into the entry point's
// failure result, and a null pointer argument refused with that result.
#include "app/LanguageModule.h"
#include "plugin/EntryPoint.h"
#include "plugin/Parameters.h"
#include "plugin/PluginApi.h"
#include "plugin/Record.h"
#include "plugin/StreamFrame.h"
#include "ui/OpenSettingsWindow.h"
#include "version/Version.h"

namespace {
const wchar_t kEffectName[] = L"" VIBRATO_PRODUCT_NAME;
const wchar_t kVendorName[] = L"" VIBRATO_VENDOR_NAME;
// Major version in the high 16 bits, minor in the low: 5.0 is 0x00050000.
constexpr uint32_t kVersion = (uint32_t{VIBRATO_VERSION_MAJOR} << 16) | VIBRATO_VERSION_MINOR;
constexpr uint32_t kTypeCode = 2;
// OpenStream's failure: it returns 0 on success.
constexpr int kOpenRefused = 1;
}  // namespace

using vibrato::EntryPoint;

PLUGIN_API int PlugInInfo(PlugInDescriptor* descriptor) {
    return EntryPoint(0, [&] {
        if (descriptor == nullptr || descriptor->size != sizeof(PlugInDescriptor)) return 0;
        descriptor->reservedWord = 0;
        descriptor->effectName = kEffectName;
        descriptor->vendorName = kVendorName;
        descriptor->version = kVersion;
        descriptor->typeCode = kTypeCode;
        return 1;
    });
}

PLUGIN_API int CopySettings(EffectSettings** out, const EffectSettings* source) {
    return EntryPoint(0, [&] {
        if (out == nullptr) return 0;
        *out = nullptr;
        if (source == nullptr) return 0;
        return vibrato::CopyRecord(out, *source);
    });
}

PLUGIN_API void Free(void* record) {
    EntryPoint([&] { vibrato::FreeRecord(record); });
}

PLUGIN_API int OpenStream(EffectSettings* settings, const StreamFormat* format) {
    return EntryPoint(kOpenRefused, [&] {
        if (settings == nullptr || format == nullptr) return kOpenRefused;
        return vibrato::OpenRecordStream(*settings, *format);
    });
}

PLUGIN_API int SetStreamCallBack(StreamReadCallback callback, intptr_t context,
                                 EffectSettings* settings) {
    return EntryPoint(0, [&] {
        if (settings == nullptr) return 0;
        return vibrato::SetRecordCallback(callback, context, *settings);
    });
}

PLUGIN_API uint32_t ProcessStream(StreamBlock* block, EffectSettings* settings) {
    return EntryPoint(uint32_t{0}, [&] {
        if (settings == nullptr) {
            if (block != nullptr) block->framesRead = 0;
            return uint32_t{0};
        }
        return vibrato::PullAndProcess(block, *settings, &ProcessStream);
    });
}

PLUGIN_API int CloseStream(EffectSettings* settings) {
    return EntryPoint(0, [&] {
        if (settings == nullptr) return 0;
        return vibrato::CloseRecordStream(*settings);
    });
}

PLUGIN_API HWND CreateSettingsWindow(HWND parentWindow, EffectSettings* settings) {
    return EntryPoint(HWND{nullptr}, [&] {
        vibrato::LoadLanguageModuleOnce();  // the first need of the dialog's resources
        return vibrato::OpenSettingsWindow(parentWindow, settings);
    });
}
