// The plug-in's application object: one static instance, constructed when the library is loaded.
#pragma once

#include <afxwin.h>

class CPluginApp : public CWinApp {
  public:
    // Called once at load by the module's start-up code: takes the library's dialog resources
    // from the host's language module when one is configured, then initialises the base class.
    BOOL InitInstance() override;
};
