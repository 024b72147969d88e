// SPDX-License-Identifier: ISC
// The modules the stand-in knows resources of: code modules that registered their built-in
// resources, and resource modules loaded from files as data. Internal to the library.
#pragma once

#include <functional>

#include "resource_file.h"
#include "winapi/types.h"

namespace winapi {

// The load address of the code object (program or shared object) that holds `address`, the
// handle the platform gives that module; null when no loaded object holds it.
HMODULE CodeModuleContaining(const void* address);

// The running program's handle.
HMODULE ProgramModule();

// Calls `use` with the resource entries of `module` under the table's lock and returns TRUE, or
// returns FALSE without calling it when the module has no resources or is unknown.
bool WithModuleResources(HMODULE module,
                         const std::function<void(const std::vector<ResourceEntry>&)>& use);

}  // namespace winapi
