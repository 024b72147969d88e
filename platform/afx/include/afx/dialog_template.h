// SPDX-License-Identifier: ISC
// Reading a dialog template in memory (DLGTEMPLATE or DLGTEMPLATEEX) without building it. An
// addition of this class library, on the platform's template format.
#pragma once

#include <vector>

#include "afx/module_state.h"

// The identifiers of the template's controls, in template order, into `ids`. False (and `ids`
// incomplete) when `bytes` does not hold the whole template with all its items.
AFX_EXPORT bool AfxDialogTemplateControls(const void* bytes, SIZE_T size, std::vector<UINT>& ids);
