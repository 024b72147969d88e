// Conversion between the plug-in's wide text and the UTF-8 of file names and the terminal.
#pragma once

#include <string>
#include <string_view>

namespace host {

std::string Utf8FromWide(std::wstring_view text);
// Bytes that are not valid UTF-8 become U+FFFD.
std::wstring WideFromUtf8(std::string_view text);

}  // namespace host
