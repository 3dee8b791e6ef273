// Starts a program with exactly the command line given as the one argument,
// as Explorer or a console does, and ends with the program's exit status.
// Wine rewrites a program's path when it starts one itself.
//
// Usage: start_as.exe COMMAND-LINE

#include "framework/win32/win32_handles.h"

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 2) return 100;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, argv[1], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) return 101;
  const fw::win32::KernelHandle process(started.hProcess), thread(started.hThread);
  DWORD status = 102;
  WaitForSingleObject(process.get(), INFINITE);
  GetExitCodeProcess(process.get(), &status);
  return static_cast<int>(status);
}
