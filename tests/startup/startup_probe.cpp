// A minimal host: loads the plug-in named by its first argument, so that the plug-in starts up as
// it does in a host, and reports on standard output whether it loaded.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
        std::printf("not loaded: %s\n", dlerror());
        return 1;
    }
    std::printf("loaded\n");
    dlclose(plugin);
    return 0;
}
