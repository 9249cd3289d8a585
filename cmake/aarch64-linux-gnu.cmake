# Cross-building vyr for 64-bit ARM Linux (a Raspberry Pi 4 or 5 on a 64-bit
# system) on a Debian 12 x86-64 machine: Debian's cross compiler and the arm64
# builds of the libraries (multiarch, scripts/packages-arm64.txt).
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# The programs built for arm64 (mkdata, which composes the data during the
# build, and the tests) run through qemu's user-mode emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VYR_CROSS_TRIPLE aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${VYR_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VYR_CROSS_TRIPLE}-g++)

# Libraries and headers: the cross compiler's own tree, and the multiarch
# paths of the arm64 packages (/usr/lib/aarch64-linux-gnu, /usr/include),
# which CMake finds through CMAKE_LIBRARY_ARCHITECTURE under the root "/".
set(CMAKE_LIBRARY_ARCHITECTURE ${VYR_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${VYR_CROSS_TRIPLE} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the arm64 packages' .pc files.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${VYR_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# mkdata and the test programs run under qemu. Plain qemu-aarch64 (from
# qemu-user-static) takes the arm64 loader and C library of the multiarch
# packages; "-L /usr/aarch64-linux-gnu" would mix the cross compiler's loader
# with them and hang in pthread_create.
find_program(VYR_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VYR_QEMU_AARCH64})
