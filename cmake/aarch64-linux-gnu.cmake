# Cross-building for 64-bit ARM Linux on a Debian host (scripts/cross-test.sh):
# the cross compilers of g++-aarch64-linux-gnu, the arm64 libraries that
# dpkg installs beside the host's ones (multiarch, /usr/lib/aarch64-linux-gnu),
# and qemu-user to run what was built.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# With the library architecture set, find_library, find_package and the
# compiler itself look in the arm64 folders (/usr/lib/aarch64-linux-gnu,
# /usr/include/aarch64-linux-gnu) and never in the host's.
# pkg-config reads the arm64 .pc files only (libsodium's among them).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# What runs a built program on the host: the test discovery at build time.
# The programs load the arm64 C and C++ runtimes that dpkg installed
# (libc6:arm64, /lib/ld-linux-aarch64.so.1), not the cross toolchain's copy
# in /usr/aarch64-linux-gnu: with -L there, its loader would meet the newer
# arm64 libc, and threads and forked children hang.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
