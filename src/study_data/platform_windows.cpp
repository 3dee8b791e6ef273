#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform.h"
#include "utf8.h"

namespace study_data::platform {
namespace {

// Windows's wide text is UTF-16; a character beyond 16 bits takes two units.
std::wstring Utf16(const std::string& text, bool beyond16Bits) {
  std::wstring wide;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t point = utf8::Next(text, at);
    if (point <= 0xFFFF) {
      wide += static_cast<wchar_t>(point);
    } else if (!beyond16Bits) {
      wide += L'?';  // no 8-bit code page has one; one character, one mark
    } else {
      wide += static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
      wide += static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    }
  }
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  std::string text;
  for (std::size_t at = 0; at < wide.size(); ++at) {
    char32_t point = static_cast<char16_t>(wide[at]);
    const bool pair =
        point >= 0xD800 && point < 0xDC00 && at + 1 < wide.size() && wide[at + 1] >= 0xDC00 && wide[at + 1] < 0xE000;
    if (pair) point = 0x10000 + ((point - 0xD800) << 10) + (static_cast<char16_t>(wide[++at]) - 0xDC00);
    if (point >= 0xD800 && point < 0xE000) point = utf8::kReplacement;
    utf8::Append(text, point);
  }
  return text;
}

bool SystemTextIsUtf8() { return GetACP() == CP_UTF8; }

}  // namespace

const char kPathSeparator = '\\';
const char* const kPathSeparators = "\\/";

// The narrow file functions take the code page's bytes; the wide ones reach
// every name the file system holds.
std::FILE* OpenFile(const std::string& path, const char* mode) {
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(Utf16(path, true).c_str(), wideMode.c_str());
}

std::FILE* CreateFileBeside(const std::string& path, std::string& temporaryPath) {
  static unsigned made = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = path + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made) + ".tmp";
    HANDLE handle =
        CreateFileW(Utf16(name, true).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return nullptr;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    std::FILE* file = descriptor < 0 ? nullptr : _fdopen(descriptor, "wb");
    if (!file) {
      if (descriptor < 0)
        CloseHandle(handle);
      else
        _close(descriptor);
      RemoveFile(name);
      return nullptr;
    }
    temporaryPath = name;
    return file;
  }
  return nullptr;
}

// A page that is reading the old file holds it open for a moment, and Windows
// replaces no file that is open without leave to delete it: try again, for a
// few seconds at most.
bool MoveFileOver(const std::string& from, const std::string& to) {
  const std::wstring source = Utf16(from, true), target = Utf16(to, true);
  // A folder or a read-only file in the way stays so: no waiting for it.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    return false;
  for (int attempt = 0; attempt < 250; ++attempt) {
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
    Sleep(20);
  }
  return false;
}

void RemoveFile(const std::string& path) { DeleteFileW(Utf16(path, true).c_str()); }

// The system makes the folder absolute, as it does when it opens a path: a
// share and a drive of its own, forward slashes, and ".." by the names
// written. "\\?\" asks for a path to be taken as it is and "\\.\" names it
// as a device; either way the folder is the same one, a share's too.
std::string AbsoluteFolder(const std::string& folder) {
  struct Prefix {
    const wchar_t* device;
    const wchar_t* plain;
  };
  static constexpr Prefix kDevicePrefixes[] = {
      {L"\\\\?\\UNC\\", L"\\\\"},
      {L"\\\\.\\UNC\\", L"\\\\"},
      {L"\\\\?\\", L""},
      {L"\\\\.\\", L""},
  };
  std::wstring given = Utf16(folder, true);
  for (const Prefix& prefix : kDevicePrefixes) {
    const std::size_t length = std::wcslen(prefix.device);
    if (given.size() < length || _wcsnicmp(given.c_str(), prefix.device, length) != 0) continue;
    given.replace(0, length, prefix.plain);
    break;
  }
  const DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  const DWORD length = size == 0 ? 0 : GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
  full.resize(length < size ? length : 0);
  std::string text = Utf8(full);
  for (char& c : text)
    if (c == '\\') c = '/';
  if (text.rfind("//", 0) != 0) text.insert(0, "/");  // after a drive letter's root
  if (text.back() != '/') text += '/';
  return text;
}

// The system's code page, which Windows keeps apart from the user's formats;
// a character it lacks becomes "?", never a look-alike.
std::string ToSystemText(const std::string& text) {
  const bool utf8 = SystemTextIsUtf8();
  const std::wstring wide = Utf16(text, utf8);
  if (wide.empty()) return {};
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* unrepresentable = utf8 ? nullptr : "?";
  const int units = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_ACP, flags, wide.data(), units, nullptr, 0, unrepresentable, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, flags, wide.data(), units, bytes.data(), length, unrepresentable, nullptr);
  return bytes;
}

std::string FromSystemText(const std::string& bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), length);
  return Utf8(wide);
}

}  // namespace study_data::platform
