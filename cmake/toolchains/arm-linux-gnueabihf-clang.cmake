# 32-bit ARM Linux built by clang, the compiler Android's toolchain uses:
# the same target, flags and sysroot as arm-linux-gnueabihf.cmake, so the
# clang code generation for ARM (the error frame's built-in jump among it)
# runs the whole test suite under qemu-arm too.
include(${CMAKE_CURRENT_LIST_DIR}/arm-linux-gnueabihf.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${ZEL_ARM_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${ZEL_ARM_TRIPLE})
