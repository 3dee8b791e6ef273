# The program's Windows resources. The dialog templates and icons are written
# from res/resources.cpp and res/app_icon.xpm by a small tool built for this
# machine, so that the resource script cannot drift from the table the other
# platforms lay their windows out from. Two object libraries: the dialogs and
# icon alone (launcher_table_resources, for other programs that show the
# dialog, such as the backend's tests), and the program's version record and
# manifest (launcher_windows_resources); the program links both.

include(${PROJECT_SOURCE_DIR}/cmake/host_tool.cmake)

set(resource_out ${CMAKE_CURRENT_BINARY_DIR}/windows_resources)
file(MAKE_DIRECTORY ${resource_out})
set(resource_writer ${resource_out}/resource_writer)
add_host_tool(OUTPUT ${resource_writer} SOURCES ${PROJECT_SOURCE_DIR}/res/windows/resource_writer.cpp)
add_custom_command(OUTPUT ${resource_out}/table_resources.rc ${resource_out}/icon_128.ico
  COMMAND ${resource_writer} ${resource_out}
  DEPENDS ${resource_writer}
  COMMENT "Writing the dialog and icon resources from the resource table")
add_library(launcher_table_resources OBJECT ${resource_out}/table_resources.rc)
set_source_files_properties(${resource_out}/table_resources.rc PROPERTIES OBJECT_DEPENDS ${resource_out}/icon_128.ico)

set(MANIFEST_FILE ${resource_out}/study-launcher.manifest)
configure_file(${PROJECT_SOURCE_DIR}/res/windows/study-launcher.manifest.in ${MANIFEST_FILE} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/res/windows/study-launcher.rc.in ${resource_out}/study-launcher.rc @ONLY)
set_source_files_properties(${resource_out}/study-launcher.rc PROPERTIES OBJECT_DEPENDS ${MANIFEST_FILE})
add_library(launcher_windows_resources OBJECT ${resource_out}/study-launcher.rc)
