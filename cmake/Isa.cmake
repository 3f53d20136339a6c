# Which vector kernels this target processor family can carry.
# x86 (32- and 64-bit) builds SSE2 as the baseline and an AVX2 set chosen at run time;
# every other processor builds the portable scalar kernels only.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
    set(VELLICA_X86 ON)
else()
    set(VELLICA_X86 OFF)
endif()

# Flags for the source files that hold AVX2 and AVX-512BW kernels.
set(VELLICA_AVX2_FLAGS -mavx2)
set(VELLICA_AVX512_FLAGS -mavx2 -mavx512f -mavx512bw)
if(WIN32)
    # GCC cannot realign the stack beyond 16 bytes on Windows targets; make the assembler
    # turn aligned vector moves (including 32- and 64-byte spills) into unaligned ones.
    list(APPEND VELLICA_AVX2_FLAGS -Wa,-muse-unaligned-vector-move)
    list(APPEND VELLICA_AVX512_FLAGS -Wa,-muse-unaligned-vector-move)
endif()
