# The download a lab uses: one ready study folder, named with the version and
# the system, holding the program, the demo study's data folder and a short
# text for study authors. The platform's folder says what differs there
# (package.cmake): PACKAGE_SYSTEM, the system in the download's name;
# START_A_RUN, how a run starts; and where they are not these defaults,
# CPACK_GENERATOR, its archive; SEP, the separator the text writes paths
# with; PACKAGE_LINE_END, the line end the system's editors show as one.
# Whether the program is stripped, CPACK_STRIP_FILES, the platform's
# program_flags.cmake says with how it is linked.

set(CPACK_GENERATOR TGZ)
set(SEP "/")
set(PACKAGE_LINE_END "\n")
include(${STUDY_LAUNCHER_PLATFORM_DIR}/package.cmake)
set(PROGRAM_FILE study-launcher${CMAKE_EXECUTABLE_SUFFIX})
set(package_files ${CMAKE_CURRENT_BINARY_DIR}/packaging)

# Text goes into the download with the line end of the system's editors; a
# settings file reads the same with either.
set(PACKAGE_TEXT_EXTENSIONS .txt .htm .html .js .css)
function(write_package_text source destination)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "${PACKAGE_LINE_END}" text "${text}")
  file(WRITE ${destination} "${text}")
endfunction()

configure_file(${PROJECT_SOURCE_DIR}/packaging/study-authors.txt.in ${package_files}/READ-ME-FIRST.txt.in @ONLY)
write_package_text(${package_files}/READ-ME-FIRST.txt.in ${package_files}/READ-ME-FIRST.txt)

# The demo study as the download holds it, laid out anew on each configure.
file(REMOVE_RECURSE ${package_files}/ZVData)
file(GLOB_RECURSE demo_files RELATIVE ${PROJECT_SOURCE_DIR}/demo CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/demo/ZVData/*)
foreach(demo_file IN LISTS demo_files)
  get_filename_component(extension ${demo_file} LAST_EXT)
  string(TOLOWER "${extension}" extension)
  if(extension IN_LIST PACKAGE_TEXT_EXTENSIONS)
    write_package_text(${PROJECT_SOURCE_DIR}/demo/${demo_file} ${package_files}/${demo_file})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/demo/${demo_file})
  else()
    configure_file(${PROJECT_SOURCE_DIR}/demo/${demo_file} ${package_files}/${demo_file} COPYONLY)
  endif()
endforeach()

install(TARGETS study-launcher RUNTIME DESTINATION .)
install(DIRECTORY ${package_files}/ZVData DESTINATION .)
install(FILES ${package_files}/READ-ME-FIRST.txt DESTINATION .)

set(CPACK_PACKAGE_NAME study-launcher)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME study-launcher-${PROJECT_VERSION}-${PACKAGE_SYSTEM})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Starts one run of a study whose pages open in the web browser")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
