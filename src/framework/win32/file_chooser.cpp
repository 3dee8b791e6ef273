#include <cstdio>

#include "wide_text.h"
#include "windows_api.h"

namespace fw {
namespace {

// Why the chooser could not give a file, for the person who chose one.
std::string ChooserFailure(DWORD error) {
  if (error == FNERR_BUFFERTOOSMALL) return "The chosen file's path is longer than 259 characters.";
  char text[64];
  std::snprintf(text, sizeof text, "The file chooser failed (error 0x%04lX).", static_cast<unsigned long>(error));
  return text;
}

}  // namespace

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

  if (GetOpenFileNameW(&chooser)) return {Outcome::Okay, win32::Utf8(path)};
  const DWORD error = CommDlgExtendedError();
  if (error == 0) return {Outcome::Cancel, {}};  // closed
  ShowMessageBox(ChooserFailure(error), request.title);
  return {Outcome::Error, {}};
}

}  // namespace fw
