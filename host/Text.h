// Conversion between the plug-in's wide text and the UTF-8 of file names, XML and the terminal,
// through the platform's code-page functions.
#pragma once

#include <string>
#include <string_view>

namespace host {

std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromUtf8(std::string_view text);

}  // namespace host
