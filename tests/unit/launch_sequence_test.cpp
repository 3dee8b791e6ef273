#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>

#include "app/launcher_app.h"
#include "framework/scripted/scripted_backend.h"
#include "full_disk.h"
#include "resource.h"
#include "study_data/study_data.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using fw::scripted::CurrentSession;
using fw::scripted::ScriptedDialog;
using fw::scripted::Session;
using test_support::ReadFile;
using test_support::TempFolder;
using test_support::WriteFile;

// A study laid out as on a lab machine: the program, its data folder and a
// settings file, with the hand-off files of an earlier run still in place.
class LaunchSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentSession() = Session{};
    WriteFile(SettingsFolder() / "demo.txt", "title,Demo\nstart page,intro.htm\n");
    WriteFile(SettingsFolder() / "Settings.zv3", "earlier.txt");
    WriteFile(SettingsFolder() / "Subject.zv3", "S-earlier");
  }

  std::string ProgramFolder() const { return m_root.Slashed() + test_support::Native("lab study/"); }
  std::string ProgramPath() const { return ProgramFolder() + "study-launcher"; }
  fs::path SettingsFolder() const { return fs::path(ProgramFolder()) / "ZVData" / "settings"; }
  std::string SettingsHandOff() const { return ReadFile(SettingsFolder() / "Settings.zv3"); }
  std::string SubjectHandOff() const { return ReadFile(SettingsFolder() / "Subject.zv3"); }
  fs::path ScriptHandOffPath() const { return SettingsFolder() / "StudyRun.js"; }
  // Without its run's mark, which RunsAreToldApart looks at.
  std::string ScriptHandOff() const {
    return fs::exists(ScriptHandOffPath()) ? test_support::WithoutRunMark(ReadFile(ScriptHandOffPath())) : "none";
  }
  static std::string Script(const std::string& settings, const std::string& subject) {
    return "\xEF\xBB\xBFvar studyRun = {\"settings\": " + settings + ", \"subject\": " + subject + "};\n";
  }

  // The page as the desktop is asked to open it.
  std::string PageUrl(const std::string& page) const { return m_root.Url() + "lab%20study/ZVData/" + page; }

  Session& RunFromCommandLine(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), ProgramPath());
    CLauncherApp app;
    m_exitStatus = RunApp(app, arguments);
    EXPECT_EQ(app.m_pMainWnd, nullptr) << "the run left a main window behind";
    return CurrentSession();
  }

  // No arguments: the chooser answers with chooserAnswer and the user types
  // subjectId into the dialog, then presses button.
  Session& RunInteractively(fw::FileChoice chooserAnswer, const std::string& subjectId = "S-01", int button = IDOK) {
    CurrentSession().chooserAnswers.push_back(chooserAnswer);
    CurrentSession().dialogUser = [=](ScriptedDialog& dialog) {
      dialog.Type(IDC_SUBJECT_ID, subjectId);
      dialog.Press(button);
    };
    return RunFromCommandLine({});
  }

  fw::FileChoice Chosen(const fs::path& path) const { return {fw::Outcome::Okay, path.string()}; }
  fs::path SubjectPath() const { return SettingsFolder() / "Subject.zv3"; }

  // What a hand-off file holds: its text, "none" when there is none, or
  // "folder" where a folder stands in its place.
  std::string HandOff(const fs::path& path) const {
    if (fs::is_directory(path)) return "folder";
    return fs::exists(path) ? ReadFile(path) : "none";
  }

  TempFolder m_root;
  int m_exitStatus = -1;
};

TEST_F(LaunchSequence, CommandLineWritesTheSettingsNameAndOpensTheStartPage) {
  Session& run = RunFromCommandLine({"demo.txt"});

  EXPECT_EQ(SettingsHandOff(), "demo.txt");
  EXPECT_EQ(SubjectHandOff(), "S-earlier");  // the last interactive run's identifier stays
  EXPECT_TRUE(run.chooserRequests.empty());
  EXPECT_TRUE(run.dialogsShown.empty());
  EXPECT_TRUE(run.messageBoxes.empty());
  EXPECT_EQ(run.controlLookCalls, 1);
  ASSERT_EQ(run.shellOpens.size(), 1U);
  EXPECT_EQ(run.shellOpens[0].verb, "open");
  EXPECT_EQ(run.shellOpens[0].file, PageUrl("intro.htm"));
  EXPECT_EQ(m_exitStatus, 0);
}

TEST_F(LaunchSequence, CommandLineJoinsItsArgumentsWithSingleSpaces) {
  WriteFile(SettingsFolder() / "my study.txt", "start page,my.htm");
  Session& run = RunFromCommandLine({"my", "study.txt"});

  EXPECT_EQ(SettingsHandOff(), "my study.txt");
  ASSERT_EQ(run.shellOpens.size(), 1U);
  EXPECT_EQ(run.shellOpens[0].file, PageUrl("my.htm"));
}

// Nothing is cut at the lengths the fixed-size buffers of older builds allowed.
TEST_F(LaunchSequence, CommandLineTakesLongNamesWhole) {
  std::string name;
  while (name.size() < 300) name += "a-rather-long-subfolder-name/";
  name += "settings file.txt";
  WriteFile(SettingsFolder() / name, "start page,long.htm");
  Session& run = RunFromCommandLine({name});

  EXPECT_EQ(SettingsHandOff(), name);
  EXPECT_TRUE(run.messageBoxes.empty());
  ASSERT_EQ(run.shellOpens.size(), 1U);
  EXPECT_EQ(run.shellOpens[0].file, PageUrl("long.htm"));
}

TEST_F(LaunchSequence, CommandLineLooksOnlyInTheSettingsFolder) {
  const std::string elsewhere = (m_root.Path() / "demo.txt").string();
  WriteFile(elsewhere, "start page,intro.htm");

  struct Case {
    std::string argument;
    std::string settingsPath;
  };
  const Case cases[] = {
      {elsewhere, SettingsFolder().string() + test_support::Native("/") + elsewhere},
      {"", SettingsFolder().string() + test_support::Native("/")},  // the settings folder itself
      {"missing.txt", SettingsFolder().string() + test_support::Native("/missing.txt")},
  };
  for (const Case& c : cases) {
    CurrentSession() = Session{};
    Session& run = RunFromCommandLine({c.argument});
    EXPECT_EQ(SettingsHandOff(), c.argument);
    ASSERT_EQ(run.messageBoxes.size(), 1U) << c.argument;
    EXPECT_EQ(run.messageBoxes[0].caption, "Couldn't open settings file for reading: ");
    EXPECT_EQ(run.messageBoxes[0].text, c.settingsPath);
    EXPECT_EQ(run.messageBoxes[0].icon, fw::MessageIcon::None);
    EXPECT_FALSE(run.messageBoxes[0].owned);
    EXPECT_TRUE(run.shellOpens.empty());
    EXPECT_EQ(m_exitStatus, 1);
  }
}

TEST_F(LaunchSequence, ReportsASettingsFileWithoutStartPage) {
  WriteFile(SettingsFolder() / "nokey.txt", "title,Demo\nStart Page,intro.htm\n");
  Session& run = RunFromCommandLine({"nokey.txt"});

  EXPECT_EQ(SettingsHandOff(), "nokey.txt");
  ASSERT_EQ(run.messageBoxes.size(), 1U);
  EXPECT_EQ(run.messageBoxes[0].text, "Error: ");
  EXPECT_EQ(run.messageBoxes[0].caption, "Couldn't find the start page in the settings file ");
  EXPECT_TRUE(run.shellOpens.empty());
  EXPECT_EQ(m_exitStatus, 1);
}

TEST_F(LaunchSequence, InteractiveAsksForFileAndSubjectThenWritesBoth) {
  const fs::path chosen = m_root.Path() / "elsewhere" / "pilot.txt";  // outside the settings folder
  WriteFile(chosen, "start page,pilot/intro.htm");
  Session& run = RunInteractively(Chosen(chosen), "S-01");

  ASSERT_EQ(run.chooserRequests.size(), 1U);
  const fw::FileChooserRequest& asked = run.chooserRequests[0];
  EXPECT_EQ(asked.title, "Select Settings File");
  ASSERT_EQ(asked.filters.size(), 2U);
  EXPECT_EQ(asked.filters[0].name, "All");
  EXPECT_TRUE(asked.filters[0].extensions.empty());  // every file
  EXPECT_EQ(asked.filters[1].name, "Text");
  EXPECT_EQ(asked.filters[1].extensions, std::vector<std::string>{"TXT"});  // "*.TXT" on Windows, as ever
  EXPECT_EQ(asked.initialFolder, "Settings");
  EXPECT_EQ(run.dialogsShown, std::vector<int>{IDD_SUBJECT_ID});

  EXPECT_EQ(SettingsHandOff(), "pilot.txt");  // the name only
  EXPECT_EQ(SubjectHandOff(), "S-01");
  EXPECT_TRUE(run.messageBoxes.empty());
  ASSERT_EQ(run.shellOpens.size(), 1U);
  EXPECT_EQ(run.shellOpens[0].file, PageUrl("pilot/intro.htm"));
}

TEST_F(LaunchSequence, InteractiveEnterAtOnceLeavesAnEmptySubject) {
  RunInteractively(Chosen(SettingsFolder() / "demo.txt"), "");
  EXPECT_EQ(SettingsHandOff(), "demo.txt");
  EXPECT_EQ(SubjectHandOff(), "");
}

// A cancel ends the run silently; a chooser or dialog the platform could not
// show is reported with the platform's reason, in the one box of the run.
// Where there is no display the platform says only that, and the launcher
// words it, for the chooser with what to do instead.
TEST_F(LaunchSequence, InteractiveRunsEndingBeforeTheHandOffsWriteNothing) {
  struct Case {
    const char* why;
    fw::FileChoice chooserAnswer;
    int button;
    std::size_t dialogsShown;
    int exitStatus;
    const char* boxCaption;  // null: no box
    std::string boxText;
    std::optional<fw::DialogResult> dialogFailure = std::nullopt;
  };
  const Case cases[] = {
      {"chooser cancelled", {fw::Outcome::Cancel, {}}, IDOK, 0, 2, nullptr, {}},
      {"chooser failed",
       {fw::Outcome::Error, {}, "The chooser failed."},
       IDOK,
       0,
       1,
       "Select Settings File",
       "The chooser failed."},
      {"chooser without a display",
       {fw::Outcome::Error, {}, {}, true},
       IDOK,
       0,
       1,
       "Select Settings File",
       "No display to show the file chooser on; name the settings file on the command line."},
      {"dialog cancelled", Chosen(SettingsFolder() / "demo.txt"), IDCANCEL, 1, 2, nullptr, {}},
      {"dialog could not show", Chosen(SettingsFolder() / "demo.txt"), IDOK, 0, 1, "Subject ID",
       "The dialog could not be made.", fw::DialogResult{-1, "The dialog could not be made."}},
      {"dialog without a display", Chosen(SettingsFolder() / "demo.txt"), IDOK, 0, 1, "Subject ID",
       "No display to show the \"Subject ID\" dialog on.", fw::DialogResult{-1, {}, true}},
  };
  for (const Case& c : cases) {
    SetUp();
    CurrentSession().dialogFailure = c.dialogFailure;
    Session& run = RunInteractively(c.chooserAnswer, "S-02", c.button);
    EXPECT_EQ(run.dialogsShown.size(), c.dialogsShown) << c.why;
    if (c.boxCaption) {
      ASSERT_EQ(run.messageBoxes.size(), 1U) << c.why;
      EXPECT_EQ(run.messageBoxes[0].caption, c.boxCaption) << c.why;
      EXPECT_EQ(run.messageBoxes[0].text, c.boxText) << c.why;
      EXPECT_FALSE(run.messageBoxes[0].owned) << c.why;
    } else {
      EXPECT_TRUE(run.messageBoxes.empty()) << c.why;
    }
    EXPECT_TRUE(run.shellOpens.empty()) << c.why;
    EXPECT_EQ(SettingsHandOff(), "earlier.txt") << c.why;
    EXPECT_EQ(SubjectHandOff(), "S-earlier") << c.why;
    EXPECT_EQ(ScriptHandOff(), "none") << c.why;
    EXPECT_EQ(m_exitStatus, c.exitStatus) << c.why;
  }
}

// Where the platform can show no box, as without a display, the failure goes
// to standard error, caption then text, each on a line; a box that showed
// writes nothing there.
TEST_F(LaunchSequence, AFailureNoBoxCanShowGoesToStandardError) {
  for (const bool boxesShow : {false, true}) {
    CurrentSession() = Session{};
    CurrentSession().boxesCannotShow = !boxesShow;
    testing::internal::CaptureStderr();
    RunFromCommandLine({"missing.txt"});
    const std::string written = testing::internal::GetCapturedStderr();
    const std::string settingsPath = SettingsFolder().string() + test_support::Native("/missing.txt");
    EXPECT_EQ(written, boxesShow ? "" : "Couldn't open settings file for reading: \n" + settingsPath + "\n");
    EXPECT_EQ(CurrentSession().messageBoxes.size(), 1U);
    EXPECT_EQ(m_exitStatus, 1);
  }
}

TEST_F(LaunchSequence, InteractiveReportsFailuresAfterBothHandOffsAreWritten) {
  const fs::path noKey = SettingsFolder() / "nokey.txt";
  WriteFile(noKey, "title,Demo\n");
  const fs::path vanished = SettingsFolder() / "vanished.txt";

  struct Case {
    fs::path chosen;
    std::string text;
    std::string caption;
  };
  const Case cases[] = {
      {noKey, "Error: ", "Couldn't find the start page in the settings file "},
      {vanished, vanished.string(), "Couldn't open settings file for reading: "},
  };
  for (const Case& c : cases) {
    CurrentSession() = Session{};
    std::string settingsAtMessage;
    std::string subjectAtMessage;
    std::string scriptAtMessage;
    CWnd* mainWindowAtMessage = nullptr;
    CurrentSession().onMessageBox = [&](const fw::scripted::MessageBoxShown&) {
      settingsAtMessage = SettingsHandOff();
      subjectAtMessage = SubjectHandOff();
      scriptAtMessage = ScriptHandOff();
      mainWindowAtMessage = AfxGetApp()->m_pMainWnd;
    };
    Session& run = RunInteractively(Chosen(c.chosen), "S-03");

    ASSERT_EQ(run.messageBoxes.size(), 1U) << c.caption;
    EXPECT_EQ(run.messageBoxes[0].text, c.text);
    EXPECT_EQ(run.messageBoxes[0].caption, c.caption);
    EXPECT_EQ(settingsAtMessage, c.chosen.filename().string());
    EXPECT_EQ(subjectAtMessage, "S-03");
    EXPECT_EQ(scriptAtMessage, Script('"' + c.chosen.filename().string() + '"', R"("S-03")"));
    EXPECT_NE(mainWindowAtMessage, nullptr) << "the dialog is the main window during the run";
    EXPECT_TRUE(run.shellOpens.empty());
    EXPECT_EQ(m_exitStatus, 1);
  }
}

// No program for the page's type, none at all, or a URL too long to hand on.
TEST_F(LaunchSequence, SaysSoWhenNoProgramTakesTheStartPage) {
  CurrentSession().shellAnswer = fw::Outcome::Error;
  Session& run = RunInteractively(Chosen(SettingsFolder() / "demo.txt"), "S-04");

  ASSERT_EQ(run.shellOpens.size(), 1U);
  ASSERT_EQ(run.messageBoxes.size(), 1U);
  EXPECT_EQ(run.messageBoxes[0].caption, "Couldn't open the start page: ");
  EXPECT_EQ(run.messageBoxes[0].text, PageUrl("intro.htm"));
  EXPECT_EQ(run.messageBoxes[0].icon, fw::MessageIcon::None);
  EXPECT_FALSE(run.messageBoxes[0].owned);
  EXPECT_EQ(SettingsHandOff(), "demo.txt");
  EXPECT_EQ(SubjectHandOff(), "S-04");
  EXPECT_EQ(m_exitStatus, 1);
}

TEST_F(LaunchSequence, StartPageIsOpenedEvenWhenMissingOrEmpty) {
  WriteFile(SettingsFolder() / "odd.txt", "start page,  missing.htm  \n");
  WriteFile(SettingsFolder() / "last.txt", "title,x\nstart page");
  Session& run = RunFromCommandLine({"odd.txt"});
  RunFromCommandLine({"last.txt"});

  ASSERT_EQ(run.shellOpens.size(), 2U);
  EXPECT_EQ(run.shellOpens[0].file, PageUrl("missing.htm"));  // as a browser reads the link
  EXPECT_EQ(run.shellOpens[1].file, PageUrl(""));
  EXPECT_TRUE(run.messageBoxes.empty());
}

// The pages read both texts from a script, in both modes; a command-line run
// gives them the identifier the last interactive run left.
TEST_F(LaunchSequence, ScriptHandOffHoldsWhatTheHandOffFilesHold) {
  RunFromCommandLine({"demo.txt"});
  EXPECT_EQ(ScriptHandOff(), Script(R"("demo.txt")", R"("S-earlier")"));

  fs::remove(SettingsFolder() / "Subject.zv3");
  RunFromCommandLine({"demo.txt"});
  EXPECT_EQ(ScriptHandOff(), Script(R"("demo.txt")", "null"));

  CurrentSession() = Session{};
  RunInteractively(Chosen(SettingsFolder() / "demo.txt"), "\"S\" </script> \xC3\xBC");
  EXPECT_EQ(ScriptHandOff(), Script(R"("demo.txt")", R"("\"S\" \u003C/script> \u00FC")"));
  EXPECT_EQ(m_exitStatus, 0);
}

// Every run, in either mode, gives the pages a time within the run and an
// identifier of its own, even for the same settings and subject.
TEST_F(LaunchSequence, RunsAreToldApart) {
  std::set<std::string> ids;
  for (int run = 0; run < 4; ++run) {
    CurrentSession() = Session{};
    const std::string before = study_data::IsoUtcTime(std::chrono::system_clock::now()).value();
    if (run % 2)
      RunInteractively(Chosen(SettingsFolder() / "demo.txt"), "S-01");
    else
      RunFromCommandLine({"demo.txt"});
    const std::string after = study_data::IsoUtcTime(std::chrono::system_clock::now()).value();
    std::string started, id;
    test_support::WithoutRunMark(ReadFile(ScriptHandOffPath()), &started, &id);
    ASSERT_FALSE(id.empty()) << ReadFile(ScriptHandOffPath());
    EXPECT_LE(before, started);
    EXPECT_LE(started, after);
    EXPECT_TRUE(ids.insert(id).second) << id << " again in run " << run;
  }
}

// Each hand-off file that cannot be written, in each mode, ends the run with
// its own box and status 1, in the order the files are written: what was
// written before stays, nothing after it is written, the file itself is as it
// was, and the page is not handed over. A command-line run reads the subject
// hand-off file for the pages rather than write it; one that cannot be read
// is reported, never given to the pages as no identifier at all.
class BlockedHandOff : public LaunchSequence {
 protected:
  enum class Mode { CommandLine, Interactive };  // "demo.txt"; or "demo" chosen and "S-0123456789" typed
  enum class Block { NoSettingsFolder, FolderInItsPlace, DiskFull };  // a disk with room for "demo" alone
  struct Case {
    const char* why;
    Mode mode;
    Block block;
    const char* file;  // the hand-off file blocked
    std::string caption;
    std::string text;
    std::string settings, subject, script;  // as HandOff gives them, after the run
  };

  void ExpectItsBox(const Case& c) {
    fs::remove_all(SettingsFolder());
    SetUp();
    WriteFile(ScriptHandOffPath(), m_earlierScript);
    const fs::path blocked = SettingsFolder() / c.file;
    std::optional<test_support::FullDisk> full;
    switch (c.block) {
      case Block::NoSettingsFolder:
        fs::remove_all(SettingsFolder());
        break;
      case Block::FolderInItsPlace:
        fs::remove(blocked);
        fs::create_directory(blocked);
        break;
      case Block::DiskFull:
        ASSERT_TRUE(full.emplace().Holds()) << c.why;
        break;
    }
    CurrentSession() = Session{};
    const Session& run = c.mode == Mode::CommandLine
                             ? RunFromCommandLine({"demo.txt"})
                             : RunInteractively(Chosen(SettingsFolder() / "demo"), "S-0123456789");
    full.reset();

    ASSERT_EQ(run.messageBoxes.size(), 1U) << c.why;
    EXPECT_EQ(run.messageBoxes[0].caption, c.caption) << c.why;
    EXPECT_EQ(run.messageBoxes[0].text, c.text) << c.why;
    EXPECT_EQ(HandOff(SettingsFolder() / "Settings.zv3"), c.settings) << c.why;
    EXPECT_EQ(HandOff(SubjectPath()), c.subject) << c.why;
    EXPECT_EQ(HandOff(ScriptHandOffPath()), c.script) << c.why;
    EXPECT_TRUE(run.shellOpens.empty()) << c.why;
    EXPECT_EQ(m_exitStatus, 1) << c.why;
  }

  const std::string m_earlierScript = "var studyRun = {};";
  const std::string m_subjectPath = SubjectPath().string();
  const std::string m_scriptPath = ScriptHandOffPath().string();
  static constexpr const char* kOutputSettings = "Couldn't open Output Settings file";
};

TEST_F(BlockedHandOff, EndsTheRunWithItsBox) {
  const Case cases[] = {
      {"no settings folder", Mode::CommandLine, Block::NoSettingsFolder, "Settings.zv3", "Error", kOutputSettings,
       "none", "none", "none"},
      {"command line, settings", Mode::CommandLine, Block::FolderInItsPlace, "Settings.zv3", "Error", kOutputSettings,
       "folder", "S-earlier", m_earlierScript},
      {"command line, subject unreadable", Mode::CommandLine, Block::FolderInItsPlace, "Subject.zv3",
       "Couldn't open StudyRun.js for writing: ", m_scriptPath, "demo.txt", "folder", m_earlierScript},
      {"command line, script", Mode::CommandLine, Block::FolderInItsPlace, "StudyRun.js",
       "Couldn't open StudyRun.js for writing: ", m_scriptPath, "demo.txt", "S-earlier", "folder"},
      {"interactive, settings", Mode::Interactive, Block::FolderInItsPlace, "Settings.zv3",
       "Could not open Settings.zv3", "demo", "folder", "S-earlier", m_earlierScript},
      {"interactive, subject", Mode::Interactive, Block::FolderInItsPlace, "Subject.zv3",
       "Couldn't open subject file for writing: ", m_subjectPath, "demo", "folder", m_earlierScript},
      {"interactive, script", Mode::Interactive, Block::FolderInItsPlace, "StudyRun.js",
       "Couldn't open StudyRun.js for writing: ", m_scriptPath, "demo", "S-0123456789", "folder"},
  };
  for (const Case& c : cases) ExpectItsBox(c);
}

// A write that fails part way through leaves the file as it was.
TEST_F(BlockedHandOff, OnAFullDiskEndsTheRunWithItsBox) {
  if (!test_support::FullDisk().Holds()) GTEST_SKIP() << "this system cannot make a write fail part way through";
  const Case cases[] = {
      {"command line, settings on a full disk", Mode::CommandLine, Block::DiskFull, "Settings.zv3", "Error",
       kOutputSettings, "earlier.txt", "S-earlier", m_earlierScript},
      {"interactive, subject on a full disk", Mode::Interactive, Block::DiskFull, "Subject.zv3",
       "Couldn't open subject file for writing: ", m_subjectPath, "demo", "S-earlier", m_earlierScript},
  };
  for (const Case& c : cases) ExpectItsBox(c);
}

}  // namespace
