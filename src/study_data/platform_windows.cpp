#include <climits>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <filesystem>

#include "platform.h"
#include "utf8.h"

namespace study_data::platform {
namespace {

constexpr char kUnrepresentable = '?';

// The C runtime converts with the system's code page only once a program asks
// for the user's locale; before that it knows 7-bit text alone.
void UseTheSystemCodePage() {
  static const bool set = std::setlocale(LC_CTYPE, "") != nullptr;
  (void)set;
}

// Some runtimes give a look-alike for a character the code page lacks ("a"
// for "\u0101"); only bytes that read back as the character stand for it.
bool ReadsBackAs(const char* bytes, int length, char32_t point) {
  wchar_t back = 0;
  const int read = std::mbtowc(&back, bytes, static_cast<std::size_t>(length));
  return (read == length || (point == 0 && read == 0)) && static_cast<char32_t>(back) == point;
}

}  // namespace

const char kPathSeparator = '\\';

// The narrow file functions take the code page's bytes; the wide ones reach
// every name the file system holds.
std::FILE* OpenFile(const std::string& path, const char* mode) {
  const std::wstring widePath = std::filesystem::u8path(path).wstring();
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(widePath.c_str(), wideMode.c_str());
}

std::string ToSystemText(const std::string& text) {
  UseTheSystemCodePage();
  std::string bytes;
  char converted[MB_LEN_MAX];
  for (std::size_t at = 0; at < text.size();) {
    const char32_t point = utf8::Next(text, at);
    // wchar_t holds one UTF-16 unit here; no code page has the characters beyond them.
    const int length = point > 0xFFFF ? -1 : std::wctomb(converted, static_cast<wchar_t>(point));
    if (length < 0 || !ReadsBackAs(converted, length, point)) {
      bytes += kUnrepresentable;
    } else {
      bytes.append(converted, static_cast<std::size_t>(length));
    }
  }
  return bytes;
}

std::string FromSystemText(const std::string& bytes) {
  UseTheSystemCodePage();
  std::string text;
  for (std::size_t at = 0; at < bytes.size();) {
    wchar_t wide = 0;
    const int length = std::mbtowc(&wide, bytes.data() + at, bytes.size() - at);
    if (length <= 0) {  // a byte the code page does not define, or a zero byte
      text += length == 0 ? '\0' : kUnrepresentable;
      ++at;
      continue;
    }
    utf8::Append(text, static_cast<char32_t>(wide));
    at += static_cast<std::size_t>(length);
  }
  return text;
}

}  // namespace study_data::platform
