// SPDX-License-Identifier: ISC
// The C boundary through the loaded library: a null pointer argument is refused by every entry
// point with that entry point's failure result (an output through `out` then holds null), and
// nothing thrown inside reaches the host.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "params/ElementTree.h"
#include "support/LoadedPlugin.h"

namespace {

using testing_support::LoadedPlugin;

class Boundary : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(1, api.initialize(L"/nonexistent/preset.ini", L"Vibrato", nullptr, &record));
        ASSERT_NE(nullptr, record);
    }
    void TearDown() override {
        api.closeStream(record);
        api.free(record);
    }

    LoadedPlugin plugin;
    const testing_support::EntryPoints& api = plugin.api();
    EffectSettings* record = nullptr;
};

// Where an entry point would store a record; poisoned so that a call that leaves it alone shows.
EffectSettings* const kPoison = reinterpret_cast<EffectSettings*>(intptr_t{0x5A5A5A50});

TEST_F(Boundary, ANullArgumentIsRefusedWithTheEntryPointsFailureResult) {
    EffectSettings* out = kPoison;
    StreamFormat format{0, 44100};
    std::vector<float> samples(64);
    StreamBlock block{};
    block.channels.push_back(samples.data());
    block.frameCount = 64;
    block.framesRead = 77;
    enXml tree(L"Preset");
    const wchar_t* file = L"/nonexistent/preset.ini";
    struct Row {
        const char* call;
        std::function<intptr_t()> run;
        intptr_t failure;
        bool clearsOut;  // stores null through `out`
    };
    const Row rows[] = {
        {"PlugInInfo(null)", [&] { return intptr_t{api.plugInInfo(nullptr)}; }, 0, false},
        {"CopySettings(out, null)", [&] { return intptr_t{api.copySettings(&out, nullptr)}; }, 0,
         true},
        {"CopySettings(null, record)", [&] { return intptr_t{api.copySettings(nullptr, record)}; },
         0, false},
        {"OpenStream(null, format)", [&] { return intptr_t{api.openStream(nullptr, &format)}; }, 1,
         false},
        {"OpenStream(record, null)", [&] { return intptr_t{api.openStream(record, nullptr)}; }, 1,
         false},
        {"SetStreamCallBack(.., null)",
         [&] { return intptr_t{api.setStreamCallBack(nullptr, 0, nullptr)}; }, 0, false},
        {"ProcessStream(null, record)",
         [&] { return static_cast<intptr_t>(api.processStream(nullptr, record)); }, 0, false},
        {"ProcessStream(block, null)",
         [&] { return static_cast<intptr_t>(api.processStream(&block, nullptr)); }, 0, false},
        {"CloseStream(null)", [&] { return intptr_t{api.closeStream(nullptr)}; }, 0, false},
        {"Initialize(.., null)",
         [&] { return intptr_t{api.initialize(file, L"Vibrato", nullptr, nullptr)}; }, 0, false},
        {"LoadPreset(.., null)",
         [&] { return intptr_t{api.loadPreset(file, L"Vibrato", nullptr, nullptr)}; }, 0, false},
        {"InitializeXml(null, out)", [&] { return intptr_t{api.initializeXml(nullptr, &out)}; }, 0,
         true},
        {"InitializeXml(tree, null)", [&] { return intptr_t{api.initializeXml(&tree, nullptr)}; },
         0, false},
        {"SavePreset(.., null)",
         [&] { return intptr_t{api.savePreset(file, L"Vibrato", nullptr, nullptr)}; }, 0, false},
        {"SavePresetXml(null, record)",
         [&] { return intptr_t{api.savePresetXml(nullptr, record)}; }, 0, false},
        {"SavePresetXml(tree, null)", [&] { return intptr_t{api.savePresetXml(&tree, nullptr)}; },
         0, false},
        {"CreateSettingsWindow(.., null)",
         [&] { return reinterpret_cast<intptr_t>(api.createSettingsWindow(nullptr, nullptr)); }, 0,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        out = kPoison;
        EXPECT_EQ(row.failure, row.run());
        EXPECT_EQ(row.clearsOut ? nullptr : kPoison, out);
    }
    // The block that ProcessStream refused says so; the tree got no children.
    EXPECT_EQ(0u, block.framesRead);
    EXPECT_EQ(nullptr, tree.GetFirstChild());
    api.free(nullptr);  // harmless
}

#if !defined(_WIN32)
// With one C++ run-time in the process, an exception from the host's read callback reaches
// ProcessStream, which fails the call with its failure result and stays usable. (Plugin.dll carries
// its own run-time: there such an exception cannot pass the DLL's frames, see win_runtime_test.)
uint32_t Throw(intptr_t, StreamBlock*) {
    throw std::runtime_error("the host's source failed");
}

uint32_t Deliver(intptr_t, StreamBlock* block) {
    return static_cast<uint32_t>(block->frameCount);
}

TEST_F(Boundary, AnExceptionFromTheReadCallbackFailsTheCallAndGoesNoFurther) {
    StreamFormat format{0, 44100};
    ASSERT_EQ(0, api.openStream(record, &format));
    for (int32_t frames : {64, 4096, 10000}) {  // one call, and one sliced through the sub-block
        SCOPED_TRACE(frames);
        std::vector<float> samples(static_cast<size_t>(frames), 0.25f);
        StreamBlock block{};
        block.channels.push_back(samples.data());
        block.frameCount = frames;
        api.setStreamCallBack(&Throw, 0, record);
        EXPECT_EQ(0u, api.processStream(&block, record));
        api.setStreamCallBack(&Deliver, 0, record);
        EXPECT_EQ(static_cast<uint32_t>(frames), api.processStream(&block, record));
        EXPECT_EQ(static_cast<uint32_t>(frames), block.framesRead);
    }
}
#endif

}  // namespace
