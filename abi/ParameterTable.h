// SPDX-License-Identifier: ISC
// The plug-in's parameters, one row each: what a musician sees (name, symbol, unit, range,
// default), what a preset stores (name, range, defaults), and the settings dialog's slider. The
// plug-in's preset entry points, the processor's limits, the dialog, vibrato-host and the LV2 and
// LADSPA descriptions all read these rows, so that none of them keeps a copy to drift.
//
// A row describes a parameter; it holds no value of any instance. How values move between the
// stored, the record's and the musician's units is in ParameterUnits.h, built on these rows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vibrato {

// What values a control takes, as a DAW's port or widget shows it. What a preset can store is the
// row's own fact: steps of 1 / storedPerUnit (StoresWholeValues below).
enum class ControlKind : uint8_t {
    Real,    // any value in the range
    Toggle,  // 0 or 1
    Choice,  // one of the whole numbers from min to max, each a named option
};

struct ParameterRow {
    // The control as a musician meets it. `name` labels it in a host; `symbol` is its LV2 port
    // symbol and vibrato-host's option (--symbol); `unit` is the unit of its value, empty when it
    // has none.
    const char* name;
    const char* symbol;
    const char* unit;
    ControlKind kind;
    bool automatable;  // false for a control a host must not move while playing
    double min, max, defaultValue;

    // The value as a preset keeps it: an unsigned 32-bit number under `storedName` in an INI
    // section, a registry key or an element tree, `storedPerUnit` of them to one unit of the
    // control. Stored values outside storedMin..storedMax are clamped into it when a preset is
    // loaded. The defaults are what a preset that lacks the value gives: `fileDefault` for an INI
    // section or registry key, `treeDefault` for an element tree. A control that no preset holds
    // (a DAW's own) leaves them out: no `storedName`, the rest zero.
    const wchar_t* storedName = nullptr;
    uint32_t storedMin = 0, storedMax = 0;
    uint32_t fileDefault = 0, treeDefault = 0;
    double storedPerUnit = 0.0;

    // The settings dialog's slider: its first and last positions, and how many positions make one
    // unit of the record's field (the rate's hertz, the wet share's whole, the depth's step).
    // Controls without a slider leave them out.
    int32_t sliderMin = 0, sliderMax = 0;
    double sliderPerRecordUnit = 0.0;

    // Hosts should show the range on a logarithmic scale.
    bool logarithmic = false;
};

// The stored parameters come first, in the order the parameter store is handed them; controls
// that only DAW formats have follow them.
inline constexpr ParameterRow kParameterTable[] = {
    {.name = "Rate",
     .symbol = "rate",
     .unit = "Hz",
     .kind = ControlKind::Real,
     .automatable = true,
     .min = 0.1,
     .max = 10.0,
     .defaultValue = 5.0,
     .storedName = L"Frequency",  // hundredths of a hertz
     .storedMin = 10,
     .storedMax = 1000,
     .fileDefault = 1000,
     .treeDefault = 500,
     .storedPerUnit = 100.0,
     .sliderMin = 1,  // tenths of a hertz
     .sliderMax = 100,
     .sliderPerRecordUnit = 10.0,
     .logarithmic = true},
    {.name = "Mix",
     .symbol = "mix",
     .unit = "%",                // the wet share; the record keeps the dry one, 1 - wet / 100
     .kind = ControlKind::Real,  // a preset stores whole percent; a DAW knob goes between
     .automatable = true,
     .min = 0.0,
     .max = 100.0,
     .defaultValue = 50.0,
     .storedName = L"Amplitude",  // the wet share in percent
     .storedMin = 0,
     .storedMax = 100,
     .fileDefault = 100,
     .treeDefault = 50,
     .storedPerUnit = 1.0,
     .sliderMin = 0,  // tenths of the wet share
     .sliderMax = 10,
     .sliderPerRecordUnit = 10.0},
    {.name = "Depth",
     .symbol = "depth",
     .unit = "",  // a control value; DelayGeometry.h maps it onto 1 to 100 ms of delay swing
     .kind = ControlKind::Real,  // a preset stores whole steps; a DAW knob goes between
     .automatable = true,
     .min = 1.0,
     .max = 100.0,
     .defaultValue = 50.0,
     .storedName = L"Depth",
     .storedMin = 1,
     .storedMax = 100,
     .fileDefault = 50,
     .treeDefault = 50,
     .storedPerUnit = 1.0,
     .sliderMin = 1,
     .sliderMax = 100,
     .sliderPerRecordUnit = 1.0},
    // The DAW formats' own controls (daw/DawProcessor.h says what each does).
    {.name = "Depth range",
     .symbol = "depth_range",
     .unit = "",  // on the depth's scale; it sets the centre delay and so the latency
     .kind = ControlKind::Real,
     .automatable = false,
     .min = 1.0,
     .max = 100.0,
     .defaultValue = 50.0},
    {.name = "Enabled",
     .symbol = "enabled",
     .unit = "",
     .kind = ControlKind::Toggle,
     .automatable = true,
     .min = 0.0,
     .max = 1.0,
     .defaultValue = 1.0},
    {.name = "Tempo sync",
     .symbol = "sync",
     .unit = "",
     .kind = ControlKind::Toggle,
     .automatable = true,
     .min = 0.0,
     .max = 1.0,
     .defaultValue = 0.0},
    {.name = "Note value",
     .symbol = "note_value",
     .unit = "",  // an index into the note values of daw/ControlInfo.h
     .kind = ControlKind::Choice,
     .automatable = true,
     .min = 0.0,
     .max = 17.0,
     .defaultValue = 2.0},
};

inline constexpr const ParameterRow& kRate = kParameterTable[0];
inline constexpr const ParameterRow& kMix = kParameterTable[1];
inline constexpr const ParameterRow& kDepth = kParameterTable[2];
inline constexpr const ParameterRow& kDepthRange = kParameterTable[3];
inline constexpr const ParameterRow& kEnabled = kParameterTable[4];
inline constexpr const ParameterRow& kSync = kParameterTable[5];
inline constexpr const ParameterRow& kNoteValue = kParameterTable[6];
// The depth range holds the depth: the two share one scale.
static_assert(kDepthRange.min == kDepth.min && kDepthRange.max == kDepth.max &&
              kDepthRange.defaultValue == kDepth.defaultValue);

// A preset keeps whole values of this row only (the mix and the depth; the rate keeps hundredths
// of a hertz), and so vibrato-host takes whole numbers only. A DAW control may still go between.
constexpr bool StoresWholeValues(const ParameterRow& row) {
    return row.storedName != nullptr && row.storedPerUnit == 1.0;
}

// How many rows, from the first, a preset stores; each is a "DWORD" to the parameter store.
inline constexpr size_t kStoredParameterCount = 3;
inline constexpr const wchar_t kStoredParameterTypes[] = L"DWORD DWORD DWORD";

// A stored row's control range and default are its stored ones in the control's unit, and its
// slider spans the same range.
constexpr bool StoredAndControlAgree(const ParameterRow& row) {
    return row.storedName != nullptr && row.min * row.storedPerUnit == row.storedMin &&
           row.max * row.storedPerUnit == row.storedMax &&
           row.defaultValue * row.storedPerUnit == row.treeDefault &&
           row.storedMin <= row.fileDefault && row.fileDefault <= row.storedMax &&
           row.storedMin <= row.treeDefault && row.treeDefault <= row.storedMax;
}
static_assert(StoredAndControlAgree(kRate) && StoredAndControlAgree(kMix) &&
              StoredAndControlAgree(kDepth));
static_assert(kRate.sliderMin / kRate.sliderPerRecordUnit == kRate.min &&
              kRate.sliderMax / kRate.sliderPerRecordUnit == kRate.max);
static_assert(kDepth.sliderMin == kDepth.min && kDepth.sliderMax == kDepth.max);
// The mix runs from all dry at 0 to all wet at its top, on the slider as in the stored value:
// the conversions between the wet share and the record's dry level rest on it.
static_assert(kMix.min == 0.0 && kMix.storedMin == 0 && kMix.storedMax == kMix.max);
static_assert(kMix.sliderMin == 0 && kMix.sliderMax == kMix.sliderPerRecordUnit);

}  // namespace vibrato
