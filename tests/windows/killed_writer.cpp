// A run killed while it writes a hand-off file, for the test that kills it:
// writes a long text into the file named and stops once the first piece is
// written, having set the event named, until it is killed or the process
// that started it ends.
//
// Usage: killed_writer.exe FILE EVENT PROCESS-ID

#include <cwchar>
#include <string>

#include "study_data/study_data.h"
#include "study_data/windows_calls.h"
#include "text/unicode.h"

namespace {

HANDLE g_written = nullptr;
HANDLE g_starter = nullptr;

BOOL WINAPI WriteAndStop(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD wrote, LPOVERLAPPED overlapped) {
  WriteFile(file, bytes, size, wrote, overlapped);
  SetEvent(g_written);
  WaitForSingleObject(g_starter, INFINITE);
  ExitProcess(103);
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 4) return 100;
  g_written = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
  g_starter = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)));
  if (!g_written || !g_starter) return 101;
  study_data::platform::windowsCalls.WriteFile = WriteAndStop;
  const std::string path = unicode::Utf8(argv[1]);
  study_data::WriteHandOffFile({study_data::GetProgramFolder(path), study_data::GetFileName(path)},
                               std::string(4 << 20, 'a'));
  return 102;
}
