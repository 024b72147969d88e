// SPDX-License-Identifier: ISC
#include "daw/DawProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "abi/DelayGeometry.h"
#include "daw/ControlInfo.h"
#include "daw/Duck.h"
#include "daw/Glide.h"
#include "daw/Targets.h"
#include "dsp/History.h"
#include "dsp/LfoCosine.h"
#include "dsp/Sweep.h"
#include "dsp/Vibrato.h"

namespace vibrato::daw {

namespace {

constexpr int kMaxProcessorChannels = 2;
// The highest sample rate Prepare takes: twice 768 kHz, for hosts that offer more.
constexpr double kMaxSampleRate = 1536000.0;

// Mix, depth, rate and bypass glide with this time constant per pole: 99 % of a step after
// about 100 ms. Shorter, a depth step of 30 to 60 bends the pitch hard enough to stand out of the
// steady vibrato on the click measure; longer, the controls feel late under a hand.
constexpr double kGlideSeconds = 0.015;

// Each half of the dip that hides a move of the depth range or of the synced phase: short enough
// to sound like a switch, long enough that the fades stand less out than the glides do on the
// click measure (at worst +22, +9.4, +4.7 and +1.5 dB for fades of 1, 2, 3 and 5 ms).
constexpr double kDuckSeconds = 0.005;

const float kSilence[kHistoryMaxAppend] = {};

// With tempo sync on and the song playing, the LFO phase is worked out from the song frame at
// every multiple of this many frames and summed one step per frame between them: a frame's phase
// then depends on its song frame alone, not on where the host's blocks begin, so that a render is
// the same bit for bit whatever pre-roll or block size the host gives.
constexpr int32_t kSyncGridFrames = 256;

// How far a host's beat position may stand from the frames it counts, in beats: two ticks of
// 1/1920 beat (Ardour rounds to whole ticks; the difference of two rounded positions is one).
constexpr double kBeatRoundingBeats = 2.0 / 1920.0;

// The largest change of the tempo, as a share of it, that a synced sweep takes at once: 1 % stands
// out 6 dB at most on the click measure (2 % 12 dB, 30 % 35 dB). A tempo ramp moves by less each
// block; a step by more lands at the bottom of a dip.
constexpr double kTempoStepAtOnce = 0.01;

int32_t FramesIntoGridCell(int64_t songFrame) {
    return static_cast<int32_t>(((songFrame % kSyncGridFrames) + kSyncGridFrames) %
                                kSyncGridFrames);
}

}  // namespace

// Everything the audio path touches, sized and touched by Prepare.
struct Processor::State {
    bool prepared = false;
    int channels = 0;
    int32_t sampleRate = 0;
    float* windows[kMaxProcessorChannels] = {};
    // The slice being processed, when the outputs cannot serve (an output that is another
    // channel's input, or one not connected).
    std::vector<float> scratch;
    LfoStretch lfo{};
    double phase = 0.0;
    // The appends ahead that the windows take without deciding (History.h): only Process's path
    // at rest uses them, and wherever the windows are appended otherwise framesLeft goes to 0.
    PlainAppends appends{};

    // The controls the host set last, and those the sweep runs with: they differ while the output
    // dips to take a move of the centre or of the synced phase.
    Controls controls;
    Controls applied;
    bool controlsSet = false;
    Targets targets;  // of `applied`
    // The sweep's parameters while nothing glides, for Process's path at rest: the targets, the
    // centre tap alone when the bypass is on. Set with the targets and the bypass's target
    // (Retarget); whatever changes them otherwise must set these too (SetTransport changes the
    // step only while synced, when that path is not taken).
    SweepParameters resting{};
    int32_t latencyFrames = 0;  // the centre of `controls`, which hosts compensate from now on
    Transport transport;
    Glide dry;        // share of the centre tap
    Glide halfSwing;  // the LFO's half swing in samples
    Glide bypass;     // 0 on, 1 bypassed
    Glide step;       // LFO phase step per frame
    Duck duck;
    // A move that needs the dip came while the output was rising from the last one: it dips again
    // once the output is full.
    bool dipWaiting = false;
    bool gliding = false;  // a control glides or the output dips: Process goes through slices
    bool fresh = true;     // no Process since Reset: controls land without a glide

    // The song frame of the next frame, when the host's transport is playing (positioned), and
    // whether `phase` is the synced phase of that frame, summed from the last grid point
    // (anchored).
    int64_t songFrame = 0;
    bool positioned = false;
    bool anchored = false;
    // The host's frame less `songFrame`, while the host counts frames (see Transport::frame).
    bool hostFrames = false;
    int64_t hostFrameOffset = 0;
    // The song jumped while it played (a loop, a locate while rolling): the phase runs on as
    // summed down to the bottom of a dip, and takes the song's there.
    bool phaseHeld = false;
    // What the synced phase adds to the song frame's: 0 but after a tempo change while playing,
    // the part of a frame's step that the song frame at the new tempo drops.
    double syncOffset = 0.0;

    ~State() {
        for (float*& window : windows) {
            ReleaseHistoryWindow(window);
            window = nullptr;
        }
    }
};

namespace {
// Each channel's input into its output, up to the first null output; a null input reads as
// silence.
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

bool GlidesSettled(const Processor::State& s) {
    return s.dry.Settled() && s.halfSwing.Settled() && s.bypass.Settled() && s.step.Settled();
}

bool AllSettled(const Processor::State& s) {
    return GlidesSettled(s) && s.duck.Idle() && !s.dipWaiting;
}

// Whether the wet tap is silent, and stays so until a control moves.
bool WetSilent(const Processor::State& s) {
    return (s.dry.Settled() && s.dry.Target() == 1.0) ||
           (s.bypass.Settled() && s.bypass.Target() == 1.0);
}

// Whether everything the taps can read before the next frame is silence: a phase that jumps
// there is not heard.
bool TapsReachSilence(const Processor::State& s) {
    const double swing = std::max(s.halfSwing.Value(), s.halfSwing.Target());
    // The centre, the swing either way and the interpolation's taps around the read position.
    const auto reach = static_cast<int32_t>(s.targets.centreFrames + std::ceil(swing) + 4);
    for (int k = 0; k < s.channels; ++k) {
        const float* window = s.windows[k];
        const int32_t length = HistoryWindowLength(window);
        for (int32_t i = std::max(0, length - reach); i < length; ++i) {
            if (window[i] != 0.0f) return false;
        }
    }
    return true;
}

// The synced phase runs on as summed, at the step it has, down to the bottom of a dip, where it
// takes the song's phase and the tempo's step (Apply).
void HoldPhaseForADip(Processor::State& s) {
    s.phaseHeld = true;
    if (!s.duck.FadingOut()) {
        s.duck.Dip();
        s.dipWaiting = !s.duck.FadingOut();
    }
    s.gliding = true;
}

// Whether going from the targets the sweep runs with to `next` jumps where the output is heard:
// a new centre moves the dry and the wet tap at once; a synced LFO that goes on or changes its
// period takes a new phase from the song position (and, stopped, a new step at once). Sync going
// off keeps the phase, and its step glides.
bool Jumps(const Processor::State& s, const Targets& next) {
    if (next.centreFrames != s.targets.centreFrames) return true;
    const bool newPhase =
        next.synced && (!s.targets.synced || next.periodFrames != s.targets.periodFrames);
    return newPhase && !WetSilent(s);
}

// The targets for `controls` and the glides heading for them.
void Retarget(Processor::State& s, const Controls& controls) {
    s.applied = controls;
    s.targets = DeriveTargets(controls, s.transport, s.sampleRate);
    s.dry.SetTarget(s.targets.dryLevel);
    s.halfSwing.SetTarget(s.targets.halfSwing);
    s.bypass.SetTarget(s.targets.enabled ? 0.0 : 1.0);
    s.step.SetTarget(s.targets.increment);
    s.resting = s.targets.Sweep(!s.targets.enabled);
}

// The sweep runs with `controls` from the next frame on: every glide heads for their targets.
void Apply(Processor::State& s, const Controls& controls) {
    const Targets before = s.targets;
    Retarget(s, controls);
    // A new centre comes while the output dips; the half swing lands with it, so that it never
    // passes the new centre's limit.
    if (s.targets.centreFrames != before.centreFrames) s.halfSwing.Land();
    // A synced LFO takes its phase from the song position: its step follows the tempo at once.
    if (s.targets.synced) s.step.Land();
    if (s.targets.synced != before.synced || s.targets.periodFrames != before.periodFrames) {
        s.anchored = false;
        s.syncOffset = 0.0;
    }
    if (s.fresh) {
        s.dry.Land();
        s.halfSwing.Land();
        s.bypass.Land();
        s.step.Land();
    }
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
    const auto framesPerSecond = static_cast<int32_t>(sampleRate);
    // The oldest tap of the longest slice at the widest range must stay inside the history.
    const auto length = static_cast<int32_t>(std::max<int64_t>(
        kHistoryLength, LongestDelayFrames(kMaxDepth, framesPerSecond) + kMaxSliceFrames));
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
    s.sampleRate = framesPerSecond;
    const double glideFrames = kGlideSeconds * sampleRate;
    s.dry.Configure(glideFrames, 1e-9);
    s.bypass.Configure(glideFrames, 1e-9);
    // A half swing that lands this close moves the delay by far less than a sample's thousandth.
    s.halfSwing.Configure(glideFrames, 1e-6);
    // A step that lands this close bends the LFO by far less than a millionth of a framesPerSecond.
    s.step.Configure(glideFrames, 1e-13);
    s.duck.Configure(static_cast<int32_t>(std::lround(kDuckSeconds * sampleRate)));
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
    s.appends = PlainAppends{};
    s.lfo = LfoStretch{};
    s.phase = 0.0;
    // Whatever a dip was waiting for lands now.
    s.duck.Stop();
    s.dipWaiting = false;
    Retarget(s, s.controls);
    s.latencyFrames = s.targets.centreFrames;
    s.dry.Land();
    s.halfSwing.Land();
    s.bypass.Land();
    s.step.Land();
    s.gliding = false;
    s.fresh = true;
    s.anchored = false;
    s.hostFrames = false;
    s.phaseHeld = false;
    s.syncOffset = 0.0;
}

void Processor::SetControls(const Controls& controls) {
    State& s = *state_;
    if (s.controlsSet && SameControls(controls, s.controls)) return;
    s.controls = controls;
    s.controlsSet = true;
    if (!s.prepared) return;
    const Targets next = DeriveTargets(controls, s.transport, s.sampleRate);
    s.latencyFrames = next.centreFrames;
    if (s.duck.FadingOut()) {
        // The latest controls land at the bottom of the dip.
    } else if (!s.fresh && Jumps(s, next)) {
        s.duck.Dip();
        s.dipWaiting = !s.duck.FadingOut();
    } else {
        Apply(s, controls);
        s.dipWaiting = false;
    }
    s.gliding = !AllSettled(s);
}

void Processor::SetTransport(const Transport& transport) {
    State& s = *state_;
    // A host without a transport says so on every block: nothing to do.
    if (!transport.valid && !s.transport.valid) return;
    const bool newTempo = transport.valid != s.transport.valid ||
                          transport.beatsPerMinute != s.transport.beatsPerMinute;
    s.transport = transport;
    if (!s.prepared) return;
    // The frames per beat that the song frame has been counted in.
    const double countedPerBeat = s.targets.framesPerBeat;
    // What follows the tempo is worked out only when it changes.
    if (newTempo) {
        const Targets timed = DeriveTargets(s.applied, transport, s.sampleRate);
        s.targets.framesPerBeat = timed.framesPerBeat;
        s.targets.periodFrames = timed.periodFrames;
        s.anchored = false;
        if (s.applied.sync) {
            // A synced LFO takes its phase from the song position: its step follows at once. A
            // tempo step larger than a ramp's bends the sweep where it is heard: that one lands
            // at the bottom of a dip, with the song's phase.
            const double change = std::fabs(timed.increment / s.targets.increment - 1.0);
            if (!s.fresh && change > kTempoStepAtOnce && !WetSilent(s) && !TapsReachSilence(s)) {
                HoldPhaseForADip(s);
            } else {
                s.targets.increment = timed.increment;
                s.step.SetTarget(timed.increment);
                s.step.Land();
                s.gliding = !AllSettled(s);
            }
        }
    }
    int64_t frame = 0;
    const bool positioned = SongFrame(transport, s.targets.framesPerBeat, frame);
    // Hosts round the beat position (Ardour to whole ticks of 1/1920 beat, several frames each).
    // Where the host counts frames too and they stand within that rounding of the beats (a song
    // at one tempo from its start), the song frame is the host's, exact; otherwise (a tempo change
    // earlier in the song, frames that are not the song's) it is the beats'.
    const auto rounding = [](double framesPerBeat) {
        return std::max(2.0, framesPerBeat * kBeatRoundingBeats);
    };
    const auto near = [](int64_t a, int64_t b, double by) {
        return std::fabs(static_cast<double>(a - b)) <= by;
    };
    if (positioned && transport.frameValid &&
        near(transport.frame, frame, rounding(s.targets.framesPerBeat))) {
        frame = transport.frame;
    }
    // A block that continues the last one keeps the song frame counted so far and the phase
    // summed; a start, a loop or a jump works both out again. Where the host counts frames, a
    // block continues when they have moved on by exactly the frames played, whatever its beats
    // say (a timebase master can let its beats drift off its frames: jack_transport drops the
    // part of a tick each cycle); without frames, when its beats, at the tempo of the count,
    // stand within the rounding of the count.
    bool continues = positioned && s.positioned;
    if (continues && transport.frameValid && s.hostFrames) {
        continues = transport.frame - s.songFrame == s.hostFrameOffset;
    } else if (continues) {
        int64_t counted = frame;
        if (newTempo) SongFrame(transport, countedPerBeat, counted);
        continues = near(counted, s.songFrame, rounding(countedPerBeat));
    }
    if (continues && newTempo) {
        // The song plays on at a new tempo: the count goes over to the new tempo's frames, and
        // the phase runs on from where it is at the new step, keeping the part of a frame's step
        // by which it stands off the new count's phase (taking that, the sweep would jump).
        s.songFrame = frame;
        s.hostFrameOffset = transport.frame - frame;
        s.syncOffset = std::remainder(s.phase - SyncedPhase(frame, s.targets.periodFrames), kTwoPi);
    } else if (!continues) {
        // A jump while the song plays (a loop, a locate) moves the synced phase: where the taps
        // reach sound, it lands at the bottom of a dip. A start takes the song's phase at once,
        // so that a render is whole from its first frame: hosts run the input ahead of the
        // transport by the latency they compensate (Ardour's LV2 plug-in hears the export's first
        // frames while the song still stands), so a start cannot tell a render from a live
        // input.
        if (!s.fresh && s.targets.synced && s.positioned && positioned && !WetSilent(s) &&
            !TapsReachSilence(s)) {
            HoldPhaseForADip(s);
        }
        s.anchored = false;
        s.songFrame = frame;
        s.hostFrameOffset = transport.frame - frame;
        s.syncOffset = 0.0;
    }
    s.positioned = positioned;
    s.hostFrames = positioned && transport.frameValid;
}

uint32_t Processor::LatencyFrames() const {
    const State& s = *state_;
    return s.prepared ? static_cast<uint32_t>(s.latencyFrames) : 0u;
}

namespace {
// Whether the sweep can work in the outputs, each holding its own channel's input: it saves every
// channel's input before it writes any output, unless an output is another channel's input.
bool WorksInTheOutputs(int channels, const float* const* in, float* const* out) {
    static_assert(kMaxProcessorChannels == 2);
    if (out[0] == nullptr) return false;
    return channels == 1 || (out[1] != nullptr && out[0] != in[1] && out[1] != in[0]);
}
}  // namespace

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
    const bool direct = WorksInTheOutputs(s.channels, in, out);
    // What a host sends most, a block of one slice with the controls at rest and the sweep free
    // running, goes straight to the sweep; the rest is cut into slices.
    if (!direct || s.gliding || s.targets.synced ||
        frames > static_cast<uint32_t>(kMaxSliceFrames)) {
        s.appends.framesLeft = 0;
        ProcessInSlices(in, out, frames, direct);
        return;
    }
    s.anchored = false;
    // The sweep works in place: the input goes to the outputs first, unless it is there already
    // (a host that runs us in place, as most do).
    if (in[0] != out[0] || (s.channels == 2 && in[1] != out[1]))
        PassThrough(in, out, frames, s.channels);
    SweepStreams streams{s.windows, out, static_cast<size_t>(s.channels), s.lfo};
    const SweepParameters& p = s.resting;
    const auto length = static_cast<int32_t>(frames);
    if (length > s.appends.framesLeft) s.appends = PlainAppendsAhead(s.windows[0]);
    if (length > 0 && length <= s.appends.framesLeft) {
        s.phase = SweepPlain(streams, length, p, s.phase, s.appends);
    } else {
        s.appends.framesLeft = 0;
        s.phase = vibrato::Sweep(streams, length, p, s.phase);
    }
    if (s.positioned) s.songFrame += frames;
}

void Processor::ProcessInSlices(const float* const* in, float* const* out, uint32_t frames,
                                bool direct) {
    State& s = *state_;
    float* slices[kMaxProcessorChannels] = {};
    SweepStreams streams{s.windows, slices, static_cast<size_t>(s.channels), s.lfo};
    uint32_t done = 0;
    while (done < frames) {
        if (s.duck.Silent()) {
            Apply(s, s.controls);
            if (s.phaseHeld) s.syncOffset = 0.0;
            s.phaseHeld = false;
            s.duck.Rise();
        } else if (s.duck.Idle() && s.dipWaiting) {
            s.duck.Dip();
            s.dipWaiting = false;
        }
        const bool locked = s.targets.synced && s.positioned && !s.phaseHeld;
        if (!locked) s.anchored = false;
        const bool glides = !GlidesSettled(s);
        uint32_t limit = glides ? static_cast<uint32_t>(kSweepGlideFrames)
                                : static_cast<uint32_t>(kMaxSliceFrames);
        if (locked) {
            const int32_t into = FramesIntoGridCell(s.songFrame);
            if (!s.anchored) {
                s.phase = SyncedPhase(s.songFrame - into, s.targets.periodFrames) + s.syncOffset;
                if (s.phase < 0.0) s.phase += kTwoPi;
                if (s.phase >= kTwoPi) s.phase -= kTwoPi;
                for (int32_t j = 0; j < into; ++j) s.phase += s.targets.increment;
                s.anchored = true;
            }
            limit = std::min(limit, static_cast<uint32_t>(kSyncGridFrames - into));
        }
        // A dip's slices end where its fades do, so that a change lands at the bottom.
        if (!s.duck.Idle()) limit = std::min(limit, static_cast<uint32_t>(s.duck.FramesLeft()));
        const auto length = static_cast<int32_t>(std::min(frames - done, limit));
        const auto bytes = static_cast<size_t>(length) * sizeof(float);
        for (int k = 0; k < s.channels; ++k) {
            slices[k] = direct ? out[k] + done : s.scratch.data() + k * kMaxSliceFrames;
            if (in[k] == nullptr) {
                std::memset(slices[k], 0, bytes);
            } else if (slices[k] != in[k] + done) {
                std::memmove(slices[k], in[k] + done, bytes);
            }
        }
        const SweepParameters p = s.targets.Sweep(s.bypass.Target() == 1.0 && s.bypass.Settled());
        if (!glides) {
            s.phase = vibrato::Sweep(streams, length, p, s.phase);
        } else {
            double dryLevel[kSweepGlideFrames];
            double halfSwing[kSweepGlideFrames];
            double increment[kSweepGlideFrames];
            const bool stepping = !s.step.Settled();
            for (int32_t j = 0; j < length; ++j) {
                const double d = s.dry.Next();
                const double b = s.bypass.Next();
                dryLevel[j] = d + (1.0 - d) * b;
                halfSwing[j] = s.halfSwing.Next();
                if (stepping) increment[j] = s.step.Next();
            }
            const SweepGlide glide{dryLevel, halfSwing, stepping ? increment : nullptr};
            s.phase = SweepGliding(streams, length, p, glide, s.phase);
            s.dry.LandWhenClose();
            s.bypass.LandWhenClose();
            s.halfSwing.LandWhenClose();
            s.step.LandWhenClose();
        }
        if (!s.duck.Idle()) s.duck.Apply(slices, static_cast<size_t>(s.channels), length);
        s.gliding = !AllSettled(s);
        for (int k = 0; !direct && k < s.channels; ++k) {
            if (out[k] != nullptr) std::memcpy(out[k] + done, slices[k], bytes);
        }
        done += static_cast<uint32_t>(length);
        if (s.positioned) {
            s.songFrame += length;
            if (locked && FramesIntoGridCell(s.songFrame) == 0) s.anchored = false;
        }
    }
}

}  // namespace vibrato::daw
