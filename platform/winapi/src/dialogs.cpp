// SPDX-License-Identifier: ISC
// The dialog manager: dialog templates read from their binary form, dialog units, the dialog
// class and the keyboard interface between a dialog's controls.
//
// A template is read completely, with every field checked against the bytes it may occupy, before
// any window is created, so a malformed template creates nothing.
#include "winapi/dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "machine.h"
#include "winapi/lasterror.h"
#include "window_manager.h"

namespace winapi {
namespace {

// A menu, class or title field: absent, an ordinal, or a string.
struct NameOrOrdinal {
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::wstring text;
};

struct ItemTemplate {
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    NameOrOrdinal windowClass;
    NameOrOrdinal title;
    const BYTE* creationData = nullptr;  // inside the caller's template
};

struct DialogTemplate {
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu;
    NameOrOrdinal windowClass;
    std::wstring title;
    bool hasFont = false;
    WORD pointSize = 0;
    std::wstring typeface;
    std::vector<ItemTemplate> items;
};

// Reads little-endian fields; any read past the end marks the reader failed and yields zeros.
class Reader {
  public:
    Reader(const BYTE* data, size_t size) : data_(data), size_(size) {}

    bool ok() const { return ok_; }
    const BYTE* here() const { return data_ + offset_; }

    bool Skip(size_t bytes) {
        if (!ok_ || bytes > size_ - offset_) return ok_ = false;
        offset_ += bytes;
        return true;
    }
    // Alignment is counted from the template's start, which resources keep DWORD-aligned.
    void Align(size_t to) { Skip((to - offset_ % to) % to); }

    WORD Word() {
        const BYTE* p = here();
        return Skip(2) ? static_cast<WORD>(p[0] | p[1] << 8) : 0;
    }
    DWORD Dword() {
        DWORD low = Word();
        return low | static_cast<DWORD>(Word()) << 16;
    }
    short Short() { return static_cast<short>(Word()); }
    BYTE Byte() {
        const BYTE* p = here();
        return Skip(1) ? *p : 0;
    }

    // A zero-terminated UTF-16 string; surrogate pairs become one wide character.
    std::wstring String() {
        std::u16string units;
        for (WORD unit = Word(); ok_ && unit != 0; unit = Word())
            units += static_cast<char16_t>(unit);
        return winapi::Utf16ToWide(units);
    }

    NameOrOrdinal Name() {
        NameOrOrdinal name;
        WORD first = Word();
        if (first == 0xFFFF) {
            name.isOrdinal = true;
            name.ordinal = Word();
        } else if (first != 0) {
            offset_ -= 2;
            name.text = String();
        }
        return name;
    }

  private:
    const BYTE* data_;
    size_t size_;
    size_t offset_ = 0;
    bool ok_ = true;
};

// Reads either form: DLGTEMPLATEEX (version 1, signature 0xFFFF) or DLGTEMPLATE.
std::optional<DialogTemplate> ParseTemplate(const BYTE* data, size_t size) {
    Reader r(data, size);
    DialogTemplate t;
    bool extended = false;
    WORD version = r.Word();
    WORD signature = r.Word();
    if (version == 1 && signature == 0xFFFF) {
        extended = true;
        r.Dword();  // help ID
        t.exStyle = r.Dword();
        t.style = r.Dword();
    } else {
        t.style = version | static_cast<DWORD>(signature) << 16;
        t.exStyle = r.Dword();
    }
    WORD count = r.Word();
    t.x = r.Short(), t.y = r.Short(), t.cx = r.Short(), t.cy = r.Short();
    t.menu = r.Name();
    t.windowClass = r.Name();
    t.title = r.String();
    if (t.style & DS_SETFONT) {
        t.hasFont = true;
        t.pointSize = r.Word();
        if (extended) {
            r.Word();  // weight
            r.Byte();  // italic
            r.Byte();  // character set
        }
        t.typeface = r.String();
    }
    for (WORD i = 0; i < count && r.ok(); ++i) {
        ItemTemplate item;
        r.Align(4);
        if (extended) {
            r.Dword();  // help ID
            item.exStyle = r.Dword();
            item.style = r.Dword();
        } else {
            item.style = r.Dword();
            item.exStyle = r.Dword();
        }
        item.x = r.Short(), item.y = r.Short(), item.cx = r.Short(), item.cy = r.Short();
        item.id = extended ? r.Dword() : r.Word();
        item.windowClass = r.Name();
        item.title = r.Name();
        WORD extraBytes = r.Word();
        if (extraBytes > 0) {
            // The old form's data begins with this size word, which counts itself, and the
            // control gets the data from that word on; the extended form counts and passes only
            // the data, which begins at the next WORD boundary.
            if (extended) {
                r.Align(2);
                item.creationData = r.here();
                r.Skip(extraBytes);
            } else {
                item.creationData = r.here() - 2;
                r.Skip(extraBytes - std::min<WORD>(extraBytes, 2));
            }
        }
        if (item.windowClass.isOrdinal == false && item.windowClass.text.empty()) {
            return std::nullopt;  // a control needs a class
        }
        t.items.push_back(std::move(item));
    }
    if (!r.ok()) return std::nullopt;
    return t;
}

LPCWSTR PredefinedClass(WORD ordinal) {
    switch (ordinal) {
        case 0x0080:
            return L"Button";
        case 0x0081:
            return L"Edit";
        case 0x0082:
            return L"Static";
        case 0x0083:
            return L"ListBox";
        case 0x0084:
            return L"ScrollBar";
        case 0x0085:
            return L"ComboBox";
        default:
            return nullptr;
    }
}

constexpr SIZE kSystemFontUnits{8, 16};

SIZE BaseUnitsOf(const DialogTemplate& t) {
    if (!t.hasFont) return kSystemFontUnits;
    // 0x7FFF asks for the message-box font; 8 points stand in for it.
    double points = (t.pointSize == 0 || t.pointSize == 0x7FFF) ? 8.0 : t.pointSize;
    double em = points * 96.0 / 72.0;
    return {std::max<LONG>(1, std::lround(em * 0.5625)), std::max<LONG>(1, std::lround(em * 1.2))};
}

int MulDivRounded(int value, int numerator, int denominator) {
    long long product = static_cast<long long>(value) * numerator;
    long long half = denominator / 2;
    return static_cast<int>((product >= 0 ? product + half : product - half) / denominator);
}

RECT ToPixels(SIZE units, short x, short y, short cx, short cy) {
    int left = MulDivRounded(x, units.cx, 4);
    int top = MulDivRounded(y, units.cy, 8);
    return {left, top, left + MulDivRounded(cx, units.cx, 4), top + MulDivRounded(cy, units.cy, 8)};
}

// Fonts exist only as handles that a dialog hands its controls; one per distinct face and size.
HFONT FontFor(const DialogTemplate& t) {
    static std::mutex mutex;
    static std::vector<std::pair<std::wstring, WORD>> fonts;
    std::lock_guard lock(mutex);
    for (size_t i = 0; i < fonts.size(); ++i) {
        if (fonts[i].first == t.typeface && fonts[i].second == t.pointSize) {
            return reinterpret_cast<HFONT>(i + 1);
        }
    }
    fonts.emplace_back(t.typeface, t.pointSize);
    return reinterpret_cast<HFONT>(fonts.size());
}

HWND BuildFromTemplate(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc,
                       LPARAM initParam, HWND& dialog);

// Memory running out while the dialog is built (in a control, or in the dialog procedure's
// WM_INITDIALOG) fails the creation as any other failure does: what was made is destroyed and
// the caller gets null, never an exception through the API.
HWND CreateFromTemplate(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc,
                        LPARAM initParam) {
    HWND dialog = nullptr;
    try {
        return BuildFromTemplate(instance, t, parent, proc, initParam, dialog);
    } catch (const std::bad_alloc&) {
        if (dialog != nullptr && IsWindow(dialog)) DestroyWindow(dialog);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

HWND BuildFromTemplate(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc,
                       LPARAM initParam, HWND& dialog) {
    SIZE units = BaseUnitsOf(t);
    RECT frame = ToPixels(units, t.x, t.y, t.cx, t.cy);
    LPCWSTR className = WC_DIALOG;
    if (t.windowClass.isOrdinal) {
        className = MAKEINTATOM(t.windowClass.ordinal);
    } else if (!t.windowClass.text.empty()) {
        className = t.windowClass.text.c_str();
    }
    dialog = CreateWindowExW(t.exStyle, className, t.title.c_str(), t.style & ~WS_VISIBLE,
                             frame.left, frame.top, frame.right - frame.left,
                             frame.bottom - frame.top, parent, nullptr, instance, nullptr);
    if (dialog == nullptr) return nullptr;
    SetDialogBaseUnits(dialog, units);
    SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    HFONT font = t.hasFont ? FontFor(t) : nullptr;
    if (font != nullptr) SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    for (const ItemTemplate& item : t.items) {
        if (!IsWindow(dialog)) return nullptr;
        LPCWSTR itemClass = item.windowClass.isOrdinal ? PredefinedClass(item.windowClass.ordinal)
                                                       : item.windowClass.text.c_str();
        if (itemClass == nullptr && item.windowClass.isOrdinal) {
            itemClass = MAKEINTATOM(item.windowClass.ordinal);
        }
        RECT r = ToPixels(units, item.x, item.y, item.cx, item.cy);
        HWND control = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, itemClass,
                                       item.title.text.c_str(), item.style | WS_CHILD, r.left,
                                       r.top, r.right - r.left, r.bottom - r.top, dialog,
                                       reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(item.id)),
                                       instance, const_cast<BYTE*>(item.creationData));
        if (control == nullptr) {
            if (t.style & DS_NOFAILCREATE) continue;
            DWORD error = GetLastError();
            if (IsWindow(dialog)) DestroyWindow(dialog);
            SetLastError(error);
            return nullptr;
        }
        if (font != nullptr)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (!IsWindow(dialog)) return nullptr;

    HWND firstTab = GetNextDlgTabItem(dialog, nullptr, FALSE);
    LRESULT setFocus =
        SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), initParam);
    if (!IsWindow(dialog)) return nullptr;  // destroyed while it initialised
    if (setFocus && firstTab != nullptr && IsWindow(firstTab)) SetFocus(firstTab);
    if (t.style & WS_VISIBLE) ShowWindow(dialog, SW_SHOWNORMAL);
    return dialog;
}

// Messages whose result the dialog procedure returns itself rather than through DWLP_MSGRESULT.
bool ReturnsDirectly(UINT msg) {
    return msg == WM_INITDIALOG || (msg >= 0x0132 && msg <= 0x0138) /* WM_CTLCOLOR... */;
}

LRESULT CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefDlgProcW(hwnd, msg, wParam, lParam);
}

[[maybe_unused]] const bool registered =
    (RegisterSystemClass(L"#32770", DialogProc, DLGWINDOWEXTRA, 0x8002), true);

}  // namespace
}  // namespace winapi

using namespace winapi;

extern "C" {

HWND WINAPI CreateDialogIndirectParamSizedW(HINSTANCE instance, const void* dialogTemplate,
                                            SIZE_T templateBytes, HWND parent, DLGPROC dialogProc,
                                            LPARAM initParam) {
    if (dialogTemplate == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto parsed = ParseTemplate(static_cast<const BYTE*>(dialogTemplate), templateBytes);
    if (!parsed) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return CreateFromTemplate(instance, *parsed, parent, dialogProc, initParam);
}

HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate,
                                       HWND parent, DLGPROC dialogProc, LPARAM initParam) {
    // The platform takes the template's extent on trust; so does this.
    return CreateDialogIndirectParamSizedW(instance, dialogTemplate,
                                           std::numeric_limits<SIZE_T>::max() / 2, parent,
                                           dialogProc, initParam);
}

LRESULT WINAPI DefDlgProcW(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
    if (proc != nullptr) {
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(dialog, msg, wParam, lParam);
        if (ReturnsDirectly(msg)) return handled;
        if (handled) return IsWindow(dialog) ? GetWindowLongPtrW(dialog, DWLP_MSGRESULT) : 0;
    }
    switch (msg) {
        case WM_INITDIALOG:
            return FALSE;
        case WM_CLOSE:
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
            return 0;
        case WM_NEXTDLGCTL: {
            HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                         : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
            if (target != nullptr) SetFocus(target);
            return 0;
        }
        default:
            return DefWindowProcW(dialog, msg, wParam, lParam);
    }
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
    if (rect == nullptr || !IsWindow(dialog)) {
        SetLastError(rect == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    SIZE units = DialogBaseUnitsOf(dialog);
    if (units.cx == 0) units = kSystemFontUnits;
    rect->left = MulDivRounded(rect->left, units.cx, 4);
    rect->right = MulDivRounded(rect->right, units.cx, 4);
    rect->top = MulDivRounded(rect->top, units.cy, 8);
    rect->bottom = MulDivRounded(rect->bottom, units.cy, 8);
    return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) {
    return MAKELONG(kSystemFontUnits.cx, kSystemFontUnits.cy);
}

BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? SetWindowTextW(control, text) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int bufferChars) {
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) {
        if (buffer != nullptr && bufferChars > 0) buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(control, buffer, bufferChars));
}

LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? SendMessageW(control, msg, wParam, lParam) : 0;
}

HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    if (!IsWindow(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto isStop = [](HWND h) {
        DWORD style = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE));
        return (style & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE);
    };
    std::vector<HWND> children;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    auto n = static_cast<ptrdiff_t>(children.size());
    auto found = std::find(children.begin(), children.end(), control);
    ptrdiff_t at = found != children.end() ? found - children.begin() : (previous ? n : -1);
    for (ptrdiff_t step = 1; step <= n; ++step) {
        ptrdiff_t i = ((previous ? at - step : at + step) % n + n) % n;
        if (isStop(children[static_cast<size_t>(i)])) return children[static_cast<size_t>(i)];
    }
    return nullptr;
}

BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg) {
    if (msg == nullptr || !IsWindow(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        LRESULT code =
            SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        bool wantsAll = (code & DLGC_WANTMESSAGE) != 0;
        switch (msg->wParam) {
            case VK_TAB:
                if (wantsAll || (code & DLGC_WANTTAB)) break;
                SendMessageW(dialog, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
                return TRUE;
            case VK_RETURN:
            case VK_ESCAPE: {
                if (wantsAll) break;
                int id = msg->wParam == VK_RETURN ? IDOK : IDCANCEL;
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
                return TRUE;
            }
            default:
                break;
        }
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

}  // extern "C"
