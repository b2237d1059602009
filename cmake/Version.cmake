# Writes the version record's header from VERSION (cmake -P, at every build):
# the numbers as they stand, and the text with " (modificada)" when the git
# tree has uncommitted changes, so such a build never passes for a release.
# A tree that is not a git checkout (an export) is taken as it stands.
#
#   cmake -DSOURCE=<project root> -DOUTPUT=<header> -P Version.cmake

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
# Rewritten only when it changes: the resources are compiled again only then.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
