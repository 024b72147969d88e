# SPDX-License-Identifier: ISC
# Compiles a translation unit made of #include lines with the exact command that the build uses
# for one source of a layer (taken from compile_commands.json), and checks the outcome.
#
#   cmake -DCOMPILE_COMMANDS=<json> -DAS_SOURCE=<source of the layer> -DINCLUDES=<a.h,b.h,...>
#         -DEXPECT=<PASS|FAIL> -DWORK_DIR=<dir> -DNAME=<probe name> -P CompileAs.cmake
#
# FAIL passes only when the compiler stops because it cannot find the last header of INCLUDES:
# the headers before it were found, and nothing else went wrong.
foreach(var COMPILE_COMMANDS AS_SOURCE INCLUDES EXPECT WORK_DIR NAME)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CompileAs.cmake needs -D${var}=...")
  endif()
endforeach()

file(READ ${COMPILE_COMMANDS} commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(command "")
# cmake-lint reads string(JSON ...) as another form of string() and misses its arguments.
# cmake-lint: disable=E1120
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  if(file STREQUAL AS_SOURCE)
    string(JSON command GET "${commands}" ${i} command)
    string(JSON directory GET "${commands}" ${i} directory)
    break()
  endif()
endforeach()
if(command STREQUAL "")
  message(FATAL_ERROR "the build compiles no ${AS_SOURCE}")
endif()

string(REPLACE "," ";" headers "${INCLUDES}")
set(probe ${WORK_DIR}/${NAME}.cpp)
set(text "")
foreach(header ${headers})
  string(APPEND text "#include \"${header}\"\n")
endforeach()
string(APPEND text "int LayerProbe() { return 0; }\n")
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${probe} "${text}")

# The same command with the probe in place of the source and an object file of its own.
separate_arguments(arguments UNIX_COMMAND "${command}")
set(probe_command "")
set(replaced_source FALSE)
set(replaced_output FALSE)
set(next_is_output FALSE)
foreach(argument ${arguments})
  if(next_is_output)
    list(APPEND probe_command ${WORK_DIR}/${NAME}.o)
    set(replaced_output TRUE)
    set(next_is_output FALSE)
  elseif(argument STREQUAL "-o")
    list(APPEND probe_command ${argument})
    set(next_is_output TRUE)
  elseif(argument STREQUAL AS_SOURCE)
    list(APPEND probe_command ${probe})
    set(replaced_source TRUE)
  else()
    list(APPEND probe_command ${argument})
  endif()
endforeach()
if(NOT replaced_source OR NOT replaced_output)
  message(FATAL_ERROR "cannot read the source and output of: ${command}")
endif()

execute_process(COMMAND ${probe_command} WORKING_DIRECTORY ${directory} RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE output)

list(GET headers -1 refused)
if(EXPECT STREQUAL "PASS")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "compiled as ${AS_SOURCE}, the includes ${INCLUDES} should compile:\n"
                        "${output}")
  endif()
elseif(EXPECT STREQUAL "FAIL")
  if(result EQUAL 0)
    message(FATAL_ERROR "compiled as ${AS_SOURCE}, \"${refused}\" should not be found, but the "
                        "probe compiled")
  endif()
  # The one error must be the probe's own include of the refused header, not an include inside
  # a header that was found. GCC: "probe.cpp:2:10: fatal error: x.h: No such file or directory";
  # clang: "probe.cpp:2:10: fatal error: 'x.h' file not found".
  string(REGEX MATCHALL "error:[^\n]*" errors "${output}")
  list(LENGTH errors error_count)
  # Paths and header names hold dots, and perhaps a plus, that a regular expression would read.
  set(refused_pattern "${refused}")
  set(probe_pattern "${probe}")
  foreach(character "." "+")
    string(REPLACE "${character}" "\\${character}" refused_pattern "${refused_pattern}")
    string(REPLACE "${character}" "\\${character}" probe_pattern "${probe_pattern}")
  endforeach()
  string(CONCAT own_include "${probe_pattern}:[0-9]+:[0-9]+: fatal error: "
                "('${refused_pattern}' file not found|${refused_pattern}: No such file)")
  if(NOT error_count EQUAL 1 OR NOT output MATCHES "${own_include}")
    message(FATAL_ERROR "compiled as ${AS_SOURCE}, the probe should fail only for want of "
                        "\"${refused}\":\n${output}")
  endif()
else()
  message(FATAL_ERROR "EXPECT is PASS or FAIL, not ${EXPECT}")
endif()
