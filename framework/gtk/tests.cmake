# The GTK platform's tests, included from tests/CMakeLists.txt: they run on
# this machine, with the system's GoogleTest, under the display the test
# command gives them.

# The backend's windows, shown for real. The file chooser keeps its settings
# in memory rather than in a desktop service.
add_executable(gtk_tests gtk/modal_dialog_test.cpp gtk/file_chooser_test.cpp)
target_include_directories(gtk_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gtk_tests PRIVATE launcher_resources framework_gtk_library GTest::gtest_main study_launcher_warnings)
gtest_discover_tests(gtk_tests DISCOVERY_MODE PRE_TEST PROPERTIES
  RESOURCE_LOCK display TIMEOUT 60 ENVIRONMENT "GSETTINGS_BACKEND=memory;NO_AT_BRIDGE=1")

# The program in real windows, driven with xdotool: the scenarios both
# systems share and Linux's own. Each starts on a machine with a browser
# installed, which the desktop a scenario makes of its own must leave out.
include(${PROJECT_SOURCE_DIR}/cmake/e2e_scenarios.cmake)
set(installed_desktop ${CMAKE_CURRENT_SOURCE_DIR}/e2e/installed_desktop)
add_e2e_scenarios(PREFIX e2e DRIVER e2e/scenarios.sh
  FILES e2e/shared_scenarios.sh e2e/scenarios.sh
  ENVIRONMENT "LAUNCHER_BINARY=$<TARGET_FILE:study-launcher>"
              "XDG_DATA_DIRS=${installed_desktop}/data:/usr/local/share:/usr/share"
              "XDG_CONFIG_DIRS=${installed_desktop}/config:/etc/xdg"
  PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
# The runs held at each open show no window, so they need not wait for the
# display while other scenarios use it. They start the launcher under strace
# tens of times, which a busy machine makes several times slower.
set_tests_properties(e2e.a_member_redirects_no_run_at_any_name_it_opens PROPERTIES RESOURCE_LOCK "" TIMEOUT 600)
