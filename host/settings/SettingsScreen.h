// SPDX-License-Identifier: ISC
// The terminal screen of `vibrato-host settings`: a title, the settings window as a picture, the
// keys, and a status line. Drawn whole each time, with cursor addressing and line erasing only,
// so that any terminal of at least 80 by 24 characters shows it.
#pragma once

#include <string>

#include "host/settings/Terminal.h"
#include "host/settings/WindowPicture.h"

namespace host::settings {

constexpr int kMinColumns = 80;
constexpr int kMinRows = 24;

struct ScreenTexts {
    std::wstring title;
    std::wstring saving;  // where changes go
    std::wstring status;  // what happened last
};

// Whether the terminal is large enough to show the screen with `picture`.
bool Fits(const WindowPicture& picture, TerminalSize size);

// The bytes that draw the screen on a terminal of `size`: the window with its focused control in
// reverse video, or, when the terminal is smaller than 80 by 24 or than the screen needs, a
// message that says so.
std::string DrawScreen(const WindowPicture& picture, const ScreenTexts& texts, TerminalSize size);

}  // namespace host::settings
