#include "framework/backend.h"
#include "open_command.h"
#include "shell_names.h"
#include "text/unicode.h"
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

// The open command of a file type (".htm") or URL scheme, as the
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
Outcome StartCommandLine(std::wstring commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
    return Outcome::Error;
  const win32::KernelHandle process(started.hProcess), thread(started.hThread);
  return Outcome::Okay;
}

// A program by its open command, which the launcher completes with the URL
// itself: the shell would turn a file URL into a file name and drop its
// query and fragment.
class ProgramByCommand final : public DesktopProgram {
 public:
  explicit ProgramByCommand(std::wstring command) : m_command(std::move(command)) {}

  bool TakesUrlsWhole() const override { return true; }
  Outcome Start(const std::string& url) override {
    return StartCommandLine(unicode::Utf16(OpenCommandLine(unicode::Utf8(m_command), url)));
  }

 private:
  std::wstring m_command;
};

class Shell final : public Desktop {
 public:
  explicit Shell(const std::string& verb) : m_verb(unicode::Utf16(verb)) {}

  Outcome OpenPlain(const PageToOpen& page) override {
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    // The shell shows no box of its own: the launcher reports a failure itself.
    // The call returns once the request is handed on, since the program ends
    // right after; the opened program is not waited for.
    request.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    request.lpVerb = m_verb.c_str();
    request.lpParameters = nullptr;
    request.lpDirectory = nullptr;
    request.nShow = SW_SHOWNORMAL;
    for (const std::wstring& name : ShellNames(page)) {
      request.lpFile = name.c_str();
      if (ShellExecuteExW(&request)) return Outcome::Okay;
    }
    return Outcome::Error;
  }

  std::unique_ptr<DesktopProgram> ProgramForPage(const PageToOpen& page) override {
    return page.fileType.empty() ? nullptr : ProgramFor(page.fileType);
  }

  std::unique_ptr<DesktopProgram> ProgramForScheme(const std::string& scheme) override { return ProgramFor(scheme); }

 private:
  std::unique_ptr<DesktopProgram> ProgramFor(const std::string& type) const {
    std::wstring command = OpenCommand(m_verb, unicode::Utf16(type));
    if (command.empty()) return nullptr;
    return std::make_unique<ProgramByCommand>(std::move(command));
  }

  const ComScope m_com;
  std::wstring m_verb;
};

}  // namespace

std::unique_ptr<Desktop> DesktopFor(const std::string& verb) { return std::make_unique<Shell>(verb); }

}  // namespace fw
