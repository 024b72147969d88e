// SPDX-License-Identifier: ISC
// The settings window apart from its drawing: the texts beside the sliders are the settings
// dialog's for the same values, the keys step as the window's help says, the thumb positions map
// back to the values they show, and the parameters' numbers and values are the controls'.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "formats/dpf/Parameters.h"
#include "formats/dpf/WindowModel.h"

namespace {

using vibrato::daw::ControlId;
using vibrato::formats::IndexOf;
using vibrato::formats::kParameterCount;
using vibrato::formats::Move;
using vibrato::formats::WindowModel;

const uint32_t kRate = IndexOf(ControlId::kRate);
const uint32_t kMix = IndexOf(ControlId::kMix);
const uint32_t kDepth = IndexOf(ControlId::kDepth);
const uint32_t kBypass = IndexOf(ControlId::kEnabled);
const uint32_t kNote = IndexOf(ControlId::kNoteValue);

// The dialog's labels for its slider positions (rate in tenths, mix in tenths of wet, depth),
// as its tests have them, against the window's for the same values.
void ExpectTheDialogsLabels() {
    struct Row {
        float rateHz, mix, depth;
        const char *rate, *dry, *wet, *depthText;
    };
    const Row rows[] = {
        {2.5f, 0.0f, 50.0f, "2.5 Hz", "100%", "0%", "9.8 ms"},
        {0.1f, 100.0f, 1.0f, "0.1 Hz", "0%", "100%", "1.0 ms"},
        {10.0f, 30.0f, 100.0f, "10.0 Hz", "70%", "30%", "100.0 ms"},
        {2.3f, 70.0f, 30.0f, "2.3 Hz", "30%", "70%", "3.9 ms"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rate);
        WindowModel model;
        model.SetValue(kRate, row.rateHz);
        model.SetValue(kMix, row.mix);
        model.SetValue(kDepth, row.depth);
        EXPECT_EQ(model.ValueText(kRate), row.rate);
        EXPECT_EQ(model.DryText(), row.dry);
        EXPECT_EQ(model.WetText(), row.wet);
        EXPECT_EQ(model.ValueText(kDepth), row.depthText);
    }
}

TEST(WindowModel, LabelsAreTheDialogsTexts) {
    ExpectTheDialogsLabels();
}

// A host whose locale writes decimals with a comma (setlocale(LC_ALL, "") on a German desktop)
// shows the same labels as the dialog.
TEST(WindowModel, LabelsAreTheDialogsTextsInADecimalCommaLocale) {
    if (std::setlocale(LC_ALL, DECIMAL_COMMA_LOCALE) == nullptr) {
        GTEST_SKIP() << "no locale " DECIMAL_COMMA_LOCALE " (built from Debian's locales package)";
    }
    ExpectTheDialogsLabels();
    std::setlocale(LC_ALL, "C");
}

TEST(WindowModel, KeysStepTheFocusedControl) {
    struct Row {
        const char* name;
        uint32_t index;
        float from;
        Move move;
        float to;
    };
    const Row rows[] = {
        {"rate up a tenth", kRate, 2.5f, Move::kMore, 2.6f},
        {"rate down a page", kRate, 2.5f, Move::kPageLess, 1.5f},
        {"rate stops at its top", kRate, 9.95f, Move::kMore, 10.0f},
        {"rate Home", kRate, 2.5f, Move::kMinimum, 0.1f},
        {"mix down one", kMix, 50.0f, Move::kLess, 49.0f},
        {"mix stops at 0", kMix, 5.0f, Move::kPageLess, 0.0f},
        {"depth End", kDepth, 50.0f, Move::kMaximum, 100.0f},
        {"bypass on", kBypass, 0.0f, Move::kMore, 1.0f},
        {"bypass off", kBypass, 1.0f, Move::kLess, 0.0f},
        {"note value steps one", kNote, 2.0f, Move::kMore, 3.0f},
        {"note value stops at the last", kNote, 15.0f, Move::kPageMore, 17.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WindowModel model;
        model.SetValue(row.index, row.from);
        EXPECT_NEAR(model.Moved(row.index, row.move), row.to, 1e-5);
    }
}

TEST(WindowModel, ThumbPositionsGiveBackTheirValues) {
    WindowModel model;
    // The rate is logarithmic: 1 Hz sits in the middle of 0.1 to 10.
    model.SetValue(kRate, 1.0f);
    EXPECT_NEAR(model.Position(kRate), 0.5, 1e-6);
    EXPECT_FLOAT_EQ(model.ValueAt(kRate, 0.5), 1.0f);
    EXPECT_FLOAT_EQ(model.ValueAt(kRate, -3.0), 0.1f);
    EXPECT_FLOAT_EQ(model.ValueAt(kRate, 7.0), 10.0f);
    for (float mix : {0.0f, 1.0f, 37.0f, 100.0f}) {
        model.SetValue(kMix, mix);
        EXPECT_FLOAT_EQ(model.ValueAt(kMix, model.Position(kMix)), mix) << mix;
    }
    // A thumb between steps lands on one: whole percents, tenths of a hertz.
    EXPECT_FLOAT_EQ(model.ValueAt(kMix, 0.374), 37.0f);
    EXPECT_FLOAT_EQ(model.ValueAt(kRate, 0.51), 1.0f);  // 1.047 Hz
    EXPECT_FLOAT_EQ(model.ValueAt(kRate, 0.6), 1.6f);   // 1.585 Hz
}

TEST(WindowModel, TabGoesRoundTheRows) {
    WindowModel model;
    EXPECT_EQ(model.Focus(), 0u);
    model.FocusNext(true);
    EXPECT_EQ(model.Focus(), kParameterCount - 1);
    model.FocusNext(false);
    model.FocusNext(false);
    EXPECT_EQ(model.Focus(), 1u);
}

TEST(Parameters, ValuesAreTheControlsWithTheBypassInverted) {
    vibrato::daw::Controls controls;
    vibrato::formats::SetParameter(controls, kBypass, 1.0f);
    EXPECT_FALSE(controls.enabled);
    EXPECT_EQ(vibrato::formats::ParameterValue(controls, kBypass), 1.0f);
    vibrato::formats::SetParameter(controls, kBypass, NAN);
    EXPECT_TRUE(controls.enabled);
    EXPECT_EQ(vibrato::formats::ParameterValue(controls, kBypass), 0.0f);

    vibrato::formats::SetParameter(controls, kRate, 50.0f);
    EXPECT_EQ(controls.rateHz, 10.0f);
    vibrato::formats::SetParameter(controls, kDepth, NAN);
    EXPECT_EQ(controls.depth, vibrato::daw::Info(ControlId::kDepth).defaultValue);
    vibrato::formats::SetParameter(controls, kNote, 4.6f);
    EXPECT_EQ(controls.noteValue, 5);
    vibrato::formats::SetParameter(controls, IndexOf(ControlId::kDepthRange), 64.0f);
    EXPECT_EQ(vibrato::formats::ParameterValue(controls, IndexOf(ControlId::kDepthRange)), 64.0f);
    // Every parameter reads back as the control's default on a fresh set of controls.
    const vibrato::daw::Controls defaults;
    for (uint32_t i = 0; i < kParameterCount; ++i) {
        const float expected = i == kBypass ? 0.0f : vibrato::daw::kControls[i].defaultValue;
        EXPECT_EQ(vibrato::formats::ParameterValue(defaults, i), expected) << i;
    }
}

}  // namespace
