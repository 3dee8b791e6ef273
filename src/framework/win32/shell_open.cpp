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

}  // namespace

Outcome OpenWithShell(const std::string& verb, const std::string& file) {
  const ComScope com;
  const std::wstring wideVerb = win32::Wide(verb);
  const std::wstring wideFile = win32::Wide(file);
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
