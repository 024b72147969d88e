// SPDX-License-Identifier: ISC
// Module handles, resource modules loaded as data, and the table of every module's resources.
#include "winapi/modules.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "machine.h"
#include "module_table.h"
#include "winapi/lasterror.h"

namespace winapi {

namespace {

// Resource files larger than this are refused rather than read into memory: a language module
// holds a few dialog templates and strings.
constexpr std::uintmax_t kMaxResourceFileBytes = 64u << 20;

struct Module {
    std::vector<BYTE> bytes;  // empty for a code module, whose bytes are built into it
    std::vector<ResourceEntry> entries;
};

std::mutex tableMutex;
std::map<HMODULE, std::unique_ptr<Module>>& Table() {
    static std::map<HMODULE, std::unique_ptr<Module>> table;
    return table;
}

// Data modules get handles with the lowest bit set, as the platform marks a data-file mapping, so
// that they never collide with a code module's page-aligned load address.
HMODULE DataHandle(const Module* module) {
    return reinterpret_cast<HMODULE>(reinterpret_cast<ULONG_PTR>(module) | 1);
}
bool IsDataHandle(HMODULE module) {
    return (reinterpret_cast<ULONG_PTR>(module) & 1) != 0;
}

ElfW(Addr) ObjectBase(const dl_phdr_info* info) {
    ElfW(Addr) lowest = ~ElfW(Addr){0};
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest)
            lowest = info->dlpi_phdr[i].p_vaddr;
    const auto page = static_cast<ElfW(Addr)>(sysconf(_SC_PAGESIZE));
    return info->dlpi_addr + (lowest & ~(page - 1));
}

// The native path of the loaded object whose base is `module`, or nothing.
std::optional<std::filesystem::path> CodeModulePath(HMODULE module) {
    struct Search {
        ElfW(Addr) base;
        bool found = false;
        bool isProgram = false;
        std::string name;
    } search{reinterpret_cast<ElfW(Addr)>(module), false, false, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (ObjectBase(info) != s->base) return 0;
            s->found = true;
            s->isProgram = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
            if (!s->isProgram) s->name = info->dlpi_name;
            return 1;
        },
        &search);
    if (!search.found) return std::nullopt;
    std::error_code error;
    if (search.isProgram) {
        auto program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) return std::nullopt;
        return program;
    }
    auto absolute = std::filesystem::absolute(search.name, error);
    if (error) return std::nullopt;
    return absolute;
}

std::optional<std::vector<BYTE>> ReadWholeFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > kMaxResourceFileBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return std::nullopt;
    return bytes;
}

// Where a library name is looked for: a name with a folder as it is, a bare name beside the
// program, in System32, in the Windows folder and in the working folder.
std::vector<std::filesystem::path> Candidates(std::wstring_view fileName) {
    const std::filesystem::path native = NativePath(fileName);
    if (!IsBareFileName(fileName)) return {native};
    std::vector<std::filesystem::path> candidates;
    if (auto program = CodeModulePath(ProgramModule()))
        candidates.push_back(program->parent_path() / native);
    candidates.push_back(WindowsFolder() / "System32" / native);
    candidates.push_back(WindowsFolder() / native);
    candidates.push_back(native);
    return candidates;
}

}  // namespace

HMODULE CodeModuleContaining(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fbase == nullptr) return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

HMODULE ProgramModule() {
    ElfW(Addr) base = 0;
    // The first object reported is the program itself.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            *static_cast<ElfW(Addr)*>(data) = ObjectBase(info);
            return 1;
        },
        &base);
    return reinterpret_cast<HMODULE>(base);
}

bool WithModuleResources(HMODULE module,
                         const std::function<void(const std::vector<ResourceEntry>&)>& use) {
    if (module == nullptr) module = ProgramModule();
    std::lock_guard lock(tableMutex);
    const auto found = Table().find(module);
    if (found == Table().end()) return false;
    use(found->second->entries);
    return true;
}

}  // namespace winapi

using namespace winapi;

extern "C" {

WINAPI_EXPORT BOOL WINAPI WinapiRegisterModuleResources(const void* anyAddressInModule,
                                                        const BYTE* data, SIZE_T size) {
    const HMODULE handle = CodeModuleContaining(anyAddressInModule);
    auto entries = ParseResourceFile(data, size);
    if (handle == nullptr || !entries) return FALSE;
    auto module = std::make_unique<Module>();
    module->entries = std::move(*entries);
    std::lock_guard lock(tableMutex);
    Table()[handle] = std::move(module);
    return TRUE;
}

WINAPI_EXPORT void WINAPI WinapiUnregisterModuleResources(const void* anyAddressInModule) {
    const HMODULE handle = CodeModuleContaining(anyAddressInModule);
    std::lock_guard lock(tableMutex);
    if (handle != nullptr) Table().erase(handle);
}

WINAPI_EXPORT HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags) {
    if (fileName == nullptr || file != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    constexpr DWORD kAsData = LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE |
                              LOAD_LIBRARY_AS_IMAGE_RESOURCE;
    if ((flags & kAsData) == 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    std::optional<std::vector<BYTE>> bytes;
    for (const auto& candidate : Candidates(fileName)) {
        std::error_code error;
        if (!std::filesystem::exists(candidate, error)) continue;
        bytes = ReadWholeFile(candidate);
        if (!bytes) {
            SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
        break;
    }
    if (!bytes) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto module = std::make_unique<Module>();
    module->bytes = std::move(*bytes);
    auto entries = ParseResourceFile(module->bytes.data(), module->bytes.size());
    if (!entries) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    module->entries = std::move(*entries);
    const HMODULE handle = DataHandle(module.get());
    std::lock_guard lock(tableMutex);
    Table()[handle] = std::move(module);
    return handle;
}

WINAPI_EXPORT BOOL WINAPI FreeLibrary(HMODULE module) {
    std::lock_guard lock(tableMutex);
    if (!IsDataHandle(module) || Table().erase(module) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

WINAPI_EXPORT HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName) {
    if (moduleName == nullptr) return ProgramModule();
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

WINAPI_EXPORT BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module) {
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) != 0
                  ? CodeModuleContaining(moduleName)
              : moduleName == nullptr ? ProgramModule()
                                      : nullptr;
    if (*module == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

WINAPI_EXPORT DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    if (module == nullptr) module = ProgramModule();
    const auto path = IsDataHandle(module) ? std::nullopt : CodeModulePath(module);
    if (!path) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const std::wstring text = Utf8ToWide(path->string());
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (text.size() >= size) {
        text.copy(fileName, size - 1);
        fileName[size - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    text.copy(fileName, text.size());
    fileName[text.size()] = L'\0';
    return static_cast<DWORD>(text.size());
}

}  // extern "C"
