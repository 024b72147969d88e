// SPDX-License-Identifier: ISC
// Dialogs from a module's RT_DIALOG resources: the resource functions find the template, the
// dialog functions build it, checked against the resource's size.
#include "winapi/dialogs.h"
#include "winapi/resources.h"

extern "C" {

WINAPI_EXPORT HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent,
                                             DLGPROC dialogProc, LPARAM initParam) {
    HRSRC found = FindResourceW(instance, templateName, RT_DIALOG);
    if (found == nullptr) return nullptr;
    HGLOBAL data = LoadResource(instance, found);
    if (data == nullptr) return nullptr;
    return CreateDialogIndirectParamSizedW(instance, LockResource(data),
                                           SizeofResource(instance, found), parent, dialogProc,
                                           initParam);
}

}  // extern "C"
