// What only Windows has: ".\", drive letters and shares in the start-page URL,
// settings files from Windows editors, and the system code page in the
// hand-off files. Its program folders are in the table of every system's.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "app/launcher_app.h"
#include "framework/scripted/scripted_backend.h"
#include "resource.h"
#include "study_data/system.h"
#include "study_data/study_data.h"
#include "test_support.h"

// After the framework's names, which the system headers also define as macros.
#include <windows.h>

namespace {

namespace fs = std::filesystem;
using namespace study_data;
using fw::scripted::CurrentSession;
using fw::scripted::Session;
using test_support::InStudy;
using test_support::ReadFile;
using test_support::TempFolder;
using test_support::WriteFile;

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
      {"D:\\", "..\\..\\intro.htm", "file:///D:/intro.htm"},  // a drive is the top
      {"D:/labs/Pilot/", "intro.htm", "file:///D:/labs/Pilot/ZVData/intro.htm"},
      {"\\\\labserver\\studies\\Pilot\\", "intro.htm", "file://labserver/studies/Pilot/ZVData/intro.htm"},
      {"\\\\?\\D:\\Study\\", "intro.htm", "file:///D:/Study/ZVData/intro.htm"},
      {"\\\\?\\UNC\\labserver\\studies\\Pilot\\", "intro.htm", "file://labserver/studies/Pilot/ZVData/intro.htm"},
      {"\\\\?\\unc\\labserver\\studies\\Pilot\\", "intro.htm", "file://labserver/studies/Pilot/ZVData/intro.htm"},
      {"\\\\.\\D:\\Study\\", "intro.htm", "file:///D:/Study/ZVData/intro.htm"},
      {"\\\\.\\UNC\\labserver\\studies\\Pilot\\", "intro.htm", "file://labserver/studies/Pilot/ZVData/intro.htm"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildStartPageUrl(c.folder, c.value), c.url) << c.folder << c.value;
}

TEST(WindowsStartPageUrl, ResolvesDotBackslashAgainstTheWorkingFolder) {
  TempFolder folder;
  const test_support::WorkingFolder inStudy(folder.Path());
  const std::string url = BuildStartPageUrl(".\\", "intro.htm");
  EXPECT_EQ(url, folder.Url() + "ZVData/intro.htm");
}

// The test command runs this suite once more for each system code page a lab
// may have, with the user's formats set apart from it; the code page it asked
// for comes in EXPECTED_SYSTEM_CODE_PAGE (1252 when unset).
unsigned ExpectedCodePage() {
  const char* expected = std::getenv("EXPECTED_SYSTEM_CODE_PAGE");
  return expected ? static_cast<unsigned>(std::strtoul(expected, nullptr, 10)) : 1252U;
}

TEST(WindowsCodePage, IsTheOneThisRunModels) { ASSERT_EQ(GetACP(), ExpectedCodePage()); }

struct CodePageCase {
  unsigned codePage;
  const char* text;   // UTF-8
  const char* bytes;  // in the code page
  bool readsBack;     // false where the code page lacks a character
};

const CodePageCase kCodePageCases[] = {
    {1252, "S-01", "S-01", true},
    {1252, "M\xC3\xBCller", "M\xFCller", true},
    {1252,
     "Espa\xC3\xB1"
     "a",
     "Espa\xF1"
     "a",
     true},  // 0xF1 is another letter in 1250
    {1252,
     "\xE2\x82\xAC"
     "5",
     "\x80"
     "5",
     true},  // the euro sign
    {1252,
     "\xC5\x81\xC3\xB3"
     "d\xC5\xBA-\xC3\xB1",
     "?\xF3"
     "d?-\xF1",
     false},                                                              // Polish letters 1252 lacks
    {1252, "\xC4\x81", "?", false},                                       // a with macron, which has a look-alike
    {1252, "\xF0\x9F\x98\x80!", "?!", false},                             // beyond 16 bits: one character, one mark
    {1252, "bad \xC3 byte", "bad ? byte", false},                         // not UTF-8 at all
    {932, "\xE8\xA1\xA8\xE3\x82\xBD.txt", "\x95\x5C\x83\x5C.txt", true},  // second bytes are backslashes
    {932, "S-\xCE\xA9", "S-\x83\xB6", true},
    {932, "\xC3\xB1", "?", false},
    {65001, "gr\xC3\xBCn.txt", "gr\xC3\xBCn.txt", true},
    {65001, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", true},
};

TEST(WindowsCodePage, HandOffTextIsTheSystemCodePagesBytes) {
  int rows = 0;
  for (const CodePageCase& c : kCodePageCases) {
    if (c.codePage != GetACP()) continue;
    ++rows;
    EXPECT_EQ(system::ToSystemText(c.text), c.bytes) << c.text;
    if (c.readsBack) {
      EXPECT_EQ(system::FromSystemText(c.bytes), c.text) << c.text;
    }
  }
  EXPECT_GT(rows, 0) << "no rows for code page " << GetACP();
}

TEST(WindowsFiles, NamesOutsideTheCodePageOpen) {
  TempFolder folder;
  const fs::path named = folder.Path() / fs::u8path("\xCE\xA9 #1 100%");
  fs::create_directories(named);
  const std::string path = (named / "Subject.zv3").u8string();
  ASSERT_TRUE(WriteHandOffFile(InStudy(path), "S-07"));
  EXPECT_EQ(ReadFile(named / "Subject.zv3"), "S-07");
  WriteFile(named / "pilot.txt", "start page,intro.htm");
  EXPECT_EQ(FindStartPage((named / "pilot.txt").u8string()).value, "intro.htm");
}

// A device's name names the device in every folder; read, it would never end
// (a serial port) or give nothing (NUL), so it is no settings file.
TEST(WindowsFiles, ADevicesNameIsNoSettingsFile) {
  TempFolder folder;
  for (const char* device : {"NUL", "nul.txt", "CON"})
    EXPECT_EQ(FindStartPage(folder.Slashed() + device).finding, StartPageLookup::NotOpened) << device;
}

// A hand-off file someone made read-only cannot be replaced: that is said at
// once, and the file stays as it was, with nothing left beside it.
TEST(WindowsFiles, AReadOnlyHandOffFileIsReportedAndLeftWhole) {
  TempFolder folder;
  const fs::path path = folder.Path() / "Subject.zv3";
  WriteFile(path, "S-earlier");
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  const DWORD started = GetTickCount();
  EXPECT_FALSE(WriteHandOffFile(InStudy(path), "S-02"));
  EXPECT_LT(GetTickCount() - started, 1000U) << "waited for a file that can never be replaced";
  EXPECT_EQ(ReadFile(path), "S-earlier");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 1) << "a temporary file was left behind";
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

DWORD KeptAttributes(const fs::path& path) {
  return GetFileAttributesW(path.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

// The attributes a lab gave a hand-off file stay with it; a new one is a
// plain file.
TEST(WindowsFiles, AHandOffFileKeepsTheAttributesTheLabGaveIt) {
  const DWORD cases[] = {0, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM};
  for (const DWORD attributes : cases) {
    TempFolder folder;
    const fs::path path = folder.Path() / "Subject.zv3";
    WriteFile(path, "S-earlier");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(WriteHandOffFile(InStudy(path), "S-02")) << attributes;
    EXPECT_EQ(ReadFile(path), "S-02");
    EXPECT_EQ(KeptAttributes(path), attributes);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 1) << "a temporary file was left behind";
  }
  TempFolder folder;
  ASSERT_TRUE(WriteHandOffFile(InStudy(folder.Path() / "Settings.zv3"), "pilot.txt"));
  EXPECT_EQ(KeptAttributes(folder.Path() / "Settings.zv3"), 0U);
}

// A file with two names is written in place. A reader that maps the file, as
// an indexer may, makes Windows refuse to shorten it, after the new text is
// written over the start: the old text goes back, under both names.
TEST(WindowsFiles, AWriteInPlaceThatFailsPartWayLeavesTheOldText) {
  TempFolder folder;
  const fs::path path = folder.Path() / "Settings.zv3";
  const std::string old = "settings-a-longer-text.txt";
  WriteFile(path, old);
  ASSERT_TRUE(CreateHardLinkW((folder.Path() / "last-settings").c_str(), path.c_str(), nullptr));
  const HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  const HANDLE mapping = CreateFileMappingW(reader, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  ASSERT_NE(view, nullptr);

  EXPECT_FALSE(WriteHandOffFile(InStudy(path), "s.txt"));
  EXPECT_EQ(std::string(static_cast<const char*>(view), old.size()), old);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  CloseHandle(reader);
  EXPECT_EQ(ReadFile(path), old);
  EXPECT_EQ(ReadFile(folder.Path() / "last-settings"), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 2) << "a temporary file was left behind";
}

// A run killed while writing leaves its new file behind; among the study's
// files it is hidden, as a dot name hides it on Linux. A long text keeps it
// in sight long enough to be looked at. Only once it holds the whole text
// does it take the attributes of the file it replaces, for the instant of the
// replacement. In that instant the old file lies beside it under its backup
// name, with its own attributes and its own size: it is not being written.
TEST(WindowsFiles, TheFileBesideAHandOffFileIsHidden) {
  TempFolder folder;
  const fs::path path = folder.Path() / "StudyRun.js";
  const std::string old = "var studyRun = {};";
  WriteFile(path, old);
  const std::string text(64 << 20, 'a');
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    WriteHandOffFile(InStudy(path), text);
    writing = false;
  });
  std::set<std::wstring> seen;
  DWORD shown = 0;
  while (writing) {
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
      if (entry.path().filename().wstring().rfind(L"StudyRun.js.", 0) != 0) continue;
      WIN32_FILE_ATTRIBUTE_DATA data{};
      // Gone when put in place meanwhile. Wine makes a file first and gives
      // it its attributes after, so one just made may show none for an
      // instant; Windows makes it with them. A killed run's file has bytes.
      if (!GetFileAttributesExW(entry.path().c_str(), GetFileExInfoStandard, &data)) continue;
      const ULONGLONG size = (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
      if (size == 0 || size == old.size()) continue;
      seen.insert(entry.path().filename().wstring());
      if (size < text.size() && !(data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)) ++shown;
    }
  }
  writer.join();
  EXPECT_EQ(seen.size(), 1U) << "seen no file beside the old one, or more than one";
  EXPECT_EQ(shown, 0U) << "the file beside it was seen without the hidden attribute while being written";
  EXPECT_EQ(fs::file_size(path), text.size());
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
  if (GetACP() != 1252) GTEST_SKIP() << "the settings file is written in code page 1252";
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
  if (GetACP() != 1252) GTEST_SKIP() << "the rows are for code page 1252";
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
  // The pages see what the hand-off files hold, "?" included.
  EXPECT_EQ(
      test_support::WithoutRunMark(ReadFile(SettingsFolder() / "StudyRun.js")),
      "\xEF\xBB\xBFvar studyRun = {\"settings\": \"M\\u00FCller pilot.txt\", \"subject\": \"J\\u00FCrgen ?\"};\n");
  EXPECT_EQ(m_exitStatus, 0);
}

// A command-line run in each system code page: the argument reaches
// Settings.zv3 as the code page's bytes, and the settings file's value, in the
// code page or in UTF-8, names the page it names in an editor.
TEST_F(WindowsLaunch, CommandLineRunsInTheSystemCodePage) {
  struct Case {
    unsigned codePage;
    std::vector<std::string> arguments;  // UTF-8
    std::string settings;                // the settings file's bytes
    std::string handOff;                 // Settings.zv3's bytes
    std::string page;                    // below the data folder's URL
  };
  const Case cases[] = {
      {1252,
       {"Espa\xC3\xB1"
        "a.txt"},
       "start page,Espa\xF1"
       "a.htm",
       "Espa\xF1"
       "a.txt",
       "Espa%C3%B1a.htm"},
      {1252, {"utf8.txt"}, "\xEF\xBB\xBFstart page,M\xC3\xBCller.htm\r\n", "utf8.txt", "M%C3%BCller.htm"},
      {932,
       {"\xE8\xA1\xA8\xE3\x82\xBD.txt"},
       "start page,\x95\x5C\x83\x5C.htm",
       "\x95\x5C\x83\x5C.txt",
       "%E8%A1%A8%E3%82%BD.htm"},
      {932, {"utf8.txt"}, "start page,\xE8\xA1\xA8.htm", "utf8.txt", "%E8%A1%A8.htm"},
      {65001, {"gr\xC3\xBCn.txt"}, "start page,gr\xC3\xBCn.htm", "gr\xC3\xBCn.txt", "gr%C3%BCn.htm"},
  };
  int rows = 0;
  for (const Case& c : cases) {
    if (c.codePage != GetACP()) continue;
    ++rows;
    WriteFile(SettingsFolder() / fs::u8path(c.arguments[0]), c.settings);
    Session& run = Run(c.arguments);
    EXPECT_EQ(ReadFile(SettingsFolder() / "Settings.zv3"), c.handOff) << c.arguments[0];
    ASSERT_EQ(run.shellOpens.size(), 1U) << c.arguments[0];
    EXPECT_EQ(run.shellOpens[0].file, m_root.Url() + "lab%20study/ZVData/" + c.page);
    CurrentSession() = Session{};
  }
  EXPECT_GT(rows, 0) << "no rows for code page " << GetACP();
}

// A study folder of MAX_PATH characters or more, as Windows' long-path
// setting lets a lab have, names its start page as any other, written plain
// or as a path to be taken as it is.
TEST(WindowsStartPageUrl, NamesAFolderOfMaxPathCharactersOrMore) {
  std::string folder = "D:\\";
  std::string url = "file:///D:/";
  for (int depth = 0; folder.size() <= MAX_PATH; ++depth) {
    folder += "lab folder " + std::to_string(depth) + "\\";
    url += "lab%20folder%20" + std::to_string(depth) + "/";
  }
  EXPECT_EQ(BuildStartPageUrl(folder, "intro.htm"), url + "ZVData/intro.htm");
  EXPECT_EQ(BuildStartPageUrl("\\\\?\\" + folder, "intro.htm"), url + "ZVData/intro.htm");
}

}  // namespace
