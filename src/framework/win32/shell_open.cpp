#include "study_data/open_command.h"
#include "wide_text.h"
#include "win32_handles.h"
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

// A command stored as REG_EXPAND_SZ ("%ProgramFiles%\...") may come back as
// stored, variables and all. "%1" and the like name no variable and stay.
std::wstring Expanded(const std::wstring& command) {
  const DWORD size = ExpandEnvironmentStringsW(command.c_str(), nullptr, 0);
  std::wstring expanded(size, L'\0');
  const DWORD length = size == 0 ? 0 : ExpandEnvironmentStringsW(command.c_str(), expanded.data(), size);
  if (length == 0 || length > size) return command;
  expanded.resize(length - 1);
  return expanded;
}

// The open command of a file type (".htm") or URL scheme ("https"), as the
// user chose it, its variables expanded; empty when there is none.
std::wstring OpenCommand(const std::wstring& verb, const std::wstring& type) {
  const auto query = [&](wchar_t* out, DWORD* length) {
    return AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_COMMAND, type.c_str(), verb.c_str(), out, length);
  };
  DWORD length = 0;
  if (FAILED(query(nullptr, &length)) || length == 0) return {};
  std::wstring command(length, L'\0');
  if (FAILED(query(command.data(), &length))) return {};
  command.resize(command.find(L'\0'));
  return Expanded(command);
}

// Starts the command line as the shell would, splitting it as Windows does.
Outcome Start(std::wstring commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
    return Outcome::Error;
  const win32::KernelHandle process(started.hProcess), thread(started.hThread);
  return Outcome::Okay;
}

// The shell turns a file URL into a file name and drops its query and
// fragment, so such a URL goes to the program that opens the page's type
// (or web addresses) as its argument. The path is escaped: the first "?" or
// "#" starts the query or fragment.
Outcome OpenWithQuery(const std::wstring& verb, const std::string& url, std::size_t pathEnd) {
  const std::string path = url.substr(0, pathEnd);
  const std::size_t dot = path.rfind('.');
  const bool typed = dot != std::string::npos && path.find('/', dot) == std::string::npos;
  const std::wstring pageType = typed ? win32::Wide(ForTheShell(path.substr(dot))) : L"";
  for (const std::wstring& type : {pageType, std::wstring(L"https"), std::wstring(L"http")}) {
    const std::wstring command = type.empty() ? L"" : OpenCommand(verb, type);
    if (!command.empty()) return Start(win32::Wide(study_data::OpenCommandLine(win32::Utf8(command), url)));
  }
  return Outcome::Error;
}

}  // namespace

Outcome OpenWithShell(const std::string& verb, const std::string& file) {
  const ComScope com;
  const std::wstring wideVerb = win32::Wide(verb);
  const std::size_t pathEnd = file.find_first_of("?#");
  if (pathEnd != std::string::npos) return OpenWithQuery(wideVerb, file, pathEnd);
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
