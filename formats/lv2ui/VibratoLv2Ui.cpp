// SPDX-License-Identifier: ISC
// The settings window as an LV2 UI (ui:X11UI) of the LV2 plug-ins of lv2/, which keep their own
// wrapper and port numbers: DPF's window machinery (its UI class, drawn by VibratoUI) behind an
// LV2 UI descriptor of ours that maps the window's parameters to the bundle's ports. DPF's own LV2
// UI glue cannot serve here: it numbers ports as DPF's LV2 plug-ins lay them out.
#include <cstring>
#include <string_view>

#include "formats/dpf/Parameters.h"
#include "lv2/Ports.h"
#include "lv2/Uris.h"
#include "lv2/ui/ui.h"
#include "src/DistrhoUI.cpp"  // DPF's UI class, as its DistrhoUIMain.cpp builds it in
#include "src/DistrhoUIInternal.hpp"

START_NAMESPACE_DISTRHO

namespace {

using vibrato::daw::ControlId;

// The UI's URI, as the bundle's description names it (ui:ui of both plug-ins).
constexpr const char* kUiUri = "urn:kelvora:vibrato:ui";

// The bundle's port of each window parameter, for a plug-in of `channels` channels.
uint32_t PortOf(uint32_t index, int channels) {
    using namespace vibrato_lv2;
    const auto late = [channels](LatePort port) {
        return LatePortIndex(kLv2FirstAudioPort, channels, port);
    };
    switch (vibrato::formats::ControlOf(index)) {
        case ControlId::kRate:
            return kRatePort;
        case ControlId::kMix:
            return kMixPort;
        case ControlId::kDepth:
            return kDepthPort;
        case ControlId::kDepthRange:
            return late(kDepthRangeLate);
        case ControlId::kEnabled:
            return kEnabledPort;
        case ControlId::kSync:
            return late(kSyncLate);
        case ControlId::kNoteValue:
            return late(kNoteValueLate);
    }
    return kRatePort;
}

// The window's X11 class as DPF names it in the VST3, CLAP and JACK forms ("BRAND-NAME"), for
// the plug-in the window shows: this one binary, built with the stereo plug-in's names, serves
// both. Window managers and task bars group and name windows by their class.
const char* WindowClass(int channels) {
    static_assert(std::string_view(DISTRHO_PLUGIN_NAME) == "Vibrato (stereo)");
    return channels == 1 ? DISTRHO_PLUGIN_BRAND "-Vibrato (mono)"
                         : DISTRHO_PLUGIN_BRAND "-" DISTRHO_PLUGIN_NAME;
}

// The window's bypass is 1 when bypassed, the bundle's "enabled" port 1 when on.
float PortValue(uint32_t index, float value) {
    return vibrato::formats::ControlOf(index) == ControlId::kEnabled ? 1.0f - value : value;
}

class VibratoLv2Ui {
  public:
    VibratoLv2Ui(int channels, const char* bundlePath, intptr_t parent, LV2UI_Write_Function write,
                 LV2UI_Controller controller, LV2UI_Widget* widget, double scaleFactor)
        : channels_(channels),
          write_(write),
          controller_(controller),
          ui_(this, parent, 48000.0, EditParameter, SetParameter, SetState, SendNote, nullptr,
              FileRequest, bundlePath, nullptr, scaleFactor) {
        *widget = reinterpret_cast<LV2UI_Widget>(ui_.getNativeWindowHandle());
    }

    // The host's value of a port: the window's parameter of that port follows.
    void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
        if (format != 0 || size != sizeof(float)) return;
        const float value = *static_cast<const float*>(buffer);
        for (uint32_t i = 0; i < vibrato::formats::kParameterCount; ++i) {
            if (PortOf(i, channels_) == port) ui_.parameterChanged(i, PortValue(i, value));
        }
    }

    int Idle() { return ui_.plugin_idle() ? 0 : 1; }

  private:
    static void EditParameter(void*, uint32_t, bool) {}
    // DPF's UI, built for LV2, hands a change over under its parameter's index plus the ports
    // that DPF's own LV2 plug-ins put before their parameters (audio, latency, atom ports):
    // without that offset taken off, every key and drag wrote to a port of the wrong control.
    static void SetParameter(void* self, uint32_t rindex, float value) {
        auto* ui = static_cast<VibratoLv2Ui*>(self);
        const uint32_t offset = ui->ui_.getParameterOffset();
        if (rindex < offset || rindex - offset >= vibrato::formats::kParameterCount) return;
        const uint32_t index = rindex - offset;
        const float port = PortValue(index, value);
        ui->write_(ui->controller_, PortOf(index, ui->channels_), sizeof(float), 0, &port);
    }
    static void SetState(void*, const char*, const char*) {}
    static void SendNote(void*, uint8_t, uint8_t, uint8_t) {}
    static bool FileRequest(void*, const char*) { return false; }

    const int channels_;
    const LV2UI_Write_Function write_;
    const LV2UI_Controller controller_;
    UIExporter ui_;
};

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char* uri, const char* bundlePath,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    int channels = 0;
    if (std::strcmp(uri, vibrato_lv2::kMonoUri) == 0) channels = 1;
    if (std::strcmp(uri, vibrato_lv2::kStereoUri) == 0) channels = 2;
    intptr_t parent = 0;
    for (int i = 0; features[i] != nullptr; ++i) {
        if (std::strcmp(features[i]->URI, LV2_UI__parent) == 0) {
            parent = reinterpret_cast<intptr_t>(features[i]->data);
        }
    }
    // An X11 UI lives in the host's window.
    if (channels == 0 || parent == 0) return nullptr;
    g_nextWindowClassName = WindowClass(channels);
    auto* ui = new VibratoLv2Ui(channels, bundlePath, parent, write, controller, widget, 0.0);
    g_nextWindowClassName = nullptr;
    return ui;
}

void Cleanup(LV2UI_Handle ui) {
    delete static_cast<VibratoLv2Ui*>(ui);
}

void PortEvent(LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    static_cast<VibratoLv2Ui*>(ui)->PortEvent(port, size, format, buffer);
}

int Idle(LV2UI_Handle ui) {
    return static_cast<VibratoLv2Ui*>(ui)->Idle();
}

const void* ExtensionData(const char* uri) {
    static const LV2UI_Idle_Interface idle = {Idle};
    return std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &idle : nullptr;
}

}  // namespace

END_NAMESPACE_DISTRHO

// DISTRHO_PLUGIN_EXPORT is extern "C" with default visibility.
DISTRHO_PLUGIN_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    static const LV2UI_Descriptor descriptor = {
        DISTRHO_NAMESPACE::kUiUri, DISTRHO_NAMESPACE::Instantiate, DISTRHO_NAMESPACE::Cleanup,
        DISTRHO_NAMESPACE::PortEvent, DISTRHO_NAMESPACE::ExtensionData};
    return index == 0 ? &descriptor : nullptr;
}
