# The DOS build: clang's 16-bit real-mode code for a 386 or later
# (-m16: 32-bit operations with operand-size prefixes), freestanding, without
# exceptions or RTTI, with the i386 C++ headers (Debian's g++-multilib).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-pic -ffunction-sections -fdata-sections")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Oz -DNDEBUG")
