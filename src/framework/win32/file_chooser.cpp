#include "wide_text.h"
#include "windows_api.h"

namespace fw {

FileChoice ChooseFile(const FileChooserRequest& request) {
  // Name and pattern pairs, each ending in a zero, and one more zero at the end.
  std::wstring filters;
  for (const FileFilter& filter : request.filters) {
    filters += win32::Wide(filter.name) + L'\0';
    filters += win32::Wide(filter.pattern) + L'\0';
  }
  filters += L'\0';
  const std::wstring title = win32::Wide(request.title);
  const std::wstring initialFolder = win32::Wide(request.initialFolder);

  wchar_t path[MAX_PATH] = L"";
  OPENFILENAMEW chooser{};
  chooser.lStructSize = sizeof chooser;
  chooser.hwndOwner = nullptr;
  chooser.lpstrFilter = filters.c_str();
  chooser.nFilterIndex = 1;
  chooser.lpstrFile = path;
  chooser.nMaxFile = MAX_PATH;
  chooser.lpstrFileTitle = nullptr;
  chooser.lpstrInitialDir = initialFolder.c_str();
  chooser.lpstrTitle = title.c_str();
  chooser.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;

  // Closing the chooser and any failure of it end the run alike, silently.
  if (!GetOpenFileNameW(&chooser)) return {Outcome::Cancel, {}};
  return {Outcome::Okay, win32::Utf8(path)};
}

}  // namespace fw
