// The hand-off files held to their promises where the system fails a call:
// each call the file code makes fails in turn, in a write or a run of its
// own, with each error the system gives on a full disk, a file someone holds
// or may not change, and a lost share. The calls fail through the system's
// table of calls, which works the same on every file system and, on
// Windows, under Wine as on Windows.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/launcher_app.h"
#include "failing_calls.h"
#include "framework/scripted/scripted_backend.h"
#include "hand_off_layouts.h"
#include "resource.h"
#include "study_data/study_data.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using calls_under_test::LabMarks;
using calls_under_test::NamedError;
using failing_calls::CallsOf;
using failing_calls::CallsReplaced;
using failing_calls::CountEveryCall;
using failing_calls::Failed;
using failing_calls::injection;
using hand_off_layouts::FilesIn;
using hand_off_layouts::kLayouts;
using hand_off_layouts::LaidOut;
using hand_off_layouts::Layout;
using study_data::WriteHandOffFile;
using test_support::InStudy;
using test_support::ReadFile;
using test_support::TempFolder;
using test_support::WriteFile;

// Each call of a write fails in turn, with each error, in a write of its own.
TEST(EachFailingCall, OfAWriteKeepsThePromises) {
  const CallsReplaced restored;
  for (const Layout& layout : kLayouts) {
    LaidOut study(layout);
    const auto write = [&] { return WriteHandOffFile(InStudy(study.File()), layout.after); };
    study.LayOut();
    CountEveryCall();
    const std::vector<const char*> calls = CallsOf(write);
    study.ExpectPromisesKept(true, std::string(layout.what) + ", nothing failing");
    EXPECT_FALSE(fs::exists(study.KilledRunsFile())) << layout.what << ", nothing failing";
    ASSERT_GE(calls.size(), 5U) << layout.what;
    for (int number = 1; number <= static_cast<int>(calls.size()); ++number) {
      for (const NamedError& error : calls_under_test::kErrors) {
        study.LayOut();
        CountEveryCall();
        injection.failing = number;
        injection.error = error.error;
        const bool written = write();
        study.ExpectPromisesKept(written, std::string(layout.what) + ", " + Failed(calls, number, error));
      }
    }
  }
}

// A system that stops before a file's bytes reach the disk must find the
// file old or new: the bytes of the file beside are flushed before it takes
// the name, and those written in place before the write is done.
TEST(HandOffCalls, FlushTheBytesBeforeTheFileTakesItsName) {
  const CallsReplaced restored;
  for (const Layout& layout : kLayouts) {
    if (layout.killedRun || layout.lockedFolder) continue;
    LaidOut study(layout);
    study.LayOut();
    CountEveryCall();
    const std::vector<const char*> calls =
        CallsOf([&] { return WriteHandOffFile(InStudy(study.File()), "pilot.txt"); });
    std::string unflushed;  // the last write, until a flush
    for (const char* call : calls) {
      if (calls_under_test::kWriteCalls.count(call)) unflushed = call;
      if (calls_under_test::kFlushCalls.count(call)) unflushed.clear();
      EXPECT_FALSE(calls_under_test::kNamingCalls.count(call) && !unflushed.empty())
          << layout.what << ": " << call << " after " << unflushed << " with nothing flushed";
    }
    EXPECT_EQ(unflushed, "") << layout.what << ": the write ends with bytes not flushed";
  }
}

// A study on a lab machine with an earlier run's three hand-off files, run
// from the command line or through the chooser and the dialog, as a lab has
// it: plain files, each with a second name, or in a locked folder.
class RunWithAFailingCall : public ::testing::Test {
 protected:
  struct Mode {
    const char* what;
    bool interactive;
    std::set<std::string> captions;  // the boxes such a run may show
    const char* subject;             // what Subject.zv3 holds after it
  };
  struct HandOff {
    const char* name;
    std::string before;
    std::string after;
  };

  std::string ProgramFolder() const { return m_root.Slashed() + "lab study" + study_data::system::kPathSeparator; }
  fs::path SettingsFolder() const { return fs::u8path(ProgramFolder()) / "ZVData" / "settings"; }
  fs::path SecondNames() const { return m_root.Path() / "second names"; }

  static std::string Script(const std::string& settings, const std::string& subject) {
    return "\xEF\xBB\xBFvar studyRun = {\"settings\": \"" + settings + "\", \"subject\": \"" + subject + "\"};\n";
  }
  // The script's without the run's mark that a run gives it.
  std::string HandOffText(const std::string& name) const {
    return test_support::WithoutRunMark(ReadFile(SettingsFolder() / name));
  }
  static std::vector<HandOff> HandOffs(const Mode& mode) {
    return {{"Settings.zv3", "earlier.txt", "demo.txt"},
            {"Subject.zv3", "S-earlier", mode.subject},
            {"StudyRun.js", Script("earlier.txt", "S-earlier"), Script("demo.txt", mode.subject)}};
  }

  void LayOut(const Mode& mode, bool secondNames, bool lockedFolder) {
    fs::remove_all(SettingsFolder());
    fs::remove_all(SecondNames());
    WriteFile(SettingsFolder() / "demo.txt", "title,Demo\r\nstart page,intro.htm\r\n");
    m_marks.clear();
    for (const HandOff& file : HandOffs(mode)) {
      WriteFile(SettingsFolder() / file.name, file.before);
      m_marks.push_back(LabMarks(SettingsFolder() / file.name));
      if (!secondNames) continue;
      fs::create_directories(SecondNames());
      fs::create_hard_link(SettingsFolder() / file.name, SecondNames() / file.name);
    }
    calls_under_test::table = calls_under_test::Calls{};
    if (lockedFolder) calls_under_test::LockTheFolder();
  }

  fw::scripted::Session& Run(const Mode& mode) {
    fw::scripted::CurrentSession() = fw::scripted::Session{};
    std::vector<std::string> arguments = {ProgramFolder() + "study-launcher.exe"};
    if (mode.interactive) {
      fw::scripted::CurrentSession().chooserAnswers.push_back(
          {fw::Outcome::Okay, (SettingsFolder() / "demo.txt").u8string()});
      fw::scripted::CurrentSession().dialogUser = [](fw::scripted::ScriptedDialog& dialog) {
        dialog.Type(IDC_SUBJECT_ID, "S-new");
        dialog.Press(IDOK);
      };
    } else {
      arguments.push_back("demo.txt");
    }
    CLauncherApp app;
    m_exitStatus = RunApp(app, arguments);
    return fw::scripted::CurrentSession();
  }

  // Status 0 only with every value new and the page handed on; otherwise one
  // box and status 1. Either way each hand-off file holds its old text or its
  // new one, with the marks and the second name the lab left it, and nothing
  // else lies in the folder.
  void ExpectPromisesKept(const Mode& mode, const fw::scripted::Session& run, bool secondNames,
                          const std::string& what) {
    const std::vector<HandOff> files = HandOffs(mode);
    if (m_exitStatus == 0) {
      EXPECT_TRUE(run.messageBoxes.empty()) << what;
      EXPECT_EQ(run.shellOpens.size(), 1U) << what;
      for (const HandOff& file : files) EXPECT_EQ(HandOffText(file.name), file.after) << what;
    } else {
      EXPECT_EQ(m_exitStatus, 1) << what;
      ASSERT_EQ(run.messageBoxes.size(), 1U) << what;
      EXPECT_EQ(mode.captions.count(run.messageBoxes[0].caption), 1U)
          << what << ": the box [" << run.messageBoxes[0].caption << "]";
      EXPECT_TRUE(run.shellOpens.empty()) << what;
      for (const HandOff& file : files) {
        const std::string now = HandOffText(file.name);
        EXPECT_TRUE(now == file.before || now == file.after) << what << ": " << file.name << " holds [" << now << "]";
      }
    }
    for (std::size_t at = 0; at < files.size(); ++at) {
      const fs::path file = SettingsFolder() / files[at].name;
      EXPECT_EQ(LabMarks(file), m_marks[at]) << what << ": " << files[at].name;
      if (secondNames) {
        EXPECT_TRUE(fs::equivalent(file, SecondNames() / files[at].name))
            << what << ": " << files[at].name << " lost its second name";
      }
    }
    EXPECT_EQ(FilesIn(SettingsFolder()),
              (std::set<std::string>{"Settings.zv3", "StudyRun.js", "Subject.zv3", "demo.txt"}))
        << what << ": left in the settings folder";
  }

  TempFolder m_root;
  std::vector<std::string> m_marks;
  int m_exitStatus = -1;
};

// Each call of a run fails in turn, in a run of its own. A write holds its
// promises under each error the system gives, in each layout (above); here
// two errors take a run each way a failure can: one that ends the write, and
// one that may pass (a folder that takes no new file, a file someone holds a
// moment). The command line, which writes two files and reads a third, runs
// in each layout; the chooser and the dialog, which write three, with plain
// files.
TEST_F(RunWithAFailingCall, KeepsThePromises) {
  const NamedError errors[] = {calls_under_test::kErrors[0], calls_under_test::kErrors[1]};
  const CallsReplaced restored;
  const Mode commandLine = {
      "command line",
      false,
      {"Error", "Couldn't open StudyRun.js for writing: ", "Couldn't open settings file for reading: "},
      "S-earlier"};
  const Mode interactive = {"chooser and dialog",
                            true,
                            {"Could not open Settings.zv3", "Couldn't open subject file for writing: ",
                             "Couldn't open StudyRun.js for writing: ", "Couldn't open settings file for reading: "},
                            "S-new"};
  struct RunLayout {
    const Mode& mode;
    const char* what;
    bool secondNames;
    bool lockedFolder;
  };
  const RunLayout layouts[] = {{commandLine, "plain files", false, false},
                               {commandLine, "second names", true, false},
                               {commandLine, "a locked folder", false, true},
                               {interactive, "plain files", false, false}};
  for (const RunLayout& layout : layouts) {
    const Mode& mode = layout.mode;
    const std::string what = std::string(mode.what) + ", " + layout.what;
    LayOut(mode, layout.secondNames, layout.lockedFolder);
    CountEveryCall();
    const std::vector<const char*> calls = CallsOf([&] { Run(mode); });
    ASSERT_EQ(m_exitStatus, 0) << what << ", nothing failing";
    ExpectPromisesKept(mode, fw::scripted::CurrentSession(), layout.secondNames, what + ", nothing failing");
    for (int number = 1; number <= static_cast<int>(calls.size()); ++number) {
      for (const NamedError& error : errors) {
        LayOut(mode, layout.secondNames, layout.lockedFolder);
        CountEveryCall();
        injection.failing = number;
        injection.error = error.error;
        const fw::scripted::Session& run = Run(mode);
        ExpectPromisesKept(mode, run, layout.secondNames, what + ", " + Failed(calls, number, error));
      }
    }
  }
}

}  // namespace
