// SPDX-License-Identifier: ISC
#include "host/settings/SettingsScreen.h"

#include <algorithm>
#include <vector>

#include "host/Text.h"
#include "host/settings/DisplayWidth.h"

namespace host::settings {

namespace {

constexpr char kReverse[] = "\x1b[7m";
constexpr char kNormal[] = "\x1b[27m";
constexpr const wchar_t* kKeys[] = {
    L"Tab, Shift+Tab     next, previous slider          q, Esc     close",
    L"Left, Right, Up, Down   step     PgUp, PgDn   page     Home, End   ends",
};
constexpr int kMargin = 2;  // columns left free on either side of the window and the texts

// Rows: title, saving, blank, the window, blank, the keys, blank, status.
int RowsNeeded(const WindowPicture& picture) {
    return std::max(kMinRows, 3 + picture.rows() + 1 + static_cast<int>(std::size(kKeys)) + 2);
}

// Cursor to the start of `row` (counted from 0), the text, the rest of the line erased.
void Line(std::string& out, int row, const std::string& text) {
    out += "\x1b[" + std::to_string(row + 1) + ";1H" + text + "\x1b[K";
}

std::string Indented(std::wstring_view text, int columns) {
    return std::string(kMargin, ' ') + Utf8FromWide(CutToColumns(text, columns - 2 * kMargin));
}

std::string WindowLine(const WindowPicture& picture, int row, int indent) {
    const std::wstring& line = picture.lines[static_cast<size_t>(row)];
    std::string out(static_cast<size_t>(indent), ' ');
    const auto shown = [&line](size_t begin, size_t end) {
        return Utf8FromWide(Shown(std::wstring_view(line).substr(begin, end - begin)));
    };
    if (row != picture.focusRow || picture.focusLength <= 0) return out + shown(0, line.size());
    const size_t begin = static_cast<size_t>(std::clamp<int>(picture.focusColumn, 0, line.size()));
    const size_t end = std::min(line.size(), begin + static_cast<size_t>(picture.focusLength));
    return out + shown(0, begin) + kReverse + shown(begin, end) + kNormal + shown(end, line.size());
}

int ColumnsNeeded(const WindowPicture& picture) {
    return std::max(kMinColumns, picture.columns() + 2 * kMargin);
}

// `text` broken at blanks into lines of at most `columns` columns; a word longer than a line is
// cut.
std::vector<std::wstring> Wrapped(const std::wstring& text, int columns) {
    std::vector<std::wstring> lines;
    std::wstring line;
    size_t at = 0;
    while (at < text.size()) {
        const size_t blank = std::min(text.find(L' ', at), text.size());
        std::wstring word = text.substr(at, blank - at);
        at = blank + 1;
        const std::wstring joined = line.empty() ? word : line + L' ' + word;
        if (Columns(joined) <= columns) {
            line = joined;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line = CutToColumns(word, columns);
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string TooSmall(TerminalSize size, int columnsNeeded, int rowsNeeded) {
    const std::wstring paragraphs[] = {
        L"The terminal is " + std::to_wstring(size.columns) + L" by " + std::to_wstring(size.rows) +
            L" characters;",
        L"the settings window needs at least " + std::to_wstring(columnsNeeded) + L" by " +
            std::to_wstring(rowsNeeded) + L".",
        L"Enlarge the terminal, or press q to close.",
    };
    std::vector<std::wstring> lines;
    for (const std::wstring& paragraph : paragraphs) {
        for (std::wstring& line : Wrapped(paragraph, size.columns)) lines.push_back(line);
    }
    // On a terminal of few rows the way out matters most: the last lines are kept.
    const size_t rows = static_cast<size_t>(std::max(size.rows, 1));
    if (lines.size() > rows) lines.erase(lines.begin(), lines.end() - static_cast<long>(rows));
    std::string out;
    int row = 0;
    for (const std::wstring& line : lines) Line(out, row++, Utf8FromWide(line));
    return out + "\x1b[J";
}

}  // namespace

bool Fits(const WindowPicture& picture, TerminalSize size) {
    return size.columns >= ColumnsNeeded(picture) && size.rows >= RowsNeeded(picture);
}

std::string DrawScreen(const WindowPicture& picture, const ScreenTexts& texts, TerminalSize size) {
    if (!Fits(picture, size)) return TooSmall(size, ColumnsNeeded(picture), RowsNeeded(picture));
    std::string out;
    int row = 0;
    Line(out, row++, Indented(texts.title, size.columns));
    Line(out, row++, Indented(texts.saving, size.columns));
    Line(out, row++, "");
    const int indent = (size.columns - picture.columns()) / 2;
    for (int i = 0; i < picture.rows(); ++i) Line(out, row++, WindowLine(picture, i, indent));
    Line(out, row++, "");
    for (const wchar_t* keys : kKeys) Line(out, row++, Indented(keys, size.columns));
    Line(out, row++, "");
    Line(out, row++, Indented(texts.status, size.columns));
    return out + "\x1b[J";
}

}  // namespace host::settings
