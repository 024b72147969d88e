// Modules: LoadLibraryExW, FreeLibrary, GetModuleFileNameW, SHGetSpecialFolderPathW.
#pragma once

#include "winapi/types.h"
