// Private-profile (INI) files.
#pragma once

#include "winapi/types.h"
