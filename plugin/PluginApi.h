// SPDX-License-Identifier: ISC
// The plug-in's binary interface: the records it shares with a host (abi/Records.h, where their
// layouts are pinned) and its exported entry points. A host includes this header as it is.
// Everything here has C linkage and the platform's default calling convention.
#pragma once

#include <winapi/exports.h>
#include <windows.h>

#include "abi/Records.h"
#include "abi/SettingsCommit.h"

class enXml;

// ---- Entry points. Every one makes the plug-in's module state current for its duration. ----
//
// Records: `EffectSettings*` arguments are records that this plug-in created. Outputs through
// `out` become the host's, to be handed back through Free.

// Fills the host's descriptor. Returns 1, or 0 (descriptor untouched) when `size` is wrong.
PLUGIN_API int PlugInInfo(PlugInDescriptor* descriptor);

// A new record with `source`'s three parameters and nothing else (no stream, no callback).
// Returns 1; on allocation failure stores null through `out` and returns 0.
PLUGIN_API int CopySettings(EffectSettings** out, const EffectSettings* source);

// Releases a record the plug-in created; the host closes its stream first. Null does nothing.
PLUGIN_API void Free(void* record);

// Prepares `settings` for a stream at `format->sampleRate`: zeroed history, phase 0. Returns 0 on
// success. Refuses (non-zero, the instance stays closed) a rate of 0 or less, a rate at which the
// longest delay and a 4096-frame block do not fit the history, and an allocation failure. An
// instance that is already open releases its buffers first.
PLUGIN_API int OpenStream(EffectSettings* settings, const StreamFormat* format);

// Installs the read callback and its context; the next block uses them. Returns 1.
PLUGIN_API int SetStreamCallBack(StreamReadCallback callback, intptr_t context,
                                 EffectSettings* settings);

// Pulls `block->frameCount` frames through the read callback (in slices of at most 4096 frames),
// applies the vibrato in place and returns the frames delivered, also stored in
// `block->framesRead`. `block` and its buffers stay the host's. On a closed instance, without a
// callback, with a negative frame count or more than 8 channels it returns 0, stores 0 in
// `framesRead`, and touches nothing else; so does a call of more than 4096 frames made from the
// callback of such a call on the same record. A block the callback enlarged (more frames than it
// was asked for, more than 8 channels) goes back unprocessed. Allocates nothing, on any thread.
PLUGIN_API uint32_t ProcessStream(StreamBlock* block, EffectSettings* settings);

// Releases the stream's buffers; closing a closed instance is harmless. Returns 1.
PLUGIN_API int CloseStream(EffectSettings* settings);

// ---- Presets. A preset is the three stored values "Frequency" (hundredths of a hertz),
// "Amplitude" (wet share in percent) and "Depth", kept in one of three places. Text arguments
// are zero-terminated wide strings that the caller owns; nothing keeps them after the call.
// Stored values out of range are clamped into the record: Frequency to 10..1000, Amplitude to at
// most 100, Depth to 1..100.

// A new record from the preset in the registry key `section` under `rootKey` when `rootKey` is not
// null, otherwise from section `section` of the INI file `fileName`. Whatever is missing takes the
// defaults (10 Hz, wet only, depth 50). Returns 1; on allocation failure stores null and returns 0.
PLUGIN_API int Initialize(const wchar_t* fileName, const wchar_t* section, HKEY rootKey,
                          EffectSettings** out);

// The same as Initialize.
PLUGIN_API int LoadPreset(const wchar_t* fileName, const wchar_t* section, HKEY rootKey,
                          EffectSettings** out);

// A new record from the preset held by the children of the host's element `tree` ("Frequency",
// "Amplitude", "Depth", each with the attribute "Value"). Whatever is missing takes the defaults
// (5 Hz, half wet, depth 50). The tree stays the host's and is not changed. Returns 1; on
// allocation failure stores null and returns 0.
PLUGIN_API int InitializeXml(enXml* tree, EffectSettings** out);

// Stores the record's parameters where Initialize reads them, creating the registry key, or the
// INI file and section, as needed. Returns 1, or 0 when the registry key cannot be created or
// opened for writing, when the registry store or the INI file cannot be written (read-only
// file, missing folder, full disk), or when memory runs out. The record is not changed.
PLUGIN_API int SavePreset(const wchar_t* fileName, const wchar_t* section, HKEY rootKey,
                          const EffectSettings* settings);

// Stores the record's parameters as children of the host's element `tree`: the value of an
// existing child of the name is replaced, a missing child is appended. The children the plug-in
// adds are allocated from the shared heap, belong to the host and carry the plug-in's
// destructor: the host destroys them (with its tree) before it unloads the plug-in. Returns 1,
// or 0 when memory runs out (the children written by then stay).
PLUGIN_API int SavePresetXml(enXml* tree, const EffectSettings* settings);

// Opens the settings window of `settings` as a hidden child of the host's window `parentWindow`,
// on the host's window thread, and returns its handle; the host shows, places and destroys it,
// and destroys it before it frees the record. Each committed slider change writes the record's
// frequency, dryLevel and depth and posts WM_COMMAND to `parentWindow`: wParam 0x04000000
// (kCommitCommandWParam: notification code 0x0400, control identifier 0), lParam the settings
// window. Returns null, creating nothing, when `settings` is null or the window cannot be
// created (memory running out included).
PLUGIN_API HWND CreateSettingsWindow(HWND parentWindow, EffectSettings* settings);
