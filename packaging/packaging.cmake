# The download a lab uses: one ready study folder, named with the version and
# the system, holding the program, the demo study's data folder and a short
# text for study authors. A .zip for Windows, a .tar.gz for Linux.

if(WIN32)
  set(PROGRAM_FILE study-launcher.exe)
  set(SEP "\\")
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(package_system windows-x64)
  else()
    set(package_system windows)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(START_A_RUN
"It runs on Windows Vista or later (7, 8, 10, 11), 32- and 64-bit; on
anything older, build it from source.

Double-click study-launcher.exe: it asks for a settings file (the file
chooser starts in a folder named Settings under the working folder, when there
is one), then for the subject identifier.

Or make a shortcut whose target names the settings file, so that the run asks
nothing:  \"C:\\Studies\\Pilot\\study-launcher.exe\" demo.txt
The name is always looked for in ZVData\\settings.

The zip is not signed, so Windows marks what is unpacked from it as coming
from the internet, and the first double-click on study-launcher.exe shows
\"Windows protected your PC\". Before unpacking, tick Unblock in the zip's
Properties (General tab), so that nothing inside is marked; or click
\"More info\", then \"Run anyway\".")
else()
  set(PROGRAM_FILE study-launcher)
  set(SEP "/")
  set(package_system linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_GENERATOR TGZ)
  set(START_A_RUN
"It runs on Linux x86-64 with glibc 2.31 and GTK 3.24 or later (Debian and
Ubuntu: package libgtk-3-0): Debian 11, Ubuntu 20.04 and every later release
of either, under X or Wayland. On anything older, build it from source.

Start ./study-launcher by its path: it asks for a settings file, then for the
subject identifier. ./study-launcher demo.txt asks nothing and reads
ZVData/settings/demo.txt.")
endif()

set(authors_text ${CMAKE_CURRENT_BINARY_DIR}/packaging/READ-ME-FIRST.txt)
configure_file(${PROJECT_SOURCE_DIR}/packaging/study-authors.txt.in ${authors_text} @ONLY)
if(WIN32)
  # Every Windows editor shows CR LF line ends as lines.
  file(READ ${authors_text} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${authors_text} "${text}")
endif()

install(TARGETS study-launcher RUNTIME DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/ZVData DESTINATION .)
install(FILES ${authors_text} DESTINATION .)

set(CPACK_PACKAGE_NAME study-launcher)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME study-launcher-${PROJECT_VERSION}-${package_system})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Starts one run of a study whose pages open in the web browser")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
