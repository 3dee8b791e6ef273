#pragma once

// Every call the Windows file code makes on the system goes through this
// table. A test puts its own function in a call's place to make it fail as a
// full disk, a lost share or a locked folder makes it fail, or to leave what
// a call documents it may leave, which no file system can be made to do on
// demand.

#include <windows.h>

namespace study_data::system {

// Each call: its name, the function, what it returns when it fails (the last
// error then says why), and how it fails: doing nothing, or letting go of the
// handle it was given all the same.
#define STUDY_DATA_WINDOWS_CALLS(CALL)                                                      \
  CALL(CreateFileW, ::CreateFileW, INVALID_HANDLE_VALUE, DoingNothing)                      \
  CALL(CloseHandle, ::CloseHandle, FALSE, LettingGoAnyway)                                  \
  CALL(GetFileType, ::GetFileType, static_cast<DWORD>(FILE_TYPE_UNKNOWN), DoingNothing)     \
  CALL(ReadFile, ::ReadFile, FALSE, DoingNothing)                                           \
  CALL(WriteFile, ::WriteFile, FALSE, DoingNothing)                                         \
  CALL(FlushFileBuffers, ::FlushFileBuffers, FALSE, DoingNothing)                           \
  CALL(SetFilePointerEx, ::SetFilePointerEx, FALSE, DoingNothing)                           \
  CALL(SetEndOfFile, ::SetEndOfFile, FALSE, DoingNothing)                                   \
  CALL(LockFileEx, ::LockFileEx, FALSE, DoingNothing)                                       \
  CALL(GetFileAttributesW, ::GetFileAttributesW, INVALID_FILE_ATTRIBUTES, DoingNothing)     \
  CALL(SetFileAttributesW, ::SetFileAttributesW, FALSE, DoingNothing)                       \
  CALL(GetFileInformationByHandle, ::GetFileInformationByHandle, FALSE, DoingNothing)       \
  CALL(ReplaceFileW, ::ReplaceFileW, FALSE, DoingNothing)                                   \
  CALL(MoveFileExW, ::MoveFileExW, FALSE, DoingNothing)                                     \
  CALL(DeleteFileW, ::DeleteFileW, FALSE, DoingNothing)                                     \
  CALL(FindFirstFileW, ::FindFirstFileW, INVALID_HANDLE_VALUE, DoingNothing)                \
  CALL(FindNextFileW, ::FindNextFileW, FALSE, DoingNothing)                                 \
  CALL(FindClose, ::FindClose, FALSE, LettingGoAnyway)                                      \
  CALL(GetVolumeInformationByHandleW, ::GetVolumeInformationByHandleW, FALSE, DoingNothing) \
  CALL(GetKernelObjectSecurity, ::GetKernelObjectSecurity, FALSE, DoingNothing)             \
  CALL(OpenProcessToken, ::OpenProcessToken, FALSE, DoingNothing)                           \
  CALL(GetTokenInformation, ::GetTokenInformation, FALSE, DoingNothing)                     \
  CALL(SetFileInformationByHandle, ::SetFileInformationByHandle, FALSE, DoingNothing)

struct WindowsCalls {
#define STUDY_DATA_TABLE_ENTRY(name, function, failed, how) decltype(&function) name = function;
  STUDY_DATA_WINDOWS_CALLS(STUDY_DATA_TABLE_ENTRY)
#undef STUDY_DATA_TABLE_ENTRY
  // Waits for a reader to let go; a test need not wait.
  decltype(&::Sleep) Sleep = ::Sleep;
};

// The calls in use: the system's own unless a test replaced them.
extern WindowsCalls windowsCalls;

}  // namespace study_data::system
