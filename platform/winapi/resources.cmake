# SPDX-License-Identifier: ISC
# Resource scripts (.rc, UTF-8) compiled with llvm-rc into the standard binary resource format
# (.res).
#
#   winapi_compile_resources(NAME RC_FILE OUTPUT_RES [INCLUDE_DIRS dir...])
#     a target NAME that compiles RC_FILE into OUTPUT_RES, for resource files used as data
#     (language modules, test fixtures).
#   winapi_add_resources(TARGET RC_FILE [INCLUDE_DIRS dir...])
#     builds RC_FILE into TARGET (a shared library or a program): the .res bytes are embedded and
#     registered at load, so that FindResourceW on the module's handle finds them.

find_program(WINAPI_LLVM_RC NAMES llvm-rc llvm-rc-16 llvm-rc-15 llvm-rc-14 REQUIRED)
# Cached so that the functions see them from every folder.
set(WINAPI_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_resources.cmake CACHE INTERNAL "")
set(WINAPI_RC_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/include CACHE INTERNAL "")

function(_winapi_rc_command rc_file output_res)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "INCLUDE_DIRS")
  set(include_flags "")
  get_filename_component(rc_dir ${rc_file} DIRECTORY)
  foreach(dir ${rc_dir} ${WINAPI_RC_INCLUDE} ${ARG_INCLUDE_DIRS})
    list(APPEND include_flags /I ${dir})
  endforeach()
  get_filename_component(out_dir ${output_res} DIRECTORY)
  # llvm-rc runs the C preprocessor over the script, so a header shared with the code may hold
  # the IDs; IMPLICIT_DEPENDS is not available for it, so the script's folder is a dependency.
  # Scripts are UTF-8 (code page 65001), so that translated texts may use any character.
  # llvm-rc takes Windows-style options, so an absolute path such as /check/x.rc would be read
  # as the option /C; "--" ends the options before the script's path.
  file(GLOB rc_headers ${rc_dir}/*.h)
  add_custom_command(
    OUTPUT ${output_res}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${WINAPI_LLVM_RC} /C 65001 ${include_flags} /FO ${output_res} -- ${rc_file}
    DEPENDS ${rc_file} ${rc_headers} ${WINAPI_RC_INCLUDE}/winres.h
    COMMENT "Compiling resources ${rc_file}"
    VERBATIM)
endfunction()

function(winapi_compile_resources name rc_file output_res)
  _winapi_rc_command(${rc_file} ${output_res} ${ARGN})
  add_custom_target(${name} ALL DEPENDS ${output_res})
endfunction()

function(winapi_add_resources target rc_file)
  get_filename_component(stem ${rc_file} NAME_WE)
  set(res ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources/${stem}.res)
  set(cpp ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources/${stem}_resources.cpp)
  _winapi_rc_command(${rc_file} ${res} ${ARGN})
  add_custom_command(
    OUTPUT ${cpp}
    COMMAND ${CMAKE_COMMAND} -DRES=${res} -DCPP=${cpp} -P ${WINAPI_EMBED_SCRIPT}
    DEPENDS ${res} ${WINAPI_EMBED_SCRIPT}
    COMMENT "Embedding resources ${stem}.res"
    VERBATIM)
  target_sources(${target} PRIVATE ${cpp})
  target_link_libraries(${target} PRIVATE winapi)
endfunction()
