# 32-bit ARM Linux (ARMv7-A, Thumb-2, little-endian): the closest runnable
# stand-in for the 32-bit ARM Android target. Binaries run under qemu-arm
# with the cross sysroot, so ctest and test discovery work unchanged.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(ZEL_ARM_TRIPLE arm-linux-gnueabihf)
set(ZEL_ARM_SYSROOT /usr/${ZEL_ARM_TRIPLE})

set(CMAKE_C_COMPILER ${ZEL_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZEL_ARM_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ZEL_ARM_TRIPLE})

# Android's armeabi-v7a baseline (ARMv7-A, VFPv3-D16, Thumb-2); Debian's default
# matches it, and stating it keeps the code fixed if that default moves.
set(CMAKE_C_FLAGS_INIT "-march=armv7-a+fp -mfpu=vfpv3-d16 -mthumb")
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a+fp -mfpu=vfpv3-d16 -mthumb")

set(CMAKE_FIND_ROOT_PATH ${ZEL_ARM_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm;-L;${ZEL_ARM_SYSROOT})
