# SPDX-License-Identifier: ISC
# Checks every source of the tree at SOURCE_DIR: the C++ sources against .clang-format, the CMake
# files against cmake-lint (config beside this script). Run as
#   cmake -DSOURCE_DIR=... -DCLANG_FORMAT=... -DCMAKE_LINT=... -P CheckStyle.cmake
# In a git checkout the lists come from git, so files that the build never compiles are checked
# too; in a source tarball, from the tree itself. Either way a build folder inside the tree (any
# folder that holds a CMakeCache.txt, whatever its name) is left out, and a tree with nothing to
# check is a failure, never an empty pass.

# Whether `file` (relative to SOURCE_DIR) lies inside a build folder.
function(inside_build_folder file out)
  get_filename_component(folder ${file} DIRECTORY)
  while(NOT folder STREQUAL "")
    if(EXISTS ${SOURCE_DIR}/${folder}/CMakeCache.txt)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    get_filename_component(folder ${folder} DIRECTORY)
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Every file below `folder` (relative to SOURCE_DIR, "" for the top) that matches the patterns,
# without descending into build folders or .git.
function(walk folder out)
  set(here ${SOURCE_DIR})
  if(NOT folder STREQUAL "")
    set(here ${SOURCE_DIR}/${folder})
    if(EXISTS ${here}/CMakeCache.txt)
      set(${out} "" PARENT_SCOPE)
      return()
    endif()
  endif()
  set(globs "")
  foreach(pattern IN LISTS ARGN)
    list(APPEND globs ${here}/${pattern})
  endforeach()
  file(GLOB found LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${globs})
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${here}/*)
  foreach(entry IN LISTS entries)
    get_filename_component(name ${entry} NAME)
    if(IS_DIRECTORY ${SOURCE_DIR}/${entry} AND NOT IS_SYMLINK ${SOURCE_DIR}/${entry}
       AND NOT name STREQUAL ".git")
      walk(${entry} below ${ARGN})
      list(APPEND found ${below})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The files matching the patterns that git tracks or would track (new, not ignored), or in a tree
# outside git every such file, that are still there and not inside a build folder.
function(list_sources out)
  execute_process(
    COMMAND git rev-parse --show-toplevel
    WORKING_DIRECTORY ${SOURCE_DIR}
    RESULT_VARIABLE not_git
    OUTPUT_QUIET ERROR_QUIET)
  if(not_git EQUAL 0)
    execute_process(
      COMMAND git -c core.quotePath=off ls-files --cached --others --exclude-standard -- ${ARGN}
      WORKING_DIRECTORY ${SOURCE_DIR}
      RESULT_VARIABLE status
      OUTPUT_VARIABLE listed
      ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot list the sources of ${SOURCE_DIR}: ${error}")
    endif()
    string(REPLACE "\n" ";" listed "${listed}")
  else()
    walk("" listed ${ARGN})
  endif()
  set(files "")
  foreach(file IN LISTS listed)
    if(file STREQUAL "" OR NOT EXISTS ${SOURCE_DIR}/${file})
      continue()
    endif()
    inside_build_folder(${file} inside)
    if(NOT inside)
      list(APPEND files ${file})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES files)
  if(files STREQUAL "")
    message(FATAL_ERROR "no files match ${ARGN} in ${SOURCE_DIR}")
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Runs `tool` over `files`, failing with its output when it finds anything.
function(check what)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMMAND;FILES")
  list(LENGTH arg_FILES count)
  execute_process(
    COMMAND ${arg_COMMAND} ${arg_FILES}
    WORKING_DIRECTORY ${SOURCE_DIR}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what}: ${output}")
  endif()
  message(STATUS "${what}: ${count} files checked")
endfunction()

foreach(variable SOURCE_DIR CLANG_FORMAT CMAKE_LINT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

list_sources(cpp_files "*.cpp" "*.h")
check("C++ sources against .clang-format" COMMAND ${CLANG_FORMAT} --dry-run --Werror FILES
      ${cpp_files})

list_sources(cmake_files "*CMakeLists.txt" "*.cmake")
# --config-files=... takes one file; its spaced form would take the CMake files as configs too.
set(lint_config ${CMAKE_CURRENT_LIST_DIR}/cmake-lint.yaml)
check("CMake files against cmake-lint" COMMAND ${CMAKE_LINT} --suppress-decorations
      --config-files=${lint_config} FILES ${cmake_files})
