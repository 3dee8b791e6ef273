# The Windows program's build (cmake/program_flags.cmake adds what every
# platform's has).

# mingw-w64's stack protector comes in libssp, which the toolchain's -static
# links into the program: no DLL beside it, and what it imports (advapi32's
# random numbers, msvcrt's _open, _write and _exit) every Windows has. The
# linker's DYNAMIC_BASE, NX_COMPAT and HIGH_ENTROPY_VA are its defaults. A PE
# header's time would differ on every link.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fstack-protector-strong>)
add_link_options(-fstack-protector-strong -Wl,--no-insert-timestamp)

# The download's program is not stripped: a release program is linked without
# its symbols (-s, in the toolchain file), and strip would write a time into
# its header.
