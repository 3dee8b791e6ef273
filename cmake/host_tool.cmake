# Tools that run on the build machine while the Windows programs are
# cross-built: compiled with the build machine's own compiler, against the
# resource table, with warnings as errors unless STUDY_LAUNCHER_WERROR is off.

find_program(HOST_CXX NAMES c++ g++ clang++ REQUIRED)

# add_host_tool(OUTPUT file SOURCES source...) builds file from the sources.
function(add_host_tool)
  cmake_parse_arguments(tool "" "OUTPUT" "SOURCES" ${ARGN})
  set(warnings -Wall -Wextra)
  if(STUDY_LAUNCHER_WERROR)
    list(APPEND warnings -Werror)
  endif()
  add_custom_command(OUTPUT ${tool_OUTPUT}
    COMMAND ${HOST_CXX} -std=c++17 -O1 ${warnings} -I${PROJECT_SOURCE_DIR}/framework/include -I${PROJECT_SOURCE_DIR}/res
            -I${PROJECT_SOURCE_DIR}/res/windows ${tool_SOURCES} ${PROJECT_SOURCE_DIR}/res/resources.cpp -o ${tool_OUTPUT}
    DEPENDS ${tool_SOURCES}
            ${PROJECT_SOURCE_DIR}/res/resources.cpp
            ${PROJECT_SOURCE_DIR}/res/windows/xpm_image.h
            ${PROJECT_SOURCE_DIR}/res/app_icon.xpm
            ${PROJECT_SOURCE_DIR}/res/resource.h
            ${PROJECT_SOURCE_DIR}/res/resources.h
            ${PROJECT_SOURCE_DIR}/framework/include/framework/dialog_template.h
    COMMENT "Building ${tool_OUTPUT} for this machine")
endfunction()
