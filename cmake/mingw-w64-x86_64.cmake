# Cross-build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64, mingw-w64).
# The -posix compilers use the winpthread thread model, which std::thread needs.
# Test programs run under Wine through the cross-compiling emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ATSMS_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ATSMS_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ATSMS_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ATSMS_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ATSMS_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs (tests, tools) carry their C++ runtime and winpthread inside, so they run on a
# plain Windows or Wine without the MinGW DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")

find_program(ATSMS_WINE NAMES wine wine64)
if(ATSMS_WINE)
  # Through a wrapper that starts a test program again when Wine failed before it ran.
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${ATSMS_WINE}")
endif()
