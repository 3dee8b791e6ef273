#include "launcher_app.h"

#include <cstdio>
#include <optional>
#include <string>

#include "dialogs/subject_id_dlg.h"
#include "failures.h"
#include "resources.h"
#include "study_data/study_data.h"

namespace {

using ExitStatus = CLauncherApp::ExitStatus;
using launcher::Failed;
using study_data::PathInStudy;

// Where a run stops short of handing the page on: cancelled, or a failure to show.
struct Stop {
  ExitStatus status;
  std::optional<launcher::Failure> failure;
};

const Stop kCancelled{ExitStatus::Cancelled, std::nullopt};

template <Failed failure>
Stop Fails(const std::string& named = {}) {
  return {ExitStatus::FailureShown, launcher::Report<failure>(named)};
}

// What a step that gives nothing but its success gives.
struct Done {};

// Every step of a run gives its value, or the stop the run comes to there.
template <typename T>
class Step {
 public:
  Step(T value) : m_value(std::move(value)) {}
  Step(Stop stop) : m_stop(std::move(stop)) {}

  explicit operator bool() const { return m_value.has_value(); }
  const T& operator*() const { return *m_value; }
  const T* operator->() const { return &*m_value; }
  const Stop& StopsAt() const { return m_stop; }

 private:
  std::optional<T> m_value;
  Stop m_stop{ExitStatus::PageHandedOn, std::nullopt};
};

// The one place a run's failure is shown; where no box can show, as without
// a display, it goes to standard error instead, caption then text.
template <typename T>
ExitStatus Ended(const Step<T>& step) {
  const Stop& stop = step.StopsAt();
  if (stop.failure && !fw::ShowMessageBox(stop.failure->text, stop.failure->caption))
    std::fprintf(stderr, "%s\n%s\n", stop.failure->caption.c_str(), stop.failure->text.c_str());
  return stop.status;
}

fw::FileChooserRequest SettingsFileChooser() {
  return {"Select Settings File", {{"All", {}}, {"Text", {"TXT"}}}, "Settings"};
}

// Where there is no display, the platform says only that; these say what
// could not show, and for the chooser what the person can do instead.
constexpr char kNoDisplayForChooser[] =
    "No display to show the file chooser on; name the settings file on the command line.";
constexpr char kNoDisplayForDialog[] = "No display to show the \"Subject ID\" dialog on.";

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
  switch (chosen.outcome) {
    case fw::Outcome::Okay:
      return chosen.path;
    case fw::Outcome::Cancel:
      return kCancelled;
    case fw::Outcome::Error:
      break;
  }
  return Fails<Failed::ChooserUnusable>(chosen.noDisplay ? kNoDisplayForChooser : chosen.reason);
}

Step<Done> AskSubjectId(CSubjectIdDlg& dlg) {
  const fw::DialogResult shown = dlg.DoModal();
  if (shown.result == IDOK) return Done{};
  if (shown.result == IDCANCEL) return kCancelled;
  return Fails<Failed::DialogUnshown>(shown.noDisplay ? kNoDisplayForDialog : shown.reason);
}

// What a run settled: the settings file to read, and the texts it left in the
// hand-off files (no subject when it wrote none).
struct Settled {
  std::string settingsPath;
  std::string settingsName;
  std::optional<std::string> subjectId;
};

// Command-line mode: the arguments name a settings file in the settings folder.
Step<Settled> SettleFromCommandLine(const std::vector<std::string>& arguments, const PathInStudy& settingsFolder) {
  const std::string joined = JoinArguments(arguments);
  if (!study_data::WriteHandOffFile(settingsFolder + study_data::kSettingsHandOffName, joined))
    return Fails<Failed::OutputSettingsFile>();
  return Settled{(settingsFolder + joined).Whole(), joined, std::nullopt};
}

// Interactive mode: a file from the chooser, and the identifier given in the
// dialog; both written only once both are given.
Step<Settled> SettleInteractively(CSubjectIdDlg& dlg, const PathInStudy& settingsFolder) {
  const Step<std::string> chosen = ChooseSettingsFile();
  if (!chosen) return chosen.StopsAt();
  const Step<Done> asked = AskSubjectId(dlg);
  if (!asked) return asked.StopsAt();

  const std::string fileName = study_data::GetFileName(*chosen);
  if (!study_data::WriteHandOffFile(settingsFolder + study_data::kSettingsHandOffName, fileName))
    return Fails<Failed::SettingsHandOff>(fileName);
  const PathInStudy subjectPath = settingsFolder + study_data::kSubjectHandOffName;
  if (!study_data::WriteHandOffFile(subjectPath, dlg.m_strSubjectId))
    return Fails<Failed::SubjectHandOff>(subjectPath.Whole());
  return Settled{*chosen, fileName, dlg.m_strSubjectId};
}

Step<Done> WriteStudyRunScript(const PathInStudy& settingsFolder, const Settled& settled) {
  if (study_data::WriteStudyRunScript(settingsFolder, settled.settingsName, settled.subjectId)) return Done{};
  return Fails<Failed::StudyRunScript>((settingsFolder + study_data::kStudyRunScriptName).Whole());
}

Step<PageToOpen> LookUpStartPage(const std::string& settingsPath, const std::string& programFolder) {
  const study_data::StartPageLookup startPage = study_data::FindStartPage(settingsPath);
  switch (startPage.finding) {
    case study_data::StartPageLookup::NotOpened:
      return Fails<Failed::SettingsFileUnreadable>(settingsPath);
    case study_data::StartPageLookup::NoKey:
      return Fails<Failed::NoStartPage>();
    case study_data::StartPageLookup::Found:
      break;
  }
  return study_data::BuildStartPage(programFolder, startPage.value);
}

Step<Done> HandOverStartPage(const PageToOpen& page) {
  if (fw::HandOver("open", page) == fw::Outcome::Okay) return Done{};
  return Fails<Failed::StartPageUnopened>(page.url);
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
  const std::string programFolder = study_data::GetProgramFolder(arguments.empty() ? "" : arguments[0]);
  const PathInStudy settingsFolder = study_data::GetSettingsFolder(programFolder);

  CSubjectIdDlg dlg;
  const MainWindowScope mainWindow(*this, dlg);

  // Arguments name the settings file and ask nothing; without any, the person asks.
  const Step<Settled> settled = arguments.size() > 1 ? SettleFromCommandLine(arguments, settingsFolder)
                                                     : SettleInteractively(dlg, settingsFolder);
  if (!settled) return Ended(settled);
  const Step<Done> script = WriteStudyRunScript(settingsFolder, *settled);
  if (!script) return Ended(script);
  const Step<PageToOpen> page = LookUpStartPage(settled->settingsPath, programFolder);
  if (!page) return Ended(page);
  const Step<Done> handedOver = HandOverStartPage(*page);
  if (!handedOver) return Ended(handedOver);
  return ExitStatus::PageHandedOn;
}
