// SPDX-License-Identifier: ISC
// A host built against an installed tree only: it includes the public headers as they are, links
// the Windows API stand-in, loads the installed Plugin.so and reads a preset from an element tree
// through it. Prints what it found; exits non-zero on any failure.
#include <dlfcn.h>
#include <params/ElementTree.h>
#include <plugin/PluginApi.h>

#include <cstdio>

int main() {
    void* library = dlopen(PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "consumer: %s\n", dlerror());
        return 1;
    }
    const auto info = reinterpret_cast<decltype(&PlugInInfo)>(dlsym(library, "PlugInInfo"));
    const auto initializeXml =
        reinterpret_cast<decltype(&InitializeXml)>(dlsym(library, "InitializeXml"));
    const auto release = reinterpret_cast<decltype(&Free)>(dlsym(library, "Free"));
    if (info == nullptr || initializeXml == nullptr || release == nullptr) return 1;

    PlugInDescriptor descriptor{};
    descriptor.size = sizeof descriptor;
    if (info(&descriptor) != 1) return 1;

    int depth = 0;
    double scale = 0;
    {
        enXml tree(L"Vibrato");
        tree.CreateChild(L"Depth")->SetAttribute(L"Value", L"37");
        // The floating getters convert through the stand-in's WideCharToMultiByte.
        tree.SetAttributeDouble(L"Scale", 0.25);
        if (!tree.GetAttributeDouble(L"Scale", scale)) return 1;
        EffectSettings* record = nullptr;
        if (initializeXml(&tree, &record) != 1 || record == nullptr) return 1;
        depth = record->depth;
        release(record);
    }
    std::printf("%ls %u.%u depth %d scale %g\n", descriptor.effectName, descriptor.version >> 16,
                descriptor.version & 0xFFFF, depth, scale);
    dlclose(library);
    return 0;
}
