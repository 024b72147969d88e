// SPDX-License-Identifier: ISC
// The JACK programs' command line, read before DPF's JACK program joins JACK: --help and
// --version answer without a JACK server, and any other argument is refused with status 2, so
// that a mistyped option does not start the program.
#include <cstdio>
#include <string_view>

#include "DistrhoPluginInfo.h"
#include "version/Version.h"

// DPF's JACK program: its main function under this name (patches/04-jack-main-hook.patch). It
// joins JACK, opens the window and returns when the window is closed.
int DISTRHO_JACK_MAIN(int argc, char* argv[]);

namespace {

constexpr const char* kProgram = VIBRATO_JACK_PROGRAM;

void PrintUsage() {
    std::printf(
        "Usage: %s [--help | --version]\n"
        "\n"
        "The vibrato as the JACK client \"%s\", with its settings window. It joins the\n"
        "running JACK server (it starts none); connect its ports with any JACK patchbay.\n"
        "\n"
        "  -h, --help     print this usage and exit\n"
        "  -V, --version  print the program's name and version and exit\n"
        "\n"
        "See man %s.\n",
        kProgram, DISTRHO_PLUGIN_NAME, kProgram);
}

}  // namespace

int main(int argc, char* argv[]) {
    bool help = false, version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version" || arg == "-V") {
            version = true;
        } else {
            std::fprintf(stderr, "%s: %s %s\nRun with --help for more information.\n", kProgram,
                         arg.starts_with('-') ? "unknown option" : "unexpected argument", argv[i]);
            return 2;
        }
    }
    if (help) {
        PrintUsage();
        return 0;
    }
    if (version) {
        std::printf("%s %s\n", kProgram, VIBRATO_VERSION_STRING);
        return 0;
    }
    return DISTRHO_JACK_MAIN(argc, argv);
}
