# SPDX-License-Identifier: MIT
# Cross-builds diskhatch on its own:
#   cmake -DSOURCE=<repository> -DBINARY=<folder> -DWIN_DEPS=<libraries> -P BuildStub.cmake
# Configured once, then built incrementally (a no-op when nothing changed).
# The stub carries the same bytes in every build: the compiler flags a
# packaging environment exports for the host system (dpkg-buildflags' CFLAGS,
# LDFLAGS and the like) are not for this cross build.
foreach(var CFLAGS CXXFLAGS CPPFLAGS LDFLAGS RCFLAGS)
  unset(ENV{${var}})
endforeach()
if(NOT EXISTS "${BINARY}/build.ninja")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja
                    -DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/toolchain-i686-mingw.cmake
                    -DCMAKE_BUILD_TYPE=MinSizeRel -DDISKWRIGHT_STUB_ONLY=ON
                    -DDISKWRIGHT_BIN_DIR=${BINARY}/bin -DDISKWRIGHT_WIN_DEPS=${WIN_DEPS}
                  OUTPUT_QUIET RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(REMOVE "${BINARY}/build.ninja")
    message(FATAL_ERROR "diskhatch: configuring its cross build failed")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --parallel 4 RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "diskhatch: its cross build failed")
endif()
