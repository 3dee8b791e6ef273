#include "study_data/study_data.h"

#include <gtest/gtest.h>

#include "study_data/start_page_scanner.h"
#include "test_support.h"

using namespace study_data;
using test_support::ReadFile;
using test_support::TempFolder;
using test_support::WriteFile;

TEST(Folders, AreDerivedFromTheProgramPath) {
  struct Case {
    const char* programPath;
    const char* programFolder;
  };
  const Case cases[] = {
      {"/srv/study/study-launcher", "/srv/study/"},
      {"build/study-launcher", "build/"},
      {"./study-launcher", "./"},
      {"study-launcher", "./"},  // started by bare name: resolved against the working folder
      {"/study-launcher", "/"},
      {"", "./"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetProgramFolder(c.programPath), c.programFolder) << c.programPath;
    EXPECT_EQ(GetSettingsFolder(c.programFolder), std::string(c.programFolder) + "ZVData/settings/");
  }
}

TEST(Folders, FileNameIsTheLastComponent) {
  EXPECT_EQ(GetFileName("/home/lab/settings/demo.txt"), "demo.txt");
  EXPECT_EQ(GetFileName("demo.txt"), "demo.txt");
  EXPECT_EQ(GetFileName("/home/lab/my study.txt"), "my study.txt");
}

TEST(StartPageUrl, JoinsProgramFolderDataFolderAndValue) {
  EXPECT_EQ(BuildStartPageUrl("/srv/study/", "intro.htm"), "file:///srv/study/ZVData/intro.htm");
  EXPECT_EQ(BuildStartPageUrl("./", "pages/intro.htm"), "file://./ZVData/pages/intro.htm");
  EXPECT_EQ(BuildStartPageUrl("/srv/study/", ""), "file:///srv/study/ZVData/");
  EXPECT_EQ(BuildStartPageUrl("/srv/study/", "intro.htm  "), "file:///srv/study/ZVData/intro.htm  ");
}

TEST(HandOffFile, HoldsTheTextAloneAndReplacesWhatWasThere) {
  TempFolder folder;
  const auto path = folder.Path() / "Settings.zv3";
  WriteFile(path, "an older and much longer settings file name.txt\r\n");

  ASSERT_TRUE(WriteHandOffFile(path.string(), "demo.txt"));
  EXPECT_EQ(ReadFile(path), "demo.txt");

  ASSERT_TRUE(WriteHandOffFile(path.string(), ""));
  EXPECT_EQ(ReadFile(path), "");
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(HandOffFile, ReportsFilesThatCannotBeWritten) {
  TempFolder folder;
  EXPECT_FALSE(WriteHandOffFile((folder.Path() / "missing" / "Subject.zv3").string(), "S-01"));
  EXPECT_FALSE(WriteHandOffFile(folder.Path().string(), "S-01"));  // a folder
  if (std::filesystem::exists("/dev/full")) {                      // a disk with no room left
    EXPECT_FALSE(WriteHandOffFile("/dev/full", "S-01"));
  }
}

struct LookupCase {
  const char* name;
  std::string content;
  StartPageLookup::Outcome outcome;
  std::string value;
};

const LookupCase kLookupCases[] = {
    {"comma and space", "title,Demo\nstart page, intro.htm\n", StartPageLookup::Found, "intro.htm"},
    {"comma only", "start page,intro.htm", StartPageLookup::Found, "intro.htm"},
    {"value on the next line", "start page\nintro.htm", StartPageLookup::Found, "intro.htm"},
    {"carriage returns", "title,Demo\r\nstart page,intro.htm\r\n", StartPageLookup::Found, "intro.htm"},
    {"empty fields vanish", "start page,,\r\n,intro.htm", StartPageLookup::Found, "intro.htm"},
    {"blanks inside and after stay", "start page,\t my page.htm  \n", StartPageLookup::Found, "my page.htm  "},
    {"first key wins", "start page,a.htm\nstart page,b.htm\n", StartPageLookup::Found, "a.htm"},
    {"key as the last token", "title,Demo\nstart page\r\n", StartPageLookup::Found, ""},
    {"value of blanks only", "start page, \t \nintro.htm", StartPageLookup::Found, ""},
    {"key found in any field", "title,start page,intro.htm", StartPageLookup::Found, "intro.htm"},
    {"key as a value", "start page,start page,x", StartPageLookup::Found, "start page"},
    {"space before key", "title, start page, intro.htm", StartPageLookup::NoKey, ""},
    {"indented key", "  start page,intro.htm", StartPageLookup::NoKey, ""},
    {"space before comma", "start page ,intro.htm", StartPageLookup::NoKey, ""},
    {"other case", "Start Page,intro.htm", StartPageLookup::NoKey, ""},
    {"key as a prefix", "start pages,intro.htm", StartPageLookup::NoKey, ""},
    {"key as a suffix", "the start page,intro.htm", StartPageLookup::NoKey, ""},
    {"key cut short", "start pag,intro.htm", StartPageLookup::NoKey, ""},
    {"no key", "title,Demo\nbackground,white\n", StartPageLookup::NoKey, ""},
    {"empty file", "", StartPageLookup::NoKey, ""},
    {"zero byte ends the text", std::string("title\0start page,intro.htm", 26), StartPageLookup::NoKey, ""},
    {"zero byte ends the value", std::string("start page,intro.htm\0.bak", 25), StartPageLookup::Found, "intro.htm"},
};

TEST(FindStartPage, ReadsTheValueAfterTheFirstKey) {
  TempFolder folder;
  for (const LookupCase& c : kLookupCases) {
    const auto path = folder.Path() / "settings.txt";
    WriteFile(path, c.content);
    const StartPageLookup found = FindStartPage(path.string());
    EXPECT_EQ(found.outcome, c.outcome) << c.name;
    EXPECT_EQ(found.value, c.value) << c.name;
  }
}

// The file is read in pieces; no piece boundary may change the result.
TEST(FindStartPage, GivesTheSameResultWhateverThePieceSize) {
  for (const LookupCase& c : kLookupCases) {
    for (std::size_t size = 1; size <= c.content.size(); ++size) {
      StartPageScanner scanner;
      for (std::size_t at = 0; at < c.content.size(); at += size)
        if (scanner.Feed(c.content.substr(at, size))) break;
      const StartPageLookup found = scanner.Finish();
      EXPECT_EQ(found.outcome, c.outcome) << c.name << ", pieces of " << size;
      EXPECT_EQ(found.value, c.value) << c.name << ", pieces of " << size;
    }
  }
}

TEST(FindStartPage, FindsAKeyFarIntoALargeFile) {
  TempFolder folder;
  const auto path = folder.Path() / "large.txt";
  std::string content;
  while (content.size() < 3 * 1024 * 1024) content += "item,some ordinary line of a long settings file\r\n";
  content += "start page,late/intro.htm\r\nstart page,later.htm\r\n";
  WriteFile(path, content);

  const StartPageLookup found = FindStartPage(path.string());
  EXPECT_EQ(found.outcome, StartPageLookup::Found);
  EXPECT_EQ(found.value, "late/intro.htm");
}

TEST(FindStartPage, CannotReadMissingFilesOrFolders) {
  TempFolder folder;
  EXPECT_EQ(FindStartPage((folder.Path() / "missing.txt").string()).outcome, StartPageLookup::NotOpened);
  EXPECT_EQ(FindStartPage(folder.Slashed()).outcome, StartPageLookup::NotOpened);
}
