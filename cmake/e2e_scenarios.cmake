# add_e2e_scenarios(PREFIX prefix DRIVER script FILES file... [ENVIRONMENT var=value...]
#                   [PROPERTIES property value...])
#
# One CTest entry per scenario function (scenario_NAME, at the start of a
# line) of the FILES, named PREFIX.NAME, each running `bash DRIVER NAME` with
# the ENVIRONMENT on the one display the scenarios share. Paths are relative
# to the calling folder; a change to a file reconfigures.
function(add_e2e_scenarios)
  cmake_parse_arguments(e2e "" "PREFIX;DRIVER" "FILES;ENVIRONMENT;PROPERTIES" ${ARGN})
  foreach(scenarios IN LISTS e2e_FILES)
    get_filename_component(scenarios ${scenarios} ABSOLUTE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${scenarios})
    file(STRINGS ${scenarios} scenario_lines REGEX "^scenario_[a-z_]+\\(\\)")
    foreach(line IN LISTS scenario_lines)
      string(REGEX REPLACE "^scenario_([a-z_]+)\\(\\).*" "\\1" scenario "${line}")
      add_test(NAME ${e2e_PREFIX}.${scenario} COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/${e2e_DRIVER} ${scenario})
      set_tests_properties(${e2e_PREFIX}.${scenario} PROPERTIES
        ENVIRONMENT "${e2e_ENVIRONMENT}" RESOURCE_LOCK display ${e2e_PROPERTIES})
    endforeach()
  endforeach()
endfunction()
