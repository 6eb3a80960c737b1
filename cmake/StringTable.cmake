# SPDX-License-Identifier: MIT
# Writes a resource STRINGTABLE from one of the X-macro message tables
# (core/DiskwrightMessages.def, stub/DiskhatchMessages.def).
#   cmake -DDEF=<file.def> -DMACRO=MESSAGE|HATCH_MESSAGE -DOUT=<file.rc> -P StringTable.cmake
# The texts are C string literals, whose escapes (\n) the resource compiler
# reads the same way; the table is written only when its content changes.
file(STRINGS "${DEF}" lines REGEX "^${MACRO}\\(")
set(body "// Generated from ${DEF}; do not edit.\nSTRINGTABLE\nBEGIN\n")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^${MACRO}\\([A-Za-z0-9_]+, *([0-9]+), *(\".*\")(, *[0-9]+)?\\)$")
    message(FATAL_ERROR "StringTable: cannot read line: ${line}")
  endif()
  string(APPEND body "  ${CMAKE_MATCH_1}, ${CMAKE_MATCH_2}\n")
endforeach()
string(APPEND body "END\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL body)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${body}")
