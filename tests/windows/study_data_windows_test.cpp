// What only Windows has: backslash paths and ".\", drive letters and shares in
// the start-page URL, settings files from Windows editors, and the system code
// page in the hand-off files.

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "app/launcher_app.h"
#include "framework/scripted/scripted_backend.h"
#include "resource.h"
#include "study_data/platform.h"
#include "study_data/study_data.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace study_data;
using fw::scripted::CurrentSession;
using fw::scripted::Session;
using test_support::ReadFile;
using test_support::TempFolder;
using test_support::WriteFile;

TEST(WindowsFolders, TheBackslashIsTheOnlySeparator) {
  struct Case {
    const char* programPath;
    const char* programFolder;
  };
  const Case cases[] = {
      {"D:\\Study\\run.exe", "D:\\Study\\"},
      {"\\\\lab-server\\studies\\pilot\\run.exe", "\\\\lab-server\\studies\\pilot\\"},
      {".\\run.exe", ".\\"},
      {"..\\Study\\run.exe", "..\\Study\\"},
      {"run.exe", ".\\"},             // started by bare name: resolved against the working folder
      {"D:run.exe", ".\\"},           // no backslash, so no folder of its own
      {"D:\\Study/run.exe", "D:\\"},  // a slash is not looked for
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetProgramFolder(c.programPath), c.programFolder) << c.programPath;
    EXPECT_EQ(GetSettingsFolder(c.programFolder), std::string(c.programFolder) + "ZVData\\settings\\");
  }
  EXPECT_EQ(GetFileName("C:\\Users\\lab\\Settings\\pilot run.txt"), "pilot run.txt");
  EXPECT_EQ(GetFileName("pilot.txt"), "pilot.txt");
}

TEST(WindowsStartPageUrl, NamesDrivesAndSharesAsABrowserDoes) {
  struct Case {
    const char* folder;
    const char* value;
    const char* url;
  };
  const Case cases[] = {
      {"D:\\Study\\", "intro.htm", "file:///D:/Study/ZVData/intro.htm"},
      {"D:\\Study\\", "pages\\intro.htm", "file:///D:/Study/ZVData/pages/intro.htm"},
      {"D:\\Study\\", "..\\shared\\intro.htm", "file:///D:/Study/shared/intro.htm"},
      {"D:\\Lab #1\\100% sure\\", "intro.htm", "file:///D:/Lab%20%231/100%25%20sure/ZVData/intro.htm"},
      {"D:\\Ma\xC3\x9F\\\xCE\xA9\\", "intro.htm", "file:///D:/Ma%C3%9F/%CE%A9/ZVData/intro.htm"},
      {"D:\\", "intro.htm", "file:///D:/ZVData/intro.htm"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildStartPageUrl(c.folder, c.value), c.url) << c.folder << c.value;
}

TEST(WindowsStartPageUrl, ResolvesDotBackslashAgainstTheWorkingFolder) {
  TempFolder folder;
  const test_support::WorkingFolder inStudy(folder.Path());
  const std::string url = BuildStartPageUrl(".\\", "intro.htm");
  EXPECT_EQ(url, folder.Url() + "ZVData/intro.htm");
}

// The code page the C runtime converts with, as "1252" in "English_United States.1252".
std::string SystemCodePage() {
  std::setlocale(LC_CTYPE, "");
  const char* locale = std::setlocale(LC_CTYPE, nullptr);
  const char* dot = locale ? std::strrchr(locale, '.') : nullptr;
  return dot ? dot + 1 : "";
}

struct CodePageCase {
  const char* text;   // UTF-8
  const char* bytes;  // code page 1252
};

const CodePageCase kWesternCases[] = {
    {"S-01", "S-01"},
    {"M\xC3\xBCller", "M\xFCller"},  // u with diaeresis
    {"\xE2\x82\xAC"
     "5",
     "\x80"
     "5"},  // the euro sign, at 0x80 in this code page
    {"\xC3\x85se \xC3\xA9t\xC3\xA9", "\xC5se \xE9t\xE9"},
};

TEST(WindowsCodePage, HandOffTextIsTheCodePagesBytes) {
  if (SystemCodePage() != "1252")
    GTEST_SKIP() << "the rows are for code page 1252; this system uses " << SystemCodePage();
  for (const CodePageCase& c : kWesternCases) {
    EXPECT_EQ(platform::ToSystemText(c.text), c.bytes) << c.text;
    EXPECT_EQ(platform::FromSystemText(c.bytes), c.text) << c.text;
  }
}

TEST(WindowsCodePage, CharactersTheCodePageLacksBecomeQuestionMarks) {
  if (SystemCodePage() != "1252")
    GTEST_SKIP() << "the rows are for code page 1252; this system uses " << SystemCodePage();
  const CodePageCase cases[] = {
      {"\xCE\xA9mega", "?mega"},        // Greek capital omega
      {"\xC4\x81", "?"},                // a with macron, which has a look-alike here
      {"\xF0\x9F\x98\x80!", "?!"},      // beyond 16 bits: one character, one mark
      {"bad \xC3 byte", "bad ? byte"},  // not UTF-8 at all
      {"\xE6\x9D\xB1\xE4\xBA\xAC", "??"},
  };
  for (const CodePageCase& c : cases) EXPECT_EQ(platform::ToSystemText(c.text), c.bytes) << c.text;
}

TEST(WindowsFiles, NamesOutsideTheCodePageOpen) {
  TempFolder folder;
  const fs::path named = folder.Path() / fs::u8path("\xCE\xA9 #1 100%");
  fs::create_directories(named);
  const std::string path = (named / "Subject.zv3").u8string();
  ASSERT_TRUE(WriteHandOffFile(path, "S-07"));
  EXPECT_EQ(ReadFile(named / "Subject.zv3"), "S-07");
  WriteFile(named / "pilot.txt", "start page,intro.htm");
  EXPECT_EQ(FindStartPage((named / "pilot.txt").u8string()).value, "intro.htm");
}

// A study on a lab machine, run from the command line, whose settings file a
// Windows editor wrote: CR LF line ends, a Ctrl-Z after the text, and the
// code page's bytes in the start page's name.
class WindowsLaunch : public ::testing::Test {
 protected:
  void SetUp() override { CurrentSession() = Session{}; }

  std::string ProgramFolder() const { return m_root.Slashed() + "lab study\\"; }
  fs::path SettingsFolder() const { return fs::path(ProgramFolder()) / "ZVData" / "settings"; }

  Session& Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {ProgramFolder() + "study-launcher.exe"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    CLauncherApp app;
    m_exitStatus = RunApp(app, all);
    return CurrentSession();
  }

  TempFolder m_root;
  int m_exitStatus = -1;
};

TEST_F(WindowsLaunch, ReadsASettingsFileFromAWindowsEditor) {
  if (SystemCodePage() != "1252") GTEST_SKIP() << "the settings file is written in code page 1252";
  WriteFile(SettingsFolder() / "pilot.txt", "title,Pilot\r\nstart page,\xC4rger.htm\r\nnext,x\r\n\x1A");
  WriteFile(SettingsFolder() / "tail.txt", "title,Pilot\r\nstart page,intro.htm\x1A\r\nstart page,later.htm\r\n");
  Session& run = Run({"pilot.txt"});
  Run({"tail.txt"});

  ASSERT_EQ(run.shellOpens.size(), 2U);
  EXPECT_EQ(run.shellOpens[0].file, m_root.Url() + "lab%20study/ZVData/%C3%84rger.htm");
  EXPECT_EQ(run.shellOpens[1].file, m_root.Url() + "lab%20study/ZVData/intro.htm");
  EXPECT_TRUE(run.messageBoxes.empty());
  EXPECT_EQ(m_exitStatus, 0);
}

TEST_F(WindowsLaunch, HandOffFilesHoldTheCodePagesBytes) {
  if (SystemCodePage() != "1252") GTEST_SKIP() << "the rows are for code page 1252";
  const fs::path settings = SettingsFolder() / fs::u8path("M\xC3\xBCller pilot.txt");
  WriteFile(settings, "start page,intro.htm");
  Run({"M\xC3\xBCller", "pilot.txt"});
  EXPECT_EQ(ReadFile(SettingsFolder() / "Settings.zv3"), "M\xFCller pilot.txt");

  CurrentSession().chooserAnswers.push_back({fw::Outcome::Okay, settings.u8string()});
  CurrentSession().dialogUser = [](fw::scripted::ScriptedDialog& dialog) {
    dialog.Type(IDC_SUBJECT_ID, "J\xC3\xBCrgen \xCE\xA9");
    dialog.Press(IDOK);
  };
  Run({});
  EXPECT_EQ(ReadFile(SettingsFolder() / "Settings.zv3"), "M\xFCller pilot.txt");
  EXPECT_EQ(ReadFile(SettingsFolder() / "Subject.zv3"), "J\xFCrgen ?");
  EXPECT_EQ(m_exitStatus, 0);
}

}  // namespace
