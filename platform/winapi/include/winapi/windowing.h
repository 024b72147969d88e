// Windows, window classes, message queues, dialogs and the common controls.
#pragma once

#include "winapi/types.h"
