# SPDX-License-Identifier: MIT
# The diskhatch stub inside both diskwright programs.
#
# The stub is always built by its own cross build (MinGW-w64, size flags, see
# stub/CMakeLists.txt) in <build>/stub, so the Windows and the Linux builds
# carry the same bytes. The Windows diskwright.exe is stripped, then the stub
# is appended after its end, then checked (cmake/ship-program.py): it copies
# the stub out of its own file. The Linux diskwright links the stub in as
# read-only data (cli/LinkedStub.S), which strip keeps, and copies it
# from memory.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(DISKWRIGHT_STUB_BUILD_DIR "${CMAKE_BINARY_DIR}/stub")
set(DISKWRIGHT_STUB_FILE "${DISKWRIGHT_STUB_BUILD_DIR}/bin/diskhatch.exe")
set(DISKWRIGHT_SHIP_SCRIPT "${PROJECT_SOURCE_DIR}/cmake/ship-program.py")

# The libraries scripts/setup.d/post-windows-deps cross-builds for the
# Windows programs (the toolchain file's default place); the stub's own build
# is handed the same. Scripts ask the tree's cache for it.
set(DISKWRIGHT_WIN_DEPS "${PROJECT_SOURCE_DIR}/build/win-deps/prefix" CACHE PATH
    "The cross-built libraries of the Windows programs (scripts/setup)")

if(NOT DEFINED DISKWRIGHT_EMBED_STUB)
  find_program(DISKWRIGHT_MINGW_CXX i686-w64-mingw32-g++-posix)
  if(DISKWRIGHT_MINGW_CXX AND EXISTS "${DISKWRIGHT_WIN_DEPS}/lib/libbz2small.a")
    set(_embed ON)
  else()
    set(_embed OFF)
    message(WARNING "No MinGW-w64 cross compiler or cross-built libbzip2 (scripts/setup installs both): "
                    "diskwright carries no diskhatch stub, so its .exe images are not self-extracting")
  endif()
  set(DISKWRIGHT_EMBED_STUB ${_embed} CACHE BOOL "Carry the diskhatch stub in diskwright (self-extracting .exe images)")
endif()

if(DISKWRIGHT_EMBED_STUB AND NOT TARGET diskhatch_stub)
  add_custom_target(diskhatch_stub ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DBINARY=${DISKWRIGHT_STUB_BUILD_DIR}
            -DWIN_DEPS=${DISKWRIGHT_WIN_DEPS} -P ${PROJECT_SOURCE_DIR}/cmake/BuildStub.cmake
    BYPRODUCTS ${DISKWRIGHT_STUB_FILE}
    COMMENT "Building diskhatch (cross build in ${DISKWRIGHT_STUB_BUILD_DIR})"
    USES_TERMINAL)
endif()

# Links the stub into `target` as read-only data (when embedding): the
# target lists cli/LinkedStub.S among its sources.
function(diskwright_link_stub target)
  if(NOT DISKWRIGHT_EMBED_STUB)
    return()
  endif()
  add_dependencies(${target} diskhatch_stub)
  target_compile_definitions(${target} PRIVATE DISKWRIGHT_STUB_FILE="${DISKWRIGHT_STUB_FILE}")
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/cli/LinkedStub.S TARGET_DIRECTORY ${target} APPEND PROPERTY
               OBJECT_DEPENDS ${DISKWRIGHT_STUB_FILE})
endfunction()

# Strips `target` after linking and appends the stub (when embedding).
function(diskwright_ship target)
  set(stub_args)
  if(DISKWRIGHT_EMBED_STUB)
    add_dependencies(${target} diskhatch_stub)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${DISKWRIGHT_STUB_FILE})
    set(stub_args --stub ${DISKWRIGHT_STUB_FILE})
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND Python3::Interpreter ${DISKWRIGHT_SHIP_SCRIPT} program $<TARGET_FILE:${target}>
            --strip ${CMAKE_STRIP} ${stub_args}
    VERBATIM)
endfunction()
