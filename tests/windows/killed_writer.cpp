// A run killed while it writes a hand-off file, for the tests that kill it:
// writes a long text into the file named and stops, having set the event
// named, until it is killed or the process that started it ends. It stops
// once the first piece is written, or, with "replacing", in the instant of
// the replacement: the old file moved to the backup name, the new one not yet
// in its place, as ReplaceFileW leaves them between its two renames.
//
// Usage: killed_writer.exe FILE EVENT PROCESS-ID [replacing]

#include <cwchar>
#include <string>

#include "study_data/study_data.h"
#include "study_data/windows_calls.h"
#include "text/unicode.h"

namespace {

HANDLE g_written = nullptr;
HANDLE g_starter = nullptr;

[[noreturn]] void Stop() {
  SetEvent(g_written);
  WaitForSingleObject(g_starter, INFINITE);
  ExitProcess(103);
}

BOOL WINAPI WriteAndStop(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD wrote, LPOVERLAPPED overlapped) {
  WriteFile(file, bytes, size, wrote, overlapped);
  Stop();
}

BOOL WINAPI StopBetweenTheRenames(LPCWSTR replaced, LPCWSTR, LPCWSTR backup, DWORD, LPVOID, LPVOID) {
  MoveFileExW(replaced, backup, MOVEFILE_WRITE_THROUGH);
  Stop();
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 4 && argc != 5) return 100;
  g_written = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
  g_starter = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)));
  if (!g_written || !g_starter) return 101;
  const bool replacing = argc == 5 && std::wcscmp(argv[4], L"replacing") == 0;
  if (replacing) {
    study_data::system::windowsCalls.ReplaceFileW = StopBetweenTheRenames;
  } else {
    study_data::system::windowsCalls.WriteFile = WriteAndStop;
  }
  const std::string path = unicode::Utf8(argv[1]);
  study_data::WriteHandOffFile({study_data::GetProgramFolder(path), study_data::GetFileName(path)},
                               std::string(replacing ? 64 : 4 << 20, 'a'));
  return 102;
}
