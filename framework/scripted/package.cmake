# A build on the scripted backend shows nothing and hands nothing on; its
# download is for trying the build, not for a lab.
string(TOLOWER "${CMAKE_SYSTEM_NAME}-scripted" PACKAGE_SYSTEM)
set(START_A_RUN
"This program is built on the scripted backend, which shows no window: its
file chooser is always cancelled, so a run without arguments ends with exit
status 2, and a failure's message goes to standard error.")
