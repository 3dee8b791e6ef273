#pragma once

// Every call the Windows file code makes on the system goes through this
// table. A test puts its own function in a call's place to make it fail as a
// full disk, a lost share or a locked folder makes it fail, or to leave what
// a call documents it may leave, which no file system can be made to do on
// demand.

#include <windows.h>

namespace study_data::system {

struct WindowsCalls {
  decltype(&::CreateFileW) CreateFileW = ::CreateFileW;
  decltype(&::CloseHandle) CloseHandle = ::CloseHandle;
  decltype(&::GetFileType) GetFileType = ::GetFileType;
  decltype(&::ReadFile) ReadFile = ::ReadFile;
  decltype(&::WriteFile) WriteFile = ::WriteFile;
  decltype(&::FlushFileBuffers) FlushFileBuffers = ::FlushFileBuffers;
  decltype(&::SetFilePointerEx) SetFilePointerEx = ::SetFilePointerEx;
  decltype(&::SetEndOfFile) SetEndOfFile = ::SetEndOfFile;
  decltype(&::GetFileAttributesW) GetFileAttributesW = ::GetFileAttributesW;
  decltype(&::SetFileAttributesW) SetFileAttributesW = ::SetFileAttributesW;
  decltype(&::GetFileInformationByHandle) GetFileInformationByHandle = ::GetFileInformationByHandle;
  decltype(&::ReplaceFileW) ReplaceFileW = ::ReplaceFileW;
  decltype(&::MoveFileExW) MoveFileExW = ::MoveFileExW;
  decltype(&::DeleteFileW) DeleteFileW = ::DeleteFileW;
  decltype(&::FindFirstFileW) FindFirstFileW = ::FindFirstFileW;
  decltype(&::FindNextFileW) FindNextFileW = ::FindNextFileW;
  decltype(&::FindClose) FindClose = ::FindClose;
  decltype(&::GetVolumeInformationByHandleW) GetVolumeInformationByHandleW = ::GetVolumeInformationByHandleW;
  decltype(&::GetKernelObjectSecurity) GetKernelObjectSecurity = ::GetKernelObjectSecurity;
  decltype(&::OpenProcessToken) OpenProcessToken = ::OpenProcessToken;
  decltype(&::GetTokenInformation) GetTokenInformation = ::GetTokenInformation;
  decltype(&::SetFileInformationByHandle) SetFileInformationByHandle = ::SetFileInformationByHandle;
  // Waits for a reader to let go; a test need not wait.
  decltype(&::Sleep) Sleep = ::Sleep;
};

// The calls in use: the system's own unless a test replaced them.
extern WindowsCalls windowsCalls;

}  // namespace study_data::system
