# The Windows download: a .zip, named for 64-bit Windows where the program is
# one. Every Windows editor shows CR LF line ends as lines.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(PACKAGE_SYSTEM windows-x64)
else()
  set(PACKAGE_SYSTEM windows)
endif()
set(CPACK_GENERATOR ZIP)
set(SEP "\\")
set(PACKAGE_LINE_END "\r\n")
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
