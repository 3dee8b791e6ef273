# A program on this backend is built as the platform its system has by default
# builds its own; on a system with none, with nothing beyond what every
# platform's has.
if(EXISTS ${STUDY_LAUNCHER_SYSTEM_PLATFORM_DIR}/program_flags.cmake)
  include(${STUDY_LAUNCHER_SYSTEM_PLATFORM_DIR}/program_flags.cmake)
endif()
