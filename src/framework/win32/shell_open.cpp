#include "wide_text.h"
#include "windows_api.h"

namespace fw {
namespace {

// The shell may hand the request to extensions that need COM on this thread.
class ComScope {
 public:
  ComScope() : m_initialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~ComScope() {
    if (m_initialised) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool m_initialised;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The shell reads each escape in a file URL as one character of its own, so
// an escaped UTF-8 sequence would name other letters. It reads characters
// beyond ASCII as themselves, so those sequences go to it unescaped; every
// other escape (a blank, "#", "%") stays as it is.
std::string ForTheShell(const std::string& url) {
  std::string out;
  for (std::size_t at = 0; at < url.size();) {
    std::string bytes;
    std::size_t end = at;
    while (end + 2 < url.size() && url[end] == '%' && HexValue(url[end + 1]) >= 8 && HexValue(url[end + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(url[end + 1]) * 16 + HexValue(url[end + 2]));
      end += 3;
    }
    const bool utf8 = !bytes.empty() && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                                            static_cast<int>(bytes.size()), nullptr, 0) > 0;
    if (utf8) {
      out += bytes;
      at = end;
    } else {
      out += url[at++];
    }
  }
  return out;
}

}  // namespace

Outcome OpenWithShell(const std::string& verb, const std::string& file) {
  const ComScope com;
  const std::wstring wideVerb = win32::Wide(verb);
  const std::wstring wideFile = win32::Wide(ForTheShell(file));
  SHELLEXECUTEINFOW request{};
  request.cbSize = sizeof request;
  // The shell shows no box of its own: the launcher reports a failure itself.
  // The call returns once the request is handed on, since the program ends
  // right after; the opened program is not waited for.
  request.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  request.lpVerb = wideVerb.c_str();
  request.lpFile = wideFile.c_str();
  request.lpParameters = nullptr;
  request.lpDirectory = nullptr;
  request.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&request) ? Outcome::Okay : Outcome::Error;
}

}  // namespace fw
