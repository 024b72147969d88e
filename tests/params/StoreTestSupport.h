// SPDX-License-Identifier: ISC
// What the tests of stored parameters share beyond the machine root of tests/support.
#pragma once

#include <string>

#include "params/ElementTree.h"

// The "Value" of the first child of that name, or "<missing>".
inline std::wstring ValueOf(enXml& element, const wchar_t* child) {
    std::wstring text = L"<missing>";
    element.GetChildString(child, text);
    return text;
}
