#pragma once

// The POSIX file code's table of calls, as the tests that fail each call in
// turn use it.

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "study_data/posix_calls.h"

#define CALLS_UNDER_TEST STUDY_DATA_POSIX_CALLS
#define CALLS_UNDER_TEST_CONVENTION

namespace calls_under_test {

namespace fs = std::filesystem;
using Calls = study_data::system::PosixCalls;
inline Calls& table = study_data::system::posixCalls;

using Error = int;
inline void SetError(Error error) { errno = error; }

struct NamedError {
  const char* name;
  Error error;
};

// What a file call fails with on a full disk; on a file or folder the account
// may not change; on a file another program holds (a lock, a lease); and on a
// share whose server went away.
inline const NamedError kErrors[] = {
    {"ENOSPC", ENOSPC},
    {"EACCES", EACCES},
    {"EAGAIN", EAGAIN},
    {"EIO", EIO},
};

inline int NoWait(const timespec*, timespec*) { return 0; }
inline void DoNotWait() { table.nanosleep = NoWait; }

// The calls that write a file's bytes, that flush them to the disk, and
// that give a file its name.
inline const std::set<std::string> kWriteCalls = {"pwrite"};
inline const std::set<std::string> kFlushCalls = {"fsync"};
inline const std::set<std::string> kNamingCalls = {"renameat"};

// The name a run of the given process gives its file beside the file.
inline std::string NameBeside(const std::string& file, const std::string& processAndCount) {
  return "." + file + "." + processAndCount + ".tmp";
}

// A run's file beside is hidden by its dot name alone.
inline void HideAsARunDoes(const fs::path&) {}

// A folder a lab locked against new files, leaving its files writable: the
// table refuses new files there as the system refuses them to an ordinary
// account, which root is not.
inline int RefusedInALockedFolder(int folder, const char* name, int flags, mode_t mode) {
  if (flags & O_CREAT) {
    errno = EACCES;
    return -1;
  }
  return study_data::system::fixed::openat(folder, name, flags, mode);
}
inline void LockTheFolder() { table.openat = RefusedInALockedFolder; }

// What a lab gives a file of its own that a write keeps: a mode, and an
// attribute of its own where the file system keeps them.
inline void MarkAsTheLabDoes(const fs::path& file) {
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  setxattr(file.c_str(), "user.study", "pilot", 5, 0);
}

inline std::string LabMarks(const fs::path& file) {
  struct stat status {};
  if (lstat(file.c_str(), &status) != 0) return "(none)";
  char attribute[16] = {};
  const ssize_t length = getxattr(file.c_str(), "user.study", attribute, sizeof attribute - 1);
  return "mode " + std::to_string(status.st_mode & 07777) + ", owner " + std::to_string(status.st_uid) + ":" +
         std::to_string(status.st_gid) + ", user.study " + (length >= 0 ? attribute : "(none)");
}

}  // namespace calls_under_test
