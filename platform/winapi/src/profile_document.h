// SPDX-License-Identifier: ISC
// The contents of one private-profile (INI) file as a list of lines. It is not a settings cache:
// it holds one reading of one file and is thrown away after the call that read it.
//
// Every line keeps its bytes exactly as they were read, so that a write changes only the lines it
// means to change: comments, blank lines, unknown keys, odd spacing and even bytes that are not
// valid text survive a rewrite unchanged. Only new or rewritten lines are encoded afresh, in the
// file's own encoding and with the file's own line ending.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winapi {

enum class IniEncoding { kUtf8, kUtf8Bom, kUtf16Le };

class IniDocument {
  public:
    // A new, empty file: UTF-8 without a byte-order mark, lines ending in CR LF.
    IniDocument() = default;

    // Any bytes parse: what is neither a section header, a key nor a comment is kept as it is.
    static IniDocument Parse(std::string_view bytes);
    std::string Serialize() const;

    IniEncoding Encoding() const { return encoding_; }

    // Section names in file order, each once (the first spelling wins), empty names left out.
    std::vector<std::wstring> SectionNames() const;
    // Key names of the first section of that name, each once, empty names left out; nullopt
    // when there is no such section. Lines without '=' are not keys.
    std::optional<std::vector<std::wstring>> KeyNames(std::wstring_view section) const;
    // The value of the first matching key of the first matching section, white space trimmed and
    // quotes left in place; nullopt when the section or key is missing.
    std::optional<std::wstring> Value(std::wstring_view section, std::wstring_view key) const;

    // Each returns true when the document changed.
    bool SetValue(std::wstring_view section, std::wstring_view key, std::wstring_view value);
    bool DeleteKey(std::wstring_view section, std::wstring_view key);
    bool DeleteSection(std::wstring_view section);

  private:
    enum class Kind { kOther, kComment, kSection, kKey };
    struct Line {
        std::string raw;  // the bytes of the line in the file's encoding, line ending included
        Kind kind = Kind::kOther;
        std::wstring name;   // section or key name, trimmed
        std::wstring value;  // key value, trimmed
    };

    static Line Classify(std::string raw, std::wstring text);
    Line MakeLine(std::wstring_view text) const;
    Line MakeLine(std::wstring_view text, std::wstring_view ending) const;
    std::string Encode(std::wstring_view text) const;
    std::wstring EndingOf(const Line& line) const;
    // Index of the first header of that section, or npos; and the end of its body.
    size_t FindSection(std::wstring_view section) const;
    size_t SectionEnd(size_t header) const;
    void EnsureLineEnding(size_t index);

    IniEncoding encoding_ = IniEncoding::kUtf8;
    std::wstring lineEnding_ = L"\r\n";
    std::vector<Line> lines_;
};

// Case-insensitive equality of section and key names.
bool ProfileNamesEqual(std::wstring_view a, std::wstring_view b);

}  // namespace winapi
