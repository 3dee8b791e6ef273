# The framework's interface, framework/include: what the launcher is written
# against. The page it hands over is the launcher's plain data, in src.
add_library(framework_interface INTERFACE)
target_include_directories(framework_interface INTERFACE ${PROJECT_SOURCE_DIR}/framework/include ${PROJECT_SOURCE_DIR}/src)

# add_framework_backend(NAME SOURCES source... [ENTRY source] [LINK library...])
#
# The framework on one backend: framework_NAME_library, its portable part
# with the backend's operations (SOURCES, relative to the calling folder),
# linking LINK publicly; and framework_NAME, what a program links, which adds
# the program's entry (ENTRY). The entry's object goes into each program that
# links framework_NAME rather than into the archive, where whether it or
# gtest_main got linked would hang on link order; a backend's tests link the
# library alone.
#
# The framework's own code names its files from the top (framework/backend.h,
# framework/gtk/...), and only it and the tests are given that folder: a
# program that links the framework sees framework/include alone, so that the
# build refuses a launcher source that reaches past the interface.

set(FRAMEWORK_PORTABLE_SOURCES
  ${PROJECT_SOURCE_DIR}/framework/win_app.cpp
  ${PROJECT_SOURCE_DIR}/framework/dialog.cpp
  ${PROJECT_SOURCE_DIR}/framework/hand_over.cpp)

function(add_framework_backend name)
  cmake_parse_arguments(backend "" "ENTRY" "SOURCES;LINK" ${ARGN})
  set(library framework_${name}_library)
  add_library(${library} STATIC ${FRAMEWORK_PORTABLE_SOURCES} ${backend_SOURCES})
  target_include_directories(${library} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${library} PUBLIC framework_interface ${backend_LINK} PRIVATE study_launcher_warnings)

  add_library(framework_${name} INTERFACE)
  target_link_libraries(framework_${name} INTERFACE ${library})
  if(backend_ENTRY)
    set(entry framework_${name}_entry)
    add_library(${entry} OBJECT ${backend_ENTRY})
    target_include_directories(${entry} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${entry} PRIVATE ${library} study_launcher_warnings)
    target_sources(framework_${name} INTERFACE $<TARGET_OBJECTS:${entry}>)
  endif()
endfunction()
