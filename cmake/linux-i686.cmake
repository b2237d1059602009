# 32-bit Linux, statically linked: the unit tests in the integer model of the
# shipped program (32-bit pointers, size_t and long). Static, so the machine
# needs no 32-bit shared libraries, only a way to run 32-bit code.
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -static")
