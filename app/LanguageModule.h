// SPDX-License-Identifier: ISC
// The host's language resource module.
#pragma once

namespace vibrato {

// Reads "Path" of section "Language" of "Language.ini" in the shared data folder (creating that
// folder when missing) and, when it names a resource module that loads as data and holds the
// settings dialog with every control the window binds, makes that module the current resource
// handle of this library's module state, for good. Otherwise nothing changes and the library's
// own resources stay in use. Silent in every case. Runs under the current module state.
void LoadLanguageModule();

// LoadLanguageModule the first time it is called in the process, from whichever thread, and
// nothing after that. Called on first need of the dialog's resources (CreateSettingsWindow),
// never at load: the loader's lock allows neither the shell's folder functions nor loading a
// module.
void LoadLanguageModuleOnce();

}  // namespace vibrato
