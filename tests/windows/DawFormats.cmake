# SPDX-License-Identifier: ISC
# The VST3 and CLAP plug-ins, through the Linux tests' hosts built for Windows (raw audio files,
# no libsndfile here, and the thread's window messages), against the Linux build's plug-ins in
# the same hosts, and the window as Wine draws it.
if(VIBRATO_DPF_BUILT)
  add_library(win_test_host_files STATIC
              ${PROJECT_SOURCE_DIR}/tests/formats/SampleFiles_raw.cpp
              ${PROJECT_SOURCE_DIR}/tests/formats/EventLoop_win32.cpp
              ${PROJECT_SOURCE_DIR}/tests/support/DynamicLibrary_win32.cpp)
  target_include_directories(win_test_host_files PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(win_test_host_files PUBLIC winapi)
  target_link_options(win_test_host_files PUBLIC ${VIBRATO_WINDOWS_RUNTIME_LINK})
  foreach(host Clap Vst3)
    string(TOLOWER ${host} form)
    add_executable(win_${form}_host ${PROJECT_SOURCE_DIR}/tests/formats/${host}Host.cpp)
    target_include_directories(win_${form}_host SYSTEM PRIVATE ${VIBRATO_DPF_ROOT}/distrho/src)
    target_link_libraries(win_${form}_host PRIVATE win_test_host_files)
    add_dependencies(win_${form}_host vibrato-mono-${form} vibrato-stereo-${form})
  endforeach()
  # travesty's result codes on Windows are COM's (V3_NO_INTERFACE 0x80004002, ...): enumerators
  # above INT32_MAX that its own int v3_result takes with a wrap, as COM means them.
  target_compile_options(win_vst3_host PRIVATE -Wno-overflow)
  get_filename_component(linux_lib_dir ${VIBRATO_LINUX_BINARY_DIR}/../lib ABSOLUTE)
  add_test(NAME win_dpf_formats
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/dpf_formats.sh ${VIBRATO_LINUX_BINARY_DIR}
                   ${linux_lib_dir} ${CMAKE_BINARY_DIR}/bin ${CMAKE_BINARY_DIR}/lib
                   ${VIBRATO_VST3_ARCH} ${CMAKE_OBJDUMP})
  set_tests_properties(win_dpf_formats PROPERTIES FIXTURES_REQUIRED wine SKIP_RETURN_CODE 77
                                                  ENVIRONMENT "${WINE_ENVIRONMENT}" TIMEOUT 300)
  # The window, as Wine draws it on a virtual X server (a prefix of its own with the X11 driver).
  # 64-bit only: Wine's 32-bit opengl32 needs the i386 libGL and Mesa, which are not installed.
  find_program(VIBRATO_XVFB_RUN xvfb-run)
  if(VIBRATO_XVFB_RUN AND CMAKE_SIZEOF_VOID_P EQUAL 8)
    add_test(NAME win_dpf_window
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/dpf_window.sh ${CMAKE_BINARY_DIR}/bin
                     ${CMAKE_BINARY_DIR}/lib ${WINE_ARCH})
    set_tests_properties(win_dpf_window PROPERTIES TIMEOUT 300)
  endif()
endif()
