// SPDX-License-Identifier: ISC
#include "host/settings/DisplayWidth.h"

#include <locale.h>
#include <wchar.h>

namespace host::settings {

namespace {
// The program's own locale is left alone (the plug-in's name matching and number parsing
// depend on it); wcwidth runs in a UTF-8 character locale of its own, on this thread only.
locale_t Utf8Characters() {
    static const locale_t locale = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (made == static_cast<locale_t>(0)) {
            made = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
        }
        return made;
    }();
    return locale;
}
}  // namespace

int CellWidth(wchar_t c) {
    if (c >= 0x20 && c < 0x7F) return 1;
    const locale_t characters = Utf8Characters();
    if (characters == static_cast<locale_t>(0)) return c < 0x20 || c == 0x7F ? -1 : 1;
    const locale_t previous = uselocale(characters);
    const int width = wcwidth(c);
    uselocale(previous);
    return width;
}

int Columns(std::wstring_view text) {
    int columns = 0;
    for (const wchar_t c : text) {
        const int width = CellWidth(c);
        columns += width < 0 ? 1 : width;
    }
    return columns;
}

std::wstring CutToColumns(std::wstring_view text, int columns) {
    std::wstring cut;
    int used = 0;
    for (const wchar_t c : text) {
        const int width = CellWidth(c) < 0 ? 1 : CellWidth(c);
        if (used + width > columns) break;
        cut += c;
        used += width;
    }
    return cut;
}

}  // namespace host::settings
