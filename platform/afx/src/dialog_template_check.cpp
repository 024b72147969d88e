// SPDX-License-Identifier: ISC
// The extent of a dialog template in memory, walked field by field as the dialog manager reads it,
// and the identifiers of its controls.
#include <cstdint>
#include <cstring>

#include "afx/dialog_template.h"
#include "wnd_internal.h"

namespace {

class Reader {
  public:
    Reader(const void* bytes, SIZE_T size) : data_(static_cast<const BYTE*>(bytes)), size_(size) {}

    bool Skip(SIZE_T n) {
        if (n > size_ - at_) return false;
        at_ += n;
        return true;
    }
    bool Word(WORD& value) {
        if (sizeof value > size_ - at_) return false;
        std::memcpy(&value, data_ + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    bool Dword(DWORD& value) {
        if (sizeof value > size_ - at_) return false;
        std::memcpy(&value, data_ + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    // A zero-terminated UTF-16 string.
    bool String() {
        for (WORD c = 1; c != 0;) {
            if (!Word(c)) return false;
        }
        return true;
    }
    // Nothing (0x0000), an ordinal (0xFFFF and a word) or a string.
    bool NameOrOrdinal() {
        WORD first = 0;
        if (!Word(first)) return false;
        if (first == 0) return true;
        if (first == 0xFFFF) return Skip(sizeof(WORD));
        return String();
    }
    // Items start on a DWORD boundary of the template.
    bool AlignDword() { return Skip((4 - at_ % 4) % 4); }

  private:
    const BYTE* data_;
    SIZE_T size_;
    SIZE_T at_ = 0;
};

// Walks the whole template; each control's identifier goes to `ids` when it is not null.
bool WalkTemplate(const void* bytes, SIZE_T size, std::vector<UINT>* ids) {
    if (bytes == nullptr) return false;
    Reader r(bytes, size);
    WORD version = 0, signature = 0;
    if (!r.Word(version) || !r.Word(signature)) return false;
    const bool extended = version == 1 && signature == 0xFFFF;
    DWORD style = 0, ignored = 0;
    WORD items = 0;
    if (extended) {
        if (!r.Dword(ignored) || !r.Dword(ignored) || !r.Dword(style)) return false;
    } else {
        style = static_cast<DWORD>(version) | (static_cast<DWORD>(signature) << 16);
        if (!r.Dword(ignored)) return false;
    }
    if (!r.Word(items) || !r.Skip(4 * sizeof(WORD))) return false;
    if (!r.NameOrOrdinal() || !r.NameOrOrdinal() || !r.String()) return false;
    if (style & (DS_SETFONT | DS_SHELLFONT)) {
        // Point size; the extended form adds weight, italic and character set.
        if (!r.Skip(extended ? 6 : 2) || !r.String()) return false;
    }
    for (WORD i = 0; i < items; ++i) {
        WORD extra = 0;
        // help ID, extended style, style (ex); style, extended style (plain); then the rectangle
        // and the ID, a DWORD in the extended form and a WORD in the plain one.
        const SIZE_T beforeId = extended ? 3 * 4 + 4 * 2 : 2 * 4 + 4 * 2;
        DWORD id = 0;
        WORD plainId = 0;
        if (!r.AlignDword() || !r.Skip(beforeId)) return false;
        if (extended ? !r.Dword(id) : !r.Word(plainId)) return false;
        if (ids != nullptr) ids->push_back(extended ? id : plainId);
        if (!r.NameOrOrdinal() || !r.NameOrOrdinal() || !r.Word(extra) || !r.Skip(extra)) {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace afx_internal {

bool DialogTemplateFits(const void* bytes, SIZE_T size) {
    return WalkTemplate(bytes, size, nullptr);
}

}  // namespace afx_internal

bool AfxDialogTemplateControls(const void* bytes, SIZE_T size, std::vector<UINT>& ids) {
    ids.clear();
    return WalkTemplate(bytes, size, &ids);
}
