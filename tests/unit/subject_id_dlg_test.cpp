#include "dialogs/subject_id_dlg.h"

#include <gtest/gtest.h>

#include <functional>

#include "framework/scripted/scripted_backend.h"
#include "resource.h"
#include "resources.h"

namespace {

using fw::scripted::CurrentSession;
using fw::scripted::ScriptedDialog;
using fw::scripted::Session;

// Runs the dialog inside an application started as a program would be, so
// that the framework's warning box carries the program's name.
struct DialogRun {
  int result = 0;
  std::string subjectId;
  Session session;
};

DialogRun ShowDialog(std::function<void(ScriptedDialog&)> user, const fw::Resources& resources = LauncherResources()) {
  struct Host : CWinApp {
    explicit Host(const fw::Resources& table) : CWinApp(table) {}
    DialogRun run;
    bool InitInstance() override {
      CSubjectIdDlg dlg;
      run.result = dlg.DoModal();
      run.subjectId = dlg.m_strSubjectId;
      return false;
    }
  } host(resources);
  CurrentSession() = Session{};
  CurrentSession().dialogUser = std::move(user);
  RunApp(host, {"/opt/lab/study-launcher.exe"});
  host.run.session = CurrentSession();
  return host.run;
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// What is typed at once goes into the field; Enter still confirms.
TEST(SubjectIdDialog, OpensEmptyWithFocusInTheLimitedField) {
  bool looked = false;
  const DialogRun run = ShowDialog([&](ScriptedDialog& dialog) {
    EXPECT_EQ(dialog.Id(), IDD_SUBJECT_ID);
    EXPECT_EQ(dialog.FocusedItem(), IDC_SUBJECT_ID);
    EXPECT_EQ(dialog.ItemText(IDC_SUBJECT_ID), "");
    EXPECT_EQ(dialog.Limit(IDC_SUBJECT_ID), 50);
    EXPECT_EQ(dialog.Icon(true), LauncherResources().FindIcon(IDR_MAINFRAME));
    EXPECT_EQ(dialog.Icon(false), LauncherResources().FindIcon(IDR_MAINFRAME));
    looked = true;
    dialog.Press(IDOK);  // Enter at once
  });
  EXPECT_TRUE(looked);
  EXPECT_EQ(run.result, IDOK);
  EXPECT_EQ(run.subjectId, "");
}

TEST(SubjectIdDialog, OkReturnsTheTextUpToFiftyCharacters) {
  // Two and four bytes a character, four being two UTF-16 units on Windows.
  for (const std::string& entered :
       {std::string("S-01"), Repeat("x", 50), Repeat("\xC3\xBC", 50), Repeat("\xF0\x9F\x98\x80", 50)}) {
    const DialogRun run = ShowDialog([&](ScriptedDialog& dialog) {
      dialog.Type(IDC_SUBJECT_ID, entered);
      dialog.Press(IDOK);
    });
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(run.subjectId, entered);
    EXPECT_TRUE(run.session.messageBoxes.empty());
  }
}

// Text can reach the field past its limit without typing; OK then refuses it.
TEST(SubjectIdDialog, OkRefusesMoreThanFiftyCharactersAndStaysOpen) {
  for (const std::string& tooLong : {Repeat("x", 51), Repeat("\xC3\xBC", 51), Repeat("\xF0\x9F\x98\x80", 51)}) {
    const DialogRun run = ShowDialog([&](ScriptedDialog& dialog) {
      dialog.SetItemText(IDC_SUBJECT_ID, tooLong);
      dialog.FocusItem(IDOK);
      dialog.Press(IDOK);
      EXPECT_FALSE(dialog.Ended());
      EXPECT_EQ(dialog.FocusedItem(), IDC_SUBJECT_ID);
      dialog.SetItemText(IDC_SUBJECT_ID, "S-04");
      dialog.Press(IDOK);
    });
    ASSERT_EQ(run.session.messageBoxes.size(), 1U);
    const auto& warning = run.session.messageBoxes[0];
    EXPECT_EQ(warning.text, "Please enter no more than 50 characters.");
    EXPECT_EQ(warning.caption, "study-launcher");
    EXPECT_EQ(warning.icon, fw::MessageIcon::Exclamation);
    EXPECT_TRUE(warning.owned);
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(run.subjectId, "S-04");
  }
}

TEST(SubjectIdDialog, CancelKeepsTheIdentifierEmpty) {
  const DialogRun run = ShowDialog([](ScriptedDialog& dialog) {
    dialog.Type(IDC_SUBJECT_ID, "S-05");
    dialog.Press(IDCANCEL);
  });
  EXPECT_EQ(run.result, IDCANCEL);
  EXPECT_EQ(run.subjectId, "");
}

// A program whose resources lack the template shows no dialog, and says why
// for whoever reports the failure.
TEST(SubjectIdDialog, WithoutItsTemplateIsNotShownAndSaysWhy) {
  fw::Resources withoutDialogs = LauncherResources();
  withoutDialogs.dialogs.clear();
  const DialogRun run = ShowDialog([](ScriptedDialog&) { ADD_FAILURE() << "a dialog was shown"; }, withoutDialogs);
  EXPECT_EQ(run.result, -1);
  EXPECT_TRUE(run.session.dialogsShown.empty());
  EXPECT_EQ(fw::GetError(), "The program has no dialog template " + std::to_string(IDD_SUBJECT_ID) + ".");
}

}  // namespace
