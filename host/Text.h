// SPDX-License-Identifier: ISC
// Conversion between the plug-in's wide text and the UTF-8 of file names, XML and the terminal,
// through the platform's code-page functions.
#pragma once

#include <string>
#include <string_view>

namespace host {

std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromUtf8(std::string_view text);
// The same for text from outside (file names, section, key and element names) that must reach the
// plug-in unchanged: throws HostError, naming it as `what`, when it is not valid UTF-8, which
// would otherwise turn into a different name.
std::wstring WideFromUserText(std::string_view text, const std::string& what);
bool IsUtf8(std::string_view text);

}  // namespace host
