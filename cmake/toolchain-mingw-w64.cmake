# Cross-compiles the native Windows programs with Debian's mingw-w64 (posix
# threads variant, which libstdc++'s <mutex> and <thread> need) and runs what
# the build or ctest must execute under Wine.
#
#   cmake --preset windows      (CMakePresets.json: build-win/ with this file)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELVORIN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KELVORIN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVORIN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVORIN_MINGW_PREFIX}-windres)

# Libraries cross-built from Debian's sources go into a prefix of their own
# (scripts/windows/cross-build-debian-source.sh), searched beside mingw-w64's.
if(DEFINED ENV{KELVORIN_WINDOWS_DEPS})
  set(KELVORIN_WINDOWS_DEPS $ENV{KELVORIN_WINDOWS_DEPS})
else()
  get_filename_component(KELVORIN_WINDOWS_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build-win-deps ABSOLUTE)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${KELVORIN_MINGW_PREFIX} ${KELVORIN_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each .exe carries its own C and C++ runtime and winpthread, so it runs from
# any folder without DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest and gtest_discover_tests run the test programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
