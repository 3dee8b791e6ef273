#pragma once

// The ways a lab leaves a hand-off file, each of which a write must keep as
// it is, on every system: laid out in a folder of the test's own, with the
// system's calls as the layout has them.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "calls_under_test.h"
#include "test_support.h"

namespace hand_off_layouts {

namespace fs = std::filesystem;
using calls_under_test::LabMarks;
using test_support::ReadFile;
using test_support::TempFolder;
using test_support::WriteFile;

inline std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().u8string());
  return names;
}

// How a lab left a hand-off file, and so how it is written.
struct Layout {
  const char* what;
  const char* before;  // none: no file yet
  bool labsMarks;      // the lab's own, which the file keeps
  bool secondName;     // a second name in another folder: written in place
  bool lockedFolder;   // a folder that takes no new file: written in place
  bool killedRun;      // a killed run's file beside, which the write removes
  const char* after;
};

inline const Layout kLayouts[] = {
    {"a new file", nullptr, false, false, false, false, "pilot.txt"},
    {"replaced whole", "earlier.txt", false, false, false, false, "pilot-run-with-a-longer-name.txt"},
    {"replaced whole, with the lab's marks", "earlier.txt", true, false, false, false, "pilot.txt"},
    {"replaced whole, beside a killed run's file", "earlier.txt", false, false, false, true, "pilot.txt"},
    {"in place, with a second name", "settings-a-longer-text.txt", false, true, false, false, "s.txt"},
    {"in place, in a locked folder", "s.txt", true, false, true, false, "settings-a-longer-text.txt"},
};

class LaidOut {
 public:
  explicit LaidOut(const Layout& layout) : m_layout(layout) {}

  fs::path Folder() const { return m_root.Path() / "settings"; }
  fs::path File() const { return Folder() / "Settings.zv3"; }
  fs::path SecondName() const { return m_root.Path() / "second names" / "Settings.zv3"; }
  fs::path KilledRunsFile() const { return Folder() / calls_under_test::NameBeside("Settings.zv3", "4242-1"); }

  // The folder as the lab left it, and the system's calls as the layout has them.
  void LayOut() {
    fs::remove_all(Folder());
    fs::remove_all(SecondName().parent_path());
    fs::create_directories(Folder());
    calls_under_test::table = calls_under_test::Calls{};
    if (m_layout.before) {
      WriteFile(File(), m_layout.before);
      if (m_layout.labsMarks) calls_under_test::MarkAsTheLabDoes(File());
    }
    m_marks = LabMarks(File());
    if (m_layout.secondName) {
      fs::create_directories(SecondName().parent_path());
      fs::create_hard_link(File(), SecondName());
    }
    if (m_layout.killedRun) {
      WriteFile(KilledRunsFile(), "pilot");
      calls_under_test::HideAsARunDoes(KilledRunsFile());
      fs::last_write_time(KilledRunsFile(), fs::file_time_type::clock::now() - std::chrono::hours(2));
    }
    if (m_layout.lockedFolder) calls_under_test::LockTheFolder();
  }

  // True only with the new text; otherwise the old text or the new, never a
  // part of either. Either way the file keeps the lab's marks and its second
  // name, and nothing is left beside it but a killed run's file, whole, where
  // the call that failed was one of those removing it.
  void ExpectPromisesKept(bool written, const std::string& what) const {
    const bool there = fs::exists(File());
    const std::string now = there ? ReadFile(File()) : "(none)";
    if (written) {
      EXPECT_EQ(now, m_layout.after) << what;
    } else {
      EXPECT_TRUE(now == (m_layout.before ? m_layout.before : "(none)") || now == m_layout.after)
          << what << ": the file holds [" << now << "]";
    }
    if (there && m_layout.before) {
      EXPECT_EQ(LabMarks(File()), m_marks) << what;
    }
    if (m_layout.secondName) {
      EXPECT_TRUE(fs::equivalent(File(), SecondName())) << what << ": the second name is lost";
    }
    std::set<std::string> expected = there ? std::set<std::string>{"Settings.zv3"} : std::set<std::string>{};
    if (m_layout.killedRun && fs::exists(KilledRunsFile()) && ReadFile(KilledRunsFile()) == "pilot")
      expected.insert(KilledRunsFile().filename().u8string());
    EXPECT_EQ(FilesIn(Folder()), expected) << what << ": left beside it";
  }

 private:
  const Layout& m_layout;
  TempFolder m_root;
  std::string m_marks;
};

}  // namespace hand_off_layouts
