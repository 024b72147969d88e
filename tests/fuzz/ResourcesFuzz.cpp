// SPDX-License-Identifier: ISC
// A language module is a file on disk that anyone may have written: arbitrary bytes loaded as a
// resource module, its entries looked up and read, and each dialog found built and destroyed; the
// same bytes also go to the dialog builder as a template of that size.
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "FuzzSupport.h"

namespace {

INT_PTR CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

// Reads every byte of an entry, so that the sanitizer sees any entry reaching past the file.
void Touch(HMODULE module, HRSRC resource) {
    if (resource == nullptr) return;
    const DWORD size = SizeofResource(module, resource);
    const auto* bytes =
        static_cast<const volatile uint8_t*>(LockResource(LoadResource(module, resource)));
    if (bytes == nullptr) return;
    uint8_t sum = 0;
    for (DWORD i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    (void)sum;
}

void BuildDialog(HMODULE module, LPCWSTR name) {
    if (HWND dialog = CreateDialogParamW(module, name, nullptr, &DialogProc, 0))
        DestroyWindow(dialog);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = fuzzing::MachineRoot() / "Module.res";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (HMODULE module =
            LoadLibraryExW(file.wstring().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
        static const LPCWSTR kTypes[] = {RT_DIALOG, RT_STRING, RT_VERSION, RT_RCDATA, L"CUSTOM"};
        static const LPCWSTR kNames[] = {MAKEINTRESOURCEW(24600),
                                         MAKEINTRESOURCEW(1),
                                         MAKEINTRESOURCEW(101),
                                         L"#24600",
                                         L"NAMED",
                                         L"named"};
        for (LPCWSTR type : kTypes)
            for (LPCWSTR name : kNames) {
                Touch(module, FindResourceW(module, name, type));
                for (WORD language : {0x0000, 0x0407, 0x0409, 0x0809})
                    Touch(module, FindResourceExW(module, type, name, language));
            }
        for (LPCWSTR name : kNames) BuildDialog(module, name);
        FreeLibrary(module);
    }
    // The same bytes as a dialog template in memory, in a buffer of exactly their size.
    if (size >= 2) {
        std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
        std::memcpy(copy.get(), data, size);
        if (HWND dialog =
                CreateDialogIndirectParamSizedW(nullptr, copy.get(), size, nullptr, &DialogProc, 0))
            DestroyWindow(dialog);
    }
    // Nothing here reads the messages the dialogs posted; they must not pile up over a run.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    return 0;
}
