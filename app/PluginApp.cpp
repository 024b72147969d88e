// SPDX-License-Identifier: ISC
#include "app/PluginApp.h"

CPluginApp theApp;

BOOL CPluginApp::InitInstance() {
    return CWinApp::InitInstance();
}
