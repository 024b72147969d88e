# SPDX-License-Identifier: ISC
# Include paths that follow the layers. No target sees the source root: a header of another
# folder is reachable, under its usual spelling "folder/Header.h", only through a target that
# exports it, so an include that reaches up or sideways into a layer not linked does not compile.
#
# For each layer target the build tree holds
#   layers/<target>/public/<folder>/<Header.h>  a link to each header the target offers others
#   layers/<target>/private/<folder>            a link to the whole folder, for its own sources
# Headers not listed as public stay private to the targets built from the folder.

# vibrato_layer_headers(<target> <folder> [PUBLIC_HEADERS header...] [PRIVATE])
#   PUBLIC_HEADERS: the headers that targets linking <target> may include.
#   PRIVATE: <target>'s own sources also see every header of <folder> (not for INTERFACE targets).
function(vibrato_layer_headers target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "PRIVATE" "" "PUBLIC_HEADERS")
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  get_target_property(type ${target} TYPE)
  if(arg_PUBLIC_HEADERS)
    set(public ${root}/public)
    # A header dropped from the list must not stay reachable through an old link.
    file(REMOVE_RECURSE ${public})
    foreach(header ${arg_PUBLIC_HEADERS})
      set(source ${PROJECT_SOURCE_DIR}/${folder}/${header})
      if(NOT EXISTS ${source})
        message(FATAL_ERROR "${target}: no header ${folder}/${header}")
      endif()
      get_filename_component(link_dir ${public}/${folder}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${link_dir})
      file(CREATE_LINK ${source} ${public}/${folder}/${header} SYMBOLIC)
    endforeach()
    if(type STREQUAL "INTERFACE_LIBRARY")
      target_include_directories(${target} INTERFACE ${public})
    else()
      target_include_directories(${target} PUBLIC ${public})
    endif()
  endif()
  if(arg_PRIVATE)
    set(private ${root}/private)
    get_filename_component(link_dir ${private}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${link_dir})
    file(REMOVE ${private}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${private}/${folder} SYMBOLIC)
    target_include_directories(${target} PRIVATE ${private})
  endif()
endfunction()
