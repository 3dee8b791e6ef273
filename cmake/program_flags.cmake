# What every binary of the project is built with beyond its warnings: the
# hardening its system's own packages have, and nothing of where or when it
# was built, so that one commit gives the same bytes on every machine. What
# the platform's compiler and linker are told for that, and whether the
# download's program is stripped, is the platform's: program_flags.cmake in
# its folder.

# Paths in debug records, assertions and __FILE__ start at the source folder
# (or the build folder, the later map winning where one lies in the other).
add_compile_options(
  "$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
  "$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=.>")

include(${STUDY_LAUNCHER_PLATFORM_DIR}/program_flags.cmake)
