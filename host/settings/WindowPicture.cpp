// SPDX-License-Identifier: ISC
#include "host/settings/WindowPicture.h"

#include <commctrl.h>
#include <wctype.h>

#include <algorithm>

#include "host/settings/DisplayWidth.h"
#include "winapi/display.h"

namespace host::settings {

namespace {

bool SameClass(const std::wstring& className, const wchar_t* wanted) {
    return std::equal(className.begin(), className.end(), wanted, wanted + wcslen(wanted),
                      [](wchar_t a, wchar_t b) { return towlower(a) == towlower(b); });
}

// The text a static control or a button shows: "&x" underlines x, "&&" is one ampersand.
std::wstring ShownText(const std::wstring& text, bool prefixes) {
    if (!prefixes) return text;
    std::wstring shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

// Cells of the picture, clipped at its edges. A wide character takes its cell and the next,
// which holds kContinuation; overwriting either half blanks the other.
class Canvas {
  public:
    Canvas(int columns, int rows)
        : lines_(static_cast<size_t>(std::max(rows, 0)),
                 std::wstring(static_cast<size_t>(std::max(columns, 0)), L' ')) {}

    // Puts `c` at the cell and returns the columns it took (0 when it did not fit).
    int Put(int row, int column, wchar_t c) {
        int width = CellWidth(c);
        if (width < 0) c = L'?', width = 1;
        if (width == 0) return 0;  // a combining mark has no cell of its own
        if (!Inside(row, column) || !Inside(row, column + width - 1)) return 0;
        std::wstring& line = lines_[static_cast<size_t>(row)];
        Clear(line, column);
        if (width == 2) Clear(line, column + 1);
        line[static_cast<size_t>(column)] = c;
        if (width == 2) line[static_cast<size_t>(column) + 1] = kContinuation;
        return width;
    }
    void Text(int row, int column, std::wstring_view text) {
        for (const wchar_t c : text) {
            const int width = CellWidth(c);
            Put(row, column, c);
            column += width < 0 ? 1 : width;
        }
    }
    std::vector<std::wstring> Take() { return std::move(lines_); }

  private:
    bool Inside(int row, int column) const {
        return row >= 0 && row < static_cast<int>(lines_.size()) && column >= 0 &&
               column < static_cast<int>(lines_[0].size());
    }
    // Blanks the cell, and the other half of a wide character it belongs to.
    static void Clear(std::wstring& line, int column) {
        const size_t at = static_cast<size_t>(column);
        if (line[at] == kContinuation && at > 0) line[at - 1] = L' ';
        if (at + 1 < line.size() && line[at + 1] == kContinuation) line[at + 1] = L' ';
        line[at] = L' ';
    }

    std::vector<std::wstring> lines_;
};

// A control's rectangle in cells: columns [left, right), the row of its first line of text, the
// row through its middle, and the rows of its top and bottom edges.
struct Cells {
    int left, right;
    int textRow;
    int middleRow;
    int top, bottom;
};

int Divide(LONG pixels, int cell) {
    return static_cast<int>(pixels >= 0 ? pixels / cell : (pixels - cell + 1) / cell);
}
int Round(LONG pixels, int cell) {
    return Divide(pixels + cell / 2, cell);
}

Cells ToCells(const RECT& rect, CellSize cell) {
    const LONG lineHeight = std::min<LONG>(rect.bottom - rect.top, cell.height);
    return {Round(rect.left, cell.width),
            Round(rect.right, cell.width),
            Divide(rect.top + lineHeight / 2, cell.height),
            Divide((rect.top + rect.bottom) / 2, cell.height),
            Divide(rect.top, cell.height),
            Divide(std::max(rect.top, rect.bottom - 1), cell.height)};
}

void DrawAligned(Canvas& canvas, const Cells& at, const std::wstring& text, DWORD style) {
    const int width = at.right - at.left;
    if (width <= 0) return;
    const std::wstring shown = CutToColumns(text, width);
    const int room = width - Columns(shown);
    int column = at.left;
    if ((style & 0x1F) == SS_RIGHT) column += room;
    if ((style & 0x1F) == SS_CENTER) column += room / 2;
    canvas.Text(at.textRow, column, shown);
}

void DrawGroupBox(Canvas& canvas, const Cells& at, const std::wstring& caption) {
    const int last = at.right - 1;
    if (last <= at.left) return;
    for (int column = at.left; column <= last; ++column) {
        const wchar_t edge = column == at.left || column == last ? L'+' : L'-';
        canvas.Put(at.top, column, edge);
        canvas.Put(at.bottom, column, edge);
    }
    for (int row = at.top + 1; row < at.bottom; ++row) {
        canvas.Put(row, at.left, L'|');
        canvas.Put(row, last, L'|');
    }
    if (!caption.empty()) {
        const int room = last - at.left - 3;
        if (room > 0) {
            canvas.Text(at.top, at.left + 2, L" " + CutToColumns(caption, room - 2) + L" ");
        }
    }
}

// The channel and the thumb where the trackbar's own geometry puts them; horizontal or not, the
// picture shows it across its row.
void DrawTrackbar(Canvas& canvas, const Cells& at, HWND trackbar, bool focused) {
    RECT channel{}, thumb{};
    SendMessageW(trackbar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    SendMessageW(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const bool vertical = (GetWindowLongW(trackbar, GWL_STYLE) & TBS_VERT) != 0;
    const LONG channelBegin = vertical ? channel.top : channel.left;
    const LONG channelEnd = vertical ? channel.bottom : channel.right;
    const LONG thumbCentre =
        vertical ? (thumb.top + thumb.bottom) / 2 : (thumb.left + thumb.right) / 2;
    RECT client{};
    GetClientRect(trackbar, &client);
    const LONG length = vertical ? client.bottom : client.right;
    // Cells along the trackbar, scaled so that the whole trackbar fills its columns.
    const int columns = at.right - at.left;
    if (columns <= 0 || length <= 0) return;
    const auto cellOf = [&](LONG along) {
        return static_cast<int>(static_cast<long long>(along) * columns / length);
    };
    const int first = std::clamp(cellOf(channelBegin), 0, columns - 1);
    const int last = std::clamp(cellOf(std::max(channelBegin, channelEnd - 1)), first, columns - 1);
    for (int i = first; i <= last; ++i) canvas.Put(at.middleRow, at.left + i, L'-');
    canvas.Put(at.middleRow, at.left + std::clamp(cellOf(thumbCentre), first, last), L'#');
    if (focused && columns >= 2) {
        canvas.Put(at.middleRow, at.left, L'>');
        canvas.Put(at.middleRow, at.right - 1, L'<');
    }
}

}  // namespace

CellSize DialogCellSize(HWND dialog) {
    RECT character{0, 0, 4, 8};
    if (!MapDialogRect(dialog, &character) || character.right <= 0 || character.bottom <= 0) {
        const LONG units = GetDialogBaseUnits();
        return {LOWORD(units), HIWORD(units)};
    }
    return {static_cast<int>(character.right), static_cast<int>(character.bottom)};
}

WindowPicture DrawWindows(HWND root, CellSize cell) {
    WindowPicture picture;
    RECT origin{}, client{};
    if (cell.width <= 0 || cell.height <= 0 || !GetWindowRect(root, &origin) ||
        !GetClientRect(root, &client)) {
        return picture;
    }
    Canvas canvas((client.right + cell.width - 1) / cell.width,
                  (client.bottom + cell.height - 1) / cell.height);
    for (const winapi::DisplayWindow& window : winapi::SnapshotWindows(root)) {
        if (window.hwnd == root || !window.visible) continue;
        RECT rect = window.screenRect;
        rect.left -= origin.left, rect.right -= origin.left;
        rect.top -= origin.top, rect.bottom -= origin.top;
        const Cells at = ToCells(rect, cell);
        const DWORD style = window.style;
        const bool trackbar = SameClass(window.className, TRACKBAR_CLASSW);
        if (trackbar) {
            DrawTrackbar(canvas, at, window.hwnd, window.focused);
        } else if (SameClass(window.className, WC_BUTTONW)) {
            const std::wstring text = ShownText(window.text, true);
            if ((style & BS_TYPEMASK) == BS_GROUPBOX) {
                DrawGroupBox(canvas, at, text);
            } else {
                DrawAligned(canvas, at, L"[" + text + L"]", SS_CENTER);
            }
        } else if (SameClass(window.className, WC_STATICW)) {
            DrawAligned(canvas, at, ShownText(window.text, (style & SS_NOPREFIX) == 0), style);
        } else if (!SameClass(window.className, L"#32770")) {
            DrawAligned(canvas, at, window.text, SS_LEFT);
        }
        if (window.focused) {
            picture.focusRow = trackbar ? at.middleRow : at.textRow;
            picture.focusColumn = at.left;
            picture.focusLength = at.right - at.left;
        }
    }
    picture.lines = canvas.Take();
    return picture;
}

std::wstring Shown(std::wstring_view cells) {
    std::wstring text;
    for (const wchar_t c : cells) {
        if (c != kContinuation) text += c;
    }
    return text;
}

std::wstring PlainText(const WindowPicture& picture) {
    std::wstring text;
    for (const std::wstring& line : picture.lines) {
        text += Shown(std::wstring_view(line).substr(0, line.find_last_not_of(L' ') + 1));
        text += L'\n';
    }
    return text;
}

}  // namespace host::settings
