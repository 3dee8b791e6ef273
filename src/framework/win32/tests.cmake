# The Win32 platform's tests, included from tests/CMakeLists.txt; the suites
# shared with the other platforms follow there when its programs run here.
#
# The program's resources and imports are read straight out of the built .exe
# by a tool built for this machine, on every machine. The suites that run
# Windows code (the unit tests, the Windows flavour of the study data, and the
# program in real windows) run under Wine where it can run this architecture:
# 64-bit programs run wherever Wine does, but some machines refuse every 32-bit
# program ("Exec format error"): there the test command builds and runs them
# through windows/with-32-bit.sh, and where that cannot work either, those
# suites are reported skipped. The lookup's fuzz run is left to builds for
# the build machine, where the Windows build has nothing to add.

include(${PROJECT_SOURCE_DIR}/cmake/host_tool.cmake)
include(${PROJECT_SOURCE_DIR}/cmake/windows_api.cmake)
include(${PROJECT_SOURCE_DIR}/cmake/e2e_scenarios.cmake)

# Wine's loader for this size of program, its server and the tests' prefix
# are named here alone; the scripts that run Windows programs are given them.
# The 64-bit loader runs 64-bit programs even where 32-bit code cannot run at
# all; Wine's own launcher would pick the 32-bit loader first.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(WINE_ARCH win64)
  set(wine_loader_name wine64)
else()
  set(WINE_ARCH win32)
  set(wine_loader_name wine)
endif()
find_program(WINE_LOADER ${wine_loader_name} PATHS /usr/lib/wine NO_DEFAULT_PATH DOC "Wine's loader for ${WINE_ARCH} programs")
find_program(WINE_SERVER wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH DOC "The Wine server")
set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(wine_environment WINEARCH=${WINE_ARCH} WINELOADER=${WINE_LOADER} WINESERVER=${WINE_SERVER})
set(wine_loader ${WINE_LOADER})
# The test command probes once and says; a build of its own probes here.
if(NOT DEFINED STUDY_LAUNCHER_WINDOWS_SUITES_UNDER_WINE)
  execute_process(COMMAND ${wine_loader} --version RESULT_VARIABLE wine_status OUTPUT_QUIET ERROR_QUIET)
  if(wine_status EQUAL 0)
    set(STUDY_LAUNCHER_WINDOWS_SUITES_UNDER_WINE ON)
  else()
    set(STUDY_LAUNCHER_WINDOWS_SUITES_UNDER_WINE OFF)
  endif()
endif()
set(STUDY_LAUNCHER_TEST_PROGRAMS_RUN ${STUDY_LAUNCHER_WINDOWS_SUITES_UNDER_WINE})
if(NOT STUDY_LAUNCHER_WINDOWS_SUITES_UNDER_WINE)
  message(STATUS "${wine_loader} cannot run on this machine: ${WINE_ARCH} programs are only read, not run")
endif()

# Read straight out of the built program: its dialog, icon and version
# records against the resource table, its subsystem and the DLLs it needs.
set(program_check ${CMAKE_CURRENT_BINARY_DIR}/program_check)
add_host_tool(OUTPUT ${program_check} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/windows/program_check.cpp)
add_custom_target(program_check ALL DEPENDS ${program_check})
foreach(check IN ITEMS dialog icon version program)
  add_test(NAME ${WINE_ARCH}.exe.${check}
    COMMAND ${program_check} ${check} $<TARGET_FILE:study-launcher> ${WINE_ARCH} ${PROJECT_VERSION})
endforeach()

if(NOT STUDY_LAUNCHER_WINDOWS_SUITES_UNDER_WINE)
  add_test(NAME ${WINE_ARCH}.suites_under_wine
    COMMAND sh -c "echo 'Wine cannot run ${WINE_ARCH} programs here (${wine_loader}; for 32-bit programs, see what tests/windows/with-32-bit.sh --check says): the unit tests and the end-to-end runs of this build did not run.'; exit 77")
  set_tests_properties(${WINE_ARCH}.suites_under_wine PROPERTIES SKIP_RETURN_CODE 77)
  return()
endif()

# GoogleTest from the sources Debian ships, built like the tests.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Every test program built here runs under Wine, in one prefix per
# architecture that all tests share.
set(wine_sh ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine.sh)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${wine_environment} ${wine_sh} ${WINE_ARCH} ${WINE_PREFIX})
# Made while building, as making it takes longer than a test may wait.
add_custom_command(OUTPUT ${WINE_PREFIX}/.made-for-tests
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --made
  DEPENDS ${wine_sh}
  COMMENT "Making the Wine prefix the tests run in")
add_custom_target(wine_prefix ALL DEPENDS ${WINE_PREFIX}/.made-for-tests)
# One Wine server for the suite, started afresh before its first test (with
# the suite's display) and ended after its last, whatever became of them.
add_test(NAME ${WINE_ARCH}.wine_server_up COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --server-up)
add_test(NAME ${WINE_ARCH}.wine_server_down COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --server-down)
set_tests_properties(${WINE_ARCH}.wine_server_up PROPERTIES FIXTURES_SETUP wine_server TIMEOUT 120)
set_tests_properties(${WINE_ARCH}.wine_server_down PROPERTIES FIXTURES_CLEANUP wine_server TIMEOUT 60)
# Every test that runs a Windows program needs it: all of this folder's but
# those that only read the built program, once all are defined. Each also
# takes its turn at the display, as the scenarios do: every Windows program
# joins the suite's one Wine desktop on its X server, and an end-to-end run
# with a program of another test starting beside it has lost its file
# chooser or its hand-over now and then.
function(require_the_wine_server)
  get_directory_property(tests TESTS)
  foreach(test IN LISTS tests)
    if(NOT test MATCHES "^${WINE_ARCH}\\.(exe\\.|wine_server_)")
      set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine_server)
      get_test_property(${test} RESOURCE_LOCK locks)
      if(NOT display IN_LIST locks)
        set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK display)
      endif()
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL require_the_wine_server)

# What only Windows has: backslashes, ".\", the code page, text from Windows editors,
# and the hand-off files' calls, failed through the table they go through.
add_executable(windows_unit_tests windows/study_data_windows_test.cpp windows/hand_off_windows_test.cpp)
# The open command's text, and the names a plain page goes to the shell by,
# which only this backend makes.
target_sources(windows_unit_tests PRIVATE windows/open_command_test.cpp ${PROJECT_SOURCE_DIR}/src/framework/win32/open_command.cpp
                                          windows/shell_names_test.cpp ${PROJECT_SOURCE_DIR}/src/framework/win32/shell_names.cpp)
target_include_directories(windows_unit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/unit ${CMAKE_CURRENT_SOURCE_DIR}/windows)
target_link_libraries(windows_unit_tests PRIVATE launcher framework_scripted_library GTest::gtest_main shell32 study_launcher_warnings)
add_gtest_program(windows_unit_tests CASE_TIMEOUT 60 PROGRAM_TIMEOUT 300)
# A run that the unit tests kill while it writes, beside them.
add_executable(killed_writer windows/killed_writer.cpp)
target_link_options(killed_writer PRIVATE -municode)
target_link_libraries(killed_writer PRIVATE study_data study_launcher_warnings)
add_dependencies(windows_unit_tests killed_writer)
# The same suite on lab machines whose system code page is not the Western
# one, each with the user's formats unlike it, as Windows keeps the two apart.
foreach(system_locale IN ITEMS "en_US.UTF-8;pl_PL.UTF-8;1252;western_with_polish_formats"
                               "ja_JP.UTF-8;en_US.UTF-8;932;japanese"
                               "hi_IN.UTF-8;en_US.UTF-8;65001;utf8")
  list(GET system_locale 0 code_page_locale)
  list(GET system_locale 1 user_locale)
  list(GET system_locale 2 code_page)
  list(GET system_locale 3 name)
  add_test(NAME ${WINE_ARCH}.code_page.${name} COMMAND windows_unit_tests --gtest_filter=WindowsCodePage.*:WindowsLaunch.*)
  set_tests_properties(${WINE_ARCH}.code_page.${name} PROPERTIES TIMEOUT 60
    ENVIRONMENT "WINE_SYSTEM_LOCALE=${code_page_locale};WINE_USER_LOCALE=${user_locale};EXPECTED_SYSTEM_CODE_PAGE=${code_page}")
endforeach()

# The backend's dialog in a real window: the dialog and icon resources are
# compiled into the test program as into the launcher.
add_executable(win32_dialog_tests windows/win32_dialog_test.cpp)
target_link_libraries(win32_dialog_tests PRIVATE launcher_resources launcher_table_resources framework_win32_library
                                                 GTest::gtest_main study_launcher_warnings)
target_windows_api(win32_dialog_tests)
add_gtest_program(win32_dialog_tests CASE_TIMEOUT 60 PROGRAM_TIMEOUT 300 PROPERTIES RESOURCE_LOCK display)

# The program in real windows under Xvfb, driven with xdotool; one CTest entry
# per scenario. start_as starts it by a command line exactly as written.
add_executable(start_as windows/start_as.cpp)
target_include_directories(start_as PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_windows_api(start_as)
target_link_options(start_as PRIVATE -municode)
target_link_libraries(start_as PRIVATE study_launcher_warnings)
# A browser that writes down the arguments it finds in its command line.
add_executable(argument_recorder windows/argument_recorder.cpp)
target_windows_api(argument_recorder)
target_link_options(argument_recorder PRIVATE -municode)
target_link_libraries(argument_recorder PRIVATE shell32 study_launcher_warnings)
# The scenarios both systems share, and Windows's own.
add_e2e_scenarios(PREFIX ${WINE_ARCH}.e2e DRIVER windows/e2e/scenarios.sh
  FILES e2e/shared_scenarios.sh windows/e2e/scenarios.sh
  ENVIRONMENT "LAUNCHER_EXE=$<TARGET_FILE:study-launcher>" "START_AS_EXE=$<TARGET_FILE:start_as>"
              "ARGUMENT_RECORDER_EXE=$<TARGET_FILE:argument_recorder>"
              "WINE_SH=${wine_sh}" "WINE_ARCH=${WINE_ARCH}" "WINE_PREFIX=${WINE_PREFIX}"
              ${wine_environment}
  PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
