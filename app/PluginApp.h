// SPDX-License-Identifier: ISC
// The plug-in's application object: one static instance, constructed when the library is loaded.
#pragma once

#include <afxwin.h>

class CPluginApp : public CWinApp {
  public:
    // Called once at load by the module's start-up code, under the loader's lock on Windows: it
    // does nothing beyond the base class. The language module is looked up on first need
    // (LoadLanguageModuleOnce), since the shell's folder functions and loading a module are not
    // allowed under that lock.
    BOOL InitInstance() override;
};
