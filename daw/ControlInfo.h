// SPDX-License-Identifier: ISC
// The DAW controls' metadata in one place: symbols, names, ranges, defaults and units, as every
// format's wrapper publishes them (the LV2 description is tested against this table), and the
// note values that tempo sync offers.
#pragma once

#include <cstdint>

namespace vibrato::daw {

enum class ControlId : uint8_t { kRate, kMix, kDepth, kDepthRange, kEnabled, kSync, kNoteValue };

struct ControlInfo {
    ControlId id;
    const char* symbol;  // stable: LV2 port symbols, preset keys, VST3/CLAP parameter names
    const char* name;
    const char* unit;  // "" when the control has none
    float minimum;
    float maximum;
    float defaultValue;
    bool logarithmic;  // hosts should show the range on a logarithmic scale
    bool integer;      // hosts should offer whole steps only
    bool toggle;       // a switch (0 or 1)
    bool automatable;  // false: changing it changes the latency, hosts should not automate it
};

inline constexpr ControlInfo kControls[] = {
    {ControlId::kRate, "rate", "Rate", "Hz", 0.1f, 10.0f, 5.0f, true, false, false, true},
    {ControlId::kMix, "mix", "Mix", "%", 0.0f, 100.0f, 50.0f, false, false, false, true},
    {ControlId::kDepth, "depth", "Depth", "", 1.0f, 100.0f, 50.0f, false, false, false, true},
    {ControlId::kDepthRange, "depth_range", "Depth range", "", 1.0f, 100.0f, 50.0f, false, false,
     false, false},
    {ControlId::kEnabled, "enabled", "Enabled", "", 0.0f, 1.0f, 1.0f, false, true, true, true},
    {ControlId::kSync, "sync", "Tempo sync", "", 0.0f, 1.0f, 0.0f, false, true, true, true},
    {ControlId::kNoteValue, "note_value", "Note value", "", 0.0f, 17.0f, 2.0f, false, true, false,
     true},
};

inline constexpr const ControlInfo& Info(ControlId id) {
    return kControls[static_cast<int>(id)];
}

// One LFO period of tempo sync, in quarter notes.
struct NoteValue {
    const char* label;
    double quarterNotes;
};

// Straight values 1/1 .. 1/32, then the same dotted (x 1.5), then as triplets (x 2/3).
inline constexpr NoteValue kNoteValues[] = {
    {"1/1", 4.0},         {"1/2", 2.0},          {"1/4", 1.0},        {"1/8", 0.5},
    {"1/16", 0.25},       {"1/32", 0.125},       {"1/1.", 6.0},       {"1/2.", 3.0},
    {"1/4.", 1.5},        {"1/8.", 0.75},        {"1/16.", 0.375},    {"1/32.", 0.1875},
    {"1/1T", 8.0 / 3.0},  {"1/2T", 4.0 / 3.0},   {"1/4T", 2.0 / 3.0}, {"1/8T", 1.0 / 3.0},
    {"1/16T", 1.0 / 6.0}, {"1/32T", 1.0 / 12.0},
};
inline constexpr int kNoteValueCount = static_cast<int>(sizeof kNoteValues / sizeof kNoteValues[0]);
static_assert(kNoteValueCount == 18);

}  // namespace vibrato::daw
