// SPDX-License-Identifier: ISC
// The DAW processor: what every plug-in format (LV2, LADSPA, VST3, CLAP, the JACK program) drives
// instead of dsp/ directly. It takes controls in a musician's units and the host's transport, runs
// dsp/ in slices of at most 4096 frames, and owns what a DAW needs on top of the effect itself:
// per-sample smoothing of mix and depth, a latency that only the not-automatable depth range
// moves, a bypass that crossfades with the latency kept, an LFO phase locked to the song
// position when tempo sync is on, and a short dip of the output that hides what cannot glide (a
// new centre, a new synced phase).
//
// At rest (whole rate in hundredths of a hertz, whole mix and depth, depth equal to the depth
// range, enabled, sync off, nothing still gliding) the output is dsp/ProcessBlock's, and so
// vibrato-host's for the same settings, bit for bit, at any block size.
//
// Threads: Prepare and the constructor/destructor on the host's set-up thread; every other call on
// the audio thread, one at a time. Nothing after Prepare allocates, locks, makes a system call or
// touches a page for the first time.
#pragma once

#include <cstdint>
#include <memory>

namespace vibrato::daw {

// Controls in a musician's units, as a host's ports or parameters give them (continuous floats,
// anything a host sends: out-of-range values are clamped, NaN reads as the default).
struct Controls {
    float rateHz = 5.0f;       // 0.1 .. 10, logarithmic in hosts
    float mix = 50.0f;         // wet share, 0 .. 100 %
    float depth = 50.0f;       // 1 .. 100 (the depth control's own scale), held within depthRange
    float depthRange = 50.0f;  // 1 .. 100, not automatable: sets the centre delay and the latency
    bool enabled = true;       // false crossfades to the dry signal, latency kept
    bool sync = false;         // tempo sync on/off (off = free-running LFO, exactly as dsp/ runs)
    int noteValue = 2;         // index into kNoteValues (ControlInfo.h): the LFO period when synced
};

// What the host's transport says this block (LV2 time:Position, VST3/CLAP/JACK transport).
struct Transport {
    bool valid = false;  // the host gave a position this block
    bool playing = false;
    double beatsPerMinute = 120.0;
    double beat = 0.0;  // song position in beats (quarter notes) at this block's first frame
    // The song position in frames at this block's first frame, where the host gives one that
    // counts the song's frames (VST3's project time, JACK's frame, LV2's time:frame). Hosts round
    // the beat position (Ardour to ticks of 1/1920 beat, several frames each); the frame tells a
    // block that continues the last one from a jump exactly.
    bool frameValid = false;
    int64_t frame = 0;
};

class Processor {
  public:
    Processor();
    ~Processor();
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;

    // Sizes and touches all memory for `channels` (1 or 2) at `sampleRate` (any rate a host
    // offers, up to 768 kHz at least), then Reset(). Not real-time. False when the sample rate or
    // the channel count is unusable; the processor then stays unprepared, and Process passes the
    // input of a usable channel count through unchanged (latency 0).
    bool Prepare(double sampleRate, int channels);

    // A fresh stream: silent history, LFO phase 0, every control at its target; controls set
    // between Reset and the first Process take effect at once too (hosts set their ports after
    // activating). Real-time.
    void Reset();

    // The controls from the next frame on; a move of the depth range, sync going on or a new
    // note value while synced lands at the bottom of a short dip of the output.
    // Real-time; a few compares when nothing changed.
    void SetControls(const Controls& controls);

    // The transport at the first frame of the next Process call. Real-time.
    void SetTransport(const Transport& transport);

    // Processes `frames` frames: in[k] to out[k] for every channel (out[k] may be in[k]; a null
    // input reads as silence). Any frame count; slices of at most 4096 frames inside. Real-time.
    void Process(const float* const* in, float* const* out, uint32_t frames);

    // The delay of the dry signal in frames, which hosts compensate. Follows depthRange only: the
    // last SetControls' range at once, though the centre itself moves at the bottom of the dip.
    uint32_t LatencyFrames() const;

    struct State;

  private:
    // Process in slices: while a control glides or the output dips, with sync, for more than one
    // slice, or where the outputs cannot hold the work.
    [[gnu::noinline]] void ProcessInSlices(const float* const* in, float* const* out,
                                           uint32_t frames, bool direct);

    std::unique_ptr<State> state_;
};

}  // namespace vibrato::daw
