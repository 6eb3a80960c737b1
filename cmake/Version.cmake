# SPDX-License-Identifier: MIT
# The build's version (project(... VERSION ...)) as a header for C++ and the
# resource compiler: DISKWRIGHT_VERSION "1.5.2" and, for version resources,
# DISKWRIGHT_VERSION_RC 1,5,2,0 and DISKWRIGHT_VERSION_RC_TEXT "1.5.2.0".
# The manual page carries the version in its title line; it is checked here,
# so a version change that forgets the page stops the build.
set(DISKWRIGHT_GENERATED_DIR "${PROJECT_BINARY_DIR}/generated")
set(DISKWRIGHT_VERSION_TWEAK 0)
if(NOT "${PROJECT_VERSION_TWEAK}" STREQUAL "")
  set(DISKWRIGHT_VERSION_TWEAK ${PROJECT_VERSION_TWEAK})
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/DiskwrightVersion.h.in ${DISKWRIGHT_GENERATED_DIR}/DiskwrightVersion.h @ONLY)

set(_manual "${PROJECT_SOURCE_DIR}/cli/diskwright.1")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_manual}")
file(STRINGS "${_manual}" _title REGEX "^\\.TH " LIMIT_COUNT 1)
if(NOT _title MATCHES "\"diskwright ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "cli/diskwright.1: its title line (${_title}) does not name \"diskwright ${PROJECT_VERSION}\", "
                      "the version of the build")
endif()
