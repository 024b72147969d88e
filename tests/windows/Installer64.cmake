# SPDX-License-Identifier: ISC
# The 64-bit installer of make windows-package, in a 64-bit Wine prefix of its own (it changes
# Program Files and the registry): silent installs, the installed plug-ins under the tests' 64-bit
# hosts where the installer put them, the uninstaller leaving nothing, and a 32-bit Windows
# refused (installer64.sh). The package is built with the tests (packaging/windows).
if(VIBRATO_DPF_BUILT)
  set(INSTALL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix-install)
  add_test(NAME WineInstallPrefixCreate
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine_prefix.sh create ${INSTALL_WINE_PREFIX} win64)
  add_test(NAME WineInstallPrefixStop
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine_prefix.sh stop ${INSTALL_WINE_PREFIX} win64)
  set_tests_properties(WineInstallPrefixCreate PROPERTIES FIXTURES_SETUP wine_install)
  set_tests_properties(WineInstallPrefixStop PROPERTIES FIXTURES_CLEANUP wine_install)
  get_filename_component(linux_lib_dir ${VIBRATO_LINUX_BINARY_DIR}/../lib ABSOLUTE)
  # The 32-bit installer, installed beside the 64-bit one: by default the windows preset's, which
  # `make test-windows` builds first.
  set(VIBRATO_WIN32_SETUP
      ${PROJECT_SOURCE_DIR}/build-win32/package/vibrato-${PROJECT_VERSION}-win32-setup.exe
      CACHE FILEPATH "The 32-bit installer, for the 64-bit installer's test beside it")
  add_test(NAME win64_installer_test
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/installer64.sh ${VIBRATO_WINDOWS_SETUP}
                   ${PROJECT_VERSION} ${VIBRATO_LINUX_BINARY_DIR} ${linux_lib_dir}
                   ${CMAKE_BINARY_DIR}/bin ${CMAKE_OBJDUMP} ${VIBRATO_WIN32_SETUP})
  set_tests_properties(
    win64_installer_test
    PROPERTIES FIXTURES_REQUIRED wine_install SKIP_RETURN_CODE 77 TIMEOUT 900
               ENVIRONMENT "WINEPREFIX=${INSTALL_WINE_PREFIX};WINEARCH=win64;WINEDEBUG=-all")
endif()
