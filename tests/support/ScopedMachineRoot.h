// A fresh, empty folder that plays the machine for the lifetime of the object: WINAPI_PREFIX
// points at it, and the folder and everything in it go afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class ScopedMachineRoot {
  public:
    ScopedMachineRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "machine-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        ::setenv("WINAPI_PREFIX", path_.c_str(), 1);
    }
    ~ScopedMachineRoot() {
        ::unsetenv("WINAPI_PREFIX");
        // A test may have made the root read-only to see writes fail.
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScopedMachineRoot(const ScopedMachineRoot&) = delete;
    ScopedMachineRoot& operator=(const ScopedMachineRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};
