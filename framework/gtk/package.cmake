# The Linux download: a .tar.gz for the machine's processor.
set(PACKAGE_SYSTEM linux-${CMAKE_SYSTEM_PROCESSOR})
set(START_A_RUN
"It runs on Linux x86-64 with glibc 2.31 and GTK 3.24 or later (Debian and
Ubuntu: package libgtk-3-0): Debian 11, Ubuntu 20.04 and every later release
of either, under X or Wayland. On anything older, build it from source.

Start ./study-launcher by its path: it asks for a settings file, then for the
subject identifier. ./study-launcher demo.txt asks nothing and reads
ZVData/settings/demo.txt.

Copied through a FAT-formatted USB stick (or another file system without
Unix permissions), the program loses its run bit, and ./study-launcher says
\"Permission denied\". In the study folder, this gives it back:

  chmod +x study-launcher")
