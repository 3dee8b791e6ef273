# The one choice of platform: which folder under framework/ gives the
# program its windows, its build flags, its tests and its package. The known
# platforms are the folders there that build a backend (a CMakeLists.txt); a
# host it cannot be told from has none by default, and its configure stops
# here rather than build one that does not fit.

file(GLOB backend_lists RELATIVE ${PROJECT_SOURCE_DIR}/framework ${PROJECT_SOURCE_DIR}/framework/*/CMakeLists.txt)
list(TRANSFORM backend_lists REPLACE "/CMakeLists.txt$" "" OUTPUT_VARIABLE STUDY_LAUNCHER_PLATFORMS)
list(SORT STUDY_LAUNCHER_PLATFORMS)

if(WIN32)
  set(STUDY_LAUNCHER_SYSTEM_PLATFORM win32)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(STUDY_LAUNCHER_SYSTEM_PLATFORM gtk)
else()
  set(STUDY_LAUNCHER_SYSTEM_PLATFORM Undefined)
endif()
set(STUDY_LAUNCHER_PLATFORM ${STUDY_LAUNCHER_SYSTEM_PLATFORM} CACHE STRING
    "The platform the program is built for: one of ${STUDY_LAUNCHER_PLATFORMS}")
set_property(CACHE STUDY_LAUNCHER_PLATFORM PROPERTY STRINGS ${STUDY_LAUNCHER_PLATFORMS})

if(NOT STUDY_LAUNCHER_PLATFORM IN_LIST STUDY_LAUNCHER_PLATFORMS)
  list(JOIN STUDY_LAUNCHER_PLATFORMS ", " known)
  message(FATAL_ERROR "STUDY_LAUNCHER_PLATFORM is \"${STUDY_LAUNCHER_PLATFORM}\"; the known platforms are ${known}. "
                      "Configure with -DSTUDY_LAUNCHER_PLATFORM=<one of them>.")
endif()
set(STUDY_LAUNCHER_PLATFORM_DIR ${PROJECT_SOURCE_DIR}/framework/${STUDY_LAUNCHER_PLATFORM})
# The system's own platform's folder, for a platform that builds as it does.
set(STUDY_LAUNCHER_SYSTEM_PLATFORM_DIR ${PROJECT_SOURCE_DIR}/framework/${STUDY_LAUNCHER_SYSTEM_PLATFORM})
