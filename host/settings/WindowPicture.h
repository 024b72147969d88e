// SPDX-License-Identifier: ISC
// A window and its descendants drawn as lines of text, one character cell per average character
// of a dialog's font, for a terminal or a plain text file.
//
// What is drawn, each control at its own rectangle scaled to cells: static texts (left, centred
// or right aligned, mnemonic ampersands removed, cut to the control's width), group boxes as a
// frame of + - | with the caption in the top edge, push buttons as [text], trackbars as a channel
// of '-' with the thumb '#' where the trackbar itself places it; the focused trackbar has '>' and
// '<' at its ends. Texts sit on the row of their first line, trackbars on their middle row.
// Hidden windows are left out, so is the root itself, and a dialog's own window draws nothing.
// Everything is plain ASCII except the controls' own texts, which are drawn as they are: one cell
// per character, two for a wide one (CJK, most emoji), none for a combining mark.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace host::settings {

// The size of one character cell in pixels.
struct CellSize {
    int width = 0;
    int height = 0;
};

// One average character of the dialog's font: 4 by 8 dialog units.
CellSize DialogCellSize(HWND dialog);

// The second cell of a wide character in a picture's lines; Shown() leaves it out.
inline constexpr wchar_t kContinuation = L'\0';

struct WindowPicture {
    std::vector<std::wstring> lines;  // one character per cell, all of the same width
    // The cells of the control that has the keyboard focus, if it is drawn (row -1: none).
    int focusRow = -1;
    int focusColumn = 0;
    int focusLength = 0;

    int columns() const { return lines.empty() ? 0 : static_cast<int>(lines.front().size()); }
    int rows() const { return static_cast<int>(lines.size()); }
};

// Draws what `root` contains, as the windows are now, in cells of `cell` pixels. The picture is
// as large as the root's client area.
WindowPicture DrawWindows(HWND root, CellSize cell);

// Cells as the text a terminal is sent for them.
std::wstring Shown(std::wstring_view cells);

// The picture's lines, each ended by a newline, without trailing blanks.
std::wstring PlainText(const WindowPicture& picture);

}  // namespace host::settings
