// SPDX-License-Identifier: ISC
// The vibrato as DPF's plug-in class: the parameters of the DAW controls' table, the DAW
// processor behind run(), its latency reported to the host, and the host's transport for tempo
// sync. DPF turns this one class into the VST3 and CLAP plug-ins and the JACK program.
#include <atomic>
#include <cmath>
#include <cstring>

#include "DistrhoPlugin.hpp"
#include "DistrhoPluginUtils.hpp"
#include "daw/ControlInfo.h"
#include "daw/DawProcessor.h"
#include "formats/dpf/Parameters.h"
#include "formats/dpf/TransportPosition.h"
#include "version/Version.h"

START_NAMESPACE_DISTRHO

namespace {

using vibrato::formats::kParameterCount;
namespace daw = vibrato::daw;

class VibratoPlugin final : public Plugin {
  public:
    VibratoPlugin() : Plugin(kParameterCount, 0, 0) {
        for (uint32_t i = 0; i < kParameterCount; ++i) {
            values_[i].store(vibrato::formats::ParameterValue(controls_, i),
                             std::memory_order_relaxed);
        }
        processor_.Prepare(getSampleRate(), VIBRATO_DPF_CHANNELS);
        processor_.SetControls(controls_);
        setLatency(processor_.LatencyFrames());
    }

  protected:
    const char* getLabel() const override { return "Vibrato"; }
    const char* getDescription() const override {
        return "A fractional delay swept by a cosine LFO, mixed with the input delayed by the "
               "centre of the sweep.";
    }
    const char* getMaker() const override { return DISTRHO_PLUGIN_BRAND; }
    const char* getLicense() const override { return "ISC"; }
    uint32_t getVersion() const override {
        return d_version(VIBRATO_VERSION_MAJOR, VIBRATO_VERSION_MINOR, 0);
    }
    int64_t getUniqueId() const override { return VIBRATO_DPF_UNIQUE_ID; }

    void initAudioPort(bool input, uint32_t index, AudioPort& port) override {
        port.groupId = VIBRATO_DPF_CHANNELS == 2 ? kPortGroupStereo : kPortGroupMono;
        Plugin::initAudioPort(input, index, port);
    }

    void initParameter(uint32_t index, Parameter& parameter) override {
        const daw::ControlInfo& info = daw::kControls[index];
        if (info.id == daw::ControlId::kEnabled) {
            // DPF's own bypass: each format marks it as its host's bypass switch.
            parameter.initDesignation(kParameterDesignationBypass);
            return;
        }
        parameter.name = info.name;
        parameter.shortName = info.name;
        parameter.symbol = info.symbol;
        parameter.unit = info.unit;
        parameter.ranges = ParameterRanges(info.defaultValue, info.minimum, info.maximum);
        parameter.hints = (info.automatable ? kParameterIsAutomatable : 0u) |
                          (info.logarithmic ? kParameterIsLogarithmic : 0u) |
                          (info.integer ? kParameterIsInteger : 0u) |
                          (info.toggle ? kParameterIsBoolean : 0u);
        if (info.id == daw::ControlId::kNoteValue) {
            // The parameter owns the array and deletes it.
            auto* labels = new ParameterEnumerationValue[daw::kNoteValueCount];
            for (int i = 0; i < daw::kNoteValueCount; ++i) {
                labels[i] =
                    ParameterEnumerationValue(static_cast<float>(i), daw::kNoteValues[i].label);
            }
            parameter.enumValues.count = daw::kNoteValueCount;
            parameter.enumValues.restrictedMode = true;
            parameter.enumValues.values = labels;
        }
    }

    // Any thread: a host's automation on the audio thread, the JACK program's window on its own.
    float getParameterValue(uint32_t index) const override {
        return index < kParameterCount ? values_[index].load(std::memory_order_relaxed) : 0.0f;
    }

    void setParameterValue(uint32_t index, float value) override {
        if (index >= kParameterCount) {
            return;
        }
        daw::Controls controls;
        vibrato::formats::SetParameter(controls, index, value);
        values_[index].store(vibrato::formats::ParameterValue(controls, index),
                             std::memory_order_relaxed);
        if (!active_.load(std::memory_order_acquire) &&
            daw::kControls[index].id == daw::ControlId::kDepthRange) {
            // Hosts read the latency before they activate (a restored session, a scan): the
            // processor is idle then, so it may take the new range at once.
            processor_.SetControls(CurrentControls());
            setLatency(processor_.LatencyFrames());
        }
    }

    void activate() override {
        processor_.SetControls(CurrentControls());
        processor_.Reset();
        active_.store(true, std::memory_order_release);
    }

    void deactivate() override { active_.store(false, std::memory_order_release); }

    void sampleRateChanged(double sampleRate) override {
        // DPF calls this only while the plug-in is inactive.
        processor_.Prepare(sampleRate, VIBRATO_DPF_CHANNELS);
        processor_.SetControls(CurrentControls());
        setLatency(processor_.LatencyFrames());
    }

    void run(const float** inputs, float** outputs, uint32_t frames) override {
        processor_.SetControls(CurrentControls());
        processor_.SetTransport(vibrato::formats::TransportFrom(getTimePosition(), songFrames_));
        processor_.Process(inputs, outputs, frames);
        // DPF compares the latency after every run and tells the host when it moved.
        setLatency(processor_.LatencyFrames());
    }

  private:
    daw::Controls CurrentControls() const {
        daw::Controls controls;
        for (uint32_t i = 0; i < kParameterCount; ++i) {
            vibrato::formats::SetParameter(controls, i, values_[i].load(std::memory_order_relaxed));
        }
        return controls;
    }

    // Written by whichever thread the host sets parameters on, read by run().
    std::atomic<float> values_[kParameterCount];
    daw::Controls controls_;  // the defaults, until the host sets a parameter
    daw::Processor processor_;
    // Whether DPF's transport frame is the song's (every format but CLAP, see TransportFrom).
    const bool songFrames_ = std::strcmp(getPluginFormatName(), "CLAP") != 0;
    // Set by the host's main thread, read where the host sets parameters.
    std::atomic<bool> active_{false};

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VibratoPlugin)
};

}  // namespace

Plugin* createPlugin() {
    return new VibratoPlugin();
}

END_NAMESPACE_DISTRHO
