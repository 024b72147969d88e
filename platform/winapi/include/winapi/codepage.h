// WideCharToMultiByte and MultiByteToWideChar for CP_ACP (UTF-8 here) and CP_UTF8.
#pragma once

#include "winapi/types.h"
