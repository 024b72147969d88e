// SPDX-License-Identifier: ISC
// What the settings window shows and how its keys move it, apart from any drawing: one row per
// DAW control, each with its caption, its value, its position along a slider (0 to 1) and the
// texts beside it. The texts of Frequency, Dry/Wet and Depth are the settings dialog's ("2.5 Hz",
// "100%" and "0%", "9.8 ms"). It holds no reference to the plug-in: the window hands every change
// to the host and takes the host's values back through SetValue.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "formats/dpf/Parameters.h"

namespace vibrato::formats {

// The captions that a language module may translate (the settings dialog's four); the other
// rows are captioned with their control's name.
struct Captions {
    std::string frequency = "Frequency";
    std::string depth = "Depth";
    std::string dry = "Dry:";
    std::string wet = "Wet:";
};

// The keys a row answers: a step, a page of ten steps, or either end of its range.
enum class Move { kLess, kMore, kPageLess, kPageMore, kMinimum, kMaximum };

class WindowModel {
  public:
    WindowModel();

    // The host's value of parameter `index` (automation, a loaded session, the window's own
    // change coming back).
    void SetValue(uint32_t index, float value);
    float Value(uint32_t index) const { return values_[index]; }

    // A slider's thumb position, 0 at the left end, 1 at the right; the rate is logarithmic.
    double Position(uint32_t index) const;
    // The value at a thumb position (clamped to 0..1), in whole steps where the control has them.
    float ValueAt(uint32_t index, double position) const;
    // The value that a key would give the row.
    float Moved(uint32_t index, Move move) const;

    // The text beside a row: "2.5 Hz", "9.8 ms", "On"/"Off", "1/4T"; the mix row has two.
    std::string ValueText(uint32_t index) const;
    std::string DryText() const;
    std::string WetText() const;
    // The row's caption; the mix row's is "Dry:", and "Wet:" stands on its other side.
    std::string Caption(uint32_t index) const;
    const std::string& WetCaption() const { return captions_.wet; }

    bool IsSwitch(uint32_t index) const;
    void SetCaptions(const Captions& captions) { captions_ = captions; }

    // Keyboard focus, a row index; Tab and Shift+Tab go round.
    uint32_t Focus() const { return focus_; }
    void FocusNext(bool backwards);
    void SetFocus(uint32_t index) { focus_ = index < kParameterCount ? index : focus_; }

  private:
    std::array<float, kParameterCount> values_{};
    Captions captions_;
    uint32_t focus_ = 0;
};

}  // namespace vibrato::formats
