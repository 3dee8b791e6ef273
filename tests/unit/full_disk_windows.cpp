#include <algorithm>

#include "full_disk.h"
#include "study_data/windows_calls.h"

namespace test_support {

namespace {

using study_data::system::windowsCalls;

decltype(&::WriteFile) g_writeBefore = nullptr;

// Windows has no limit on the size of a process's files: the file code's
// writes go through its table of calls, and there a write past the room left
// writes what fits and says that the disk is full when nothing does, as the
// POSIX file-size limit does.
BOOL WINAPI WriteOnAFullDisk(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD wrote, LPOVERLAPPED overlapped) {
  LARGE_INTEGER at{};
  if (overlapped || !SetFilePointerEx(file, LARGE_INTEGER{}, &at, FILE_CURRENT))
    return g_writeBefore(file, bytes, size, wrote, overlapped);
  const LONGLONG room = FullDisk::kRoomLeft - at.QuadPart;
  if (room <= 0) {
    if (wrote) *wrote = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return g_writeBefore(file, bytes, static_cast<DWORD>(std::min<LONGLONG>(size, room)), wrote, overlapped);
}

}  // namespace

FullDisk::FullDisk() {
  g_writeBefore = windowsCalls.WriteFile;
  windowsCalls.WriteFile = WriteOnAFullDisk;
  m_holds = true;
}

FullDisk::~FullDisk() { windowsCalls.WriteFile = g_writeBefore; }

}  // namespace test_support
