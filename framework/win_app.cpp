/*
 * Registers the application object as it is constructed, so that the entry point can find it, then
 * runs it: name and arguments are set before InitInstance, and ExitInstance gives the exit status.
 */
#include "backend.h"

namespace {

CWinApp* g_app = nullptr;

std::string NameWithoutExtension(const std::string& programPath) {
  const auto slash = programPath.find_last_of("/\\");
  std::string name = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
  const auto dot = name.rfind('.');
  // A leading dot starts no extension: "bin/study.exe" gives "study", while ".study" stays whole.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace

CWinApp::CWinApp(const fw::Resources& resources, const char* appName)
    : m_pResources(&resources), m_strAppName(appName ? appName : "") {
  g_app = this;
}

CWinApp::~CWinApp() {
  // An object constructed later has taken the place, and stays registered.
  if (g_app == this) g_app = nullptr;
}

bool CWinApp::InitInstance() { return true; }

int CWinApp::ExitInstance() { return m_nExitStatus; }

fw::Icon CWinApp::LoadIcon(int resourceId) const { return m_pResources->FindIcon(resourceId); }

void CWinApp::Enable3dControlsStatic() { fw::EnableControlLook(); }

CWinApp* AfxGetApp() { return g_app; }

int RunApp(CWinApp& app, std::vector<std::string> arguments) {
  // A name given to the constructor stands.
  if (app.m_strAppName.empty() && !arguments.empty()) app.m_strAppName = NameWithoutExtension(arguments.front());
  app.m_arguments = std::move(arguments);
  // Nothing here runs a message loop, so whatever it answers, the program ends.
  app.InitInstance();
  return app.ExitInstance();
}
