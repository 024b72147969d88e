// Registry keys and values, persisted under the machine root.
#pragma once

#include "winapi/types.h"
