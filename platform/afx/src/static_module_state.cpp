// Linked into every module that uses the class library, with hidden visibility, so that each
// module has its own state object and AfxGetStaticModuleState names the module it is called from.
#include "afx/module_state.h"

__attribute__((visibility("hidden"))) AFX_MODULE_STATE* AfxGetStaticModuleState() {
    static AFX_MODULE_STATE state("module");
    return &state;
}
