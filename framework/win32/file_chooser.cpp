#include <cstdio>
#include <string>

#include "framework/backend.h"
#include "text/unicode.h"
#include "windows_api.h"

namespace fw {
namespace {

// The longest path the system's wide calls take, with its ending zero.
constexpr DWORD kPathBuffer = 32768;

// Why the chooser could not give a file, for the person who chose one.
std::string ChooserFailure(DWORD error) {
  if (error == FNERR_BUFFERTOOSMALL) return "The chosen file's path is longer than 32767 characters.";
  char text[64];
  std::snprintf(text, sizeof text, "The file chooser failed (error 0x%04lX).", static_cast<unsigned long>(error));
  return text;
}

// The open dialog moves the working folder to the chosen file's folder, its
// flags notwithstanding; a program started by a relative path names its own
// folder by the working folder, so it is put back.
class WorkingFolderScope {
 public:
  WorkingFolderScope() : m_folder(GetCurrentDirectoryW(0, nullptr), L'\0') {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(m_folder.size()), m_folder.data());
    m_folder.resize(length < m_folder.size() ? length : 0);
  }
  ~WorkingFolderScope() {
    if (!m_folder.empty()) SetCurrentDirectoryW(m_folder.c_str());
  }
  WorkingFolderScope(const WorkingFolderScope&) = delete;
  WorkingFolderScope& operator=(const WorkingFolderScope&) = delete;

 private:
  std::wstring m_folder;
};

// The chooser's pattern for a filter: "*.*" for every file, else each
// extension's, between semicolons; the system matches them in either case.
std::wstring Pattern(const FileFilter& filter) {
  if (filter.extensions.empty()) return L"*.*";
  std::wstring pattern;
  for (const std::string& extension : filter.extensions)
    pattern += (pattern.empty() ? L"*." : L";*.") + unicode::Utf16(extension);
  return pattern;
}

}  // namespace

FileChoice ChooseFile(const FileChooserRequest& request) {
  // Name and pattern pairs, each ending in a zero, and one more zero at the end.
  std::wstring filters;
  for (const FileFilter& filter : request.filters) {
    filters += unicode::Utf16(filter.name) + L'\0';
    filters += Pattern(filter) + L'\0';
  }
  filters += L'\0';
  const std::wstring title = unicode::Utf16(request.title);
  const std::wstring initialFolder = unicode::Utf16(request.initialFolder);

  std::wstring path(kPathBuffer, L'\0');
  OPENFILENAMEW chooser{};
  chooser.lStructSize = sizeof chooser;
  chooser.hwndOwner = nullptr;
  chooser.lpstrFilter = filters.c_str();
  chooser.nFilterIndex = 1;
  chooser.lpstrFile = path.data();
  chooser.nMaxFile = kPathBuffer;
  chooser.lpstrFileTitle = nullptr;
  chooser.lpstrInitialDir = initialFolder.c_str();
  chooser.lpstrTitle = title.c_str();
  chooser.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;

  const WorkingFolderScope workingFolder;
  if (GetOpenFileNameW(&chooser)) return {Outcome::Okay, unicode::Utf8(path.c_str())};
  const DWORD error = CommDlgExtendedError();
  if (error == 0) return {Outcome::Cancel, {}};  // closed
  return {Outcome::Error, {}, ChooserFailure(error)};
}

}  // namespace fw
