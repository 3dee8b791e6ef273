# The Linux program's build, as dpkg-buildflags has it for the system's own
# packages (cmake/program_flags.cmake adds what every platform's has).

# The fortified calls need an optimised build, and a compiler that fortifies
# by default would warn of a second definition.
add_compile_options(
  $<$<COMPILE_LANGUAGE:CXX>:-fstack-protector-strong>
  "$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<NOT:$<CONFIG:Debug>>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
# Control-flow protection exists only for x86.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fcf-protection>)
endif()
add_link_options(-Wl,-z,relro,-z,now)

# The download's program goes in without its symbols.
set(CPACK_STRIP_FILES ON)
