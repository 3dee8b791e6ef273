#include "study_data/study_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <set>
#include <thread>

#include "full_disk.h"
#include "study_data/start_page_scanner.h"
#include "test_support.h"

using namespace study_data;
using test_support::InStudy;
using test_support::Native;
using test_support::ReadFile;
using test_support::TempFolder;
using test_support::WriteFile;

// The paths in the tables are written with "/"; each system reads them with
// its own separator.
bool SeparatorIs(char separator) { return system::kPathSeparator == separator; }

// The root of a file system as this system writes it, and as a file URL.
struct Root {
  std::string path;
  std::string url;
};
Root FileSystemRoot() { return SeparatorIs('\\') ? Root{"D:\\", "file:///D:/"} : Root{"/", "file:///"}; }

// A path in a row for every system is written with "/", which each system
// reads as its own separator; a row for the systems of one separator
// (onlyWith) is written as they spell it.
std::string PathOfRow(const char* path, char onlyWith) { return onlyWith ? path : Native(path); }

TEST(Folders, AreDerivedFromTheProgramPath) {
  struct Case {
    const char* programPath;
    const char* programFolder;
    char onlyWith = '\0';
  };
  const Case cases[] = {
      {"/srv/study/study-launcher", "/srv/study/"},
      {"build/study-launcher", "build/"},
      {"./study-launcher", "./"},
      {"../study/study-launcher", "../study/"},
      {"study-launcher", "./"},  // started by bare name: resolved against the working folder
      {"/study-launcher", "/"},
      {"", "./"},
      {"D:\\Study\\run.exe", "D:\\Study\\", '\\'},
      {"\\\\lab-server\\studies\\pilot\\run.exe", "\\\\lab-server\\studies\\pilot\\", '\\'},
      {"D:run.exe", ".\\", '\\'},                         // no separator, so no folder of its own
      {"D:/labs/Pilot/run.exe", "D:/labs/Pilot/", '\\'},  // as a console may spell it
      {"D:\\labs\\Pilot #1/run.exe", "D:\\labs\\Pilot #1/", '\\'},
      {"\\\\?\\D:\\Study\\run.exe", "\\\\?\\D:\\Study\\", '\\'},
  };
  for (const Case& c : cases) {
    if (c.onlyWith && !SeparatorIs(c.onlyWith)) continue;
    const std::string programFolder = PathOfRow(c.programFolder, c.onlyWith);
    EXPECT_EQ(GetProgramFolder(PathOfRow(c.programPath, c.onlyWith)), programFolder) << c.programPath;
    const PathInStudy settings = GetSettingsFolder(programFolder);
    EXPECT_EQ(settings.programFolder, programFolder);
    EXPECT_EQ(settings.inside, Native("ZVData/settings/"));
  }
}

TEST(Folders, FileNameIsTheLastComponent) {
  EXPECT_EQ(GetFileName(Native("/home/lab/settings/demo.txt")), "demo.txt");
  EXPECT_EQ(GetFileName("demo.txt"), "demo.txt");
  EXPECT_EQ(GetFileName(Native("/home/lab/my study.txt")), "my study.txt");
  EXPECT_EQ(GetFileName(Native("C:/Users/lab/Settings/pilot run.txt")), "pilot run.txt");
}

// The value is a link relative to the data folder, written by hand. The URL
// tests in tests/url hold the same against a real URL parser.
TEST(StartPageUrl, ReadsTheValueAsABrowserReadsAReference) {
  struct Case {
    const char* value;
    const char* url;  // after the study folder's URL
  };
  const Case cases[] = {
      {"intro.htm", "ZVData/intro.htm"},
      {"pages\\intro.htm", "ZVData/pages/intro.htm"},
      {"intro.htm#part2", "ZVData/intro.htm#part2"},
      {"intro.htm?lang=de", "ZVData/intro.htm?lang=de"},
      {"pages\\intro.htm?a=1&b=/x?#top", "ZVData/pages/intro.htm?a=1&b=/x?#top"},
      {"intro.htm?path=a\\b", "ZVData/intro.htm?path=a\\b"},
      {"a#b#c", "ZVData/a#b#c"},
      {"my%20page.htm", "ZVData/my%20page.htm"},
      {"my page.htm  ", "ZVData/my%20page.htm"},  // blanks around a link are not part of it
      {"100%.htm", "ZVData/100%.htm"},            // "%" stays as written
      {"%zz%4", "ZVData/%zz%4"},
      {"\xC3\x84rger.htm", "ZVData/%C3%84rger.htm"},
      {"\xE4.htm", "ZVData/%E4.htm"},  // not UTF-8: the byte as it is
      {"<b> \"{|}^`.htm", "ZVData/%3Cb%3E%20%22%7B|%7D^%60.htm"},
      {"x?[|]^{`}'", "ZVData/x?[|]^{`}%27"},
      {"%2e%2E/intro.htm", "intro.htm"},
      {"$(x);y&'z'=1,2.htm", "ZVData/$(x);y&'z'=1,2.htm"},
      {"./intro.htm", "ZVData/intro.htm"},
      {"pages/./../intro.htm", "ZVData/intro.htm"},
      {"../shared/intro.htm", "shared/intro.htm"},
      {"", "ZVData/"},
  };
  const Root root = FileSystemRoot();
  for (const Case& c : cases)
    EXPECT_EQ(BuildStartPageUrl(root.path + Native("srv/study/"), c.value), root.url + "srv/study/" + c.url) << c.value;
}

TEST(StartPageUrl, EscapesEverythingAFolderNameHolds) {
  struct Case {
    const char* folder;    // below the root
    const char* url;       // after the root's URL
    char onlyWith = '\0';  // the separator of the systems the row is for, if not all
  };
  const Case cases[] = {
      {"srv/lab study/", "srv/lab%20study/ZVData/intro.htm"},
      {"srv/a#1/", "srv/a%231/ZVData/intro.htm"},
      {"srv/100%/", "srv/100%25/ZVData/intro.htm"},
      {"srv/why?/", "srv/why%3F/ZVData/intro.htm"},
      {"srv/%41/", "srv/%2541/ZVData/intro.htm"},
      {"srv/\xC3\x9C"
       "bung/",
       "srv/%C3%9Cbung/ZVData/intro.htm"},
      {"srv/back\\slash/", "srv/back%5Cslash/ZVData/intro.htm", '/'},  // a name, not a separator
      {"srv/back\\slash/", "srv/back/slash/ZVData/intro.htm", '\\'},
      {"srv/./study//", "srv/study/ZVData/intro.htm"},
      {"", "ZVData/intro.htm"},
  };
  const Root root = FileSystemRoot();
  for (const Case& c : cases) {
    if (c.onlyWith && !SeparatorIs(c.onlyWith)) continue;
    EXPECT_EQ(BuildStartPageUrl(root.path + Native(c.folder), "intro.htm"), root.url + c.url) << c.folder;
  }
}

// What the desktop is handed besides the URL: the file it names, that file's
// type, and whether a query or fragment rides along.
TEST(StartPage, NamesItsFileAndType) {
  struct Case {
    const char* value;
    const char* localPath;  // after the study folder's path; null: no file
    const char* fileType;
    bool hasQueryOrFragment;
  };
  const Case cases[] = {
      {"intro.htm", "ZVData/intro.htm", ".htm", false},
      {"pages\\intro.HTML?lang=de#top", "ZVData/pages/intro.HTML", ".HTML", true},
      {"a#b.htm", "ZVData/a", "", true},
      {"dir.v2/readme", "ZVData/dir.v2/readme", "", false},
      {"my%20page.htm", "ZVData/my page.htm", ".htm", false},
      {"\xC3\x84rger.htm", "ZVData/\xC3\x84rger.htm", ".htm", false},
      {"100%.htm", "ZVData/100%.htm", ".htm", false},
      {"x.ht%6D", "ZVData/x.htm", ".htm", false},  // the escape names the file's letter
      {"", "ZVData/", "", false},
      {"a%2Fb.htm", nullptr, ".htm", false},  // no file name holds a separator
      {"a%00.htm", nullptr, ".htm", false},
  };
  const Root root = FileSystemRoot();
  const std::string folder = root.path + Native("srv/study/");
  const std::string localFolder = SeparatorIs('\\') ? "/D:/srv/study/" : "/srv/study/";
  for (const Case& c : cases) {
    const PageToOpen page = BuildStartPage(folder, c.value);
    EXPECT_EQ(page.url, BuildStartPageUrl(folder, c.value)) << c.value;
    EXPECT_EQ(page.localPath, c.localPath ? localFolder + c.localPath : "") << c.value;
    EXPECT_EQ(page.fileType, c.fileType) << c.value;
    EXPECT_EQ(page.hasQueryOrFragment, c.hasQueryOrFragment) << c.value;
    EXPECT_EQ(page.iri, UrlToIri(page.url)) << c.value;
  }
}

TEST(StartPage, IriWritesOnlyEscapedCharactersBeyondAsciiAsThemselves) {
  struct Case {
    const char* url;
    const char* iri;
  };
  const Case cases[] = {
      {"file:///D:/%C3%84rger.htm", "file:///D:/\xC3\x84rger.htm"},
      {"file:///a%20b%23c%25d.htm", "file:///a%20b%23c%25d.htm"},  // ASCII escapes stay
      {"file:///%F0%9F%98%80?q=%E2%82%AC#%C3%BC", "file:///\xF0\x9F\x98\x80?q=\xE2\x82\xAC#\xC3\xBC"},
      {"file:///%E4.htm", "file:///%E4.htm"},                // not UTF-8: as it was
      {"file:///%E4%C3%84.htm", "file:///%E4\xC3\x84.htm"},  // the valid part after it is
      {"file:///%ED%A0%80.htm", "file:///%ED%A0%80.htm"},    // an encoded surrogate is no character
      {"file:///%C3", "file:///%C3"},
      {"file:///%c3%a4", "file:///\xC3\xA4"},
      {"file:///%zz%4", "file:///%zz%4"},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlToIri(c.url), c.iri) << c.url;
}

// The program started by a relative path from a working folder reached through
// a symbolic link: the URL names the folder the hand-off files were written in.
TEST(StartPageUrl, RelativeFoldersAreTakenFromThePhysicalWorkingFolder) {
  TempFolder folder;
  const std::filesystem::path root = std::filesystem::canonical(folder.Path());
  std::filesystem::create_directories(root / "real" / "lab");
  std::filesystem::create_directories(root / "real" / "study");
  std::error_code noLinks;
  std::filesystem::create_directory_symlink(root / "real" / "lab", root / "lab-link", noLinks);
  if (noLinks) GTEST_SKIP() << "no symbolic links here: " << noLinks.message();
  std::filesystem::create_directory_symlink(root / "real" / "study", root / "real" / "lab" / "study-link");
  const std::string base = "file://" + root.string();

  struct Case {
    const char* folder;
    std::string url;
  };
  const Case cases[] = {
      {"./", base + "/real/lab/ZVData/x.htm"},
      {"../study/", base + "/real/study/ZVData/x.htm"},
      {"study-link/../", base + "/real/ZVData/x.htm"},  // not back in lab
      {"study-link/", base + "/real/lab/study-link/ZVData/x.htm"},
  };
  const test_support::WorkingFolder inLink(root / "lab-link");
  for (const Case& c : cases) EXPECT_EQ(BuildStartPageUrl(c.folder, "x.htm"), c.url) << c.folder;
}

// Every name of a file with several shows the new text.
TEST(HandOffFile, WritesAFileWithSeveralNamesUnderEveryName) {
  TempFolder folder;
  const auto path = folder.Path() / "Settings.zv3";
  WriteFile(path, "earlier.txt");
  std::filesystem::create_hard_link(path, folder.Path() / "last-settings");

  ASSERT_TRUE(WriteHandOffFile(InStudy(path), "pilot.txt"));
  EXPECT_EQ(ReadFile(folder.Path() / "last-settings"), "pilot.txt");
  EXPECT_EQ(ReadFile(path), "pilot.txt");
  EXPECT_TRUE(std::filesystem::equivalent(path, folder.Path() / "last-settings")) << "still one file";
}

// The old text of a file written in place is kept to be put back, up to
// 16 MiB on every system; a larger file is refused, and left as it was.
TEST(HandOffFile, AFileWrittenInPlaceHoldsAtMost16MiB) {
  constexpr std::size_t kMost = std::size_t{16} << 20;
  for (const std::size_t size : {kMost, kMost + 1}) {
    TempFolder folder;
    const auto path = folder.Path() / "Settings.zv3";
    const std::string old(size, 'x');
    WriteFile(path, old);
    std::filesystem::create_hard_link(path, folder.Path() / "last-settings");
    const bool written = WriteHandOffFile(InStudy(path), "pilot.txt");
    EXPECT_EQ(written, size == kMost) << size << " bytes";
    EXPECT_TRUE(ReadFile(folder.Path() / "last-settings") == (written ? "pilot.txt" : old)) << size << " bytes";
  }
}

// Runs that write a file in place at once (it has a second name) take turns:
// the file ends with one run's whole text, never one run's text cut to the
// other's length.
TEST(HandOffFile, RunsWritingInPlaceAtOnceLeaveOneWholeText) {
  TempFolder folder;
  const auto path = folder.Path() / "Settings.zv3";
  WriteFile(path, "x");
  std::filesystem::create_hard_link(path, folder.Path() / "last-settings");
  const std::string texts[] = {std::string(3000, 'a'), std::string(10, 'b')};
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> ready{0};
    bool written[2] = {};
    const auto run = [&](int which) {
      ++ready;
      while (ready < 2) std::this_thread::yield();
      written[which] = WriteHandOffFile(InStudy(path), texts[which]);
    };
    std::thread first(run, 0), second(run, 1);
    first.join();
    second.join();
    EXPECT_TRUE(written[0] && written[1]) << "round " << round;
    const std::string now = ReadFile(path);
    ASSERT_TRUE(now == texts[0] || now == texts[1])
        << "round " << round << ": " << now.size() << " bytes, starting with " << now.substr(0, 12);
  }
}

TEST(HandOffFile, HoldsTheTextAloneAndReplacesWhatWasThere) {
  TempFolder folder;
  const auto path = folder.Path() / "Settings.zv3";
  WriteFile(path, "an older and much longer settings file name.txt\r\n");

  ASSERT_TRUE(WriteHandOffFile(InStudy(path), "demo.txt"));
  EXPECT_EQ(ReadFile(path), "demo.txt");

  ASSERT_TRUE(WriteHandOffFile(InStudy(path), ""));
  EXPECT_EQ(ReadFile(path), "");
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(HandOffFile, ReportsFilesThatCannotBeWritten) {
  TempFolder folder;
  EXPECT_FALSE(WriteHandOffFile(InStudy(folder.Path() / "missing" / "Subject.zv3"), "S-01"));
  EXPECT_FALSE(WriteHandOffFile(InStudy(folder.Path()), "S-01"));  // a folder
}

// Whether the file is replaced whole or, having a second name, written in
// place, a write that fails part way leaves the old text under every name.
TEST(HandOffFile, AFailedWriteLeavesTheOldFileWholeAndNothingBesideIt) {
  struct Case {
    const char* why;
    bool secondName;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"replaced whole", false, "var studyRun = {};", "var studyRun = {\"settings\": \"run.txt\"};"},
      {"in place, a longer text", true, "Settings.txt", "pilot-run-with-a-longer-name.txt"},
      {"in place, a shorter text", true, "Settings.txt", "s.txt"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const auto path = folder.Path() / "Settings.zv3";
    const auto second = folder.Path() / "last-settings";
    WriteFile(path, c.before);
    if (c.secondName) std::filesystem::create_hard_link(path, second);
    {
      const test_support::FullDisk full;
      if (!full.Holds()) GTEST_SKIP() << "this system cannot make a write fail part way";
      EXPECT_FALSE(WriteHandOffFile(InStudy(path), c.after)) << c.why;
    }
    EXPECT_EQ(ReadFile(path), c.before) << c.why;
    if (c.secondName) {
      EXPECT_EQ(ReadFile(second), c.before) << c.why;
      EXPECT_TRUE(std::filesystem::equivalent(path, second)) << c.why;
    }
    const auto entries = std::distance(std::filesystem::directory_iterator(folder.Path()), {});
    EXPECT_EQ(entries, c.secondName ? 2 : 1) << c.why << ": a temporary file was left behind";
  }
}

// Only a folder that takes no new file has its files written in place. A file
// beside that cannot be made for another reason (here, a name with no room
// left for that of the file beside) fails the write, and the file is left as
// it was.
TEST(HandOffFile, AFileBesideThatCannotBeMadeFailsTheWrite) {
  TempFolder folder;
  const auto path = folder.Path() / std::string(250, 's');
  WriteFile(path, "earlier.txt");
  EXPECT_FALSE(WriteHandOffFile(InStudy(path), "pilot.txt"));
  EXPECT_EQ(ReadFile(path), "earlier.txt");
  const auto entries = std::distance(std::filesystem::directory_iterator(folder.Path()), {});
  EXPECT_EQ(entries, 1) << "a temporary file was left behind";
}

// A page of the previous run that loads the file while the next run writes it.
TEST(HandOffFile, AReaderFindsTheOldTextOrTheNewNeverAPart) {
  TempFolder folder;
  const auto path = folder.Path() / "StudyRun.js";
  const std::string texts[] = {std::string(200000, 'a'), std::string(50000, 'b')};
  ASSERT_TRUE(WriteHandOffFile(InStudy(path), texts[0]));
  std::atomic<bool> writing{true};
  int failedWrites = 0;
  std::thread writer([&] {
    for (int i = 1; i <= 40; ++i)
      if (!WriteHandOffFile(InStudy(path), texts[i % 2])) ++failedWrites;
    writing = false;
  });
  int reads = 0, parts = 0;
  while (writing) {
    // Windows refuses an open for the instant a file is moved into place,
    // unless the reader allows deletion as browsers do; such a read finds no
    // text at all, not a part of one.
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) continue;
    std::ostringstream read;
    read << file.rdbuf();
    ++reads;
    if (read.str() != texts[0] && read.str() != texts[1]) ++parts;
    file.close();
    // A page loads the script and lets go of it; on Windows a file that is
    // held open all the time could never be replaced, and one held all but
    // a few microseconds at a time may outlast a run's wait on a busy
    // machine. Hundreds of loads a second are still far more than pages make.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  writer.join();
  EXPECT_EQ(parts, 0) << "of " << reads << " reads";
  EXPECT_EQ(failedWrites, 0);
}

TEST(StudyRunScript, GivesThePagesBothTextsInASCII) {
  struct Case {
    const char* why;
    std::string settings;
    std::optional<std::string> subject;
    std::string settingsJson;
    std::string subjectJson;
  };
  const Case cases[] = {
      {"plain", "demo.txt", "S-01", R"("demo.txt")", R"("S-01")"},
      {"no subject hand-off yet", "demo.txt", std::nullopt, R"("demo.txt")", "null"},
      {"empty identifier", "", "", R"("")", R"("")"},
      {"quotes and backslashes", R"(my "best".txt)", R"(a\b\)", R"("my \"best\".txt")", R"("a\\b\\")"},
      {"a script's end", "</script><script>x()</script>", "<!--", R"("\u003C/script>\u003Cscript>x()\u003C/script>")",
       R"("\u003C!--")"},
      {"control characters", "a\tb\r\nc", std::string("\x01\x7F\0", 3), R"("a\u0009b\u000D\u000Ac")",
       R"("\u0001\u007F\u0000")"},
      {"line separators", "\xE2\x80\xA8\xE2\x80\xA9", "\xC2\x85", R"("\u2028\u2029")", R"("\u0085")"},
      {"letters beyond ASCII", "M\xC3\xBCller \xC3\x98.txt", "\xE5\xAD\x90\xF0\x9F\x98\x80",
       R"("M\u00FCller \u00D8.txt")", R"("\u5B50\uD83D\uDE00")"},
      {"bytes that are not UTF-8", "\xE4.txt", "\xC0\xAF|\xED\xA0\x80|\xE2\x82", R"("\uFFFD.txt")",
       R"("\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD|\uFFFD")"},
  };
  const RunMark run{"2024-03-07T09:05:02.041Z", "0f1e2d3c-4b5a-4697-8877-665544332211"};
  for (const Case& c : cases) {
    EXPECT_EQ(StudyRunScript(c.settings, c.subject, run),
              "var studyRun = {\"settings\": " + c.settingsJson + ", \"subject\": " + c.subjectJson +
                  R"(, "started": "2024-03-07T09:05:02.041Z", "runId": "0f1e2d3c-4b5a-4697-8877-665544332211"};)"
                  "\n")
        << c.why;
  }
}

// As a page's own clock writes times (Date.prototype.toISOString), so that a
// page can compare the two as text.
TEST(RunMark, TimeIsUtcToTheMillisecond) {
  using std::chrono::milliseconds;
  struct Case {
    std::int64_t sinceEpoch;  // ms
    const char* iso;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {951782400000, "2000-02-29T00:00:00.000Z"},   // a leap day of a century's leap year
      {4107542399999, "2100-02-28T23:59:59.999Z"},  // a century that is no leap year
      {4107542400000, "2100-03-01T00:00:00.000Z"},
      {2147483648000, "2038-01-19T03:14:08.000Z"},  // past a 32-bit time
      {1709802302041, "2024-03-07T09:05:02.041Z"},
  };
  const auto at = [](std::int64_t sinceEpoch) {
    return IsoUtcTime(std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(milliseconds(sinceEpoch))));
  };
  for (const Case& c : cases) EXPECT_EQ(at(c.sinceEpoch), c.iso) << c.sinceEpoch;
  EXPECT_EQ(at(-1), std::nullopt) << "a clock set before 1970";
}

// The version and variant bits are the UUID's; every other bit is the
// random source's, in order.
TEST(RunMark, IdIsAVersion4Uuid) {
  struct Case {
    unsigned char bytes[16];
    const char* uuid;
  };
  const Case cases[] = {
      {{}, "00000000-0000-4000-8000-000000000000"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       "ffffffff-ffff-4fff-bfff-ffffffffffff"},
      {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE},
       "01234567-89ab-4def-9032-547698badcfe"},
  };
  for (const Case& c : cases) EXPECT_EQ(UuidFromBytes(c.bytes), c.uuid);
}

// Drawn anew for every run: no two of many marks share an identifier, and
// the bits they draw are not stuck.
TEST(RunMark, EachRunDrawsItsOwnId) {
  std::set<std::string> ids;
  std::string seenOnes(36, '0');
  for (int run = 0; run < 200; ++run) {
    const std::optional<RunMark> mark = NewRunMark();
    ASSERT_TRUE(mark);
    EXPECT_TRUE(ids.insert(mark->id).second) << mark->id;
    for (std::size_t at = 0; at < mark->id.size(); ++at)
      if (mark->id[at] != '0') seenOnes[at] = mark->id[at] == '-' ? '-' : '1';
  }
  EXPECT_EQ(seenOnes, "11111111-1111-1111-1111-111111111111");
}

// A command-line run passes the subject hand-off file's text on as it is: a
// lab's own text may be longer than the dialog allows, up to a bound that a
// file of another kind, or a device, would pass.
TEST(StudyRunScript, PassesASubjectFileOnUpToItsBound) {
  const std::string script = "var studyRun = {};";
  for (const std::size_t length : {kMostSubjectBytesPassedOn, kMostSubjectBytesPassedOn + 1}) {
    TempFolder folder;
    WriteFile(folder.Path() / "Subject.zv3", std::string(length, 'x'));
    WriteFile(folder.Path() / "StudyRun.js", script);
    const bool passed = length <= kMostSubjectBytesPassedOn;
    EXPECT_EQ(WriteStudyRunScript(InStudy(folder.Slashed()), "demo.txt", std::nullopt), passed) << length;
    const std::string written = ReadFile(folder.Path() / "StudyRun.js");
    if (passed)
      EXPECT_NE(written.find(std::string(length, 'x') + "\""), std::string::npos);
    else
      EXPECT_EQ(written, script);
  }
}

struct LookupCase {
  const char* name;
  std::string content;
  StartPageLookup::Finding finding;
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
    {"Ctrl-Z ends the text",
     "title\x1A"
     "start page,intro.htm",
     StartPageLookup::NoKey, ""},
    {"Ctrl-Z ends the value", "start page,intro.htm\x1A\r\n", StartPageLookup::Found, "intro.htm"},
};

// Each case's content as a settings file, looked up.
template <typename Cases>
void ExpectLookupsInFiles(const Cases& cases) {
  TempFolder folder;
  for (const LookupCase& c : cases) {
    const auto path = folder.Path() / "settings.txt";
    WriteFile(path, c.content);
    const StartPageLookup found = FindStartPage(path.string());
    EXPECT_EQ(found.finding, c.finding) << c.name;
    EXPECT_EQ(found.value, c.value) << c.name;
  }
}

TEST(FindStartPage, ReadsTheValueAfterTheFirstKey) { ExpectLookupsInFiles(kLookupCases); }

// Settings files as today's editors save them. A value in UTF-8 is taken as
// UTF-8 on every system; the Windows suite has the code pages' rows.
TEST(FindStartPage, ReadsSettingsFilesSavedAsUtf8) {
  const LookupCase cases[] = {
      {"byte-order mark", "\xEF\xBB\xBFstart page,intro.htm\r\n", StartPageLookup::Found, "intro.htm"},
      {"mark and a first line", "\xEF\xBB\xBFtitle,x\r\nstart page,a.htm", StartPageLookup::Found, "a.htm"},
      {"mark only at the start", "title\n\xEF\xBB\xBFstart page,intro.htm", StartPageLookup::NoKey, ""},
      {"UTF-8 value", "start page,M\xC3\xBCller \xE8\xA1\xA8.htm", StartPageLookup::Found,
       "M\xC3\xBCller \xE8\xA1\xA8.htm"},
  };
  ExpectLookupsInFiles(cases);
}

// The file is read in pieces; no piece boundary may change the result.
TEST(FindStartPage, GivesTheSameResultWhateverThePieceSize) {
  for (const LookupCase& c : kLookupCases) {
    for (std::size_t size = 1; size <= c.content.size(); ++size) {
      StartPageScanner scanner;
      for (std::size_t at = 0; at < c.content.size(); at += size) {
        std::string piece = c.content.substr(at, size);
        if (scanner.Feed(piece)) break;
      }
      const StartPageLookup found = scanner.Finish();
      EXPECT_EQ(found.finding, c.finding) << c.name << ", pieces of " << size;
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
  EXPECT_EQ(found.finding, StartPageLookup::Found);
  EXPECT_EQ(found.value, "late/intro.htm");
}

// Large files are read in pieces, whatever their first bytes: a key across
// the end of a piece is found as well after a byte-order mark as without.
TEST(FindStartPage, FindsAKeyAcrossPiecesAfterAByteOrderMark) {
  TempFolder folder;
  const auto path = folder.Path() / "large.txt";
  for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
    for (std::size_t at = (1 << 19) - 16; at <= (1 << 19) + 2; ++at) {
      WriteFile(path, mark + std::string(at - mark.size(), 'x') + "\nstart page,late/intro.htm\n");
      const StartPageLookup found = FindStartPage(path.string());
      EXPECT_EQ(found.finding, StartPageLookup::Found) << mark.size() << " bytes of mark, key at " << at;
      EXPECT_EQ(found.value, "late/intro.htm") << mark.size() << " bytes of mark, key at " << at;
    }
  }
}

TEST(FindStartPage, CannotReadMissingFilesOrFolders) {
  TempFolder folder;
  EXPECT_EQ(FindStartPage((folder.Path() / "missing.txt").string()).finding, StartPageLookup::NotOpened);
  EXPECT_EQ(FindStartPage(folder.Slashed()).finding, StartPageLookup::NotOpened);
}
