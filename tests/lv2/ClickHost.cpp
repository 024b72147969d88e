// SPDX-License-Identifier: ISC
// A small plug-in host that moves one control while it plays and says how far the move stands
// out of the output's steady state (tests/daw/ClickMeasure.h): 48 kHz, a 440 Hz tone into every
// audio input, blocks of BLOCK frames, the move at the first block boundary past 50000 frames.
// LV2 plug-ins come through lilv (with urid:map, and an empty atom sequence for event inputs),
// LADSPA ones through their descriptor, so that peers of both kinds are measured alike.
//
//   click_host lv2:URI|ladspa:FILE:LABEL BLOCK CONTROL=FROM:TO [CONTROL=VALUE ...]
//
// CONTROL is an LV2 port symbol or a LADSPA port index, or one of two that move the song an LV2
// plug-in is told of: `bpm` (its tempo) and `jump` (beats it jumps by at the move: a loop, a
// locate). With either among the controls the song plays from beat 0 at `bpm` (120 unless
// given), and every block starts with a time:Position (frame, speed 1, beat, tempo) in each atom
// input, as a DAW sends it. Prints the figure in dB; exits 2 when the plug-in or a control is not
// found.
#include <dlfcn.h>
#include <ladspa.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/daw/ClickMeasure.h"

namespace {

constexpr double kRate = 48000.0;
constexpr size_t kFrames = 3 * 48000;
constexpr size_t kMoveAfter = 50000;

struct Move {
    std::string control;
    float from, to;
};

// What the host's song does: played from beat 0, each block's position told to the plug-in.
struct Song {
    bool told = false;
    float bpm = 120.0f;
    float jump = 0.0f;   // beats added to the position
    double beat = 0.0;   // at the next block's first frame, before the jump
    double frame = 0.0;  // the same, in frames
};

// The plug-in as this host drives it: ports by name, control values it can change, a run.
class Host {
  public:
    virtual ~Host() = default;
    virtual bool Control(const std::string& name, float*& slot) = 0;
    virtual void Run(uint32_t frames) = 0;
    // Tells the plug-in where the song is at the next block's first frame (LV2 only).
    virtual bool TellSong(const Song&) { return false; }
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<float*> inputPorts, outputPorts;  // where each audio port points, per block
};

class UridMap {
  public:
    static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri) {
        auto& self = *static_cast<UridMap*>(handle);
        auto [it, added] = self.ids_.emplace(uri, static_cast<LV2_URID>(self.ids_.size() + 1));
        return it->second;
    }
    LV2_URID_Map map{this, &UridMap::Map};

  private:
    std::map<std::string, LV2_URID> ids_;
};

class Lv2Host : public Host {
  public:
    explicit Lv2Host(const char* uri) {
        world_ = lilv_world_new();
        lilv_world_load_all(world_);
        LilvNode* node = lilv_new_uri(world_, uri);
        plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node);
        lilv_node_free(node);
        if (plugin_ == nullptr) return;
        feature_ = {LV2_URID__map, &urids_.map};
        const LV2_Feature* features[] = {&feature_, nullptr};
        instance_ = lilv_plugin_instantiate(plugin_, kRate, features);
        if (instance_ == nullptr) return;
        const uint32_t ports = lilv_plugin_get_num_ports(plugin_);
        controls_.assign(ports, 0.0f);
        std::vector<float> defaults(ports);
        lilv_plugin_get_port_ranges_float(plugin_, nullptr, nullptr, defaults.data());
        LilvNode* audio = lilv_new_uri(world_, LV2_CORE__AudioPort);
        LilvNode* control = lilv_new_uri(world_, LV2_CORE__ControlPort);
        LilvNode* input = lilv_new_uri(world_, LV2_CORE__InputPort);
        LilvNode* atom = lilv_new_uri(world_, LV2_ATOM__AtomPort);
        // An empty sequence for inputs; room for a host-sized one for outputs.
        atoms_.assign(ports, std::vector<uint8_t>(8192, 0));
        for (uint32_t i = 0; i < ports; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, i);
            if (lilv_port_is_a(plugin_, port, audio)) {
                (lilv_port_is_a(plugin_, port, input) ? audioIn_ : audioOut_).push_back(i);
            } else if (lilv_port_is_a(plugin_, port, control)) {
                controls_[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port(instance_, i, &controls_[i]);
                symbols_[lilv_node_as_string(lilv_port_get_symbol(plugin_, port))] = i;
            } else if (lilv_port_is_a(plugin_, port, atom)) {
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(atoms_[i].data());
                const bool in = lilv_port_is_a(plugin_, port, input);
                sequence->atom.size =
                    in ? sizeof(LV2_Atom_Sequence_Body)
                       : static_cast<uint32_t>(atoms_[i].size() - sizeof(LV2_Atom));
                sequence->atom.type = in ? urids_.map.map(&urids_, LV2_ATOM__Sequence) : 0;
                atomInputs_.push_back(in ? i : UINT32_MAX);
                atomOutputs_.push_back(in ? UINT32_MAX : i);
                lilv_instance_connect_port(instance_, i, sequence);
            } else {
                lilv_instance_connect_port(instance_, i, nullptr);
            }
        }
        lilv_node_free(audio);
        lilv_node_free(control);
        lilv_node_free(input);
        lilv_node_free(atom);
        inputs.assign(audioIn_.size(), {});
        outputs.assign(audioOut_.size(), {});
        lilv_instance_activate(instance_);
    }
    ~Lv2Host() override {
        if (instance_ != nullptr) {
            lilv_instance_deactivate(instance_);
            lilv_instance_free(instance_);
        }
        lilv_world_free(world_);
    }
    bool valid() const { return instance_ != nullptr && !audioOut_.empty(); }
    bool Control(const std::string& name, float*& slot) override {
        const auto it = symbols_.find(name);
        if (it == symbols_.end()) return false;
        slot = &controls_[it->second];
        return true;
    }
    bool TellSong(const Song& song) override {
        LV2_URID_Map& m = urids_.map;
        const auto uri = [&m](const char* name) { return m.map(m.handle, name); };
        const double beat = song.beat + song.jump;
        const auto frame =
            static_cast<int64_t>(std::llround(song.frame + song.jump * 60.0 / song.bpm * kRate));
        bool told = false;
        for (uint32_t i : atomInputs_) {
            if (i == UINT32_MAX) continue;
            LV2_Atom_Forge forge;
            lv2_atom_forge_init(&forge, &m);
            lv2_atom_forge_set_buffer(&forge, atoms_[i].data(), atoms_[i].size());
            LV2_Atom_Forge_Frame sequence, object;
            lv2_atom_forge_sequence_head(&forge, &sequence, 0);
            lv2_atom_forge_frame_time(&forge, 0);
            lv2_atom_forge_object(&forge, &object, 0, uri(LV2_TIME__Position));
            lv2_atom_forge_key(&forge, uri(LV2_TIME__frame));
            lv2_atom_forge_long(&forge, frame);
            lv2_atom_forge_key(&forge, uri(LV2_TIME__speed));
            lv2_atom_forge_float(&forge, 1.0f);
            lv2_atom_forge_key(&forge, uri(LV2_TIME__beat));
            lv2_atom_forge_double(&forge, beat);
            lv2_atom_forge_key(&forge, uri(LV2_TIME__beatUnit));
            lv2_atom_forge_int(&forge, 4);
            lv2_atom_forge_key(&forge, uri(LV2_TIME__beatsPerMinute));
            lv2_atom_forge_float(&forge, song.bpm);
            lv2_atom_forge_pop(&forge, &object);
            lv2_atom_forge_pop(&forge, &sequence);
            told = true;
        }
        return told;
    }
    void Run(uint32_t frames) override {
        for (size_t k = 0; k < audioIn_.size(); ++k)
            lilv_instance_connect_port(instance_, audioIn_[k], inputPorts[k]);
        for (size_t k = 0; k < audioOut_.size(); ++k)
            lilv_instance_connect_port(instance_, audioOut_[k], outputPorts[k]);
        for (uint32_t i : atomOutputs_) {
            if (i == UINT32_MAX) continue;
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(atoms_[i].data());
            sequence->atom.size = static_cast<uint32_t>(atoms_[i].size() - sizeof(LV2_Atom));
        }
        lilv_instance_run(instance_, frames);
    }

  private:
    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    UridMap urids_;
    LV2_Feature feature_{};
    std::vector<float> controls_;
    std::vector<std::vector<uint8_t>> atoms_;
    std::vector<uint32_t> audioIn_, audioOut_, atomInputs_, atomOutputs_;
    std::map<std::string, uint32_t> symbols_;
};

class LadspaHost : public Host {
  public:
    LadspaHost(const char* file, const char* label) {
        library_ = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) return;
        auto entry =
            reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(library_, "ladspa_descriptor"));
        for (unsigned long i = 0; entry != nullptr && (descriptor_ = entry(i)) != nullptr; ++i) {
            if (std::strcmp(descriptor_->Label, label) == 0) break;
        }
        if (descriptor_ == nullptr) return;
        handle_ = descriptor_->instantiate(descriptor_, static_cast<unsigned long>(kRate));
        if (handle_ == nullptr) return;
        controls_.assign(descriptor_->PortCount, 0.0f);
        for (unsigned long i = 0; i < descriptor_->PortCount; ++i) {
            const LADSPA_PortDescriptor d = descriptor_->PortDescriptors[i];
            if (LADSPA_IS_PORT_AUDIO(d)) {
                (LADSPA_IS_PORT_INPUT(d) ? audioIn_ : audioOut_).push_back(i);
            } else {
                controls_[i] = Default(descriptor_->PortRangeHints[i]);
                descriptor_->connect_port(handle_, i, &controls_[i]);
            }
        }
        inputs.assign(audioIn_.size(), {});
        outputs.assign(audioOut_.size(), {});
        if (descriptor_->activate != nullptr) descriptor_->activate(handle_);
    }
    ~LadspaHost() override {
        if (handle_ != nullptr) descriptor_->cleanup(handle_);
        if (library_ != nullptr) dlclose(library_);
    }
    bool valid() const { return handle_ != nullptr && !audioOut_.empty(); }
    bool Control(const std::string& name, float*& slot) override {
        char* end = nullptr;
        const unsigned long index = std::strtoul(name.c_str(), &end, 10);
        if (end == name.c_str() || *end != '\0' || index >= controls_.size()) return false;
        slot = &controls_[index];
        return true;
    }
    void Run(uint32_t frames) override {
        for (size_t k = 0; k < audioIn_.size(); ++k)
            descriptor_->connect_port(handle_, audioIn_[k], inputPorts[k]);
        for (size_t k = 0; k < audioOut_.size(); ++k)
            descriptor_->connect_port(handle_, audioOut_[k], outputPorts[k]);
        descriptor_->run(handle_, frames);
    }

  private:
    static float Default(const LADSPA_PortRangeHint& h) {
        const auto d = h.HintDescriptor & LADSPA_HINT_DEFAULT_MASK;
        const float lo = h.LowerBound, hi = h.UpperBound;
        switch (d) {
            case LADSPA_HINT_DEFAULT_MINIMUM:
                return lo;
            case LADSPA_HINT_DEFAULT_LOW:
                return lo * 0.75f + hi * 0.25f;
            case LADSPA_HINT_DEFAULT_MIDDLE:
                return (lo + hi) / 2;
            case LADSPA_HINT_DEFAULT_HIGH:
                return lo * 0.25f + hi * 0.75f;
            case LADSPA_HINT_DEFAULT_MAXIMUM:
                return hi;
            case LADSPA_HINT_DEFAULT_1:
                return 1;
            case LADSPA_HINT_DEFAULT_100:
                return 100;
            case LADSPA_HINT_DEFAULT_440:
                return 440;
            default:
                return 0;
        }
    }
    void* library_ = nullptr;
    const LADSPA_Descriptor* descriptor_ = nullptr;
    LADSPA_Handle handle_ = nullptr;
    std::vector<float> controls_;
    std::vector<unsigned long> audioIn_, audioOut_;
};

bool Split(const std::string& arg, std::string& name, std::string& value) {
    const size_t eq = arg.find('=');
    if (eq == std::string::npos) return false;
    name = arg.substr(0, eq);
    value = arg.substr(eq + 1);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(
            stderr,
            "usage: %s lv2:URI|ladspa:FILE:LABEL BLOCK CONTROL=FROM:TO [CONTROL=VALUE ...]\n",
            argv[0]);
        return 2;
    }
    const std::string plugin = argv[1];
    std::unique_ptr<Host> host;
    if (plugin.rfind("lv2:", 0) == 0) {
        auto lv2 = std::make_unique<Lv2Host>(plugin.c_str() + 4);
        if (lv2->valid()) host = std::move(lv2);
    } else if (plugin.rfind("ladspa:", 0) == 0) {
        const std::string rest = plugin.substr(7);
        const size_t colon = rest.rfind(':');
        auto ladspa = std::make_unique<LadspaHost>(rest.substr(0, colon).c_str(),
                                                   rest.substr(colon + 1).c_str());
        if (ladspa->valid()) host = std::move(ladspa);
    }
    if (host == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 2;
    }
    const auto block = static_cast<size_t>(std::strtoul(argv[2], nullptr, 10));
    std::string name, value;
    Song song;
    // A control's slot: a port's, or the song's tempo and jump.
    const auto slotOf = [&](const std::string& control, float*& slot) {
        if (control == "bpm" || control == "jump") {
            song.told = true;
            slot = control == "bpm" ? &song.bpm : &song.jump;
            return true;
        }
        return host->Control(control, slot);
    };
    float* moving = nullptr;
    Move move;
    if (!Split(argv[3], name, value) || value.find(':') == std::string::npos ||
        !slotOf(name, moving)) {
        std::fprintf(stderr, "no control %s\n", argv[3]);
        return 2;
    }
    move.from = std::strtof(value.c_str(), nullptr);
    move.to = std::strtof(value.c_str() + value.find(':') + 1, nullptr);
    for (int i = 4; i < argc; ++i) {
        float* slot = nullptr;
        if (!Split(argv[i], name, value) || !slotOf(name, slot)) {
            std::fprintf(stderr, "no control %s\n", argv[i]);
            return 2;
        }
        *slot = std::strtof(value.c_str(), nullptr);
    }
    *moving = move.from;

    const std::vector<float> tone = click_measure::Tone(kFrames, kRate);
    for (auto& in : host->inputs) in = tone;
    for (auto& out : host->outputs) out.assign(kFrames, 0.0f);
    host->inputPorts.resize(host->inputs.size());
    host->outputPorts.resize(host->outputs.size());
    size_t moved = 0;
    for (size_t first = 0; first < kFrames; first += block) {
        if (moved == 0 && first >= kMoveAfter) {
            moved = first;
            *moving = move.to;
        }
        for (size_t k = 0; k < host->inputs.size(); ++k)
            host->inputPorts[k] = host->inputs[k].data() + first;
        for (size_t k = 0; k < host->outputs.size(); ++k)
            host->outputPorts[k] = host->outputs[k].data() + first;
        if (song.told && !host->TellSong(song)) {
            std::fprintf(stderr, "%s has no atom input to tell of the song\n", argv[1]);
            return 2;
        }
        const size_t frames = std::min(block, kFrames - first);
        host->Run(static_cast<uint32_t>(frames));
        song.beat += static_cast<double>(frames) * song.bpm / 60.0 / kRate;
        song.frame += static_cast<double>(frames);
    }
    const double db =
        click_measure::StandsOutDb(host->outputs[0], moved, static_cast<size_t>(kRate));
    // A silent output measures no number, and a script's comparison must not take that for small.
    if (!std::isfinite(db)) {
        std::fprintf(stderr, "the output gives no measure (silent?)\n");
        return 1;
    }
    std::printf("%.1f\n", db);
    return 0;
}
