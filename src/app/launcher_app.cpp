#include "launcher_app.h"

#include <optional>
#include <string>

#include "dialogs/subject_id_dlg.h"
#include "resources.h"
#include "study_data/study_data.h"

namespace {

// Captions and fixed texts of the failure messages, exactly as the study
// staff know them (trailing blanks included).
constexpr const char* kOutputSettingsText = "Couldn't open Output Settings file";
constexpr const char* kOutputSettingsCaption = "Error";
constexpr const char* kSettingsHandOffCaption = "Could not open Settings.zv3";
constexpr const char* kSubjectHandOffCaption = "Couldn't open subject file for writing: ";
constexpr const char* kSettingsUnreadableCaption = "Couldn't open settings file for reading: ";
constexpr const char* kNoStartPageText = "Error: ";
constexpr const char* kNoStartPageCaption = "Couldn't find the start page in the settings file ";
constexpr const char* kStudyRunScriptCaption = "Couldn't open StudyRun.js for writing: ";
constexpr const char* kStartPageUnopenedCaption = "Couldn't open the start page: ";

using ExitStatus = CLauncherApp::ExitStatus;

fw::FileChooserRequest SettingsFileChooser() {
  return {"Select Settings File", {{"All", "*.*"}, {"Text", "*.TXT"}}, "Settings"};
}

// The dialog is the main window for as long as the run lasts, and no longer.
class MainWindowScope {
 public:
  MainWindowScope(CWinApp& app, CWnd& window) : m_app(app) { m_app.m_pMainWnd = &window; }
  ~MainWindowScope() { m_app.m_pMainWnd = nullptr; }
  MainWindowScope(const MainWindowScope&) = delete;
  MainWindowScope& operator=(const MainWindowScope&) = delete;

 private:
  CWinApp& m_app;
};

std::string JoinArguments(const std::vector<std::string>& arguments) {
  std::string joined;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (i > 1) joined += ' ';
    joined += arguments[i];
  }
  return joined;
}

// What a run settled: the settings file to read, and the texts it left in the
// hand-off files (no subject when it wrote none).
struct Settled {
  std::string settingsPath;
  std::string settingsName;
  std::optional<std::string> subjectId;
};

// Command-line mode: the arguments name a settings file in the settings folder.
std::optional<Settled> SettleFromCommandLine(const std::vector<std::string>& arguments,
                                             const std::string& settingsFolder) {
  const std::string joined = JoinArguments(arguments);
  if (!study_data::WriteHandOffFile(settingsFolder + study_data::kSettingsHandOffName, joined)) {
    fw::ShowMessageBox(kOutputSettingsText, kOutputSettingsCaption);
    return std::nullopt;
  }
  return Settled{settingsFolder + joined, joined, std::nullopt};
}

// Interactive mode: the chosen file, and the identifier given in the dialog.
std::optional<Settled> SettleInteractively(const std::string& chosenPath, const std::string& subjectId,
                                           const std::string& settingsFolder) {
  const std::string fileName = study_data::GetFileName(chosenPath);
  if (!study_data::WriteHandOffFile(settingsFolder + study_data::kSettingsHandOffName, fileName)) {
    fw::ShowMessageBox(fileName, kSettingsHandOffCaption);
    return std::nullopt;
  }
  const std::string subjectPath = settingsFolder + study_data::kSubjectHandOffName;
  if (!study_data::WriteHandOffFile(subjectPath, subjectId)) {
    fw::ShowMessageBox(subjectPath, kSubjectHandOffCaption);
    return std::nullopt;
  }
  return Settled{chosenPath, fileName, subjectId};
}

ExitStatus OpenStartPage(const std::string& settingsPath, const std::string& programFolder) {
  const study_data::StartPageLookup startPage = study_data::FindStartPage(settingsPath);
  switch (startPage.outcome) {
    case study_data::StartPageLookup::NotOpened:
      fw::ShowMessageBox(settingsPath, kSettingsUnreadableCaption);
      return ExitStatus::FailureShown;
    case study_data::StartPageLookup::NoKey:
      fw::ShowMessageBox(kNoStartPageText, kNoStartPageCaption);
      return ExitStatus::FailureShown;
    case study_data::StartPageLookup::Found:
      break;
  }
  const std::string url = study_data::BuildStartPageUrl(programFolder, startPage.value);
  if (fw::OpenWithShell("open", url) != fw::Outcome::Okay) {
    fw::ShowMessageBox(url, kStartPageUnopenedCaption);
    return ExitStatus::FailureShown;
  }
  return ExitStatus::PageHandedOn;
}

}  // namespace

CLauncherApp::CLauncherApp() : CWinApp(LauncherResources()) {}

bool CLauncherApp::InitInstance() {
  SetExitStatus(static_cast<int>(Launch()));
  return false;
}

CLauncherApp::ExitStatus CLauncherApp::Launch() {
  Enable3dControlsStatic();

  const std::vector<std::string>& arguments = Arguments();
  const bool commandLineMode = arguments.size() > 1;

  std::string chosenPath;
  if (!commandLineMode) {
    const fw::FileChoice chosen = fw::ChooseFile(SettingsFileChooser());
    if (chosen.outcome == fw::Outcome::Cancel) return ExitStatus::Cancelled;
    if (chosen.outcome == fw::Outcome::Error) return ExitStatus::FailureShown;
    chosenPath = chosen.path;
  }

  CSubjectIdDlg dlg;
  const MainWindowScope mainWindow(*this, dlg);

  const std::string programFolder = study_data::GetProgramFolder(arguments.empty() ? "" : arguments[0]);
  const std::string settingsFolder = study_data::GetSettingsFolder(programFolder);

  if (!commandLineMode) {
    const int result = dlg.DoModal();
    if (result == IDCANCEL) return ExitStatus::Cancelled;
    if (result != IDOK) return ExitStatus::FailureShown;  // the dialog could not be shown
  }
  const std::optional<Settled> settled = commandLineMode
                                             ? SettleFromCommandLine(arguments, settingsFolder)
                                             : SettleInteractively(chosenPath, dlg.m_strSubjectId, settingsFolder);
  if (!settled) return ExitStatus::FailureShown;

  if (!study_data::WriteStudyRunScript(settingsFolder, settled->settingsName, settled->subjectId)) {
    fw::ShowMessageBox(settingsFolder + study_data::kStudyRunScriptName, kStudyRunScriptCaption);
    return ExitStatus::FailureShown;
  }
  return OpenStartPage(settled->settingsPath, programFolder);
}
