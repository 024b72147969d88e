// What the tests of stored parameters share: a machine root of their own, and the bytes of what
// was stored.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "params/ElementTree.h"

// A fresh machine root for one test: WINAPI_PREFIX points at a new temporary folder for the
// lifetime of the object, and the folder goes away with it.

class ScopedMachineRoot {
  public:
    ScopedMachineRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vibrato-test-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        root_ = pattern;
        setenv("WINAPI_PREFIX", root_.c_str(), 1);
    }
    ~ScopedMachineRoot() {
        unsetenv("WINAPI_PREFIX");
        std::error_code ignored;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(root_, ignored);
    }
    ScopedMachineRoot(const ScopedMachineRoot&) = delete;
    ScopedMachineRoot& operator=(const ScopedMachineRoot&) = delete;

    const std::filesystem::path& path() const { return root_; }
    // A path below the root as the wide text the profile functions take.
    std::wstring File(const char* name) const { return (root_ / name).wstring(); }

  private:
    std::filesystem::path root_;
};

inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The "Value" of the first child of that name, or "<missing>".
inline std::wstring ValueOf(enXml& element, const wchar_t* child) {
    std::wstring text = L"<missing>";
    element.GetChildString(child, text);
    return text;
}
