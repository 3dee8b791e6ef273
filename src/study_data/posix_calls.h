#pragma once

// Every call the POSIX file code, and the Linux code beneath it, makes on the
// system goes through this table, as the Windows calls go through theirs. A
// test puts its own function in a call's place to make it fail as a full
// disk, a lost share or a locked folder makes it fail.

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

namespace study_data::system {

// Those that C declares with "...", in the one form the file code uses.
namespace fixed {
inline int openat(int folder, const char* name, int flags, mode_t mode) { return ::openat(folder, name, flags, mode); }
inline int fcntl(int file, int command, struct flock* lock) { return ::fcntl(file, command, lock); }
}  // namespace fixed

// Each call: its name, the function, what it returns when it fails (errno
// then says why), and how it fails: doing nothing, or letting go of the
// descriptor it was given all the same.
#define STUDY_DATA_POSIX_CALLS(CALL)                   \
  CALL(openat, fixed::openat, -1, DoingNothing)        \
  CALL(close, ::close, -1, LettingGoAnyway)            \
  CALL(read, ::read, -1, DoingNothing)                 \
  CALL(pread, ::pread, -1, DoingNothing)               \
  CALL(pwrite, ::pwrite, -1, DoingNothing)             \
  CALL(fstat, ::fstat, -1, DoingNothing)               \
  CALL(fstatat, ::fstatat, -1, DoingNothing)           \
  CALL(readlinkat, ::readlinkat, -1, DoingNothing)     \
  CALL(fdopendir, ::fdopendir, nullptr, DoingNothing)  \
  CALL(readdir, ::readdir, nullptr, DoingNothing)      \
  CALL(closedir, ::closedir, -1, LettingGoAnyway)      \
  CALL(unlinkat, ::unlinkat, -1, DoingNothing)         \
  CALL(renameat, ::renameat, -1, DoingNothing)         \
  CALL(dup, ::dup, -1, DoingNothing)                   \
  CALL(fcntl, fixed::fcntl, -1, DoingNothing)          \
  CALL(fchown, ::fchown, -1, DoingNothing)             \
  CALL(fchmod, ::fchmod, -1, DoingNothing)             \
  CALL(ftruncate, ::ftruncate, -1, DoingNothing)       \
  CALL(fsync, ::fsync, -1, DoingNothing)               \
  CALL(fallocate, ::fallocate, -1, DoingNothing)       \
  CALL(flistxattr, ::flistxattr, -1, DoingNothing)     \
  CALL(fgetxattr, ::fgetxattr, -1, DoingNothing)       \
  CALL(fsetxattr, ::fsetxattr, -1, DoingNothing)       \
  CALL(fremovexattr, ::fremovexattr, -1, DoingNothing) \
  CALL(getrandom, ::getrandom, -1, DoingNothing)

// C++ sees the C library's functions as throwing nothing; a test's stand-in
// need not say so. The library's attributes on them (a result not to be
// passed over) stay with the functions, not the table's pointers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"
template <typename Function>
struct AnyCall;
template <typename Result, typename... Arguments>
struct AnyCall<Result (*)(Arguments...) noexcept> {
  using Type = Result (*)(Arguments...);
};
template <typename Result, typename... Arguments>
struct AnyCall<Result (*)(Arguments...)> {
  using Type = Result (*)(Arguments...);
};

struct PosixCalls {
#define STUDY_DATA_TABLE_ENTRY(name, function, failed, how) typename AnyCall<decltype(&function)>::Type name = function;
  STUDY_DATA_POSIX_CALLS(STUDY_DATA_TABLE_ENTRY)
#undef STUDY_DATA_TABLE_ENTRY
  // Waits for another run to let go; a test need not wait.
  AnyCall<decltype(&::nanosleep)>::Type nanosleep = ::nanosleep;
};
#pragma GCC diagnostic pop

// The calls in use: the system's own unless a test replaced them.
extern PosixCalls posixCalls;

}  // namespace study_data::system
