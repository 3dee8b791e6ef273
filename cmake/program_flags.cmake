# What every binary of the project is built with beyond its warnings: the
# hardening its system's own packages have, and nothing of where or when it
# was built, so that one commit gives the same bytes on every machine.

# Paths in debug records, assertions and __FILE__ start at the source folder
# (or the build folder, the later map winning where one lies in the other).
add_compile_options(
  "$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
  "$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=.>")

if(WIN32)
  # mingw-w64's stack protector comes in libssp, which the toolchain's
  # -static links into the program: no DLL beside it, and what it imports
  # (advapi32's random numbers, msvcrt's _open, _write and _exit) every
  # Windows has. The linker's DYNAMIC_BASE, NX_COMPAT and HIGH_ENTROPY_VA are
  # its defaults. A PE header's time would differ on every link.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fstack-protector-strong>)
  add_link_options(-fstack-protector-strong -Wl,--no-insert-timestamp)
else()
  # As dpkg-buildflags has it: the fortified calls need an optimised build,
  # and a compiler that fortifies by default would warn of a second definition.
  add_compile_options(
    $<$<COMPILE_LANGUAGE:CXX>:-fstack-protector-strong>
    "$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<NOT:$<CONFIG:Debug>>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  # Control-flow protection exists only for x86.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fcf-protection>)
  endif()
  add_link_options(-Wl,-z,relro,-z,now)
endif()
