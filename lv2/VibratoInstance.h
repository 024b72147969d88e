// SPDX-License-Identifier: ISC
// One vibrato instance of the LV2 and LADSPA wrappers: the DAW processor driven from the host's
// port buffers. Everything that run touches lives here and is allocated and touched by Create,
// so that Run allocates nothing, takes no lock, makes no system call and meets no new page.
#pragma once

#include <cstdint>
#include <memory>

#include "daw/DawProcessor.h"
#include "lv2/Controls.h"
#include "lv2/Transport.h"

namespace vibrato_lv2 {

inline constexpr int kMaxWrapperChannels = 2;

class VibratoInstance {
  public:
    // An instance for `channels` (1 or 2) at `sampleRate`, whose audio ports start at
    // `firstAudioPort` (Ports.h), or null when the processor cannot run at that rate (not a whole
    // number of hertz, or beyond what it sizes for) or memory runs out. `transportUrids`, when
    // given, lets the instance read time:Position from its atom port. Called from the host's
    // instantiation thread.
    static std::unique_ptr<VibratoInstance> Create(double sampleRate, int channels,
                                                   uint32_t firstAudioPort, bool hasLateLv2Ports,
                                                   const TransportUrids* transportUrids);
    VibratoInstance(const VibratoInstance&) = delete;
    VibratoInstance& operator=(const VibratoInstance&) = delete;

    // Starts a fresh stream: silent history, LFO phase 0, controls at their values without glide.
    void Activate();

    // Points port `port` at the host's `data`: a control value, an audio buffer or the atom
    // sequence of the transport. Ports that the layout does not have are ignored.
    void Connect(uint32_t port, void* data);

    // Processes `frames` frames from the input buffers to the output buffers (an output may be
    // the same buffer as any input), taking the controls at the start of the run and the
    // transport where each position event lies, and writes the latency first, also for 0 frames.
    // Audio thread.
    void Run(uint32_t frames);

  private:
    static constexpr int kControlInputs = 7;

    VibratoInstance(int channels, uint32_t firstAudioPort, bool hasLateLv2Ports,
                    const TransportUrids* transportUrids);
    void ProcessFrom(uint32_t first, uint32_t frames);
    void RunWithTransport(uint32_t frames);
    bool PortsChanged() const;
    void ConvertControls();
    void ConnectPort(uint32_t port, void* data);
    void WatchControls();
    const LV2_Atom_Sequence* AlignedSequence();

    int channels_;
    uint32_t firstAudioPort_;
    bool hasLateLv2Ports_;
    ControlPorts controls_;
    // The control inputs as a run watches them, an unconnected one at `unconnected_` (the
    // pointer in controls_, not the value, says which they are), and their bits at the last run
    // that read them: a run whose ports hold the same bits converts nothing.
    const float* watched_[kControlInputs] = {};
    uint32_t raw_[kControlInputs] = {};
    bool haveRaw_ = false;
    // The processor's latency as the latency port shows it, read when the controls change.
    float latency_ = 0.0f;
    static constexpr float unconnected_ = 0.0f;
    const float* inputs_[kMaxWrapperChannels] = {};
    float* outputs_[kMaxWrapperChannels] = {};
    const void* transportPort_ = nullptr;
    // Room for the host's events when its buffer is not aligned for them; zeroed, so touched, at
    // instantiation.
    alignas(8) uint8_t alignedEvents_[8192] = {};
    bool readsTransport_ = false;
    TransportUrids urids_{};
    TransportReader transport_;
    double sampleRate_ = 0.0;
    vibrato::daw::Processor processor_;
};

}  // namespace vibrato_lv2
