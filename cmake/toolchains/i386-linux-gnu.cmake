# 32-bit x86 (-m32) on an x86-64 host: 4-byte pointers and i386 padding with
# the host's own compilers; the binaries run natively.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

if(NOT CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER gcc)
endif()
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER g++)
endif()
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")

# Without gcc-multilib (it conflicts with the ARM cross compiler) nothing
# provides <asm/...> for -m32. The host's x86 kernel headers serve both word
# sizes, so they are offered last in the search, as gcc-multilib's link would.
if(NOT EXISTS /usr/include/asm AND NOT EXISTS /usr/include/i386-linux-gnu/asm
   AND EXISTS /usr/include/x86_64-linux-gnu/asm)
  set(_zel_asm_dir ${CMAKE_BINARY_DIR}/i386-kernel-headers)
  file(MAKE_DIRECTORY ${_zel_asm_dir})
  if(NOT EXISTS ${_zel_asm_dir}/asm)
    file(CREATE_LINK /usr/include/x86_64-linux-gnu/asm ${_zel_asm_dir}/asm SYMBOLIC)
  endif()
  string(APPEND CMAKE_C_FLAGS_INIT " -idirafter ${_zel_asm_dir}")
  string(APPEND CMAKE_CXX_FLAGS_INIT " -idirafter ${_zel_asm_dir}")
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

# Only 32-bit libraries may be found: the host's 64-bit GoogleTest and
# friends would link into nothing.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
