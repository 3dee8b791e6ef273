#pragma once

// The Windows file code's table of calls, as the tests that fail each call
// in turn use it.

#include <filesystem>
#include <set>
#include <string>

#include "study_data/windows_calls.h"

#define CALLS_UNDER_TEST STUDY_DATA_WINDOWS_CALLS
#define CALLS_UNDER_TEST_CONVENTION WINAPI

namespace calls_under_test {

namespace fs = std::filesystem;
using Calls = study_data::system::WindowsCalls;
inline Calls& table = study_data::system::windowsCalls;

using Error = DWORD;
inline void SetError(Error error) { SetLastError(error); }

struct NamedError {
  const char* name;
  Error error;
};

// What Windows says when a file call fails on a full disk, on a file the
// account may not change or a reader holds without sharing, and on a share
// whose server went away.
inline const NamedError kErrors[] = {
    {"ERROR_DISK_FULL", ERROR_DISK_FULL},
    {"ERROR_ACCESS_DENIED", ERROR_ACCESS_DENIED},
    {"ERROR_SHARING_VIOLATION", ERROR_SHARING_VIOLATION},
    {"ERROR_NETNAME_DELETED", ERROR_NETNAME_DELETED},
};

inline void WINAPI NoWait(DWORD) {}
inline void DoNotWait() { table.Sleep = NoWait; }

// The calls that write a file's bytes, that flush them to the disk, and
// that give a file its name.
inline const std::set<std::string> kWriteCalls = {"WriteFile"};
inline const std::set<std::string> kFlushCalls = {"FlushFileBuffers"};
inline const std::set<std::string> kNamingCalls = {"ReplaceFileW", "MoveFileExW"};

// The name a run of the given process gives its file beside the file.
inline std::string NameBeside(const std::string& file, const std::string& processAndCount) {
  return file + "." + processAndCount + ".tmp";
}

// A run's file beside is hidden.
inline void HideAsARunDoes(const fs::path& file) { SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN); }

// A lab that locks the folder, leaving its files writable: Windows refuses
// a new file there. Wine keeps no Windows permissions, so the table refuses
// it, as Windows does, whatever the file system.
inline HANDLE WINAPI RefusedInALockedFolder(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                            DWORD disposition, DWORD flags, HANDLE model) {
  if (disposition == CREATE_NEW || disposition == CREATE_ALWAYS) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(name, access, share, security, disposition, flags, model);
}
inline void LockTheFolder() { table.CreateFileW = RefusedInALockedFolder; }

// The lab's own attributes, which a hand-off file keeps.
inline void MarkAsTheLabDoes(const fs::path& file) {
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

inline std::string LabMarks(const fs::path& file) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "(none)";
  return "hidden " + std::to_string((attributes & FILE_ATTRIBUTE_HIDDEN) != 0) + ", system " +
         std::to_string((attributes & FILE_ATTRIBUTE_SYSTEM) != 0);
}

}  // namespace calls_under_test
