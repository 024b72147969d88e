// SPDX-License-Identifier: ISC
// The profile functions on a file of arbitrary bytes (any encoding, broken or not, huge lines, no
// final newline), then reads and writes with awkward names and values, ending with a write that
// must read back exactly as it was given.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzSupport.h"

namespace {

// Section and key names are mostly taken from a few that the seed files use, so reads and writes
// meet the file's own entries; some are made up from the input.
std::wstring Name(fuzzing::Input& input) {
    static const wchar_t* const kNames[] = {
        L"Vibrato", L"vibrato", L"Frequency", L"Depth",         L"Amplitude",
        L"Section", L"Key",     L"",          L"SIZE_LSS_Blob", L"DATA_LSS_Blob"};
    return input.OneOf(kNames, 200, 40);
}

// A value that reads back as written: no surrounding space or quotes to be trimmed, no line break.
bool ReadsBackAsWritten(const std::wstring& value) {
    for (wchar_t c : value)
        if (c == L'\0' || c == L'\n' || c == L'\r' || c == 0x0085 || c == 0x2028) return false;
    if (value.empty()) return true;
    const auto isSpace = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    if (isSpace(value.front()) || isSpace(value.back())) return false;
    return value.front() != L'"' && value.front() != L'\'';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Input input(data, size);
    const std::filesystem::path file = fuzzing::MachineRoot() / "fuzz.ini";
    {
        const size_t fileBytes = input.Word();
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << input.Bytes(fileBytes);
    }
    const std::wstring fileName = file.wstring();
    const wchar_t* const path = fileName.c_str();

    static wchar_t buffer[70000];
    for (int step = 0; step < 16 && !input.Done(); ++step) {
        const uint8_t op = input.Byte();
        const std::wstring section = Name(input);
        const std::wstring key = Name(input);
        const DWORD bufferSize = op & 0x80 ? input.Byte() : 70000;
        switch (op % 8) {
            case 0:
                GetPrivateProfileStringW(nullptr, nullptr, L"", buffer, bufferSize, path);
                break;
            case 1:
                GetPrivateProfileStringW(section.c_str(), nullptr, L"", buffer, bufferSize, path);
                break;
            case 2:
                GetPrivateProfileStringW(section.c_str(), key.c_str(), L" default ", buffer,
                                         bufferSize, path);
                break;
            case 3:
                GetPrivateProfileIntW(section.c_str(), key.c_str(), -7, path);
                break;
            case 4: {
                uint8_t bytes[64];
                GetPrivateProfileStructW(section.c_str(), key.c_str(), bytes, input.Byte() % 65,
                                         path);
                break;
            }
            case 5:
                WritePrivateProfileStringW(section.c_str(), key.c_str(), input.Text(60).c_str(),
                                           path);
                break;
            case 6:
                WritePrivateProfileStringW(section.c_str(), op & 0x40 ? nullptr : key.c_str(),
                                           nullptr, path);
                break;
            default: {
                uint8_t bytes[32];
                const UINT count = input.Byte() % 33;
                for (UINT i = 0; i < count; ++i) bytes[i] = input.Byte();
                if (WritePrivateProfileStructW(section.c_str(), key.c_str(), bytes, count, path)) {
                    uint8_t back[32];
                    if (!GetPrivateProfileStructW(section.c_str(), key.c_str(), back, count,
                                                  path) ||
                        std::memcmp(back, bytes, count) != 0)
                        std::abort();
                }
                break;
            }
        }
    }

    // Whatever the file held, a key written with a valid name reads back as written.
    const std::wstring value = input.Text(60);
    if (ReadsBackAsWritten(value) &&
        WritePrivateProfileStringW(L"Fuzz Check", L"Written", value.c_str(), path)) {
        GetPrivateProfileStringW(L"Fuzz Check", L"Written", L"", buffer, 70000, path);
        if (value != buffer) std::abort();
    }
    return 0;
}
