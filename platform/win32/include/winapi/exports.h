// SPDX-License-Identifier: ISC
// PLUGIN_API on Windows: plain C declarations with the platform's default calling convention.
// Plugin.dll's export list is its .def file (plugin/Plugin.def), which names each entry point
// exactly once and undecorated, so the declarations carry no export attribute.
#pragma once

#define PLUGIN_API extern "C"
