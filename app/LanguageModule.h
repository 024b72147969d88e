// The host's language resource module.
#pragma once

namespace vibrato {

// Reads "Path" of section "Language" of "Language.ini" in the shared data folder and, when it
// names a resource module that loads as data and holds the settings dialog, makes that module the
// current resource handle of this library's module state, for good. Otherwise nothing changes and
// the library's own resources stay in use. Silent in every case.
void LoadLanguageModule();

}  // namespace vibrato
