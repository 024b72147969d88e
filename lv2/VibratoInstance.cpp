// SPDX-License-Identifier: ISC
#include "lv2/VibratoInstance.h"

#include <lv2/atom/util.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "lv2/Ports.h"

namespace vibrato_lv2 {

std::unique_ptr<VibratoInstance> VibratoInstance::Create(double sampleRate, int channels,
                                                         uint32_t firstAudioPort,
                                                         bool hasLateLv2Ports,
                                                         const TransportUrids* transportUrids) {
    if (channels < 1 || channels > kMaxWrapperChannels) return nullptr;
    try {
        std::unique_ptr<VibratoInstance> instance(
            new VibratoInstance(channels, firstAudioPort, hasLateLv2Ports, transportUrids));
        if (!instance->processor_.Prepare(sampleRate, channels)) return nullptr;
        instance->sampleRate_ = sampleRate;
        instance->latency_ = static_cast<float>(instance->processor_.LatencyFrames());
        return instance;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

VibratoInstance::VibratoInstance(int channels, uint32_t firstAudioPort, bool hasLateLv2Ports,
                                 const TransportUrids* transportUrids)
    : channels_(channels), firstAudioPort_(firstAudioPort), hasLateLv2Ports_(hasLateLv2Ports) {
    if (transportUrids != nullptr) {
        urids_ = *transportUrids;
        readsTransport_ = true;
    }
    WatchControls();
}

void VibratoInstance::Connect(uint32_t port, void* data) {
    ConnectPort(port, data);
    WatchControls();
}

void VibratoInstance::ConnectPort(uint32_t port, void* data) {
    const auto control = static_cast<const float*>(data);
    // A control port connected anew may hold the value an unconnected one read as.
    if (port < firstAudioPort_ || port >= firstAudioPort_ + 2 * static_cast<uint32_t>(channels_))
        haveRaw_ = false;
    switch (port) {
        case kRatePort:
            controls_.rate = control;
            return;
        case kMixPort:
            controls_.mix = control;
            return;
        case kDepthPort:
            controls_.depth = control;
            return;
        case kLatencyPort:
            controls_.latency = static_cast<float*>(data);
            return;
        default:
            break;
    }
    if (port == kEnabledPort && port < firstAudioPort_) {
        controls_.enabled = control;
        return;
    }
    if (port < firstAudioPort_) return;
    const auto channels = static_cast<uint32_t>(channels_);
    const uint32_t audio = port - firstAudioPort_;
    if (audio < channels) {
        inputs_[audio] = control;
        return;
    }
    if (audio < 2 * channels) {
        outputs_[audio - channels] = static_cast<float*>(data);
        return;
    }
    const uint32_t late = audio - 2 * channels;
    if (late == kDepthRangeLate) {
        controls_.depthRange = control;
    } else if (hasLateLv2Ports_ && late == kSyncLate) {
        controls_.sync = control;
    } else if (hasLateLv2Ports_ && late == kNoteValueLate) {
        controls_.noteValue = control;
    } else if (hasLateLv2Ports_ && late == kTransportLate) {
        transportPort_ = data;
    }
}

void VibratoInstance::Activate() {
    haveRaw_ = false;
    processor_.SetControls(ReadControls(controls_));
    latency_ = static_cast<float>(processor_.LatencyFrames());
    processor_.Reset();
}

void VibratoInstance::ProcessFrom(uint32_t first, uint32_t frames) {
    if (frames == 0) return;
    const float* in[kMaxWrapperChannels] = {};
    float* out[kMaxWrapperChannels] = {};
    for (int k = 0; k < channels_; ++k) {
        in[k] = inputs_[k] == nullptr ? nullptr : inputs_[k] + first;
        out[k] = outputs_[k] == nullptr ? nullptr : outputs_[k] + first;
    }
    processor_.Process(in, out, frames);
    transport_.Advance(frames, sampleRate_);
}

void VibratoInstance::WatchControls() {
    const float* const ports[kControlInputs] = {
        controls_.rate,    controls_.mix,  controls_.depth,    controls_.depthRange,
        controls_.enabled, controls_.sync, controls_.noteValue};
    for (int i = 0; i < kControlInputs; ++i)
        watched_[i] = ports[i] == nullptr ? &unconnected_ : ports[i];
}

// The ports' raw bits against the last run's, folded into one word without a branch per port: a
// run whose ports hold what the last one read converts nothing.
[[gnu::always_inline]] inline bool VibratoInstance::PortsChanged() const {
    uint32_t changed = haveRaw_ ? 0u : 1u;
#pragma GCC unroll 7
    for (int i = 0; i < kControlInputs; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, watched_[i], sizeof bits);
        changed |= bits ^ raw_[i];
    }
    return changed != 0;
}

// Not inlined: a run whose controls stay as they were keeps nothing for it.
[[gnu::noinline]] void VibratoInstance::ConvertControls() {
    for (int i = 0; i < kControlInputs; ++i) std::memcpy(&raw_[i], watched_[i], sizeof raw_[i]);
    haveRaw_ = true;
    processor_.SetControls(ReadControls(controls_));
    latency_ = static_cast<float>(processor_.LatencyFrames());
}

// The host's event sequence where its events may be read as the types they are: in place when the
// host's buffer is 8-byte aligned as atoms should be, else copied whole (jalv's are 4-byte
// aligned); an empty sequence when it holds no sequence or does not fit the copy.
const LV2_Atom_Sequence* VibratoInstance::AlignedSequence() {
    LV2_Atom header;
    std::memcpy(&header, transportPort_, sizeof header);
    const size_t total = sizeof header + header.size;
    if (header.type != urids_.atomSequence || header.size < sizeof(LV2_Atom_Sequence_Body) ||
        (reinterpret_cast<uintptr_t>(transportPort_) % 8 != 0 && total > sizeof alignedEvents_)) {
        LV2_Atom_Sequence empty{};
        empty.atom.size = sizeof(LV2_Atom_Sequence_Body);
        empty.atom.type = urids_.atomSequence;
        std::memcpy(alignedEvents_, &empty, sizeof empty);
        return reinterpret_cast<const LV2_Atom_Sequence*>(alignedEvents_);
    }
    if (reinterpret_cast<uintptr_t>(transportPort_) % 8 == 0) {
        return static_cast<const LV2_Atom_Sequence*>(transportPort_);
    }
    std::memcpy(alignedEvents_, transportPort_, total);
    return reinterpret_cast<const LV2_Atom_Sequence*>(alignedEvents_);
}

void VibratoInstance::Run(uint32_t frames) {
    if (PortsChanged()) ConvertControls();
    if (controls_.latency != nullptr) *controls_.latency = latency_;
    // A transport to follow, from the port or from positions read before: the run in pieces at
    // its positions. Without one (no urid:map, no atom port) the processor's transport stays the
    // default that it holds, and the run goes to it whole.
    if (readsTransport_ && (transportPort_ != nullptr || transport_.Current().valid)) {
        RunWithTransport(frames);
        return;
    }
    if (frames != 0) processor_.Process(inputs_, outputs_, frames);
}

[[gnu::noinline]] void VibratoInstance::RunWithTransport(uint32_t frames) {
    uint32_t done = 0;
    if (transportPort_ != nullptr) {
        // Each position applies from its own frame on: the run is processed up to it first.
        const LV2_Atom_Sequence* sequence = AlignedSequence();
        LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
            const LV2_Atom* body = &event->body;
            if (body->type != urids_.atomObject && body->type != urids_.atomBlank) continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(body);
            if (object->body.otype != urids_.timePosition) continue;
            const int64_t at = event->time.frames;
            const auto until = static_cast<uint32_t>(
                at < 0 ? 0 : (at > static_cast<int64_t>(frames) ? frames : at));
            if (until > done) {
                processor_.SetTransport(transport_.Current());
                ProcessFrom(done, until - done);
                done = until;
            }
            transport_.ReadPosition(urids_, object);
        }
    }
    processor_.SetTransport(transport_.Current());
    ProcessFrom(done, frames - done);
}

}  // namespace vibrato_lv2
