# What the end-to-end library asks of the machine the tests run on, here
# Linux's /proc: lib.sh sources the file named for the kernel (uname -s).

# The processes whose environment holds exactly this NAME=VALUE, one id a line.
processes_marked() { grep -lsxzF "$1" /proc/[0-9]*/environ | cut -d/ -f3; }

# A process's command line, its arguments between blanks.
process_command_line() { tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null && echo; }
