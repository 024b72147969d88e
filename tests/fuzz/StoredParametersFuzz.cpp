// SPDX-License-Identifier: ISC
// The parameter store reading whatever a registry key or an INI file section holds: values of any
// type and byte count (registry), any file bytes (INI), for all seven kinds; then the values are
// written back and read again.
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "ParameterRoundTrip.h"

namespace {

constexpr const wchar_t* kSection = L"Software\\Fuzz\\Vibrato";

// The stored value names that the store reads, with a made-up one now and then.
std::wstring ValueName(fuzzing::Input& input) {
    static const wchar_t* const kNames[] = {L"Frequency",     L"amplitude",     L"DEPTH",
                                            L"Ratio",         L"Gain",          L"Label",
                                            L"SIZE_LSS_Blob", L"DATA_LSS_Blob", L"Blob"};
    return input.OneOf(kNames, 230, 16);
}

void FillRegistry(fuzzing::Input& input) {
    RegDeleteKeyW(HKEY_CURRENT_USER, kSection);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kSection, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        std::abort();
    for (int value = 0; value < 12 && !input.Done(); ++value) {
        const std::wstring name = ValueName(input);
        const DWORD type = input.Byte() % 12;
        const std::string bytes = input.Bytes(input.Byte() % 40);
        RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
    }
    RegCloseKey(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Input input(data, size);
    if (input.Byte() % 2 == 0) {
        fuzzing::MachineRoot();
        FillRegistry(input);
        fuzzing::CheckRoundTrip({nullptr, kSection, HKEY_CURRENT_USER, nullptr, true});
    } else {
        const std::filesystem::path file = fuzzing::MachineRoot() / "parameters.ini";
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << input.Bytes(input.Remaining());
        }
        const std::wstring fileName = file.wstring();
        fuzzing::CheckRoundTrip({fileName.c_str(), L"Vibrato", nullptr, nullptr, false});
    }
    return 0;
}
