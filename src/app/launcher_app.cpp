#include "launcher_app.h"

#include <optional>
#include <string>

#include "dialogs/subject_id_dlg.h"
#include "failures.h"
#include "resources.h"
#include "study_data/study_data.h"

namespace {

using ExitStatus = CLauncherApp::ExitStatus;
using launcher::Failed;

// Where a run stops short of handing the page on: cancelled, or a failure to show.
struct Stop {
  ExitStatus status;
  std::optional<launcher::Failure> failure;
};

const Stop kCancelled{ExitStatus::Cancelled, std::nullopt};

Stop Fails(Failed failure, const std::string& named = {}) {
  return {ExitStatus::FailureShown, launcher::Report(failure, named)};
}

// A step's value, or the stop the run comes to there.
template <typename T>
struct Step {
  Step(T result) : value(std::move(result)) {}
  Step(Stop end) : stop(std::move(end)) {}

  std::optional<T> value;
  Stop stop{ExitStatus::PageHandedOn, std::nullopt};
};

// The one place a run's failure is shown.
ExitStatus Ended(const Stop& stop) {
  if (stop.failure) fw::ShowMessageBox(stop.failure->text, stop.failure->caption);
  return stop.status;
}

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

Step<std::string> ChooseSettingsFile() {
  const fw::FileChoice chosen = fw::ChooseFile(SettingsFileChooser());
  if (chosen.outcome == fw::Outcome::Cancel) return kCancelled;
  if (chosen.outcome == fw::Outcome::Error) return Fails(Failed::ChooserUnusable, fw::GetError());
  return chosen.path;
}

std::optional<Stop> AskSubjectId(CSubjectIdDlg& dlg) {
  const int result = dlg.DoModal();
  if (result == IDOK) return std::nullopt;
  if (result == IDCANCEL) return kCancelled;
  return Fails(Failed::DialogUnshown, fw::GetError());
}

// What a run settled: the settings file to read, and the texts it left in the
// hand-off files (no subject when it wrote none).
struct Settled {
  std::string settingsPath;
  std::string settingsName;
  std::optional<std::string> subjectId;
};

// Command-line mode: the arguments name a settings file in the settings folder.
Step<Settled> SettleFromCommandLine(const std::vector<std::string>& arguments, const std::string& settingsFolder) {
  const std::string joined = JoinArguments(arguments);
  if (!study_data::WriteHandOffFile(settingsFolder + study_data::kSettingsHandOffName, joined))
    return Fails(Failed::OutputSettingsFile);
  return Settled{settingsFolder + joined, joined, std::nullopt};
}

// Interactive mode: the chosen file, and the identifier given in the dialog.
Step<Settled> SettleInteractively(const std::string& chosenPath, const std::string& subjectId,
                                  const std::string& settingsFolder) {
  const std::string fileName = study_data::GetFileName(chosenPath);
  if (!study_data::WriteHandOffFile(settingsFolder + study_data::kSettingsHandOffName, fileName))
    return Fails(Failed::SettingsHandOff, fileName);
  const std::string subjectPath = settingsFolder + study_data::kSubjectHandOffName;
  if (!study_data::WriteHandOffFile(subjectPath, subjectId)) return Fails(Failed::SubjectHandOff, subjectPath);
  return Settled{chosenPath, fileName, subjectId};
}

std::optional<Stop> WriteStudyRunScript(const std::string& settingsFolder, const Settled& settled) {
  if (study_data::WriteStudyRunScript(settingsFolder, settled.settingsName, settled.subjectId)) return std::nullopt;
  return Fails(Failed::StudyRunScript, settingsFolder + study_data::kStudyRunScriptName);
}

Step<study_data::StartPage> LookUpStartPage(const std::string& settingsPath, const std::string& programFolder) {
  const study_data::StartPageLookup startPage = study_data::FindStartPage(settingsPath);
  switch (startPage.outcome) {
    case study_data::StartPageLookup::NotOpened:
      return Fails(Failed::SettingsFileUnreadable, settingsPath);
    case study_data::StartPageLookup::NoKey:
      return Fails(Failed::NoStartPage);
    case study_data::StartPageLookup::Found:
      break;
  }
  return study_data::BuildStartPage(programFolder, startPage.value);
}

std::optional<Stop> HandOn(const study_data::StartPage& page) {
  const fw::PageToOpen toOpen{page.url, page.iri, page.localPath, page.fileType, page.hasQueryOrFragment};
  if (fw::OpenWithShell("open", toOpen) == fw::Outcome::Okay) return std::nullopt;
  return Fails(Failed::StartPageUnopened, page.url);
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

  const Step<std::string> chosen = commandLineMode ? Step<std::string>(std::string()) : ChooseSettingsFile();
  if (!chosen.value) return Ended(chosen.stop);

  CSubjectIdDlg dlg;
  const MainWindowScope mainWindow(*this, dlg);

  const std::string programFolder = study_data::GetProgramFolder(arguments.empty() ? "" : arguments[0]);
  const std::string settingsFolder = study_data::GetSettingsFolder(programFolder);

  if (!commandLineMode) {
    if (const std::optional<Stop> stop = AskSubjectId(dlg)) return Ended(*stop);
  }
  const Step<Settled> settled = commandLineMode
                                    ? SettleFromCommandLine(arguments, settingsFolder)
                                    : SettleInteractively(*chosen.value, dlg.m_strSubjectId, settingsFolder);
  if (!settled.value) return Ended(settled.stop);
  if (const std::optional<Stop> stop = WriteStudyRunScript(settingsFolder, *settled.value)) return Ended(*stop);

  const Step<study_data::StartPage> page = LookUpStartPage(settled.value->settingsPath, programFolder);
  if (!page.value) return Ended(page.stop);
  if (const std::optional<Stop> stop = HandOn(*page.value)) return Ended(*stop);
  return ExitStatus::PageHandedOn;
}
