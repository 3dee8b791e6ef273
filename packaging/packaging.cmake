# The download a lab uses: one ready study folder, named with the version and
# the system, holding the program, the demo study's data folder and a short
# text for study authors. The platform's folder says what differs there
# (package.cmake): PACKAGE_SYSTEM, the system in the download's name;
# START_A_RUN, how a run starts; and where they are not these defaults,
# CPACK_GENERATOR, its archive; SEP, the separator the text writes paths
# with; PACKAGE_LINE_END, the line end the system's editors show as one.

set(CPACK_GENERATOR TGZ)
set(SEP "/")
set(PACKAGE_LINE_END "\n")
include(${STUDY_LAUNCHER_PLATFORM_DIR}/package.cmake)
set(PROGRAM_FILE study-launcher${CMAKE_EXECUTABLE_SUFFIX})

set(authors_text ${CMAKE_CURRENT_BINARY_DIR}/packaging/READ-ME-FIRST.txt)
configure_file(${PROJECT_SOURCE_DIR}/packaging/study-authors.txt.in ${authors_text}.in @ONLY)
file(READ ${authors_text}.in text)
string(REPLACE "\n" "${PACKAGE_LINE_END}" text "${text}")
file(WRITE ${authors_text} "${text}")

install(TARGETS study-launcher RUNTIME DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/ZVData DESTINATION .)
install(FILES ${authors_text} DESTINATION .)

set(CPACK_PACKAGE_NAME study-launcher)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME study-launcher-${PROJECT_VERSION}-${PACKAGE_SYSTEM})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Starts one run of a study whose pages open in the web browser")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
