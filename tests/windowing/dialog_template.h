// SPDX-License-Identifier: ISC
// Writes dialog templates in the binary DLGTEMPLATEEX form, field by field, as a resource compiler
// lays them out, so that tests build the bytes a resource file would hold.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct TemplateItem {
    DWORD style;
    short x, y, cx, cy;
    DWORD id;
    std::wstring className;  // empty: use classOrdinal
    WORD classOrdinal;
    std::wstring title;
};

class DialogTemplateWriter {
  public:
    DialogTemplateWriter(DWORD style, short x, short y, short cx, short cy) {
        Word(1), Word(0xFFFF), Dword(0), Dword(0), Dword(style);
        countAt_ = bytes_.size();
        Word(0);
        Word(static_cast<WORD>(x)), Word(static_cast<WORD>(y));
        Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
        style_ = style;
    }

    // Menu and class fields: none, or a class name. Then the title and, with DS_SETFONT, the font.
    DialogTemplateWriter& Header(const std::wstring& className, const std::wstring& title,
                                 WORD pointSize = 8,
                                 const std::wstring& face = L"Microsoft Sans Serif") {
        Word(0);
        if (className.empty()) {
            Word(0);
        } else {
            String(className);
        }
        String(title);
        if (style_ & DS_SETFONT) {
            Word(pointSize), Word(400), Byte(0), Byte(1);
            String(face);
        }
        return *this;
    }

    DialogTemplateWriter& Item(const TemplateItem& item) {
        while (bytes_.size() % 4 != 0) Byte(0);
        Dword(0), Dword(0), Dword(item.style);
        Word(static_cast<WORD>(item.x)), Word(static_cast<WORD>(item.y));
        Word(static_cast<WORD>(item.cx)), Word(static_cast<WORD>(item.cy));
        Dword(item.id);
        if (item.className.empty()) {
            Word(0xFFFF), Word(item.classOrdinal);
        } else {
            String(item.className);
        }
        String(item.title);
        Word(0);  // no creation data
        ++count_;
        bytes_[countAt_] = static_cast<BYTE>(count_);
        bytes_[countAt_ + 1] = static_cast<BYTE>(count_ >> 8);
        return *this;
    }

    const std::vector<BYTE>& Bytes() const { return bytes_; }

  private:
    void Byte(BYTE b) { bytes_.push_back(b); }
    void Word(WORD w) { Byte(static_cast<BYTE>(w)), Byte(static_cast<BYTE>(w >> 8)); }
    void Dword(DWORD d) { Word(static_cast<WORD>(d)), Word(static_cast<WORD>(d >> 16)); }
    void String(const std::wstring& s) {
        for (wchar_t c : s) Word(static_cast<WORD>(c));
        Word(0);
    }

    std::vector<BYTE> bytes_;
    size_t countAt_ = 0;
    WORD count_ = 0;
    DWORD style_ = 0;
};

}  // namespace testing_support
