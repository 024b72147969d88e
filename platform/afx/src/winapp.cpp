// SPDX-License-Identifier: ISC
#include "afx/winapp.h"

CWinApp::CWinApp(LPCWSTR appName)
    : m_pszAppName(appName),
      m_hInstance(AfxGetModuleState()->m_hCurrentInstanceHandle),
      m_pModuleState(AfxGetModuleState()) {
    m_pModuleState->m_pCurrentWinApp = this;
}

CWinApp::~CWinApp() {
    if (m_pModuleState->m_pCurrentWinApp == this) m_pModuleState->m_pCurrentWinApp = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

CWinApp* AfxGetApp() {
    return AfxGetModuleState()->m_pCurrentWinApp;
}

HINSTANCE AfxGetInstanceHandle() {
    return AfxGetModuleState()->m_hCurrentInstanceHandle;
}

HINSTANCE AfxGetResourceHandle() {
    return AfxGetModuleState()->m_hCurrentResourceHandle;
}

void AfxSetResourceHandle(HINSTANCE resources) {
    AfxGetModuleState()->m_hCurrentResourceHandle = resources;
}
