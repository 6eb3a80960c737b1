# The diskhatch stub inside both diskwright programs.
#
# The stub is always built by its own cross build (MinGW-w64, size flags, see
# stub/CMakeLists.txt) in <build>/stub, so the Windows and the Linux builds
# carry the same bytes. Shipped programs are stripped, then the stub is
# appended, then checked (cmake/ship-program.py).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(DISKWRIGHT_STUB_BUILD_DIR "${CMAKE_BINARY_DIR}/stub")
set(DISKWRIGHT_STUB_FILE "${DISKWRIGHT_STUB_BUILD_DIR}/bin/diskhatch.exe")
set(DISKWRIGHT_SHIP_SCRIPT "${PROJECT_SOURCE_DIR}/cmake/ship-program.py")

if(NOT DEFINED DISKWRIGHT_EMBED_STUB)
  find_program(DISKWRIGHT_MINGW_CXX i686-w64-mingw32-g++-posix)
  if(DISKWRIGHT_MINGW_CXX AND EXISTS "${PROJECT_SOURCE_DIR}/build/win-deps/prefix/lib/libbz2small.a")
    set(_embed ON)
  else()
    set(_embed OFF)
    message(WARNING "No MinGW-w64 cross compiler or cross-built libbzip2 (scripts/setup installs both): "
                    "diskwright carries no diskhatch stub, so its .exe images are not self-extracting")
  endif()
  set(DISKWRIGHT_EMBED_STUB ${_embed} CACHE BOOL "Append the diskhatch stub to diskwright")
endif()

if(DISKWRIGHT_EMBED_STUB AND NOT TARGET diskhatch_stub)
  add_custom_target(diskhatch_stub ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DBINARY=${DISKWRIGHT_STUB_BUILD_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/BuildStub.cmake
    BYPRODUCTS ${DISKWRIGHT_STUB_FILE}
    COMMENT "Building diskhatch (cross build in ${DISKWRIGHT_STUB_BUILD_DIR})"
    USES_TERMINAL)
endif()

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
