// SPDX-License-Identifier: ISC
#include "profile_document.h"

#include <algorithm>
#include <unordered_set>

#include "machine.h"

namespace winapi {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::wstring_view kBlanks = L" \t\r";
constexpr size_t npos = std::string::npos;

std::wstring_view Trim(std::wstring_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::wstring_view::npos) return {};
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// UTF-16LE code units, two bytes each, from wide text; a character beyond the basic plane takes a
// surrogate pair.
std::string ToUtf16Le(std::wstring_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    auto unit = [&out](uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (wchar_t w : text) {
        auto c = static_cast<uint32_t>(w);
        if (!IsScalarValue(c)) c = 0xFFFD;
        if (c < 0x10000) {
            unit(c);
        } else {
            c -= 0x10000;
            unit(0xD800 | (c >> 10));
            unit(0xDC00 | (c & 0x3FF));
        }
    }
    return out;
}

std::wstring FromUtf16Le(std::string_view bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    std::wstring out = Utf16ToWide(units);
    if (bytes.size() % 2 != 0) out += static_cast<wchar_t>(0xFFFD);
    return out;
}

// Where the line that starts at `begin` ends, its line feed included.
size_t LineEnd(std::string_view bytes, size_t begin, IniEncoding encoding) {
    if (encoding != IniEncoding::kUtf16Le) {
        const size_t feed = bytes.find('\n', begin);
        return feed == npos ? bytes.size() : feed + 1;
    }
    for (size_t i = begin; i + 1 < bytes.size(); i += 2)
        if (bytes[i] == '\n' && bytes[i + 1] == '\0') return i + 2;
    return bytes.size();
}

std::wstring StripLineEnding(std::wstring text) {
    if (!text.empty() && text.back() == L'\n') text.pop_back();
    if (!text.empty() && text.back() == L'\r') text.pop_back();
    return text;
}

}  // namespace

// The file's names are kept without their surrounding blanks; a caller's name is compared the
// same way, or a name written with blanks would never be found again.
bool ProfileNamesEqual(std::wstring_view a, std::wstring_view b) {
    a = Trim(a);
    b = Trim(b);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCaseChar(a[i]) != FoldCaseChar(b[i])) return false;
    return true;
}

namespace {
// Each name once, the first spelling kept, in the order met; empty names left out (a nameless
// section or key would end a list of names early). One folded copy per name is remembered, so
// the list costs time in proportion to the names, not to their square.
class NameList {
  public:
    void Add(const std::wstring& name) {
        if (name.empty()) return;
        if (seen_.insert(FoldCase(Trim(name))).second) names_.push_back(name);
    }
    std::vector<std::wstring> Take() { return std::move(names_); }

  private:
    std::unordered_set<std::wstring> seen_;
    std::vector<std::wstring> names_;
};
}  // namespace

IniDocument::Line IniDocument::Classify(std::string raw, std::wstring text) {
    Line line;
    line.raw = std::move(raw);
    const std::wstring_view trimmed = Trim(text);
    if (trimmed.starts_with(L';')) {
        line.kind = Kind::kComment;
    } else if (trimmed.starts_with(L'[')) {
        const size_t close = trimmed.rfind(L']');
        if (close != std::wstring_view::npos) {
            line.kind = Kind::kSection;
            line.name = Trim(trimmed.substr(1, close - 1));
        }
    } else if (const size_t equals = trimmed.find(L'='); equals != std::wstring_view::npos) {
        line.kind = Kind::kKey;
        line.name = Trim(trimmed.substr(0, equals));
        line.value = Trim(trimmed.substr(equals + 1));
    }
    return line;
}

IniDocument IniDocument::Parse(std::string_view bytes) {
    IniDocument doc;
    if (bytes.starts_with(kUtf8Bom)) {
        doc.encoding_ = IniEncoding::kUtf8Bom;
        bytes.remove_prefix(kUtf8Bom.size());
    } else if (bytes.starts_with(kUtf16LeBom)) {
        doc.encoding_ = IniEncoding::kUtf16Le;
        bytes.remove_prefix(kUtf16LeBom.size());
    }
    // A UTF-16 file cut after an odd number of bytes ends in half a code unit. It becomes a
    // whole one, so that lines a write adds after it start on a code unit of their own.
    std::string padded;
    if (doc.encoding_ == IniEncoding::kUtf16Le && bytes.size() % 2 != 0) {
        padded.assign(bytes);
        padded += '\0';
        bytes = padded;
    }
    bool endingKnown = false;
    for (size_t begin = 0; begin < bytes.size();) {
        const size_t end = LineEnd(bytes, begin, doc.encoding_);
        std::string raw(bytes.substr(begin, end - begin));
        std::wstring text =
            doc.encoding_ == IniEncoding::kUtf16Le ? FromUtf16Le(raw) : Utf8ToWide(raw);
        if (!endingKnown && text.ends_with(L'\n')) {
            doc.lineEnding_ = text.ends_with(L"\r\n") ? L"\r\n" : L"\n";
            endingKnown = true;
        }
        doc.lines_.push_back(Classify(std::move(raw), StripLineEnding(std::move(text))));
        begin = end;
    }
    return doc;
}

std::string IniDocument::Serialize() const {
    std::string out;
    if (encoding_ == IniEncoding::kUtf8Bom) out += kUtf8Bom;
    if (encoding_ == IniEncoding::kUtf16Le) out += kUtf16LeBom;
    for (const Line& line : lines_) out += line.raw;
    return out;
}

IniDocument::Line IniDocument::MakeLine(std::wstring_view text) const {
    return MakeLine(text, lineEnding_);
}

IniDocument::Line IniDocument::MakeLine(std::wstring_view text, std::wstring_view ending) const {
    std::wstring full(text);
    full += ending;
    return Classify(Encode(full), std::wstring(text));
}

std::string IniDocument::Encode(std::wstring_view text) const {
    return encoding_ == IniEncoding::kUtf16Le ? ToUtf16Le(text) : WideToUtf8(text);
}

std::wstring IniDocument::EndingOf(const Line& line) const {
    const std::wstring text =
        encoding_ == IniEncoding::kUtf16Le ? FromUtf16Le(line.raw) : Utf8ToWide(line.raw);
    if (text.ends_with(L"\r\n")) return L"\r\n";
    if (text.ends_with(L'\n')) return L"\n";
    return {};
}

void IniDocument::EnsureLineEnding(size_t index) {
    // Only the ending is added; the bytes of the line itself stay as they were.
    if (EndingOf(lines_[index]).empty()) lines_[index].raw += Encode(lineEnding_);
}

size_t IniDocument::FindSection(std::wstring_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::kSection && ProfileNamesEqual(lines_[i].name, section))
            return i;
    return npos;
}

size_t IniDocument::SectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::kSection) ++i;
    return i;
}

std::vector<std::wstring> IniDocument::SectionNames() const {
    NameList names;
    for (const Line& line : lines_)
        if (line.kind == Kind::kSection) names.Add(line.name);
    return names.Take();
}

std::optional<std::vector<std::wstring>> IniDocument::KeyNames(std::wstring_view section) const {
    const size_t header = FindSection(section);
    if (header == npos) return std::nullopt;
    NameList names;
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
        if (lines_[i].kind == Kind::kKey) names.Add(lines_[i].name);
    return names.Take();
}

std::optional<std::wstring> IniDocument::Value(std::wstring_view section,
                                               std::wstring_view key) const {
    const size_t header = FindSection(section);
    if (header == npos) return std::nullopt;
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
        if (lines_[i].kind == Kind::kKey && ProfileNamesEqual(lines_[i].name, key))
            return lines_[i].value;
    return std::nullopt;
}

bool IniDocument::SetValue(std::wstring_view section, std::wstring_view key,
                           std::wstring_view value) {
    const size_t header = FindSection(section);
    if (header == npos) {
        if (!lines_.empty()) EnsureLineEnding(lines_.size() - 1);
        lines_.push_back(MakeLine(L"[" + std::wstring(section) + L"]"));
        lines_.push_back(MakeLine(std::wstring(key) + L"=" + std::wstring(value)));
        return true;
    }
    const size_t end = SectionEnd(header);
    size_t lastKey = header;
    for (size_t i = header + 1; i < end; ++i) {
        Line& line = lines_[i];
        if (line.kind != Kind::kKey) continue;
        if (ProfileNamesEqual(line.name, key)) {
            if (line.value == value) return false;
            // The key keeps the spelling it has in the file, the line its ending.
            line = MakeLine(line.name + L"=" + std::wstring(value), EndingOf(line));
            return true;
        }
        lastKey = i;
    }
    EnsureLineEnding(lastKey);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastKey + 1),
                  MakeLine(std::wstring(key) + L"=" + std::wstring(value)));
    return true;
}

// Both deletions keep the other lines in one pass, so that removing many lines from a large file
// costs no more than one pass over it.
bool IniDocument::DeleteKey(std::wstring_view section, std::wstring_view key) {
    const size_t header = FindSection(section);
    if (header == npos) return false;
    const auto body = lines_.begin() + static_cast<std::ptrdiff_t>(header + 1);
    const auto end = lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header));
    const auto kept = std::remove_if(body, end, [&](const Line& line) {
        return line.kind == Kind::kKey && ProfileNamesEqual(line.name, key);
    });
    if (kept == end) return false;
    lines_.erase(kept, end);
    return true;
}

// Every section of the name goes, each with its body.
bool IniDocument::DeleteSection(std::wstring_view section) {
    bool inDeleted = false;
    size_t kept = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::kSection)
            inDeleted = ProfileNamesEqual(lines_[i].name, section);
        if (inDeleted) continue;
        if (kept != i) lines_[kept] = std::move(lines_[i]);
        ++kept;
    }
    if (kept == lines_.size()) return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(kept), lines_.end());
    return true;
}

}  // namespace winapi
