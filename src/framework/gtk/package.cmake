# The Linux download: a .tar.gz for the machine's processor.
set(PACKAGE_SYSTEM linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_GENERATOR TGZ)
set(SEP "/")
set(PACKAGE_LINE_END "\n")
set(START_A_RUN
"Start ./study-launcher by its path: it asks for a settings file, then for the
subject identifier. ./study-launcher demo.txt asks nothing and reads
ZVData/settings/demo.txt. The program needs GTK 3 (Debian: libgtk-3-0).")
