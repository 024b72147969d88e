// SPDX-License-Identifier: ISC
// The LV2 plug-ins' run() called directly through the descriptor of the built vibrato.so: what it
// allocates (nothing), the system calls it makes (none), how it treats shared buffers, the latency
// it reports, the bypass and a fresh start on activate. Every heap allocation of the process is
// counted while a flag of the calling thread is up.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "lv2/Ports.h"
#include "support/ReplacedAllocator.h"
#include "support/SyscallTrap.h"

namespace {
thread_local bool counting = false;
thread_local long allocations = 0;
}  // namespace

bool testing_support::OnAllocation() {
    if (counting) ++allocations;
    return false;
}

namespace {

using namespace vibrato_lv2;

class Bundle {
  public:
    Bundle() : handle_(dlopen(VIBRATO_LV2_SO, RTLD_NOW | RTLD_LOCAL)) {}
    ~Bundle() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    const LV2_Descriptor* Descriptor(int channels) const {
        using Entry = const LV2_Descriptor* (*)(uint32_t);
        auto entry = reinterpret_cast<Entry>(dlsym(handle_, "lv2_descriptor"));
        return entry == nullptr ? nullptr : entry(static_cast<uint32_t>(channels - 1));
    }

  private:
    void* handle_;
};

// One instance with its control values, connected to buffers given per run.
class Plugin {
  public:
    Plugin(const Bundle& bundle, int channels, double rate = 48000.0)
        : descriptor_(bundle.Descriptor(channels)), channels_(channels) {
        handle_ = descriptor_->instantiate(descriptor_, rate, "", nullptr);
        if (handle_ == nullptr) return;
        descriptor_->connect_port(handle_, kRatePort, &rate_);
        descriptor_->connect_port(handle_, kMixPort, &mix_);
        descriptor_->connect_port(handle_, kDepthPort, &depth_);
        descriptor_->connect_port(handle_, kLatencyPort, &latency_);
        descriptor_->connect_port(handle_, kEnabledPort, &enabled_);
        descriptor_->connect_port(
            handle_, LatePortIndex(kLv2FirstAudioPort, channels, kDepthRangeLate), &depthRange_);
        descriptor_->activate(handle_);
    }
    ~Plugin() {
        if (handle_ != nullptr) descriptor_->cleanup(handle_);
    }
    bool valid() const { return handle_ != nullptr; }

    void Run(const std::vector<float*>& in, const std::vector<float*>& out, uint32_t frames,
             uint32_t offset = 0) {
        for (int k = 0; k < channels_; ++k) {
            descriptor_->connect_port(handle_, kLv2FirstAudioPort + k, in[k] + offset);
            descriptor_->connect_port(handle_, kLv2FirstAudioPort + channels_ + k, out[k] + offset);
        }
        descriptor_->run(handle_, frames);
    }
    void Activate() { descriptor_->activate(handle_); }

    float rate_ = 2.3f, mix_ = 70.0f, depth_ = 30.0f, latency_ = -1.0f, enabled_ = 1.0f,
          depthRange_ = 30.0f;

  private:
    const LV2_Descriptor* descriptor_;
    int channels_;
    LV2_Handle handle_ = nullptr;
};

std::vector<float> Signal(size_t frames, float seed) {
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i) {
        samples[i] = 0.5f * std::sin(seed * static_cast<float>(i)) +
                     0.25f * std::sin(0.37f * seed * static_cast<float>(i * i % 1013));
    }
    return samples;
}

// The plug-in's output for `input` run in one go into separate buffers, with `latency` set to
// what it reported.
std::vector<std::vector<float>> Reference(const Bundle& bundle,
                                          std::vector<std::vector<float>> input, float enabled,
                                          float* latency = nullptr) {
    Plugin plugin(bundle, static_cast<int>(input.size()));
    plugin.enabled_ = enabled;
    std::vector<std::vector<float>> output(input.size(), std::vector<float>(input[0].size()));
    std::vector<float*> in, out;
    for (size_t k = 0; k < input.size(); ++k) {
        in.push_back(input[k].data());
        out.push_back(output[k].data());
    }
    plugin.Run(in, out, static_cast<uint32_t>(input[0].size()));
    if (latency != nullptr) *latency = plugin.latency_;
    return output;
}

TEST(Lv2Run, AllocatesNothingOnAFreshThreadAtAnyBlockSize) {
    Bundle bundle;
    for (int channels : {1, 2}) {
        Plugin plugin(bundle, channels);
        ASSERT_TRUE(plugin.valid());
        std::vector<std::vector<float>> buffers(2, Signal(20000, 0.01f));
        std::vector<float*> io = {buffers[0].data(), buffers[1].data()};
        long counted = -1;
        std::thread audio([&] {
            counting = true;
            for (uint32_t frames : {0u, 1u, 64u, 4095u, 4096u, 4097u, 8192u, 20000u}) {
                plugin.depth_ = static_cast<float>(frames % 100 + 1);
                plugin.enabled_ = frames % 2 == 0 ? 1.0f : 0.0f;
                plugin.Run(io, io, frames);
            }
            counting = false;
            counted = allocations;
        });
        audio.join();
        EXPECT_EQ(0, counted) << channels << " channels";
    }
}

// A real-time thread must not enter the kernel, not even on its first run: run() on a fresh
// thread that may make no system call, at every block size, with the parameters changing and the
// bypass switching.
TEST(Lv2Run, MakesNoSystemCallOnAFreshThread) {
    Bundle bundle;
    for (int channels : {1, 2}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        Plugin plugin(bundle, channels);
        ASSERT_TRUE(plugin.valid());
        std::vector<std::vector<float>> buffers(2, Signal(20000, 0.01f));
        std::vector<float*> io = {buffers[0].data(), buffers[1].data()};
        const testing_support::TrappedRun run = testing_support::RunOnTrappedThread([&] {
            for (uint32_t frames : {0u, 1u, 64u, 4095u, 4096u, 4097u, 8192u, 20000u}) {
                plugin.depth_ = static_cast<float>(frames % 100 + 1);
                plugin.rate_ = 0.1f + static_cast<float>(frames % 7);
                plugin.enabled_ = frames % 2 == 0 ? 1.0f : 0.0f;
                plugin.Run(io, io, frames);
            }
        });
        EXPECT_EQ("", run.failure);
        EXPECT_EQ(-1, run.syscall) << "run() made system call " << run.syscall;
        EXPECT_TRUE(run.finished);
    }
}

// Hosts may hand one buffer as input and output, even across channels; the output is the same
// as with separate buffers.
TEST(Lv2Run, SharedBuffersGiveTheSameSamplesAsSeparateOnes) {
    Bundle bundle;
    const size_t frames = 9000;
    const std::vector<std::vector<float>> input = {Signal(frames, 0.01f), Signal(frames, 0.023f)};
    const auto expected = Reference(bundle, input, 1.0f);

    struct Case {
        const char* name;
        int outLeftFrom, outRightFrom;  // which input buffer each output shares
    };
    for (const Case& c : {Case{"in place", 0, 1}, Case{"crossed", 1, 0}}) {
        SCOPED_TRACE(c.name);
        Plugin plugin(bundle, 2);
        std::vector<std::vector<float>> buffers = input;
        std::vector<float*> in = {buffers[0].data(), buffers[1].data()};
        std::vector<float*> out = {buffers[c.outLeftFrom].data(), buffers[c.outRightFrom].data()};
        plugin.Run(in, out, static_cast<uint32_t>(frames));
        EXPECT_EQ(expected[0], buffers[c.outLeftFrom]);
        EXPECT_EQ(expected[1], buffers[c.outRightFrom]);
    }
}

TEST(Lv2Run, ReportsTheCentreDelayOfTheDepthRangeAtTheStartOfEveryRun) {
    Bundle bundle;
    struct Case {
        double rate;
        float range;
        float latency;
    };
    // range 1: 1 ms of swing, half of it whole; 50: 9.77 ms; 100 at 192 kHz: 19200 / 2; 100 at
    // 768 kHz: 76800 / 2. Out of range: the nearest end; a host's zero: the depth's (30: 3.85 ms).
    for (const Case& c :
         {Case{44100, 1, 22}, Case{48000, 1, 24}, Case{48000, 50, 234}, Case{192000, 100, 9600},
          Case{768000, 100, 38400}, Case{44100, 500, 2205}, Case{48000, 0, 92}}) {
        SCOPED_TRACE(c.range);
        Plugin plugin(bundle, 1, c.rate);
        ASSERT_TRUE(plugin.valid());
        plugin.depthRange_ = c.range;
        std::vector<float> buffer(16);
        plugin.Run({buffer.data()}, {buffer.data()}, 0);
        EXPECT_EQ(c.latency, plugin.latency_);
        // The depth moves the swing only.
        for (float depth : {1.0f, 10.0f, 100.0f}) {
            plugin.depth_ = depth;
            plugin.Run({buffer.data()}, {buffer.data()}, 16);
            EXPECT_EQ(c.range == 0 ? depth == 1.0f    ? 24
                                     : depth == 10.0f ? 36
                                                      : 2400
                                   : c.latency,
                      plugin.latency_)
                << "depth " << depth;
        }
    }
}

TEST(Lv2Run, BypassIsTheInputDelayedByTheLatencyAndLeavesTheStreamIntact) {
    Bundle bundle;
    const size_t frames = 100000;
    const std::vector<std::vector<float>> input = {Signal(frames, 0.017f)};
    float reported = 0.0f;
    const auto bypassed = Reference(bundle, input, 0.0f, &reported);
    const auto latency = static_cast<size_t>(reported);
    ASSERT_EQ(92u, latency);  // depth 30 at 48 kHz: 3.85 ms of swing, 184.9 frames
    for (size_t i = 0; i < frames; ++i) {
        ASSERT_EQ(i < latency ? 0.0f : input[0][i - latency], bypassed[0][i]) << i;
    }

    // Switched off after 2000 frames and on again after 40000, in blocks of 500: once each
    // crossfade has landed (within 30000 frames, 0.6 s) the output is exactly that of the
    // steady state it went to.
    const auto on = Reference(bundle, input, 1.0f);
    Plugin plugin(bundle, 1);
    std::vector<float> buffer = input[0];
    for (uint32_t first = 0; first < frames; first += 500) {
        plugin.enabled_ = first >= 2000 && first < 40000 ? 0.0f : 1.0f;
        plugin.Run({buffer.data()}, {buffer.data()}, 500, first);
    }
    for (size_t i = 0; i < frames; ++i) {
        if (i < 2000 || (i >= 40000 + 30000)) {
            ASSERT_EQ(on[0][i], buffer[i]) << i;
        } else if (i >= 2000 + 30000 && i < 40000) {
            ASSERT_EQ(bypassed[0][i], buffer[i]) << i;
        }
    }
    // Within the fades the output lies between the two.
    for (size_t i = 2000; i < 2000 + 30000; ++i) {
        const float lo = std::min(on[0][i], bypassed[0][i]);
        const float hi = std::max(on[0][i], bypassed[0][i]);
        ASSERT_GE(buffer[i], lo - 1e-6f) << i;
        ASSERT_LE(buffer[i], hi + 1e-6f) << i;
    }
}

TEST(Lv2Run, ActivateStartsAFreshStream) {
    Bundle bundle;
    const size_t frames = 5000;
    const std::vector<std::vector<float>> input = {Signal(frames, 0.01f), Signal(frames, 0.02f)};
    const auto fresh = Reference(bundle, input, 1.0f);

    Plugin plugin(bundle, 2);
    std::vector<std::vector<float>> noise = {Signal(7000, 0.3f), Signal(7000, 0.5f)};
    plugin.Run({noise[0].data(), noise[1].data()}, {noise[0].data(), noise[1].data()}, 7000);
    plugin.Activate();
    std::vector<std::vector<float>> buffers = input;
    plugin.Run({buffers[0].data(), buffers[1].data()}, {buffers[0].data(), buffers[1].data()},
               static_cast<uint32_t>(frames));
    EXPECT_EQ(fresh, buffers);
}

// urid:map for the plug-in and the test's forge.
class UridMap {
  public:
    static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri) {
        auto& ids = static_cast<UridMap*>(handle)->ids_;
        return ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
    }
    LV2_URID_Map map{this, &UridMap::Map};
    LV2_Feature feature{LV2_URID__map, &map};

  private:
    std::map<std::string, LV2_URID> ids_;
};

// How a host states the song position: as a beat count, or as bar and beat in a signature whose
// beat is an eighth note (6/8 at 200 eighths a minute: 100 quarter notes a minute).
struct PositionForm {
    const char* name;
    double unit;   // beatUnit
    double tempo;  // beats of that unit a minute
    bool asBar;
    bool misaligned = false;  // the host's buffer 4-byte aligned only, as jalv's are
};

// A sequence with one time:Position at frame 0, playing at `quarterBeat` quarter notes.
void WritePosition(UridMap& urids, const PositionForm& form, double quarterBeat,
                   std::vector<uint8_t>& buffer) {
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &urids.map);
    lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
    LV2_Atom_Forge_Frame sequence, object;
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    lv2_atom_forge_frame_time(&forge, 0);
    lv2_atom_forge_object(&forge, &object, 0, urids.map.map(&urids, LV2_TIME__Position));
    const auto key = [&](const char* uri) {
        lv2_atom_forge_key(&forge, urids.map.map(&urids, uri));
    };
    const double beats = quarterBeat * form.unit / 4.0;
    key(LV2_TIME__speed);
    lv2_atom_forge_float(&forge, 1.0f);
    key(LV2_TIME__beatsPerMinute);
    lv2_atom_forge_float(&forge, static_cast<float>(form.tempo));
    key(LV2_TIME__beatUnit);
    lv2_atom_forge_int(&forge, static_cast<int32_t>(form.unit));
    if (form.asBar) {
        key(LV2_TIME__beatsPerBar);
        lv2_atom_forge_float(&forge, 6.0f);
        key(LV2_TIME__bar);
        lv2_atom_forge_long(&forge, static_cast<int64_t>(std::floor(beats / 6.0)));
        key(LV2_TIME__barBeat);
        lv2_atom_forge_float(&forge, static_cast<float>(beats - 6.0 * std::floor(beats / 6.0)));
    } else {
        key(LV2_TIME__beat);
        lv2_atom_forge_double(&forge, beats);
    }
    lv2_atom_forge_pop(&forge, &object);
    lv2_atom_forge_pop(&forge, &sequence);
}

void WriteEmptySequence(UridMap& urids, std::vector<uint8_t>& buffer) {
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &urids.map);
    lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    lv2_atom_forge_pop(&forge, &sequence);
}

// With tempo sync on, the sweep follows the song position the host sends in time:Position, as a
// beat or as bar and beat: a render that starts later, given only its first position, agrees with
// the whole render from there on, once its history holds the same input.
TEST(Lv2Run, SyncedSweepFollowsTheHostsSongPosition) {
    Bundle bundle;
    const LV2_Descriptor* descriptor = bundle.Descriptor(1);
    const size_t frames = 4 * 48000, block = 512;
    const std::vector<float> input = Signal(frames, 0.013f);
    const size_t late = 200 * block;  // 2.13 s in: 3.56 quarter notes at 100 a minute
    const auto render = [&](const PositionForm& form, float sync, size_t start) {
        UridMap urids;
        const LV2_Feature* features[] = {&urids.feature, nullptr};
        LV2_Handle handle = descriptor->instantiate(descriptor, 48000.0, "", features);
        EXPECT_NE(nullptr, handle);
        float rate = 2.3f, mix = 100.0f, depth = 30.0f, range = 30.0f, note = 8.0f, latency = 0;
        const auto port = [](LatePort p) { return LatePortIndex(kLv2FirstAudioPort, 1, p); };
        descriptor->connect_port(handle, kRatePort, &rate);
        descriptor->connect_port(handle, kMixPort, &mix);
        descriptor->connect_port(handle, kDepthPort, &depth);
        descriptor->connect_port(handle, kLatencyPort, &latency);
        descriptor->connect_port(handle, port(kDepthRangeLate), &range);
        descriptor->connect_port(handle, port(kSyncLate), &sync);
        descriptor->connect_port(handle, port(kNoteValueLate), &note);
        std::vector<uint8_t> buffer(1024 + 4);
        uint8_t* const base = buffer.data() + (form.misaligned ? 4 : 0);
        std::vector<uint8_t> events(1024);
        descriptor->connect_port(handle, port(kTransportLate), base);
        descriptor->activate(handle);
        std::vector<float> in(input.begin() + static_cast<long>(start), input.end());
        std::vector<float> out(in.size());
        for (size_t first = 0; first < in.size(); first += block) {
            if (first == 0) {
                WritePosition(urids, form, static_cast<double>(start) * 100.0 / 60.0 / 48000.0,
                              events);
            } else {
                WriteEmptySequence(urids, events);
            }
            std::memcpy(base, events.data(), events.size());
            descriptor->connect_port(handle, kLv2FirstAudioPort, in.data() + first);
            descriptor->connect_port(handle, kLv2FirstAudioPort + 1, out.data() + first);
            descriptor->run(handle, static_cast<uint32_t>(std::min(block, in.size() - first)));
        }
        descriptor->cleanup(handle);
        return out;
    };
    const PositionForm forms[] = {{"beat in quarter notes", 4, 100, false},
                                  {"bar and beat of 6/8", 8, 200, true},
                                  {"beat, in a 4-byte aligned buffer", 4, 100, false, true}};
    for (const PositionForm& form : forms) {
        SCOPED_TRACE(form.name);
        const std::vector<float> whole = render(form, 1.0f, 0);
        const std::vector<float> later = render(form, 1.0f, late);
        double worst = 0;
        for (size_t i = 4000; i < later.size(); ++i) {
            worst = std::max(worst, std::fabs(static_cast<double>(later[i]) - whole[late + i]));
        }
        EXPECT_LT(worst, 1e-5);
        // The synced sweep (a dotted quarter at 100 a minute) is not the free one at 2.3 Hz.
        EXPECT_NE(render(form, 0.0f, 0), whole);
    }
}

}  // namespace
