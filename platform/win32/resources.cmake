# SPDX-License-Identifier: ISC
# Resource scripts (.rc, UTF-8) on Windows. llvm-rc compiles them into the standard binary resource
# format exactly as on Linux; windres turns the .res into an object for the linker.
#
#   winapi_compile_resources(NAME RC_FILE OUTPUT_DLL [INCLUDE_DIRS dir...])
#     a resource-only DLL OUTPUT_DLL (a language module: no code, no entry point, no imports),
#     built by target NAME.
#   winapi_add_resources(TARGET RC_FILE [INCLUDE_DIRS dir...])
#     builds RC_FILE into TARGET's resource section.

find_program(WINAPI_LLVM_RC NAMES llvm-rc llvm-rc-16 llvm-rc-15 llvm-rc-14 REQUIRED)
# The toolchain's own headers (winres.h and what it includes) serve the scripts.
find_path(WINAPI_RC_INCLUDE winres.h PATHS /usr/share/mingw-w64/include
          /usr/${VIBRATO_MINGW_TRIPLE}/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(WINAPI_RC_INCLUDE ${WINAPI_RC_INCLUDE} CACHE INTERNAL "")

function(_winapi_rc_object rc_file output_obj)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "INCLUDE_DIRS")
  get_filename_component(rc_dir ${rc_file} DIRECTORY)
  set(include_flags "")
  foreach(dir ${rc_dir} ${WINAPI_RC_INCLUDE} ${ARG_INCLUDE_DIRS})
    list(APPEND include_flags /I ${dir})
  endforeach()
  get_filename_component(out_dir ${output_obj} DIRECTORY)
  get_filename_component(stem ${output_obj} NAME_WE)
  set(res ${out_dir}/${stem}.res)
  file(GLOB rc_headers ${rc_dir}/*.h)
  # "--" ends llvm-rc's Windows-style options before the script's path (see the Linux version).
  add_custom_command(
    OUTPUT ${output_obj}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${WINAPI_LLVM_RC} /C 65001 ${include_flags} /FO ${res} -- ${rc_file}
    COMMAND ${CMAKE_RC_COMPILER} --input-format=res --output-format=coff -i ${res} -o ${output_obj}
    DEPENDS ${rc_file} ${rc_headers}
    COMMENT "Compiling resources ${rc_file}"
    VERBATIM)
endfunction()

function(winapi_add_resources target rc_file)
  get_filename_component(stem ${rc_file} NAME_WE)
  set(obj ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources/${stem}_res.obj)
  _winapi_rc_object(${rc_file} ${obj} ${ARGN})
  set_source_files_properties(${obj} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources(${target} PRIVATE ${obj})
endfunction()

function(winapi_compile_resources name rc_file output_dll)
  get_filename_component(stem ${rc_file} NAME_WE)
  set(obj ${CMAKE_CURRENT_BINARY_DIR}/${name}_resources/${stem}_res.obj)
  _winapi_rc_object(${rc_file} ${obj} ${ARGN})
  get_filename_component(out_dir ${output_dll} DIRECTORY)
  # No start-up code, no C run-time, no entry point: LoadLibraryW maps it and runs nothing.
  add_custom_command(
    OUTPUT ${output_dll}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${CMAKE_C_COMPILER} -shared -nostdlib -Wl,-e,0 -o ${output_dll} ${obj}
    DEPENDS ${obj}
    COMMENT "Linking resource module ${output_dll}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${output_dll})
endfunction()
