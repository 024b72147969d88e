#include "plugin/Presets.h"

#include "plugin/Parameters.h"
#include "plugin/Record.h"

namespace vibrato {

int CreateFromFileOrRegistry(const wchar_t* /*fileName*/, const wchar_t* /*section*/,
                             HKEY /*rootKey*/, EffectSettings** out) {
    // Until presets can be read, every preset is the missing one: the defaults.
    StoredParameters stored = kFileDefaults;
    return CreateRecord(stored, out);
}

}  // namespace vibrato
