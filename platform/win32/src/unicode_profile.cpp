// SPDX-License-Identifier: ISC
// The profile writers of <windows.h> here: a new INI file starts with a UTF-16LE byte-order mark.
#include <windows.h>

// The platform's own functions, whose names the header above took.
#undef WritePrivateProfileStringW
#undef WritePrivateProfileStructW

namespace {

// Creates `fileName` holding only the UTF-16LE byte-order mark when no file of that name exists.
// True when this call created it. A file that another process creates in the meantime is kept.
bool CreateUnicodeFile(LPCWSTR fileName) {
    if (fileName == nullptr) return false;
    HANDLE file = CreateFileW(fileName, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    static const BYTE kMark[] = {0xFF, 0xFE};
    DWORD written = 0;
    const bool whole =
        WriteFile(file, kMark, sizeof kMark, &written, nullptr) && written == sizeof kMark;
    CloseHandle(file);
    if (!whole) {
        DeleteFileW(fileName);
        return false;
    }
    return true;
}

// Runs the platform's write with a Unicode file in place when the write stores something; a file
// this call created is removed again when the write fails, so that a failure leaves nothing.
template <typename Write>
BOOL WriteIntoUnicodeFile(bool stores, LPCWSTR fileName, Write write) {
    const bool created = stores && CreateUnicodeFile(fileName);
    const BOOL result = write();
    if (!result && created) {
        const DWORD error = GetLastError();
        DeleteFileW(fileName);
        SetLastError(error);
    }
    return result;
}

}  // namespace

extern "C" BOOL WINAPI VibratoWritePrivateProfileStringW(LPCWSTR section, LPCWSTR key,
                                                         LPCWSTR value, LPCWSTR fileName) {
    // A null key or value deletes: nothing to store, no file to create.
    const bool stores = section != nullptr && key != nullptr && value != nullptr;
    return WriteIntoUnicodeFile(stores, fileName, [&] {
        return WritePrivateProfileStringW(section, key, value, fileName);
    });
}

extern "C" BOOL WINAPI VibratoWritePrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPVOID data,
                                                         UINT size, LPCWSTR fileName) {
    const bool stores = section != nullptr && key != nullptr && data != nullptr;
    return WriteIntoUnicodeFile(stores, fileName, [&] {
        return WritePrivateProfileStructW(section, key, data, size, fileName);
    });
}
