// SPDX-License-Identifier: ISC
// A module of its own on the class library, built as a plug-in is built (its own module state,
// linked-in class library), for the test of the window procedure's module state.
#pragma once

#include <windows.h>

#if defined(MODULE_STATE_PROBE_BUILDING)
#define MODULE_STATE_PROBE_API extern "C" __declspec(dllexport)
#else
#define MODULE_STATE_PROBE_API extern "C" __declspec(dllimport)
#endif

// Posted to the probe window: its handler opens the settings dialog template from the resource
// handle current in the handler and keeps the frequency caption that it shows.
constexpr UINT kReadCaptionMessage = WM_APP + 1;

// Under the probe's module state, as every entry point: makes `languageModule` (mapped as data)
// the resource handle and opens the probe window, a dialog from that template, as a child of
// `parent`. Null when either fails.
MODULE_STATE_PROBE_API HWND OpenProbeWindow(HWND parent, const wchar_t* languageModule);
// The frequency caption of the probe window (read in OpenProbeWindow), and the one that the
// handler of kReadCaptionMessage read; empty before, "(no template)" when no dialog came from the
// handle current in the handler.
MODULE_STATE_PROBE_API const wchar_t* ProbeEntryPointCaption();
MODULE_STATE_PROBE_API const wchar_t* ProbeHandlerCaption();
// Destroys the probe window.
MODULE_STATE_PROBE_API void CloseProbeWindow();
