// SPDX-License-Identifier: ISC
// The class library's window procedure runs each message under the module state of the window's
// module: a handler reached from the host's message loop resolves resources through the language
// module as the module's entry points do. The module is a DLL of its own on the class library, as
// the plug-in is, on the real user32, with the German language module.
#include <gtest/gtest.h>

#include <string>

#include "module_state_probe.h"
#include "support/HostWindow.h"

namespace {

TEST(ModuleState, AMessageFromTheHostsLoopSeesTheLanguageModule) {
    testing_support::HostWindow host;
    ASSERT_NE(host.get(), nullptr);
    HWND probe = OpenProbeWindow(host.get(), GERMAN_DLL);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(std::wstring(ProbeEntryPointCaption()), L"Frequenz");

    // The host's own loop: nothing of the probe's module is on the stack when the message comes.
    ASSERT_TRUE(PostMessageW(probe, kReadCaptionMessage, 0, 0));
    PostQuitMessage(0);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    EXPECT_EQ(std::wstring(ProbeHandlerCaption()), L"Frequenz");
    CloseProbeWindow();
}

}  // namespace
