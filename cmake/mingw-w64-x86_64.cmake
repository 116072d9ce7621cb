# Cross-compiles the Windows programs for x86-64, for machines that cannot run 32-bit code (see
# scripts/env.sh).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_target x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
