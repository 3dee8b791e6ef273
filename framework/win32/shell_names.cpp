#include "shell_names.h"

#include "text/unicode.h"
#include "windows_api.h"

namespace fw {
namespace {

// The page's file as Windows names it: "\\server\share\..." for a share,
// else the drive's path.
std::wstring PageFile(const PageToOpen& page) {
  constexpr std::size_t kHostAt = sizeof "file://" - 1;
  const std::string host = page.url.substr(kHostAt, page.url.find('/', kHostAt) - kHostAt);
  std::wstring file = unicode::Utf16(host.empty() ? page.localPath.substr(1) : "//" + host + page.localPath);
  for (wchar_t& c : file)
    if (c == L'/') c = L'\\';
  return file;
}

// The name's short form, where the volume keeps one; empty where there is none.
std::wstring ShortForm(const std::wstring& file) {
  const DWORD size = GetShortPathNameW(file.c_str(), nullptr, 0);
  std::wstring shortFile(size, L'\0');
  const DWORD length = size == 0 ? 0 : GetShortPathNameW(file.c_str(), shortFile.data(), size);
  if (length == 0 || length >= size || length >= file.size()) return {};
  shortFile.resize(length);
  return shortFile;
}

}  // namespace

std::vector<std::wstring> ShellNames(const PageToOpen& page) {
  const std::wstring url = unicode::Utf16(page.iri);
  if (url.size() < MAX_PATH) return {url};
  std::vector<std::wstring> names = {PageFile(page)};
  const std::wstring shortFile = ShortForm(names.front());
  if (!shortFile.empty()) names.push_back(shortFile);
  return names;
}

}  // namespace fw
