# Writes the version record's header from VERSION (cmake -P, at every build):
# the numbers as they stand, and the text with " (modificada)" when the git
# tree has uncommitted changes, so such a build never passes for a release.
# A tree that is not a git checkout (an export) is taken as it stands.
# With MANIFEST, also the program's manifest from res/linkhora.manifest.in,
# its own assemblyIdentity carrying the same numbers.
#
#   cmake -DSOURCE=<project root> -DOUTPUT=<header> [-DMANIFEST=<file>] -P Version.cmake

file(STRINGS "${SOURCE}/VERSION" version LIMIT_COUNT 1)
if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "VERSION: \"${version}\" is not four numbers a.b.c.d")
endif()
foreach(n ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
  if(n GREATER 65535)
    message(FATAL_ERROR "VERSION: ${n} in \"${version}\" is above 65535")
  endif()
endforeach()
string(REPLACE "." "," numbers "${version}")

set(text "${version}")
find_program(GIT git)
if(GIT AND EXISTS "${SOURCE}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE}" status --porcelain
    OUTPUT_VARIABLE changes RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0 OR NOT changes STREQUAL "")
    string(APPEND text " (modificada)")
  endif()
endif()

set(content "// Written by cmake/Version.cmake from VERSION.
#define LINKHORA_VERSION_NUMBERS ${numbers}
#define LINKHORA_VERSION_TEXT \"${text}\"
")
# Rewritten only when they change: the resources are compiled again only then.
function(write_if_changed file content)
  set(old "")
  if(EXISTS "${file}")
    file(READ "${file}" old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE "${file}" "${content}")
  endif()
endfunction()
write_if_changed("${OUTPUT}" "${content}")

if(MANIFEST)
  file(READ "${SOURCE}/res/linkhora.manifest.in" manifest)
  string(REPLACE "@VERSION@" "${version}" manifest "${manifest}")
  write_if_changed("${MANIFEST}" "${manifest}")
endif()
