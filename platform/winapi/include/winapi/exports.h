// SPDX-License-Identifier: ISC
// PLUGIN_API: how a module declares the functions it exports by name, with C linkage. While the
// module itself is built (PLUGIN_BUILDING_LIBRARY) the declarations are visible outside it; to
// any other includer they are plain C declarations, which a host resolves by name at run time.
#pragma once

#if defined(PLUGIN_BUILDING_LIBRARY)
#define PLUGIN_API extern "C" __attribute__((visibility("default")))
#else
#define PLUGIN_API extern "C"
#endif
