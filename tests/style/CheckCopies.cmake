# SPDX-License-Identifier: ISC
# The style check where developers and packagers run it: in a copy of the sources without git (as
# a source tarball unpacks), then with a build folder of another name than build* inside it, then
# as a git checkout of that copy. Each must pass on the project's own sources and leave the build
# folder's files alone, and a badly formatted source added to the copy must fail it, with git and
# without. Run as
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DCLANG_FORMAT=... -DCMAKE_LINT=... -P CheckCopies.cmake

set(copy ${WORK_DIR}/sources)
file(REMOVE_RECURSE ${copy})
file(MAKE_DIRECTORY ${copy})

# The sources as they are now, the uncommitted ones too; from a tarball, the tree without its
# build folders.
execute_process(
  COMMAND git rev-parse --show-toplevel
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE not_git
  OUTPUT_QUIET ERROR_QUIET)
if(not_git EQUAL 0)
  execute_process(
    COMMAND git ls-files -z --cached --others --exclude-standard
    COMMAND tar --null --ignore-failed-read -T - -cf -
    COMMAND tar -xf - -C ${copy}
    WORKING_DIRECTORY ${SOURCE_DIR}
    RESULTS_VARIABLE statuses
    ERROR_QUIET)
else()
  file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
  foreach(entry IN LISTS entries)
    if(NOT EXISTS ${SOURCE_DIR}/${entry}/CMakeCache.txt)
      file(COPY ${SOURCE_DIR}/${entry} DESTINATION ${copy})
    endif()
  endforeach()
endif()
if(NOT EXISTS ${copy}/CMakeLists.txt)
  message(FATAL_ERROR "could not copy the sources of ${SOURCE_DIR} to ${copy}")
endif()

# Runs the check on the copy, with git unable to find any repository above it; `expect` is PASS
# or FAIL.
function(check_copy what expect)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env GIT_CEILING_DIRECTORIES=${WORK_DIR} ${CMAKE_COMMAND}
            -DSOURCE_DIR=${copy} -DCLANG_FORMAT=${CLANG_FORMAT} -DCMAKE_LINT=${CMAKE_LINT} -P
            ${CMAKE_CURRENT_LIST_DIR}/CheckStyle.cmake
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  set(counted "[1-9][0-9]* files checked")
  if(expect STREQUAL "PASS" AND (NOT status EQUAL 0 OR NOT output MATCHES "${counted}"))
    message(FATAL_ERROR "${what}: the check failed:\n${output}")
  endif()
  if(expect STREQUAL "FAIL" AND (status EQUAL 0 OR NOT output MATCHES "against .clang-format"))
    message(FATAL_ERROR "${what}: the check did not fail on the badly formatted source:\n${output}")
  endif()
  message(STATUS "${what}: ${expect}ED as it should")
endfunction()

check_copy("a source tarball" PASS)

# A build folder named out/: a cache, generated CMake files and a source that follow no style.
set(unformatted "int  main( ){return 0 ;}\n")
file(WRITE ${copy}/out/CMakeCache.txt "# a build folder\n")
file(WRITE ${copy}/out/generated/Generated.cpp "${unformatted}")
file(WRITE ${copy}/out/CMakeFiles/Rules.cmake "set( X    1 )      \n")
check_copy("a tarball with a build folder named out" PASS)

execute_process(COMMAND git init -q WORKING_DIRECTORY ${copy})
execute_process(COMMAND git add -A -- . ":(exclude)out" WORKING_DIRECTORY ${copy})
check_copy("a git checkout with a build folder named out" PASS)

file(WRITE ${copy}/dsp/Unformatted.cpp "${unformatted}")
check_copy("a git checkout with an unformatted source" FAIL)
file(REMOVE_RECURSE ${copy}/.git)
check_copy("a tarball with an unformatted source" FAIL)
file(REMOVE_RECURSE ${copy})
