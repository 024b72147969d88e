// SPDX-License-Identifier: ISC
// The class library's common controls.
#pragma once

#include <afxwin.h>

#include "afx/slider.h"
