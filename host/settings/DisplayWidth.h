// SPDX-License-Identifier: ISC
// How many terminal columns text takes: two for a wide character (CJK, most emoji), none for a
// combining mark, as wcwidth says in a UTF-8 locale, whatever locale the program runs in.
#pragma once

#include <string>
#include <string_view>

namespace host::settings {

// 0, 1 or 2 columns; -1 for a character that is not printable (a control character).
int CellWidth(wchar_t c);

// The columns of `text`, its unprintable characters counted as one each.
int Columns(std::wstring_view text);

// The longest start of `text` that fits `columns` columns; a wide character that would be cut
// in half is left out.
std::wstring CutToColumns(std::wstring_view text, int columns);

}  // namespace host::settings
