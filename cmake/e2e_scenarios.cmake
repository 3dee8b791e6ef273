# add_e2e_scenarios(PREFIX prefix DRIVER script FILES file... [ENVIRONMENT var=value...]
#                   [PROPERTIES property value...])
#
# One CTest entry per scenario function (scenario_NAME, at the start of a
# line) of the FILES, named PREFIX.NAME, each running `bash DRIVER NAME` with
# the ENVIRONMENT on the one display the scenarios share. Paths are relative
# to the calling folder; a change to a file reconfigures. After the last,
# PREFIX.nothing_left_behind ends what a scenario ended at its time-out left
# (tests/e2e/lib.sh links each scenario's folder in E2E_RUNS while it lasts).
function(add_e2e_scenarios)
  cmake_parse_arguments(e2e "" "PREFIX;DRIVER" "FILES;ENVIRONMENT;PROPERTIES" ${ARGN})
  set(runs ${CMAKE_CURRENT_BINARY_DIR}/e2e-runs/${e2e_PREFIX})
  add_test(NAME ${e2e_PREFIX}.nothing_left_behind COMMAND bash ${PROJECT_SOURCE_DIR}/tests/e2e/leftovers.sh ${runs})
  set_tests_properties(${e2e_PREFIX}.nothing_left_behind PROPERTIES FIXTURES_CLEANUP ${e2e_PREFIX}.runs TIMEOUT 60)
  foreach(scenarios IN LISTS e2e_FILES)
    get_filename_component(scenarios ${scenarios} ABSOLUTE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${scenarios})
    file(STRINGS ${scenarios} scenario_lines REGEX "^scenario_[a-z_]+\\(\\)")
    foreach(line IN LISTS scenario_lines)
      string(REGEX REPLACE "^scenario_([a-z_]+)\\(\\).*" "\\1" scenario "${line}")
      add_test(NAME ${e2e_PREFIX}.${scenario} COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/${e2e_DRIVER} ${scenario})
      set_tests_properties(${e2e_PREFIX}.${scenario} PROPERTIES
        ENVIRONMENT "${e2e_ENVIRONMENT};E2E_RUNS=${runs}" FIXTURES_REQUIRED ${e2e_PREFIX}.runs RESOURCE_LOCK display
        ${e2e_PROPERTIES})
    endforeach()
  endforeach()
endfunction()
