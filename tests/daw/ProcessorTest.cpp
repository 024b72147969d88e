// SPDX-License-Identifier: ISC
// The DAW processor: at rest it is dsp/ProcessBlock bit for bit at any block size; the latency
// follows the depth range alone; every control moves without a click; a synced LFO follows the
// song position; and the audio path meets no page for the first time after Prepare.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "abi/Records.h"
#include "daw/ControlInfo.h"
#include "daw/DawProcessor.h"
#include "dsp/Vibrato.h"
#include "plugin/Parameters.h"
#include "tests/daw/ClickMeasure.h"

namespace {

using vibrato::daw::Controls;
using vibrato::daw::Processor;
using vibrato::daw::Transport;

std::vector<float> Signal(size_t frames, double seed) {
    std::vector<float> x(frames);
    for (size_t i = 0; i < frames; ++i) {
        const auto t = static_cast<double>(i);
        x[i] = static_cast<float>(0.5 * std::sin(seed * t) + 0.25 * std::sin(0.37 * seed * t * t));
    }
    return x;
}

using Channels = std::vector<std::vector<float>>;

// What ProcessStream's processor makes of `input` with a preset's stored values, in slices of
// 4096 frames.
Channels ProcessBlockOutput(const Channels& input, int32_t rate, uint32_t frequency, uint32_t wet,
                            uint32_t depth) {
    EffectSettings record{};
    vibrato::SettingsFromParameters({frequency, wet, depth}, record);
    record.sampleRate = rate;
    EXPECT_TRUE(vibrato::AllocateHistory(record));
    Channels output = input;
    const size_t frames = input[0].size();
    for (size_t first = 0; first < frames; first += vibrato::kMaxSliceFrames) {
        StreamBlock block{};
        for (auto& channel : output) block.channels.push_back(channel.data() + first);
        block.frameCount =
            static_cast<int32_t>(std::min<size_t>(vibrato::kMaxSliceFrames, frames - first));
        vibrato::ProcessBlock(block, record);
    }
    vibrato::ReleaseHistory(record);
    return output;
}

// The processor's output for `input` in blocks of `block` frames, with `between` called before
// each block with the frame it starts at.
template <typename Between>
Channels Render(Processor& processor, const Channels& input, size_t block, Between between) {
    Channels output(input.size(), std::vector<float>(input[0].size()));
    const size_t frames = input[0].size();
    for (size_t first = 0; first < frames; first += block) {
        between(first);
        const float* in[2] = {};
        float* out[2] = {};
        for (size_t k = 0; k < input.size(); ++k) {
            in[k] = input[k].data() + first;
            out[k] = output[k].data() + first;
        }
        processor.Process(in, out, static_cast<uint32_t>(std::min(block, frames - first)));
    }
    return output;
}

Channels Render(Processor& processor, const Channels& input, size_t block) {
    return Render(processor, input, block, [](size_t) {});
}

struct RestCase {
    const char* name;
    int32_t rate;
    float rateHz;
    float mix;
    float depth;
};

TEST(DawProcessor, AtRestGivesProcessBlockSamplesAtAnyBlockSize) {
    const RestCase cases[] = {
        {"defaults", 48000, 5.0f, 50, 50},
        {"2.3 Hz, mix 70, depth 30", 44100, 2.3f, 70, 30},
        {"slowest, all wet, widest", 48000, 0.1f, 100, 100},
        {"fastest, dry, narrowest", 96000, 10, 0, 1},
        {"7.77 Hz, mix 33, depth 64", 192000, 7.77f, 33, 64},
    };
    for (const RestCase& c : cases) {
        for (int channels : {1, 2}) {
            Channels input = {Signal(20000, 0.013)};
            if (channels == 2) input.push_back(Signal(20000, 0.029));
            const Channels expected = ProcessBlockOutput(
                input, c.rate, static_cast<uint32_t>(std::lround(c.rateHz * 100.0)),
                static_cast<uint32_t>(c.mix), static_cast<uint32_t>(c.depth));
            for (size_t block : {1u, 64u, 4095u, 4096u, 4097u, 20000u}) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(channels) +
                             " channels, blocks of " + std::to_string(block));
                Processor processor;
                ASSERT_TRUE(processor.Prepare(c.rate, channels));
                Controls controls;
                controls.rateHz = c.rateHz;
                controls.mix = c.mix;
                controls.depth = c.depth;
                controls.depthRange = c.depth;
                processor.SetControls(controls);
                processor.Reset();
                EXPECT_EQ(expected, Render(processor, input, block));
            }
        }
    }
}

// Long enough for the histories to build their copy and move to it several times (History.h),
// which blocks at rest pass through without the appends' decisions; block sizes that change
// under way make the processor take up that shortcut again from the windows' records.
TEST(DawProcessor, AtRestStaysProcessBlockOverManyHistoryCycles) {
    constexpr size_t kFrames = 400000;
    const Channels input = {Signal(kFrames, 0.013), Signal(kFrames, 0.029)};
    const Channels expected = ProcessBlockOutput(input, 44100, 230, 70, 30);
    const std::vector<std::vector<size_t>> patterns = {
        {64}, {4096}, {1000}, {64, 64, 4097, 3}, {4096, 4096, 1, 4095}};
    for (const auto& pattern : patterns) {
        std::string name = "blocks of";
        for (size_t block : pattern) {
            name += ' ';
            name += std::to_string(block);
        }
        SCOPED_TRACE(name);
        Processor processor;
        ASSERT_TRUE(processor.Prepare(44100, 2));
        Controls controls;
        controls.rateHz = 2.3f;
        controls.mix = 70;
        controls.depth = 30;
        controls.depthRange = 30;
        processor.SetControls(controls);
        processor.Reset();
        // In place, as hosts run it.
        Channels output = input;
        size_t turn = 0;
        for (size_t first = 0; first < kFrames; ++turn) {
            const size_t block = std::min(pattern[turn % pattern.size()], kFrames - first);
            float* io[2] = {output[0].data() + first, output[1].data() + first};
            processor.Process(io, io, static_cast<uint32_t>(block));
            first += block;
        }
        EXPECT_EQ(expected, output);
    }
}

TEST(DawProcessor, LatencyFollowsTheDepthRangeAlone) {
    Processor processor;
    ASSERT_TRUE(processor.Prepare(48000, 1));
    EXPECT_EQ(234u, processor.LatencyFrames());  // the default range 50: 9.77 ms of swing
    Controls controls;
    for (float depth : {1.0f, 30.0f, 50.0f}) {
        controls.depth = depth;
        processor.SetControls(controls);
        EXPECT_EQ(234u, processor.LatencyFrames()) << "depth " << depth;
    }
    struct Case {
        float range;
        uint32_t latency;
    };
    for (const Case& c : {Case{1, 24}, Case{30, 92}, Case{60, 373}, Case{100, 2400}}) {
        controls.depthRange = c.range;
        processor.SetControls(controls);
        EXPECT_EQ(c.latency, processor.LatencyFrames()) << "range " << c.range;
    }
}

// Depth above the range is held at the range; the output is then the range's at rest.
TEST(DawProcessor, DepthIsHeldWithinTheRange) {
    const Channels input = {Signal(9000, 0.02)};
    const Channels expected = ProcessBlockOutput(input, 48000, 500, 50, 30);
    Processor processor;
    ASSERT_TRUE(processor.Prepare(48000, 1));
    Controls controls;
    controls.depth = 80;
    controls.depthRange = 30;
    processor.SetControls(controls);
    processor.Reset();
    EXPECT_EQ(expected, Render(processor, input, 64));
}

// A DAW knob between whole numbers is taken as it is, not rounded to the nearest whole value: the
// output at rest lies between its whole neighbours' and differs from both.
TEST(DawProcessor, ValuesBetweenWholeNumbersAreTakenAsTheyAre) {
    const Channels input = {Signal(12000, 0.021)};
    struct Case {
        const char* name;
        float Controls::*field;
        float below, between, above;
    };
    const Case cases[] = {
        {"mix", &Controls::mix, 40.0f, 40.5f, 41.0f},
        {"depth", &Controls::depth, 30.0f, 30.25f, 31.0f},
    };
    const auto rest = [&](const Case& c, float value) {
        Processor processor;
        EXPECT_TRUE(processor.Prepare(48000, 1));
        Controls controls;
        controls.depthRange = 31;
        controls.*c.field = value;
        processor.SetControls(controls);
        processor.Reset();
        return Render(processor, input, 64)[0];
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> below = rest(c, c.below), between = rest(c, c.between),
                                 above = rest(c, c.above);
        double fromBelow = 0, fromAbove = 0, outside = 0;
        for (size_t i = 0; i < input[0].size(); ++i) {
            fromBelow = std::max(fromBelow, std::fabs(double{between[i]} - below[i]));
            fromAbove = std::max(fromAbove, std::fabs(double{between[i]} - above[i]));
            const double low = std::min(below[i], above[i]), high = std::max(below[i], above[i]);
            if (c.field == &Controls::mix)
                outside = std::max({outside, low - between[i], between[i] - high});
        }
        EXPECT_GT(fromBelow, 1e-4);
        EXPECT_GT(fromAbove, 1e-4);
        EXPECT_LT(outside, 1e-6);  // the mix is a crossfade: each sample between its neighbours'
    }
}

// The dry signal is the input delayed by the latency whatever the depth does: at mix 0 a depth
// sweep leaves the output exactly the delayed input, and bypass gives the same.
TEST(DawProcessor, DryShareStaysTheDelayedInputWhileDepthMoves) {
    const Channels input = {Signal(30000, 0.011)};
    for (bool bypass : {false, true}) {
        SCOPED_TRACE(bypass ? "bypassed" : "mix 0");
        Processor processor;
        ASSERT_TRUE(processor.Prepare(48000, 1));
        Controls controls;
        controls.mix = bypass ? 100.0f : 0.0f;
        controls.enabled = !bypass;
        controls.depthRange = 60;
        processor.SetControls(controls);
        processor.Reset();
        const Channels output = Render(processor, input, 64, [&](size_t first) {
            controls.depth = static_cast<float>(1 + (first / 64) % 60);
            processor.SetControls(controls);
        });
        const size_t latency = processor.LatencyFrames();
        for (size_t i = 0; i < input[0].size(); ++i) {
            ASSERT_EQ(i < latency ? 0.0f : input[0][i - latency], output[0][i]) << i;
        }
    }
}

struct Move {
    const char* name;
    Controls from;
    Controls to;
    bool songStopped = false;
};

Controls With(float mix, float depth, float rate = 5.0f, bool enabled = true) {
    Controls c;
    c.mix = mix;
    c.depth = depth;
    c.depthRange = 60;
    c.rateHz = rate;
    c.enabled = enabled;
    return c;
}

Controls InRange(Controls c, float range) {
    c.depthRange = range;
    return c;
}

// Synced to a note value (kNoteValues' index).
Controls Synced(Controls c, int noteValue) {
    c.sync = true;
    c.noteValue = noteValue;
    return c;
}

// A mono processor at 48 kHz, started with `start`, over `input` in blocks of `block` while the
// host's song plays at 100 bpm from frame 0 (or stands still there); `between(processor, frame)`
// runs before each block, after the block's position is set.
template <typename Between>
std::vector<float> PlayOnTheSong(const Controls& start, const std::vector<float>& input,
                                 size_t block, bool playing, Between between) {
    const double rate = 48000, bpm = 100;
    Processor processor;
    EXPECT_TRUE(processor.Prepare(rate, 1));
    processor.SetControls(start);
    processor.Reset();
    Transport song;
    song.valid = true;
    song.playing = playing;
    song.beatsPerMinute = bpm;
    return Render(processor, {input}, block, [&](size_t first) {
        song.beat = static_cast<double>(first) * bpm / 60.0 / rate;
        processor.SetTransport(song);
        between(processor, first);
    })[0];
}

// Every move of every control, up and down, at blocks of 1, 64 and 4096 frames, stands at most
// 12 dB out of the steady state on the click measure (48 kHz, a 440 Hz tone, the move after 1 s).
// The host's song plays at 100 bpm from the start (or stands still, where the row says so), which
// only the synced rows follow.
TEST(DawProcessor, EveryMoveStaysWithinTheClickBar) {
    const Move moves[] = {
        {"depth 30 -> 60 at mix 0", With(0, 30), With(0, 60)},
        {"depth 30 -> 60 at mix 100", With(100, 30), With(100, 60)},
        {"depth 60 -> 30 at mix 50", With(50, 60), With(50, 30)},
        {"depth 1 -> 60 at mix 100", With(100, 1), With(100, 60)},
        {"depth 60 -> 1 at mix 100", With(100, 60), With(100, 1)},
        {"mix 0 -> 100", With(0, 30), With(100, 30)},
        {"mix 100 -> 0", With(100, 30), With(0, 30)},
        {"mix 30.5 -> 71.25", With(30.5f, 30), With(71.25f, 30)},
        {"bypass on", With(50, 30), With(50, 30, 5, false)},
        {"bypass off", With(50, 30, 5, false), With(50, 30)},
        {"bypass on at mix 100", With(100, 60), With(100, 60, 5, false)},
        {"rate 2 -> 8", With(100, 30, 2), With(100, 30, 8)},
        {"rate 8 -> 2", With(100, 30, 8), With(100, 30, 2)},
        {"depth range 30 -> 60 at mix 100", InRange(With(100, 30), 30), With(100, 30)},
        {"depth range 60 -> 30 at mix 100", With(100, 30), InRange(With(100, 30), 30)},
        {"depth range 30 -> 100 at mix 0", InRange(With(0, 30), 30), InRange(With(0, 30), 100)},
        {"depth range 100 -> 1 at mix 50", InRange(With(50, 60), 100), InRange(With(50, 60), 1)},
        {"depth range 60 -> 30 bypassed", With(50, 30, 5, false),
         InRange(With(50, 30, 5, false), 30)},
        {"sync on", With(100, 30), Synced(With(100, 30), 2)},
        {"sync off", Synced(With(100, 30), 2), With(100, 30)},
        {"sync on at mix 50, song stopped", With(50, 60), Synced(With(50, 60), 3), true},
        {"sync off at mix 50, song stopped", Synced(With(50, 60), 3), With(50, 60), true},
        {"note value 1/4 -> 1/8.", Synced(With(100, 30), 2), Synced(With(100, 30), 9)},
        {"note value 1/8. -> 1/4", Synced(With(100, 30), 9), Synced(With(100, 30), 2)},
        {"note value 1/1 -> 1/32T at mix 50", Synced(With(50, 60), 0), Synced(With(50, 60), 17)},
    };
    const size_t rate = 48000;
    const std::vector<float> tone = click_measure::Tone(3 * rate, rate);
    for (const Move& move : moves) {
        for (size_t block : {1u, 64u, 4096u}) {
            SCOPED_TRACE(std::string(move.name) + ", blocks of " + std::to_string(block));
            // The move lands on the first block boundary at or after 50000 frames, where no
            // LFO of the table is at a turning point.
            size_t moved = 0;
            const std::vector<float> output = PlayOnTheSong(
                move.from, tone, block, !move.songStopped, [&](Processor& processor, size_t first) {
                    if (moved == 0 && first >= 50000) {
                        moved = first;
                        processor.SetControls(move.to);
                    }
                });
            const double db = click_measure::StandsOutDb(output, moved, rate);
            EXPECT_LE(db, 12.0);
            RecordProperty(std::string(move.name) + " / " + std::to_string(block),
                           std::to_string(db));
        }
    }
}

// A host that ramps its automation of the note value, or a range moved back and forth, sends
// moves faster than the dip takes: each waits for the last to finish, and none clicks.
TEST(DawProcessor, MovesFasterThanTheDipStayWithinTheClickBar) {
    struct Burst {
        const char* name;
        Controls (*at)(size_t step);  // the controls `step` times 64 frames into the burst
    };
    const Burst bursts[] = {
        {"note value ramped",
         [](size_t step) { return Synced(With(100, 30), static_cast<int>(2 + step % 8)); }},
        {"depth range back and forth",
         [](size_t step) { return InRange(With(50, 30), step % 3 == 0 ? 30.0f : 90.0f); }},
    };
    const size_t rate = 48000, start = 50000, steps = 80;
    const std::vector<float> tone = click_measure::Tone(3 * rate, rate);
    for (const Burst& burst : bursts) {
        for (size_t block : {1u, 64u, 4096u}) {
            SCOPED_TRACE(std::string(burst.name) + ", blocks of " + std::to_string(block));
            size_t moved = 0;
            const std::vector<float> output = PlayOnTheSong(
                burst.at(0), tone, block, true, [&](Processor& processor, size_t first) {
                    if (first < start) return;
                    if (moved == 0) moved = first;
                    const size_t step = 1 + (first - moved) / 64;
                    if (step <= steps) processor.SetControls(burst.at(step));
                });
            EXPECT_LE(click_measure::StandsOutDb(output, moved, rate), 12.0);
        }
    }
}

// A move of the depth range or of the synced phase dips the output and lands whole: the latency
// is the new range's from the move on, and once the dip is over the samples are those of a
// stream that ran with the new controls from its start (the same history, a free phase summed
// the same way, a synced phase taken from the same song frame), bit for bit. Where the wet tap
// is silent, a new synced phase is not heard and lands at once, without a dip.
TEST(DawProcessor, AMoveThatDipsLandsOnTheNewControlsExactly) {
    struct Case {
        Move move;
        bool dips;
    };
    const Case cases[] = {
        {{"depth range 30 -> 60 at mix 100", InRange(With(100, 30), 30), With(100, 30)}, true},
        {{"depth range 60 -> 30 at mix 0", With(0, 30), InRange(With(0, 30), 30)}, true},
        {{"depth range 100 -> 1, bypassed", InRange(With(50, 60, 5, false), 100),
          InRange(With(50, 60, 5, false), 1)},
         true},
        {{"sync on", With(100, 30), Synced(With(100, 30), 2)}, true},
        {{"note value 1/4 -> 1/8.", Synced(With(50, 60), 2), Synced(With(50, 60), 9)}, true},
        {{"sync on at mix 0", With(0, 30), Synced(With(0, 30), 2)}, false},
        {{"note value 1/4 -> 1/16, bypassed", Synced(With(50, 30, 5, false), 2),
          Synced(With(50, 30, 5, false), 4)},
         false},
    };
    const size_t rate = 48000;
    const std::vector<float> input = Signal(80000, 0.019);
    for (const Case& c : cases) {
        const Move& move = c.move;
        // Within a tenth of a second the dip is over.
        const size_t dip = c.dips ? rate / 10 : 0;
        for (size_t block : {1u, 64u, 4096u}) {
            SCOPED_TRACE(std::string(move.name) + ", blocks of " + std::to_string(block));
            const auto render = [&](const Controls& first, const Controls* later, size_t& moved) {
                return PlayOnTheSong(
                    first, input, block, true, [&](Processor& processor, size_t at) {
                        if (later != nullptr && moved == 0 && at >= 30000) {
                            moved = at;
                            processor.SetControls(*later);
                            Processor fresh;
                            EXPECT_TRUE(fresh.Prepare(static_cast<double>(rate), 1));
                            fresh.SetControls(*later);
                            EXPECT_EQ(fresh.LatencyFrames(), processor.LatencyFrames());
                        }
                    });
            };
            size_t moved = 0, unused = 0;
            const std::vector<float> moving = render(move.from, &move.to, moved);
            const std::vector<float> before = render(move.from, nullptr, unused);
            const std::vector<float> after = render(move.to, nullptr, unused);
            ASSERT_GE(moved, 30000u);
            EXPECT_TRUE(std::equal(moving.begin(), moving.begin() + static_cast<long>(moved),
                                   before.begin()));
            EXPECT_TRUE(std::equal(moving.begin() + static_cast<long>(moved + dip), moving.end(),
                                   after.begin() + static_cast<long>(moved + dip)));
            if (c.dips) {
                EXPECT_NE(moving, after);
            }
        }
    }
}

// The measure sees a click where there is one: dsp/ alone, its record's depth stepped from 30 to
// 60 between two blocks, moves its centre and stands far out.
TEST(DawProcessor, ClickMeasureSeesTheStepOfTheProcessorAlone) {
    const size_t rate = 48000;
    Channels output = {click_measure::Tone(3 * rate, rate)};
    EffectSettings record{};
    vibrato::SettingsFromParameters({500, 100, 30}, record);
    record.sampleRate = static_cast<int32_t>(rate);
    ASSERT_TRUE(vibrato::AllocateHistory(record));
    for (size_t first = 0; first < output[0].size(); first += 64) {
        if (first == 50048) record.depth = 60;
        StreamBlock block{};
        block.channels.push_back(output[0].data() + first);
        block.frameCount = 64;
        vibrato::ProcessBlock(block, record);
    }
    vibrato::ReleaseHistory(record);
    EXPECT_GT(click_measure::StandsOutDb(output[0], 50048, rate), 40.0);
}

TEST(DawProcessor, PreparesEveryRateUpTo768kHzAndRefusesWhatItCannotRun) {
    for (double rate : {8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0,
                        352800.0, 384000.0, 705600.0, 768000.0}) {
        SCOPED_TRACE(rate);
        Processor processor;
        ASSERT_TRUE(processor.Prepare(rate, 2));
        Controls controls;
        controls.depth = controls.depthRange = 100;
        controls.mix = 100;
        processor.SetControls(controls);
        EXPECT_EQ(static_cast<uint32_t>(rate / 20), processor.LatencyFrames());
        // Longer than the history, so that every tap has read it through (the sanitizer build
        // checks each read).
        const Channels input(2, Signal(static_cast<size_t>(rate) / 4 + 9000, 0.01));
        const Channels output = Render(processor, input, 4096);
        for (float sample : output[1]) ASSERT_TRUE(std::isfinite(sample));
    }
    Processor processor;
    for (double rate : {0.0, -48000.0, 44100.5, std::nan(""), 1e9}) {
        EXPECT_FALSE(processor.Prepare(rate, 1)) << rate;
    }
    EXPECT_FALSE(processor.Prepare(48000, 0));
    EXPECT_FALSE(processor.Prepare(48000, 3));
}

// A format that cannot refuse the host's rate (DPF's activate cannot fail) runs an unprepared
// processor: the host's output buffers get the input, unchanged, never what they held before.
TEST(DawProcessor, AnUnpreparedProcessorPassesItsInputThrough) {
    for (double rate : {2e6, 44100.5, 0.0}) {
        for (int channels : {1, 2}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels");
            Processor processor;
            ASSERT_FALSE(processor.Prepare(rate, channels));
            const Channels input(2, Signal(700, 0.02));
            Channels output(2, std::vector<float>(700, 0.75f));
            const float* in[2] = {input[0].data(), input[1].data()};
            float* out[2] = {output[0].data(), channels == 2 ? output[1].data() : nullptr};
            processor.Process(in, out, 700);
            EXPECT_EQ(input[0], output[0]);
            // The second buffer of a mono instance is not the processor's to touch.
            EXPECT_EQ(channels == 2 ? input[1] : std::vector<float>(700, 0.75f), output[1]);
            // In place, and a channel with no input, which reads as silence.
            Channels io = input;
            float* inPlace[2] = {io[0].data(), io[1].data()};
            const float* silent[2] = {nullptr, nullptr};
            processor.Process(inPlace, inPlace, 700);
            EXPECT_EQ(input[0], io[0]);
            processor.Process(silent, out, 700);
            EXPECT_EQ(std::vector<float>(700, 0.0f), output[0]);
            EXPECT_EQ(0u, processor.LatencyFrames());
        }
    }
}

// With sync on, the LFO's phase at a song position is the same whatever came before it: a render
// from bar 1 and one that started later agree bit for bit from the later start on, whatever
// blocks the host cuts and however it counts its position.
TEST(DawProcessor, SyncedLfoFollowsTheSongPosition) {
    const double rate = 48000, bpm = 100;
    const Channels input = {Signal(6 * 48000, 0.017)};
    Controls controls = With(100, 30);
    controls.depthRange = 30;
    controls.sync = true;
    controls.noteValue = 8;  // a dotted quarter
    // `summed`: the position moves on by each block's beats, as a host between its positions
    // does, rather than from the frame count; its last bits then differ from the other render's.
    const auto render = [&](size_t startFrame, size_t block, bool summed) {
        Processor processor;
        EXPECT_TRUE(processor.Prepare(rate, 1));
        processor.SetControls(controls);
        processor.Reset();
        Channels part = {
            std::vector<float>(input[0].begin() + static_cast<long>(startFrame), input[0].end())};
        Transport t;
        t.valid = t.playing = true;
        t.beatsPerMinute = bpm;
        t.beat = static_cast<double>(startFrame) * bpm / 60.0 / rate;
        size_t last = 0;
        return Render(processor, part, block, [&](size_t first) {
            if (summed) {
                t.beat += static_cast<double>(first - last) * bpm / 60.0 / rate;
                last = first;
            } else {
                t.beat = static_cast<double>(startFrame + first) * bpm / 60.0 / rate;
            }
            processor.SetTransport(t);
        })[0];
    };
    const std::vector<float> full = render(0, 256, false);
    struct Late {
        size_t preRoll, block;
        bool summed;
    };
    const Late lates[] = {
        {3 * 256 * 100, 256, false},  // on a block boundary of the full render
        {76837, 64, false},           // between its blocks, in smaller ones
        {100003, 1, false},          {50001, 4096, true}, {131072 + 77, 333, true},
    };
    for (const Late& l : lates) {
        SCOPED_TRACE("pre-roll " + std::to_string(l.preRoll) + ", blocks of " +
                     std::to_string(l.block) + (l.summed ? ", summed position" : ""));
        const std::vector<float> late = render(l.preRoll, l.block, l.summed);
        // Once the history holds what the full render's did (the longest delay behind the
        // start), the samples are the same.
        const size_t settled = 2000;
        ASSERT_EQ(full.size() - l.preRoll, late.size());
        EXPECT_TRUE(std::equal(late.begin() + settled, late.end(),
                               full.begin() + static_cast<long>(l.preRoll + settled)));
    }

    // The period is the note value at the tempo: a dotted quarter at 100 bpm is 0.9 s.
    Processor processor;
    ASSERT_TRUE(processor.Prepare(rate, 1));
    processor.SetControls(controls);
    Transport t;
    t.valid = t.playing = true;
    t.beatsPerMinute = bpm;
    t.beat = 1.5;  // one period in: the phase is back at 0
    const Channels probe = {std::vector<float>(64, 0.0f)};
    processor.SetTransport(t);
    const Channels a = Render(processor, probe, 64);
    processor.Reset();
    t.beat = 0.0;
    processor.SetTransport(t);
    EXPECT_EQ(a, Render(processor, probe, 64));
}

// Hosts that count frames but round their beat positions (Ardour: to ticks of 1/1920 beat, so
// that a block can be said to begin up to half a tick, 7.5 frames here, away from where the last
// one ended) render what a host of exact beats does, bit for bit, from any pre-roll, negative
// song positions too. Hosts of rounded beats without frames keep the count through the rounding.
TEST(DawProcessor, RoundedBeatPositionsRenderAsExactOnes) {
    const double rate = 48000, bpm = 100;
    const double framesPerBeat = rate * 60.0 / bpm;
    const Channels input = {Signal(3 * 48000, 0.021)};
    const Controls controls = Synced(With(100, 60), 2);
    enum class Host { kExact, kTicksAndFrames, kTicksAlone };
    const auto render = [&](Host host, int64_t startFrame, size_t block) {
        Processor processor;
        EXPECT_TRUE(processor.Prepare(rate, 1));
        processor.SetControls(controls);
        processor.Reset();
        Transport t;
        t.valid = t.playing = true;
        t.beatsPerMinute = bpm;
        return Render(processor, input, block, [&](size_t first) {
            const int64_t frame = startFrame + static_cast<int64_t>(first);
            t.beat = static_cast<double>(frame) / framesPerBeat;
            if (host != Host::kExact) t.beat = std::round(t.beat * 1920.0) / 1920.0;
            t.frameValid = host == Host::kTicksAndFrames;
            t.frame = frame;
            processor.SetTransport(t);
        })[0];
    };
    for (const int64_t start : {int64_t{0}, int64_t{-1024}, int64_t{-234}, int64_t{48007}}) {
        for (const size_t block : {64u, 1024u, 1000u}) {
            SCOPED_TRACE("from song frame " + std::to_string(start) + ", blocks of " +
                         std::to_string(block));
            const std::vector<float> exact = render(Host::kExact, start, block);
            const std::vector<float> ticks = render(Host::kTicksAndFrames, start, block);
            const auto differ = std::mismatch(exact.begin(), exact.end(), ticks.begin());
            EXPECT_TRUE(differ.first == exact.end())
                << "they differ from frame " << differ.first - exact.begin();
            // Without frames the count starts from the first rounded position and runs on.
            const std::vector<float> alone = render(Host::kTicksAlone, start, block);
            EXPECT_LE(click_measure::StandsOutDb(alone, 60000, 48000), 3.0);
        }
    }
}

// A loop or a locate while the song plays moves the synced phase: it lands at the bottom of a dip,
// within the click bar, and the phase is the song's from there on, as though it had played
// through. Whether the host counts frames or not. Over silence (the sound begins after the jump)
// there is nothing to hide: the phase is the song's at once, and the sound whole.
TEST(DawProcessor, SongJumpsWhilePlayingStayWithinTheClickBar) {
    const double rate = 48000, bpm = 100;
    const Controls controls = Synced(With(100, 30), 2);
    struct Jump {
        const char* name;
        double beats;  // how far the song jumps at the move
        bool frames;
        bool silentBefore = false;  // the input is silent until after the move
    };
    const Jump jumps[] = {{"back 1.3 beats", -1.3, true},
                          {"forward 0.4 beats", 0.4, true},
                          {"back 7 beats, no host frames", -7.0, false},
                          {"back 1.3 beats over silence", -1.3, true, true}};
    for (const Jump& jump : jumps) {
        std::vector<float> input = click_measure::Tone(3 * 48000, rate);
        // Every row's move comes at or before 53248 (the first block of 4096 after 50000).
        if (jump.silentBefore) std::fill(input.begin(), input.begin() + 53248, 0.0f);
        for (size_t block : {1u, 64u, 4096u}) {
            SCOPED_TRACE(std::string(jump.name) + ", blocks of " + std::to_string(block));
            Processor processor, reference;
            for (Processor* p : {&processor, &reference}) {
                EXPECT_TRUE(p->Prepare(rate, 1));
                p->SetControls(controls);
                p->Reset();
            }
            Transport t;
            t.valid = t.playing = true;
            t.beatsPerMinute = bpm;
            t.frameValid = jump.frames;
            size_t moved = 0;
            double jumped = 0.0;
            const auto position = [&](size_t first, double beats) {
                t.beat = static_cast<double>(first) * bpm / 60.0 / rate + beats;
                t.frame = static_cast<int64_t>(std::llround(t.beat * rate * 60.0 / bpm));
            };
            const std::vector<float> output = Render(processor, {input}, block, [&](size_t first) {
                if (moved == 0 && first >= 50000) {
                    moved = first;
                    jumped = jump.beats;
                }
                position(first, jumped);
                processor.SetTransport(t);
            })[0];
            if (!jump.silentBefore) {
                EXPECT_LE(click_measure::StandsOutDb(output, moved, 48000), 12.0);
            }
            // After the jump the phase is the song's: a render of the same song positions
            // without the jump gives the same samples once the dip is over.
            const std::vector<float> through = Render(reference, {input}, block, [&](size_t first) {
                position(first, jump.beats);
                reference.SetTransport(t);
            })[0];
            const size_t settled = jump.silentBefore ? moved : moved + 4800;
            EXPECT_TRUE(std::equal(output.begin() + static_cast<long>(settled), output.end(),
                                   through.begin() + static_cast<long>(settled)));
        }
    }
}

// A tempo step of the song while synced changes the sweep's rate, which jumps the slope of the
// delay: a step of more than 1 % lands at the bottom of a dip, with the song's phase (after it,
// the samples are those of a render that started there). The small steps of a tempo ramp land at
// once, with no dip (the output never falls away), and stand as little out.
TEST(DawProcessor, TempoMovesWhileSyncedStayWithinTheClickBar) {
    const double rate = 48000;
    const std::vector<float> tone = click_measure::Tone(3 * 48000, rate);
    struct TempoMove {
        const char* name;
        double from, to;  // beats per minute before and after the move
        double perBlock;  // a ramp: the tempo moves on by this much every block for 10000 frames
    };
    const TempoMove moves[] = {{"100 -> 130 bpm", 100, 130, 0},
                               {"130 -> 100 bpm", 130, 100, 0},
                               {"100 -> 102 bpm", 100, 102, 0},
                               {"100 -> 100.3 bpm", 100, 100.3, 0},
                               {"a ramp, 0.02 bpm a block", 100, 100, 0.02},
                               {"a ramp, 0.3 bpm a block", 100, 100, 0.3},
                               {"a ramp, 2 bpm a block", 100, 100, 2}};
    for (const TempoMove& move : moves) {
        for (size_t block : {64u, 1024u}) {
            SCOPED_TRACE(std::string(move.name) + ", blocks of " + std::to_string(block));
            Processor processor;
            EXPECT_TRUE(processor.Prepare(rate, 1));
            processor.SetControls(Synced(With(100, 30), 2));
            processor.Reset();
            Transport t;
            t.valid = t.playing = true;
            t.beatsPerMinute = move.from;
            size_t moved = 0, last = 0;
            std::vector<Transport> positions;  // each block's
            const std::vector<float> output = Render(processor, {tone}, block, [&](size_t first) {
                t.beat += static_cast<double>(first - last) * t.beatsPerMinute / 60.0 / rate;
                last = first;
                if (moved == 0 && first >= 50000) {
                    moved = first;
                    t.beatsPerMinute = move.to;
                } else if (moved != 0 && first < moved + 10000) {
                    t.beatsPerMinute += move.perBlock;
                }
                positions.push_back(t);
                processor.SetTransport(t);
            })[0];
            EXPECT_LE(click_measure::StandsOutDb(output, moved, 48000), 12.0);
            const bool step = std::fabs(move.to / move.from - 1.0) > 0.01;
            if (step) {
                // A render that starts from the song position 2000 frames after the move.
                const size_t start = (moved + 2000 + block - 1) / block * block;
                Processor late;
                EXPECT_TRUE(late.Prepare(rate, 1));
                late.SetControls(Synced(With(100, 30), 2));
                late.Reset();
                const Channels rest = {
                    std::vector<float>(tone.begin() + static_cast<long>(start), tone.end())};
                const std::vector<float> after = Render(late, rest, block, [&](size_t first) {
                    late.SetTransport(positions[(start + first) / block]);
                })[0];
                const size_t settled = 2000;  // the longest delay
                EXPECT_TRUE(std::equal(after.begin() + settled, after.end(),
                                       output.begin() + static_cast<long>(start + settled)));
            } else if (move.perBlock < 1.0) {
                // No dip: every 5 ms of the output keeps the wet tone's level.
                for (size_t from = moved; from < moved + 12000; from += 240) {
                    float peak = 0.0f;
                    for (size_t i = from; i < from + 240; ++i)
                        peak = std::max(peak, std::fabs(output[i]));
                    ASSERT_GT(peak, 0.4f) << "the output falls away at frame " << from;
                }
            }
        }
    }
}

// Whatever a host sends, controls or transport, the output stays finite and within the input's
// reach (the mix of two taps of a signal within +-1), at any sample rate, in blocks of 0 and 1
// frames too.
TEST(DawProcessor, HostileControlsAndTransportKeepTheOutputFinite) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double dinf = std::numeric_limits<double>::infinity();
    const double dnan = std::numeric_limits<double>::quiet_NaN();
    struct HostileCase {
        const char* name;
        Controls controls;
        Transport transport;
    };
    const auto c = [](float rate, float mix, float depth, float range, int note, bool sync) {
        Controls k;
        k.rateHz = rate;
        k.mix = mix;
        k.depth = depth;
        k.depthRange = range;
        k.noteValue = note;
        k.sync = sync;
        return k;
    };
    const auto t = [](double bpm, double beat) {
        Transport k;
        k.valid = k.playing = true;
        k.beatsPerMinute = bpm;
        k.beat = beat;
        return k;
    };
    const HostileCase cases[] = {
        {"NaN everywhere", c(nan, nan, nan, nan, 0, false), t(dnan, dnan)},
        {"infinities", c(inf, inf, inf, inf, 0, false), t(dinf, dinf)},
        {"negative infinities", c(-inf, -inf, -inf, -inf, 0, false), t(-dinf, -dinf)},
        {"huge", c(1e30f, 1e30f, 1e30f, 1e30f, 1 << 30, false), t(1e300, 1e300)},
        {"negative", c(-5, -1, -1, -1, -1, false), t(-120, -1e9)},
        {"zero", c(0, 0, 0, 0, 0, false), t(0, 0)},
        {"synced, tempo 0", c(5, 100, 100, 100, 2, true), t(0, 3)},
        {"synced, tempo NaN", c(5, 100, 100, 100, 2, true), t(dnan, dnan)},
        {"synced, tempo inf", c(5, 100, 100, 100, 2, true), t(dinf, 1)},
        {"synced, tempo 1e300", c(5, 100, 100, 100, 14, true), t(1e300, 1)},
        {"synced, tempo 1e15", c(5, 100, 100, 100, 14, true), t(1e15, 1)},
        {"synced, tempo 1e-300", c(5, 100, 100, 100, 0, true), t(1e-300, 1)},
        {"synced, negative tempo", c(5, 100, 100, 100, 2, true), t(-120, -7.25)},
        {"synced, huge position", c(5, 100, 100, 100, 2, true), t(120, 1e300)},
        {"synced, note value out of range", c(5, 100, 100, 100, 99, true), t(120, 1)},
        {"synced, negative note value", c(5, 100, 100, 100, -99, true), t(120, 1)},
    };
    for (double rate : {8000.0, 48000.0, 768000.0}) {
        for (const HostileCase& hostile : cases) {
            SCOPED_TRACE(std::string(hostile.name) + " at " + std::to_string(rate));
            Processor processor;
            ASSERT_TRUE(processor.Prepare(rate, 2));
            const Channels input(2, Signal(6000, 0.03));
            const Channels output = Render(processor, input, 1000, [&](size_t first) {
                // Change course mid-stream, so that glides and a fresh start both run.
                processor.SetControls(first < 3000 ? Controls{} : hostile.controls);
                processor.SetTransport(hostile.transport);
                const float* in[2] = {input[0].data(), input[1].data()};
                float* none[2] = {nullptr, nullptr};
                processor.Process(in, none, 0);
            });
            for (const auto& channel : output) {
                for (float sample : channel) {
                    ASSERT_TRUE(std::isfinite(sample));
                    ASSERT_LE(std::fabs(sample), 1.5f);
                }
            }
            EXPECT_LE(processor.LatencyFrames(), static_cast<uint32_t>(rate / 20));
            // Single frames after the hostile values, in place.
            Channels tail(2, Signal(300, 0.05));
            for (size_t i = 0; i < tail[0].size(); ++i) {
                float* io[2] = {tail[0].data() + i, tail[1].data() + i};
                processor.Process(io, io, 1);
                ASSERT_TRUE(std::isfinite(tail[0][i]) && std::isfinite(tail[1][i]));
            }
        }
    }
}

// Real-time hosts fault their audio threads' stacks in before they play (JACK's threads lock
// theirs): the test does the same for its own, 64 KiB below this frame, so that what it counts is
// the processor's memory alone.
[[gnu::noinline]] void TouchStack() {
    volatile char stack[64 * 1024];
    for (size_t i = 0; i < sizeof stack; i += 512) stack[i] = 0;
}

// The sanitizers' shadow memory takes faults of its own on the first touch of any page.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// After Prepare, the audio path meets no page for the first time: no minor fault over a stream
// long enough to move every history through its buffer, with every control moving. A first touch
// faults in every stream that makes it; the kernel moving a page now and then (compaction on a
// loaded machine) faults in one stream only, so each case runs on a second, fresh processor
// before it counts as failed.
long FaultsOfOneStream(int channels, double rate) {
    Processor processor;
    if (!processor.Prepare(rate, channels)) return -1;
    const size_t frames = static_cast<size_t>(rate) * 3;
    Channels buffers(static_cast<size_t>(channels), Signal(frames, 0.01));
    // The test's own buffers are touched before counting starts.
    Channels outputs = buffers;
    Controls controls;
    TouchStack();
    const long before = MinorFaults();
    for (size_t first = 0, n = 0; first + 512 <= frames; first += 512, ++n) {
        controls.depth = static_cast<float>(1 + n % 50);
        controls.mix = static_cast<float>(n % 101);
        controls.enabled = n % 40 < 30;
        // The moves that dip the output: the range, sync and the note value.
        controls.depthRange = n % 30 < 15 ? 50.0f : 100.0f;
        controls.sync = n % 20 < 10;
        controls.noteValue = static_cast<int>(n % 7);
        processor.SetControls(controls);
        const float* in[2] = {buffers[0].data() + first,
                              buffers[static_cast<size_t>(channels) - 1].data() + first};
        float* out[2] = {outputs[0].data() + first,
                         outputs[static_cast<size_t>(channels) - 1].data() + first};
        processor.Process(in, out, 512);
    }
    return MinorFaults() - before;
}

TEST(DawProcessor, ProcessTakesNoPageFaultAfterPrepare) {
    if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory faults on its own";
    for (int channels : {1, 2}) {
        for (double rate : {48000.0, 768000.0}) {
            SCOPED_TRACE(std::to_string(channels) + " channels at " + std::to_string(rate));
            const long first = FaultsOfOneStream(channels, rate);
            ASSERT_GE(first, 0) << "Prepare refused";
            if (first == 0) continue;
            EXPECT_EQ(0, FaultsOfOneStream(channels, rate))
                << "faults in two fresh streams (" << first << " in the first)";
        }
    }
}

// The same for ProcessStream's processor after OpenStream's AllocateHistory: eight channels,
// blocks of 64 frames, the parameters changing, for longer than a history's cycle through its
// buffer.
TEST(StreamProcessor, ProcessBlockTakesNoPageFaultAfterTheHistoryIsAllocated) {
    if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory faults on its own";
    EffectSettings record{};
    vibrato::SettingsFromParameters({230, 70, 30}, record);
    record.sampleRate = 48000;
    ASSERT_TRUE(vibrato::AllocateHistory(record));
    Channels buffers(8, Signal(64, 0.01));
    StreamBlock block{};
    for (auto& channel : buffers) block.channels.push_back(channel.data());
    block.frameCount = 64;
    TouchStack();
    const long before = MinorFaults();
    for (int n = 0; n < 4000; ++n) {
        record.depth = 1 + n % 100;
        vibrato::ProcessBlock(block, record);
    }
    const long faults = MinorFaults() - before;
    vibrato::ReleaseHistory(record);
    EXPECT_EQ(0, faults);
}

}  // namespace
