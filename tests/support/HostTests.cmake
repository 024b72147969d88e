# SPDX-License-Identifier: ISC
# What the host tests of tests/lv2 and tests/formats share: the sanitizers' runtimes, which a
# host of Debian's must load first to run an instrumented plug-in, and one way to register a
# test that runs a host script over the built binaries.

# vibrato_sanitizer_runtimes(): sets `sanitizer_runtimes` to "ASAN:UBSAN" (the runtimes' paths)
# in the sanitizer build, and empty otherwise.
function(vibrato_sanitizer_runtimes)
  set(runtimes "")
  if(VIBRATO_SANITIZE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE asan OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
                    OUTPUT_VARIABLE ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(runtimes "${asan}:${ubsan}")
  endif()
  set(sanitizer_runtimes "${runtimes}" PARENT_SCOPE)
endfunction()

# vibrato_host_test(NAME SCRIPT [ARGS ...] [TIMEOUT SECONDS] [LOCK RESOURCE] [NO_SKIP]): the test
# NAME (label hosts) runs SCRIPT of this folder with the binaries' folder, the build's lib/ and
# ARGS, in the folder's `host_environment`. Exit code 77 is a skip (a host that is not installed),
# unless NO_SKIP; LOCK names what the test may not share with another at once (a JACK server, an
# Ardour session, the install tree). TIMEOUT is 300 s unless given.
function(vibrato_host_test name script)
  cmake_parse_arguments(PARSE_ARGV 2 test "NO_SKIP" "TIMEOUT;LOCK" "ARGS")
  if(NOT test_TIMEOUT)
    set(test_TIMEOUT 300)
  endif()
  add_test(NAME ${name}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
                   ${CMAKE_BINARY_DIR}/lib ${test_ARGS})
  set_tests_properties(${name} PROPERTIES LABELS hosts TIMEOUT ${test_TIMEOUT}
                                          ENVIRONMENT "${host_environment}")
  if(NOT test_NO_SKIP)
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
  if(test_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${test_LOCK})
  endif()
endfunction()
