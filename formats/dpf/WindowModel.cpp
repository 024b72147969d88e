// SPDX-License-Identifier: ISC
#include "formats/dpf/WindowModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "abi/DelayGeometry.h"

namespace vibrato::formats {
namespace {

using daw::ControlId;

const daw::ControlInfo& InfoOf(uint32_t index) {
    return daw::kControls[index];
}

// Key steps in the control's own units: the rate by tenths of a hertz as the dialog's slider
// moves, mix and depth by one, a page by ten lines.
double LineStep(ControlId id) {
    return id == ControlId::kRate ? 0.1 : 1.0;
}

// One decimal, then the unit, with a decimal point as the dialog shows it, whatever locale the
// host has set (printf's "%.1f" writes a comma under a German one).
std::string OneDecimal(double value, const char* unit) {
    char text[32];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    return std::string(text, error == std::errc() ? end : text) + ' ' + unit;
}

std::string Percent(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", value);
    return text;
}

}  // namespace

WindowModel::WindowModel() {
    daw::Controls defaults;
    for (uint32_t i = 0; i < kParameterCount; ++i) {
        values_[i] = ParameterValue(defaults, i);
    }
}

void WindowModel::SetValue(uint32_t index, float value) {
    if (index < kParameterCount) {
        daw::Controls controls;
        SetParameter(controls, index, value);
        values_[index] = ParameterValue(controls, index);
    }
}

bool WindowModel::IsSwitch(uint32_t index) const {
    return InfoOf(index).toggle;
}

double WindowModel::Position(uint32_t index) const {
    const daw::ControlInfo& info = InfoOf(index);
    const double value = values_[index];
    if (info.logarithmic) {
        return std::log(value / info.minimum) / std::log(info.maximum / info.minimum);
    }
    return (value - info.minimum) / (info.maximum - info.minimum);
}

float WindowModel::ValueAt(uint32_t index, double position) const {
    const daw::ControlInfo& info = InfoOf(index);
    position = std::clamp(position, 0.0, 1.0);
    double value = info.logarithmic ? info.minimum * std::pow(info.maximum / info.minimum, position)
                                    : info.minimum + position * (info.maximum - info.minimum);
    // A thumb lands on the steps the keys take: tenths of a hertz for the rate, whole units else.
    const double step = LineStep(info.id);
    value = std::round(value / step) * step;
    return static_cast<float>(std::clamp(value, double{info.minimum}, double{info.maximum}));
}

float WindowModel::Moved(uint32_t index, Move move) const {
    const daw::ControlInfo& info = InfoOf(index);
    if (info.toggle) {
        // Up or right switches on, down or left off; Home and End are the ends.
        const bool on = move == Move::kMore || move == Move::kPageMore || move == Move::kMaximum;
        return on ? 1.0f : 0.0f;
    }
    const double line = LineStep(info.id);
    const double page = info.id == ControlId::kNoteValue ? 6.0 : 10.0 * line;
    double value = values_[index];
    switch (move) {
        case Move::kMore:
            value = std::round(value / line) * line + line;
            break;
        case Move::kLess:
            value = std::round(value / line) * line - line;
            break;
        case Move::kPageMore:
            value = std::round(value / line) * line + page;
            break;
        case Move::kPageLess:
            value = std::round(value / line) * line - page;
            break;
        case Move::kMinimum:
            value = info.minimum;
            break;
        case Move::kMaximum:
            value = info.maximum;
            break;
    }
    return static_cast<float>(std::clamp(value, double{info.minimum}, double{info.maximum}));
}

std::string WindowModel::ValueText(uint32_t index) const {
    const daw::ControlInfo& info = InfoOf(index);
    const double value = values_[index];
    switch (info.id) {
        case ControlId::kRate:
            return OneDecimal(value, "Hz");
        case ControlId::kMix:
            return DryText() + " / " + WetText();
        case ControlId::kDepth:
        case ControlId::kDepthRange:
            return OneDecimal(ExponentialScale(value, 1.0, 100.0), "ms");
        case ControlId::kEnabled:  // the bypass: on bypasses
        case ControlId::kSync:
            return value >= 0.5 ? "On" : "Off";
        case ControlId::kNoteValue:
            return daw::kNoteValues[std::clamp(static_cast<int>(std::lround(value)), 0,
                                               daw::kNoteValueCount - 1)]
                .label;
    }
    return {};
}

std::string WindowModel::DryText() const {
    return Percent(100 - static_cast<int>(std::lround(values_[IndexOf(ControlId::kMix)])));
}

std::string WindowModel::WetText() const {
    return Percent(static_cast<int>(std::lround(values_[IndexOf(ControlId::kMix)])));
}

std::string WindowModel::Caption(uint32_t index) const {
    switch (InfoOf(index).id) {
        case ControlId::kRate:
            return captions_.frequency;
        case ControlId::kMix:
            return captions_.dry;
        case ControlId::kDepth:
            return captions_.depth;
        case ControlId::kEnabled:
            return "Bypass";
        default:
            return InfoOf(index).name;
    }
}

void WindowModel::FocusNext(bool backwards) {
    focus_ = backwards ? (focus_ + kParameterCount - 1) % kParameterCount
                       : (focus_ + 1) % kParameterCount;
}

}  // namespace vibrato::formats
