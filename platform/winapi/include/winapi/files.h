// Folders and file search: CreateDirectoryW, FindFirstFileW, FindClose.
#pragma once

#include "winapi/types.h"
