# SPDX-License-Identifier: ISC
# The Release build, as packaged, with the hardening flags of Debian's builds: fortified libc
# calls, stack protection and clash protection, control-flow protection, full RELRO with
# immediate binding, and position-independent executables. Debug information too, which the
# package splits off into its debug-symbols package; a build that is not packaged (the demo's)
# may leave it out.
option(VIBRATO_RELEASE_DEBUG_INFO "Release builds carry debug information (for vibrato-dbgsym)" ON)
include(CheckPIESupported)
check_pie_supported()
set(release $<CONFIG:Release>)
# DWARF 4: the valgrind of Debian 12 cannot read clang's DWARF 5.
if(VIBRATO_RELEASE_DEBUG_INFO)
  add_compile_options($<${release}:-gdwarf-4>)
endif()
add_compile_options(
  $<${release}:-U_FORTIFY_SOURCE> $<${release}:-D_FORTIFY_SOURCE=2>
  $<${release}:-fstack-protector-strong> $<${release}:-fstack-clash-protection>
  $<${release}:-fcf-protection>)
add_link_options($<${release}:-Wl,-z,relro> $<${release}:-Wl,-z,now>)
