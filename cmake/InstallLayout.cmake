# SPDX-License-Identifier: ISC
# Where `cmake --install` puts things, relative to the prefix. Plug-in and stand-in libraries go
# to a folder of the product's own, so that no generic name (libwinapi.so) lands in the system's
# library folder; vibrato-host and the libraries find each other through relative RPATHs, so the
# installed tree runs from any prefix.
# The Debian package installs under /usr, where libraries go to the multiarch folder: so does every
# build that knows its multiarch name, whatever its prefix (GNUInstallDirs would choose it for
# /usr alone), so that the package is the same from every preset.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}
      CACHE PATH "Object code libraries (lib/${CMAKE_LIBRARY_ARCHITECTURE})")
endif()
include(GNUInstallDirs)

set(VIBRATO_INSTALL_LIBRARYDIR ${CMAKE_INSTALL_LIBDIR}/vibrato)
set(VIBRATO_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vibrato)
set(VIBRATO_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/vibrato)
set(VIBRATO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/vibrato)

# The library folder seen from the program folder ("../lib/vibrato"): vibrato-host loads the
# installed Plugin.so from there.
file(RELATIVE_PATH VIBRATO_LIBRARYDIR_FROM_BINDIR /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${VIBRATO_INSTALL_LIBRARYDIR})
