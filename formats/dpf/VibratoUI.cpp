// SPDX-License-Identifier: ISC
// The settings window of the VST3 and CLAP plug-ins and the JACK program: one row per control,
// drawn with NanoVG at the host's scale. A slider moved with the mouse or the keyboard goes to the
// host (which passes it to the plug-in and records it as automation); the host's changes come
// back through parameterChanged and move the slider.
//
// Keys: Tab and Shift+Tab move between the rows; Left/Down and Right/Up move the focused slider by
// a step (0.1 Hz, 1 % or 1), Page Down/Up by ten, Home and End to the ends; Space flips a switch.
#include "DistrhoUI.hpp"
#include "formats/dpf/Captions.h"
#include "formats/dpf/WindowModel.h"

START_NAMESPACE_DISTRHO

namespace {

using vibrato::formats::kParameterCount;
using vibrato::formats::Move;

// The layout at a scale of 1, in the units of DISTRHO_UI_DEFAULT_WIDTH and _HEIGHT.
constexpr float kMargin = 12.0f;
constexpr float kRowHeight = 32.0f;
constexpr float kCaptionRight = 132.0f;  // captions end here, right-aligned
constexpr float kSliderLeft = 142.0f;
constexpr float kSliderRight = 362.0f;
constexpr float kValueLeft = 372.0f;
constexpr float kThumbWidth = 10.0f;
constexpr float kFontSize = 14.0f;

class VibratoUI final : public UI {
  public:
    // DGL scales the window, the drawing and the mouse's positions by the host's scale factor
    // (or DPF_SCALE_FACTOR): everything here is in the units of the layout above.
    VibratoUI() : UI(DISTRHO_UI_DEFAULT_WIDTH, DISTRHO_UI_DEFAULT_HEIGHT, true) {
        loadSharedResources();
        model_.SetCaptions(vibrato::formats::LoadCaptions());
    }

  protected:
    void parameterChanged(uint32_t index, float value) override {
        model_.SetValue(index, value);
        repaint();
    }

    // The plug-in keeps no state besides its parameters.
    void stateChanged(const char*, const char*) override {}

    void onNanoDisplay() override {
        beginPath();
        rect(0, 0, DISTRHO_UI_DEFAULT_WIDTH, DISTRHO_UI_DEFAULT_HEIGHT);
        fillColor(236, 236, 236);
        fill();
        fontFace(NANOVG_DEJAVU_SANS_TTF);
        fontSize(kFontSize);
        for (uint32_t row = 0; row < kParameterCount; ++row) {
            DrawRow(row);
        }
    }

    bool onKeyboard(const KeyboardEvent& event) override {
        if (!event.press) {
            return false;
        }
        const uint32_t row = model_.Focus();
        switch (event.key) {
            case '\t':
                model_.FocusNext((event.mod & kModifierShift) != 0);
                repaint();
                return true;
            case kKeyLeft:
            case kKeyDown:
                Change(row, model_.Moved(row, Move::kLess));
                return true;
            case kKeyRight:
            case kKeyUp:
                Change(row, model_.Moved(row, Move::kMore));
                return true;
            case kKeyPageDown:
                Change(row, model_.Moved(row, Move::kPageLess));
                return true;
            case kKeyPageUp:
                Change(row, model_.Moved(row, Move::kPageMore));
                return true;
            case kKeyHome:
                Change(row, model_.Moved(row, Move::kMinimum));
                return true;
            case kKeyEnd:
                Change(row, model_.Moved(row, Move::kMaximum));
                return true;
            case ' ':
                if (model_.IsSwitch(row)) {
                    Change(row, model_.Value(row) >= 0.5f ? 0.0f : 1.0f);
                    return true;
                }
                return false;
            default:
                return false;
        }
    }

    bool onMouse(const MouseEvent& event) override {
        if (event.button != 1) {
            return false;
        }
        const double x = event.pos.getX();
        const double y = event.pos.getY();
        if (!event.press) {
            if (dragging_ >= 0) {
                editParameter(static_cast<uint32_t>(dragging_), false);
                dragging_ = -1;
            }
            return true;
        }
        const int row = static_cast<int>((y - kMargin) / kRowHeight);
        if (row < 0 || row >= static_cast<int>(kParameterCount) || x < kSliderLeft - kThumbWidth ||
            x > kSliderRight + kThumbWidth) {
            return false;
        }
        const uint32_t index = static_cast<uint32_t>(row);
        model_.SetFocus(index);
        if (model_.IsSwitch(index)) {
            Change(index, model_.Value(index) >= 0.5f ? 0.0f : 1.0f);
            return true;
        }
        dragging_ = row;
        editParameter(index, true);
        Send(index, model_.ValueAt(index, PositionOf(x)));
        return true;
    }

    bool onMotion(const MotionEvent& event) override {
        if (dragging_ < 0) {
            return false;
        }
        const uint32_t index = static_cast<uint32_t>(dragging_);
        Send(index, model_.ValueAt(index, PositionOf(event.pos.getX())));
        return true;
    }

  private:
    static double PositionOf(double x) { return (x - kSliderLeft) / (kSliderRight - kSliderLeft); }

    // A whole gesture (a key press, a click on a switch): begin, value, end.
    void Change(uint32_t index, float value) {
        editParameter(index, true);
        Send(index, value);
        editParameter(index, false);
    }

    void Send(uint32_t index, float value) {
        if (value != model_.Value(index)) {
            setParameterValue(index, value);
            model_.SetValue(index, value);
        }
        repaint();
    }

    void DrawRow(uint32_t row) {
        const float top = kMargin + static_cast<float>(row) * kRowHeight;
        const float middle = top + kRowHeight * 0.5f;
        const bool mix = vibrato::formats::ControlOf(row) == vibrato::daw::ControlId::kMix;

        fillColor(20, 20, 20);
        textAlign(ALIGN_RIGHT | ALIGN_MIDDLE);
        if (mix) {
            // The dialog's Dry/Wet row: "Dry:" and the dry share left of the slider, "Wet:" and
            // the wet share right of it.
            text(kCaptionRight, middle, model_.DryText().c_str(), nullptr);
            text(kCaptionRight - 44.0f, middle, model_.Caption(row).c_str(), nullptr);
        } else {
            text(kCaptionRight, middle, model_.Caption(row).c_str(), nullptr);
        }

        if (model_.IsSwitch(row)) {
            DrawSwitch(row, middle);
        } else {
            DrawSlider(row, middle);
        }

        textAlign(ALIGN_LEFT | ALIGN_MIDDLE);
        fillColor(20, 20, 20);
        if (mix) {
            text(kValueLeft, middle, model_.WetCaption().c_str(), nullptr);
            text(kValueLeft + 50.0f, middle, model_.WetText().c_str(), nullptr);
        } else {
            text(kValueLeft, middle, model_.ValueText(row).c_str(), nullptr);
        }
    }

    void DrawSlider(uint32_t row, float middle) {
        beginPath();
        roundedRect(kSliderLeft, middle - 2.0f, kSliderRight - kSliderLeft, 4.0f, 2.0f);
        fillColor(150, 150, 150);
        fill();
        const float x =
            kSliderLeft + static_cast<float>(model_.Position(row)) * (kSliderRight - kSliderLeft);
        beginPath();
        roundedRect(x - kThumbWidth * 0.5f, middle - 9.0f, kThumbWidth, 18.0f, 2.0f);
        fillColor(model_.Focus() == row ? Color(40, 100, 200) : Color(90, 90, 90));
        fill();
        DrawFocus(row, kSliderLeft - kThumbWidth * 0.6f, middle,
                  kSliderRight - kSliderLeft + 1.2f * kThumbWidth);
    }

    void DrawSwitch(uint32_t row, float middle) {
        const bool on = model_.Value(row) >= 0.5f;
        beginPath();
        roundedRect(kSliderLeft, middle - 9.0f, 36.0f, 18.0f, 9.0f);
        fillColor(on ? Color(40, 100, 200) : Color(170, 170, 170));
        fill();
        beginPath();
        circle(kSliderLeft + (on ? 27.0f : 9.0f), middle, 7.0f);
        fillColor(250, 250, 250);
        fill();
        DrawFocus(row, kSliderLeft - 4.0f, middle, 44.0f);
    }

    void DrawFocus(uint32_t row, float left, float middle, float width) {
        if (model_.Focus() != row) {
            return;
        }
        beginPath();
        rect(left, middle - kRowHeight * 0.5f + 2.0f, width, kRowHeight - 4.0f);
        strokeColor(40, 100, 200);
        strokeWidth(1.0f);
        stroke();
    }

    vibrato::formats::WindowModel model_;
    int dragging_ = -1;  // the row whose slider the mouse holds, -1 for none

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VibratoUI)
};

}  // namespace

UI* createUI() {
    return new VibratoUI();
}

END_NAMESPACE_DISTRHO
