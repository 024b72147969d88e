// SPDX-License-Identifier: ISC
#include "daw/DawProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "abi/DelayGeometry.h"
#include "daw/ControlInfo.h"
#include "daw/Glide.h"
#include "daw/Targets.h"
#include "dsp/History.h"
#include "dsp/LfoCosine.h"
#include "dsp/Sweep.h"
#include "dsp/Vibrato.h"

namespace vibrato::daw {

namespace {

constexpr int kMaxProcessorChannels = 2;
// The highest rate Prepare takes: twice 768 kHz, for hosts that offer more.
constexpr double kMaxSampleRate = 1536000.0;

// Mix, depth, rate and bypass glide with this time constant per pole: 99 % of a step after
// about 100 ms. Shorter, a depth step of 30 to 60 bends the pitch hard enough to stand out of the
// steady vibrato on the click measure; longer, the controls feel late under a hand.
constexpr double kGlideSeconds = 0.015;

const float kSilence[kHistoryMaxAppend] = {};

}  // namespace

// Everything the audio path touches, sized and touched by Prepare.
struct Processor::State {
    bool prepared = false;
    int channels = 0;
    int32_t sampleRate = 0;
    float* windows[kMaxProcessorChannels] = {};
    // The piece being processed, when the outputs cannot serve (an output that is another
    // channel's input, or one not connected).
    std::vector<float> scratch;
    CosineCarry carry{};
    double phase = 0.0;

    Controls controls;
    bool controlsSet = false;
    Targets targets;
    Transport transport;
    Glide dry;     // share of the centre tap
    Glide swing;   // LFO swing in samples
    Glide bypass;  // 0 on, 1 bypassed
    Glide step;    // LFO phase step per frame
    bool gliding = false;
    bool fresh = true;  // no Process since Reset: controls land without a glide

    ~State() {
        for (float*& window : windows) {
            ReleaseHistoryWindow(window);
            window = nullptr;
        }
    }
};

namespace {
// Channels stop at the first null output; a null input reads as silence.
void PassThrough(const float* const* in, float* const* out, uint32_t frames, int channels) {
    const auto bytes = static_cast<size_t>(frames) * sizeof(float);
    for (int k = 0; k < channels && out[k] != nullptr; ++k) {
        if (in[k] == nullptr) {
            std::memset(out[k], 0, bytes);
        } else if (out[k] != in[k]) {
            std::memmove(out[k], in[k], bytes);
        }
    }
}

bool AllSettled(const Processor::State& s) {
    return s.dry.Settled() && s.swing.Settled() && s.bypass.Settled() && s.step.Settled();
}
}  // namespace

Processor::Processor() : state_(std::make_unique<State>()) {}
Processor::~Processor() = default;

bool Processor::Prepare(double sampleRate, int channels) {
    State& s = *state_;
    s.prepared = false;
    for (float*& window : s.windows) {
        ReleaseHistoryWindow(window);
        window = nullptr;
    }
    s.channels = 0;
    if (channels < 1 || channels > kMaxProcessorChannels) return false;
    // Kept when the rate is refused: Process then passes these channels through.
    s.channels = channels;
    if (!(sampleRate > 0.0) || sampleRate > kMaxSampleRate || sampleRate != std::floor(sampleRate))
        return false;
    const auto rate = static_cast<int32_t>(sampleRate);
    // The oldest tap of the longest piece at the widest range must stay inside the history.
    const auto length = static_cast<int32_t>(
        std::max<int64_t>(kHistoryLength, LongestDelayFrames(kMaxDepth, rate) + kMaxSliceFrames));
    try {
        s.scratch.assign(static_cast<size_t>(channels) * kMaxSliceFrames, 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int k = 0; k < channels; ++k) {
        s.windows[k] = AllocateHistoryWindow(length);
        if (s.windows[k] == nullptr) {
            for (float*& window : s.windows) {
                ReleaseHistoryWindow(window);
                window = nullptr;
            }
            return false;
        }
        TouchHistoryWindow(s.windows[k]);
    }
    s.sampleRate = rate;
    const double glideFrames = kGlideSeconds * sampleRate;
    s.dry.Configure(glideFrames, 1e-9);
    s.bypass.Configure(glideFrames, 1e-9);
    // A swing that lands this close moves the delay by far less than a sample's thousandth.
    s.swing.Configure(glideFrames, 1e-6);
    // A step that lands this close bends the LFO by far less than a millionth of a hertz.
    s.step.Configure(glideFrames, 1e-13);
    s.targets = DeriveTargets(s.controls, s.transport, rate);
    s.controlsSet = true;
    s.prepared = true;
    Reset();
    return true;
}

void Processor::Reset() {
    State& s = *state_;
    if (!s.prepared) return;
    for (int k = 0; k < s.channels; ++k) {
        const int32_t length = HistoryWindowLength(s.windows[k]);
        for (int32_t filled = 0; filled < length;) {
            const int32_t frames = std::min(kHistoryMaxAppend, length - filled);
            s.windows[k] = AppendToHistory(s.windows[k], kSilence, frames);
            filled += frames;
        }
    }
    s.carry = CosineCarry{};
    s.phase = 0.0;
    s.dry.SetTarget(s.targets.dryLevel);
    s.swing.SetTarget(s.targets.amplitude);
    s.bypass.SetTarget(s.targets.enabled ? 0.0 : 1.0);
    s.step.SetTarget(s.targets.increment);
    s.dry.Land();
    s.swing.Land();
    s.bypass.Land();
    s.step.Land();
    s.gliding = false;
    s.fresh = true;
}

void Processor::SetControls(const Controls& controls) {
    State& s = *state_;
    if (s.controlsSet && SameControls(controls, s.controls)) return;
    s.controls = controls;
    s.controlsSet = true;
    if (!s.prepared) return;
    const Targets before = s.targets;
    s.targets = DeriveTargets(controls, s.transport, s.sampleRate);
    s.dry.SetTarget(s.targets.dryLevel);
    s.swing.SetTarget(s.targets.amplitude);
    s.bypass.SetTarget(s.targets.enabled ? 0.0 : 1.0);
    // A new range moves the centre, which no glide can hide (hosts are told that it causes
    // artifacts); the swing lands at once, so that it never passes the new centre's limit.
    if (s.targets.halfDepth != before.halfDepth) s.swing.Land();
    s.step.SetTarget(s.targets.increment);
    // A synced LFO takes its phase from the song position: its step follows the tempo at once.
    if (s.targets.synced) s.step.Land();
    if (s.fresh) {
        s.dry.Land();
        s.swing.Land();
        s.bypass.Land();
        s.step.Land();
    }
    s.gliding = !AllSettled(s);
}

void Processor::SetTransport(const Transport& transport) {
    State& s = *state_;
    const bool newTempo = transport.valid != s.transport.valid ||
                          transport.beatsPerMinute != s.transport.beatsPerMinute;
    s.transport = transport;
    if (!s.prepared || !s.controls.sync) return;
    if (transport.valid && transport.playing) s.phase = SyncedPhase(s.controls, transport);
    // The step follows the tempo, worked out only when it changes.
    if (!newTempo) return;
    const Targets synced = DeriveTargets(s.controls, transport, s.sampleRate);
    s.targets.increment = synced.increment;
    s.step.SetTarget(synced.increment);
    s.step.Land();
    s.gliding = !AllSettled(s);
}

uint32_t Processor::LatencyFrames() const {
    const State& s = *state_;
    return s.prepared ? static_cast<uint32_t>(s.targets.halfDepth) : 0u;
}

void Processor::Process(const float* const* in, float* const* out, uint32_t frames) {
    State& s = *state_;
    if (!s.prepared) {
        // Formats that cannot refuse a rate (DPF's activate cannot fail) still run us: the input
        // passes unchanged, at the latency of 0 reported, rather than leaving the host's output
        // buffers as they were.
        PassThrough(in, out, frames, s.channels);
        return;
    }
    s.fresh = false;
    // Works in the outputs where each can hold its own channel's input: the sweep saves every
    // channel's input before it writes any output, unless an output is another channel's input.
    bool direct = true;
    for (int k = 0; k < s.channels; ++k) {
        if (out[k] == nullptr) direct = false;
        for (int j = 0; j < s.channels; ++j) {
            if (j != k && static_cast<const float*>(out[k]) == in[j]) direct = false;
        }
    }
    float* pieces[kMaxProcessorChannels] = {};
    SweepStreams streams{s.windows, pieces, static_cast<size_t>(s.channels), s.carry};
    uint32_t done = 0;
    while (done < frames) {
        const uint32_t limit = s.gliding ? static_cast<uint32_t>(kSweepGlideFrames)
                                         : static_cast<uint32_t>(kMaxSliceFrames);
        const auto length = static_cast<int32_t>(std::min(frames - done, limit));
        const auto bytes = static_cast<size_t>(length) * sizeof(float);
        for (int k = 0; k < s.channels; ++k) {
            pieces[k] = direct ? out[k] + done : s.scratch.data() + k * kMaxSliceFrames;
            if (in[k] == nullptr) {
                std::memset(pieces[k], 0, bytes);
            } else if (pieces[k] != in[k] + done) {
                std::memmove(pieces[k], in[k] + done, bytes);
            }
        }
        const SweepParameters p = s.targets.Sweep(s.bypass.Target() == 1.0 && s.bypass.Settled());
        if (!s.gliding) {
            s.phase = vibrato::Sweep(streams, length, p, s.phase);
        } else {
            double dryLevel[kSweepGlideFrames];
            double amplitude[kSweepGlideFrames];
            double increment[kSweepGlideFrames];
            const bool stepping = !s.step.Settled();
            for (int32_t j = 0; j < length; ++j) {
                const double d = s.dry.Next();
                const double b = s.bypass.Next();
                dryLevel[j] = d + (1.0 - d) * b;
                amplitude[j] = s.swing.Next();
                if (stepping) increment[j] = s.step.Next();
            }
            const SweepGlide glide{dryLevel, amplitude, stepping ? increment : nullptr};
            s.phase = SweepGliding(streams, length, p, glide, s.phase);
            s.dry.LandWhenClose();
            s.bypass.LandWhenClose();
            s.swing.LandWhenClose();
            s.step.LandWhenClose();
            s.gliding = !AllSettled(s);
        }
        for (int k = 0; !direct && k < s.channels; ++k) {
            if (out[k] != nullptr) std::memcpy(out[k] + done, pieces[k], bytes);
        }
        done += static_cast<uint32_t>(length);
    }
}

}  // namespace vibrato::daw
