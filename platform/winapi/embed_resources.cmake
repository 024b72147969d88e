# SPDX-License-Identifier: ISC
# Writes a C++ source that holds the bytes of RES and registers them, at load, as the resources of
# the module it is linked into. Run with cmake -DRES=... -DCPP=... -P embed_resources.cmake.
file(READ ${RES} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
# The C++ text below is one quoted argument; cmake-lint reads its braces as CMake.
# cmake-lint: disable=E1126
file(WRITE ${CPP}.tmp
"// Generated from ${RES}; do not edit.
#include <winapi/resources.h>

namespace {

alignas(8) const BYTE kResources[${byte_count}] = {
    ${bytes}
};

// Registered while the module is loaded: the bytes live exactly as long.
struct ResourceRegistration {
    ResourceRegistration() {
        WinapiRegisterModuleResources(kResources, kResources, sizeof kResources);
    }
    ~ResourceRegistration() { WinapiUnregisterModuleResources(kResources); }
    ResourceRegistration(const ResourceRegistration&) = delete;
    ResourceRegistration& operator=(const ResourceRegistration&) = delete;
} registration;

}  // namespace
")
file(COPY_FILE ${CPP}.tmp ${CPP} ONLY_IF_DIFFERENT)
file(REMOVE ${CPP}.tmp)
