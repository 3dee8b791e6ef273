# add_framework_backend(NAME SOURCES source... [ENTRY source] [LINK library...])
#
# The framework on one backend: framework_NAME_library, its portable part
# with the backend's operations (SOURCES, relative to the calling folder),
# linking LINK publicly; and framework_NAME, what a program links, which adds
# the program's entry (ENTRY). The entry is compiled into each program that
# links framework_NAME rather than archived, where whether it or gtest_main
# got linked would hang on link order; a backend's tests link the library
# alone.

set(FRAMEWORK_PORTABLE_SOURCES
  ${PROJECT_SOURCE_DIR}/src/framework/win_app.cpp
  ${PROJECT_SOURCE_DIR}/src/framework/dialog.cpp
  ${PROJECT_SOURCE_DIR}/src/framework/hand_over.cpp)

function(add_framework_backend name)
  cmake_parse_arguments(backend "" "ENTRY" "SOURCES;LINK" ${ARGN})
  set(library framework_${name}_library)
  add_library(${library} STATIC ${FRAMEWORK_PORTABLE_SOURCES} ${backend_SOURCES})
  target_include_directories(${library} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${library} PUBLIC ${backend_LINK} PRIVATE study_launcher_warnings)

  add_library(framework_${name} INTERFACE)
  target_link_libraries(framework_${name} INTERFACE ${library})
  if(backend_ENTRY)
    target_sources(framework_${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/${backend_ENTRY})
  endif()
endfunction()
