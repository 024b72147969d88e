#include "app/PluginApp.h"

#include "app/LanguageModule.h"

CPluginApp theApp;

BOOL CPluginApp::InitInstance() {
    vibrato::LoadLanguageModule();
    return CWinApp::InitInstance();
}
