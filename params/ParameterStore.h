// SPDX-License-Identifier: ISC
// The typed parameter store: reads and writes a list of named, typed values in one of three
// places, the child elements of an element, a registry key, or a section of an INI file. It keeps
// no values and no state between calls; the caller's variables are the values.
//
// A call names its values with a table of names, a type list of space-separated tokens and one
// pointer per token, in token order. Every token consumes one name and one pointer, whatever it
// says: an empty token (two spaces in a row, a leading space) or one that names no kind reads and
// writes nothing. Only the space separates tokens; a trailing space adds no token.
//
// Tokens, compared with only A to Z and a to z folded, and what the pointer addresses:
//   "UINT", "DWORD", "INT"  a 32-bit integer
//   "FLOAT"                 a 32-bit float
//   "DOUBLE"                a 64-bit double
//   "STRING"                a std::wstring
//   "LSS"                   an LssBlob
//
// Where the values live:
//   element  a child per value, named after it, with the attribute "Value": integers in signed
//            decimal, floats and doubles as "%g" text, strings as they are. An "LSS" value takes
//            two children, "SIZE_LSS_"+name (the byte count) and "DATA_LSS_"+name (hexadecimal).
//   registry a REG_NONE value per name under the subkey `section`: integers and floats 4 bytes,
//            doubles 8, strings their wide characters with the terminator, "LSS" its bytes.
//   INI file a key per name in section `section`, the same texts as the element; an "LSS" value
//            takes the keys "SIZE_LSS_"+name (decimal) and "DATA_LSS_"+name (a profile struct).
//
// When memory runs out a call throws std::bad_alloc, having closed what it opened; the values
// read or written before that stay read or written.
//
// The calls run on the caller's thread and take no lock: the caller keeps other threads away
// from the variables and the element for the duration of a call.
#pragma once

#include <windows.h>

#include <cstdint>

#include "params/ElementTree.h"

namespace vibrato {

// The value of an "LSS" token: `length` bytes at `data`. On reading, `data` becomes a buffer
// from `new uint8_t[]` that the caller owns and releases with `delete[]`; the buffer it held
// before is not released.
struct LssBlob {
    int32_t length;
    uint8_t* data;
};

// The longest "LSS" byte count accepted from storage; a larger or negative count reads as a
// missing value.
inline constexpr int32_t kMaxLssLength = 16 * 1024 * 1024;

// Reads the values into the variables. The place is the element when `element` is not null,
// else the registry key `section` under `rootKey` when `rootKey` is not null, else section
// `section` of INI file `fileName` when that is not null, else nothing is read. A value that is
// not found keeps the variable's current value, with these exceptions: a missing INI "STRING"
// reads as empty; a missing INI "FLOAT" or "DOUBLE" gives the current value through its "%g"
// text; a missing "LSS" count gives `length` 0 with `data` null (element) or a new empty buffer
// (INI file). A registry value whose byte count does not fit its kind is left alone.
void LoadParameters(const wchar_t* fileName, const wchar_t* section, HKEY rootKey, enXml* element,
                    const wchar_t* const* names, const wchar_t* typeList, ...);

// Writes the variables to the place chosen as for LoadParameters, creating the registry key,
// INI file and section, and child elements as needed. Returns 0 when the registry key cannot be
// created or opened for writing (nothing is then written) and when a write to the registry key
// or the INI file fails (read-only file, missing folder, full disk); 1 otherwise, also when no
// place is given.
int SaveParameters(const wchar_t* fileName, const wchar_t* section, HKEY rootKey, enXml* element,
                   const wchar_t* const* names, const wchar_t* typeList, ...);

// The number at the start of `text` as `atof` reads it after conversion to the ANSI code page
// (at most 99 bytes of it); 0 when the text holds no number.
double TextToDouble(const wchar_t* text);

}  // namespace vibrato
