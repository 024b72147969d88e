// SPDX-License-Identifier: ISC
// The DAW controls as every format's wrapper publishes them: the rows of the parameter table
// (abi/ParameterTable.h) in the order the formats number them, and the note values that tempo
// sync offers.
#pragma once

#include <cstdint>
#include <iterator>

#include "abi/ParameterTable.h"

namespace vibrato::daw {

enum class ControlId : uint8_t { kRate, kMix, kDepth, kDepthRange, kEnabled, kSync, kNoteValue };

// A control as the DAW formats publish it, taken from its row of the parameter table.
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

constexpr ControlInfo FromRow(ControlId id, const ParameterRow& row) {
    return {id,
            row.symbol,
            row.name,
            row.unit,
            static_cast<float>(row.min),
            static_cast<float>(row.max),
            static_cast<float>(row.defaultValue),
            row.logarithmic,
            row.kind != ControlKind::Real,
            row.kind == ControlKind::Toggle,
            row.automatable};
}

inline constexpr ControlInfo kControls[] = {
    FromRow(ControlId::kRate, kRate),           FromRow(ControlId::kMix, kMix),
    FromRow(ControlId::kDepth, kDepth),         FromRow(ControlId::kDepthRange, kDepthRange),
    FromRow(ControlId::kEnabled, kEnabled),     FromRow(ControlId::kSync, kSync),
    FromRow(ControlId::kNoteValue, kNoteValue),
};
static_assert(std::size(kControls) == std::size(kParameterTable));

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
static_assert(kNoteValueCount == kNoteValue.max + 1);

}  // namespace vibrato::daw
