// SPDX-License-Identifier: ISC
// The description, copy and free entry points and the stream's open/close cycle, through the
// loaded library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/LoadedPlugin.h"

namespace {

using testing_support::LoadedPlugin;

class EntryPoints : public ::testing::Test {
  protected:
    EffectSettings* NewRecord() {
        EffectSettings* record = nullptr;
        EXPECT_EQ(1, api.initialize(L"/nonexistent/preset.ini", L"Vibrato", nullptr, &record));
        EXPECT_NE(nullptr, record);
        return record;
    }

    LoadedPlugin plugin;
    const testing_support::EntryPoints& api = plugin.api();
};

TEST_F(EntryPoints, PlugInInfoFillsTheDescriptorOfTheRightSizeOnly) {
    PlugInDescriptor descriptor;
    std::memset(&descriptor, 0xAB, sizeof descriptor);
    descriptor.size = sizeof(PlugInDescriptor);
    ASSERT_EQ(1, api.plugInInfo(&descriptor));
    EXPECT_EQ(0u, descriptor.reservedWord);
    EXPECT_EQ(std::wstring(L"Vibrato"), descriptor.effectName);
    EXPECT_EQ(std::wstring(L"Kelvora Ltd (CY)"), descriptor.vendorName);
    EXPECT_EQ(0x00050000u, descriptor.version);
    EXPECT_EQ(2u, descriptor.typeCode);

    constexpr uint32_t kSize = sizeof(PlugInDescriptor);
    // 24, the host's 32-bit size, is wrong for the 64-bit record.
    for (uint32_t size : {0u, kSize == 24 ? 32u : 24u, kSize - 1, kSize + 1, 0xFFFFFFFFu}) {
        PlugInDescriptor wrong;
        std::memset(&wrong, 0xAB, sizeof wrong);
        wrong.size = size;
        PlugInDescriptor before = wrong;
        EXPECT_EQ(0, api.plugInInfo(&wrong)) << "size " << size;
        EXPECT_EQ(0, std::memcmp(&before, &wrong, sizeof wrong)) << "size " << size;
    }
}

// A record as the plug-in creates it: the given parameters, no stream, no callback.
void ExpectNewRecord(const EffectSettings* record, double frequency, double dryLevel,
                     int32_t depth) {
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(frequency, record->frequency);
    EXPECT_EQ(dryLevel, record->dryLevel);
    EXPECT_EQ(depth, record->depth);
    EXPECT_EQ(0, record->sampleRate);
    for (float* slot : record->history) EXPECT_EQ(nullptr, slot);
    EXPECT_EQ(0.0, record->lfoPhase);
    EXPECT_EQ(0, record->framesProcessed);
    EXPECT_EQ(nullptr, record->readCallback);
    EXPECT_EQ(0, record->callbackContext);
}

uint32_t SilentCallback(intptr_t, StreamBlock* block) {
    return static_cast<uint32_t>(block->frameCount);
}

TEST_F(EntryPoints, CopyOfAnOpenInstanceHasItsParametersAndNothingElse) {
    EffectSettings* source = NewRecord();
    source->frequency = 3.25;
    source->dryLevel = 0.125;
    source->depth = 77;
    const StreamFormat format{0, 48000};
    ASSERT_EQ(0, api.openStream(source, &format));
    ASSERT_EQ(1, api.setStreamCallBack(&SilentCallback, 1234, source));
    const EffectSettings sourceBefore = *source;

    EffectSettings* copy = nullptr;
    ASSERT_EQ(1, api.copySettings(&copy, source));
    ExpectNewRecord(copy, 3.25, 0.125, 77);
    EXPECT_EQ(0, std::memcmp(&sourceBefore, source, sizeof *source));

    // The copy is independent: freeing it leaves the source's stream working.
    api.free(copy);
    std::vector<float> samples(256, 0.5f);
    StreamBlock block{7, {samples.data()}, 256, 0, 0};
    EXPECT_EQ(256u, api.processStream(&block, source));
    EXPECT_EQ(1, api.closeStream(source));
    api.free(source);
}

TEST_F(EntryPoints, OpenStreamStartsAfreshAndCloseReleasesEverySlot) {
    EffectSettings* record = NewRecord();
    const StreamFormat format{0, 44100};
    ASSERT_EQ(0, api.openStream(record, &format));
    EXPECT_EQ(44100, record->sampleRate);
    for (float* slot : record->history) {
        ASSERT_NE(nullptr, slot);
        for (int i = 0; i < 40000; i += 997) EXPECT_EQ(0.0f, slot[i]);
    }

    ASSERT_EQ(1, api.setStreamCallBack(&SilentCallback, 0, record));
    std::vector<float> samples(1000, 1.0f);
    StreamBlock block{0, {samples.data()}, 1000, 0, 0};
    api.processStream(&block, record);
    ASSERT_NE(0.0, record->lfoPhase);
    ASSERT_EQ(1000, record->framesProcessed);

    // Opening again (without closing) releases the old buffers (the sanitizer build sees a leak
    // otherwise) and starts from zeroed history, phase 0 and no frames.
    ASSERT_EQ(0, api.openStream(record, &format));
    EXPECT_EQ(0.0, record->lfoPhase);
    EXPECT_EQ(0, record->framesProcessed);
    for (float* slot : record->history) EXPECT_EQ(0.0f, slot[39999]);

    EXPECT_EQ(1, api.closeStream(record));
    for (float* slot : record->history) EXPECT_EQ(nullptr, slot);
    EXPECT_EQ(44100, record->sampleRate) << "closing changes only the history slots";
    EXPECT_EQ(1, api.closeStream(record)) << "closing twice is harmless";
    api.free(record);
}

TEST_F(EntryPoints, OpenStreamRefusesRatesTheHistoryCannotServe) {
    EffectSettings* record = NewRecord();
    // 40000 samples must hold a 4096-frame block plus the longest delay (100 ms at depth 100),
    // which holds up to about 359 kHz.
    for (int32_t rate : {0, -1, -44100, 360000, 384000, 2147483647}) {
        const StreamFormat format{0, rate};
        EXPECT_NE(0, api.openStream(record, &format)) << "rate " << rate;
        for (float* slot : record->history) EXPECT_EQ(nullptr, slot) << "rate " << rate;
    }
    // A refused open of an open instance leaves it closed, its buffers released.
    const StreamFormat good{0, 96000};
    ASSERT_EQ(0, api.openStream(record, &good));
    const StreamFormat bad{0, 0};
    EXPECT_NE(0, api.openStream(record, &bad));
    for (float* slot : record->history) EXPECT_EQ(nullptr, slot);
    for (int32_t rate : {1, 8000, 192000, 352800}) {
        const StreamFormat format{0, rate};
        EXPECT_EQ(0, api.openStream(record, &format)) << "rate " << rate;
    }
    api.closeStream(record);
    api.free(record);
}

TEST_F(EntryPoints, InitializeAndLoadPresetGiveTheFileDefaultsWithoutAPreset) {
    for (auto entry : {api.initialize, api.loadPreset}) {
        EffectSettings* record = nullptr;
        ASSERT_EQ(1, entry(L"/nonexistent/folder/preset.ini", L"Vibrato", nullptr, &record));
        ExpectNewRecord(record, 10.0, 0.0, 50);
        api.free(record);
    }
}

}  // namespace
