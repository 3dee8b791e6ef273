// The Windows hand-off file code held to what only Windows does: a run
// killed at any call leaves no new file that shows; ReplaceFileW leaves each
// state Windows documents for it, alone or with another run at once; and
// what killed runs left beside a file goes. The calls fail through the table
// they go through (study_data/windows_calls.h), which works the same under
// Wine and on Windows.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/launcher_app.h"
#include "framework/scripted/scripted_backend.h"
#include "resource.h"
#include "study_data/study_data.h"
#include "test_support.h"

// After the framework's names, which the system headers also define as macros.
#include "failing_calls.h"
#include "hand_off_layouts.h"
// Needs the names the ones before define.
#include <sddl.h>

namespace {

namespace fs = std::filesystem;
using calls_under_test::NoWait;
using failing_calls::CallsOf;
using failing_calls::CallsReplaced;
using failing_calls::CountEveryCall;
using failing_calls::injection;
using hand_off_layouts::FilesIn;
using hand_off_layouts::kLayouts;
using hand_off_layouts::LaidOut;
using hand_off_layouts::Layout;
using study_data::WriteHandOffFile;
using study_data::system::windowsCalls;
using study_data::system::WindowsCalls;
using test_support::InStudy;
using test_support::ReadFile;
using test_support::TempFolder;
using test_support::WriteFile;

// The lab's own attributes, which a hand-off file keeps.
DWORD LabAttributes(const fs::path& path) {
  return GetFileAttributesW(path.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

// A file's last write as long ago as given.
void Written(const fs::path& path, int minutesAgo) {
  const HANDLE file =
      CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path.u8string();
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER time{};
  time.LowPart = now.dwLowDateTime;
  time.HighPart = now.dwHighDateTime;
  time.QuadPart -= static_cast<ULONGLONG>(minutesAgo) * 60 * 10000000;
  const FILETIME then{time.LowPart, time.HighPart};
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &then)) << path.u8string();
  CloseHandle(file);
}

// A run killed at any call of a write leaves no file beside that shows,
// whatever the lab's file is: its new file stays hidden until it has the
// name. Only the old file lies under the backup name for a moment, as the lab
// left it; it is told apart by its last write, long before the run.
TEST(WindowsHandOffCalls, ARunKilledAtAnyCallLeavesNoNewFileThatShows) {
  const CallsReplaced restored;
  for (const Layout& layout : kLayouts) {
    if (layout.secondName || layout.lockedFolder) continue;  // written in place, with no file beside
    LaidOut study(layout);
    study.LayOut();
    WIN32_FILE_ATTRIBUTE_DATA old{};
    if (layout.before) {
      Written(study.File(), 180);
      ASSERT_TRUE(GetFileAttributesExW(study.File().c_str(), GetFileExInfoStandard, &old));
    }
    CountEveryCall();
    std::set<std::string> shown;
    injection.atEachCall = [&] {
      WIN32_FIND_DATAW found{};
      const HANDLE search = FindFirstFileW((study.Folder() / "*").c_str(), &found);
      if (search == INVALID_HANDLE_VALUE) return;
      do {
        const fs::path name = found.cFileName;
        if (name == "." || name == ".." || name == "Settings.zv3") continue;
        const bool theOldFile = layout.before && CompareFileTime(&found.ftLastWriteTime, &old.ftLastWriteTime) == 0;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !theOldFile)
          shown.insert(name.u8string() + " at " + injection.calls.back());
      } while (FindNextFileW(search, &found));
      FindClose(search);
    };
    EXPECT_TRUE(WriteHandOffFile(InStudy(study.File()), layout.after)) << layout.what;
    injection.atEachCall = nullptr;
    study.ExpectPromisesKept(true, layout.what);
    std::string names;
    for (const std::string& name : shown) names += " [" + name + "]";
    EXPECT_TRUE(shown.empty()) << layout.what << ": shown beside the file:" << names;
  }
}

// Another run at once, whose replacement comes around each call of this
// run's write in turn: before the call it moves the file to its backup name,
// after it, or after the next, its own file takes the name, with the lab's
// attributes, and its backup goes. Neither fails the other: this run's write
// works, the file holds one run's whole text with the lab's attributes, and
// nothing is left beside it.
TEST(WindowsHandOffCalls, AnotherRunsReplacementAroundEachCallFailsNothing) {
  const CallsReplaced restored;
  for (const int callsAside : {1, 2})
    for (const DWORD attributes : {DWORD{0}, DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}}) {
      TempFolder folder;
      const fs::path path = folder.Path() / "Settings.zv3";
      const fs::path itsNew = folder.Path() / "Settings.zv3.77-1.tmp";
      const fs::path itsBackup = folder.Path() / "Settings.zv3.77-2.tmp";
      const auto layOut = [&] {
        windowsCalls = WindowsCalls{};
        fs::remove_all(folder.Path());
        fs::create_directories(folder.Path());
        WriteFile(path, "earlier.txt");
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL));
        WriteFile(itsNew, "another run's.txt");
        ASSERT_TRUE(SetFileAttributesW(itsNew.c_str(), FILE_ATTRIBUTE_HIDDEN));
      };
      const auto write = [&] { return WriteHandOffFile(InStudy(path), "pilot.txt"); };
      layOut();
      CountEveryCall();
      const std::vector<const char*> calls = CallsOf(write);
      for (int number = 1; number <= static_cast<int>(calls.size()); ++number) {
        const std::string what = "attributes " + std::to_string(attributes) + ", the file aside " +
                                 std::to_string(callsAside) + " call(s) from " + calls[number - 1] + " (call " +
                                 std::to_string(number) + " of " + std::to_string(calls.size()) + ")";
        layOut();
        CountEveryCall();
        bool moved = false, done = false;
        const auto comesIn = [&] {
          if (done) return;
          done = true;
          MoveFileExW(itsNew.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
          SetFileAttributesW(path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
          DeleteFileW(itsBackup.c_str());
        };
        injection.atEachCall = [&] {
          if (injection.made + 1 == number) moved = MoveFileExW(path.c_str(), itsBackup.c_str(), 0);
          if (injection.made == number + callsAside - 1) comesIn();
        };
        const bool written = write();
        injection.atEachCall = nullptr;
        comesIn();
        EXPECT_TRUE(moved) << what << ": the other run found no file to replace";
        EXPECT_TRUE(written) << what;
        ASSERT_TRUE(fs::exists(path)) << what;
        const std::string now = ReadFile(path);
        EXPECT_TRUE(now == "pilot.txt" || now == "another run's.txt") << what << ": the file holds [" << now << "]";
        EXPECT_EQ(LabAttributes(path), attributes) << what;
        EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"Settings.zv3"}) << what << ": left beside it";
      }
    }
}

// Whether a name is one of those the file code gives the files it makes
// beside Settings.zv3: its name, the process, a count.
bool IsNameBesideTheSettings(const fs::path& name) {
  static const std::regex kBeside(R"(Settings\.zv3\.[0-9]+-[0-9]+\.tmp)");
  return std::regex_match(name.filename().u8string(), kBeside);
}

// What Windows documents that its ReplaceFileW leaves when it fails part way
// (its ReplaceFile reference), as a file held by a reader or a scanner makes
// it fail. None of them can be made to happen on demand, so a stand-in does
// the renames the real call would have done, then fails so.
struct PartWay {
  const char* name;  // the error, as the test is named
  DWORD error;
  enum Left {
    BothKeepTheirNames,
    // The replaced file no longer exists, where no backup name was given;
    // with one, both keep their names.
    ReplacedGoneWithoutABackupName,
    // The replaced file under the backup name; the replacement under its own.
    ReplacedUnderTheBackupName,
    // The same, the replacement with the replaced file's attributes.
    ReplacedUnderTheBackupNameReplacementWithItsAttributes,
  } left;
};

const PartWay kPartWay[] = {
    {"ERROR_UNABLE_TO_REMOVE_REPLACED", ERROR_UNABLE_TO_REMOVE_REPLACED, PartWay::BothKeepTheirNames},
    {"ERROR_UNABLE_TO_MOVE_REPLACEMENT", ERROR_UNABLE_TO_MOVE_REPLACEMENT, PartWay::ReplacedGoneWithoutABackupName},
    // As a Windows that moved the old file to the backup name before it
    // found that the new one cannot move in would leave it.
    {"ERROR_UNABLE_TO_MOVE_REPLACEMENT_old_file_under_the_backup_name", ERROR_UNABLE_TO_MOVE_REPLACEMENT,
     PartWay::ReplacedUnderTheBackupName},
    {"ERROR_UNABLE_TO_MOVE_REPLACEMENT_2", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2,
     PartWay::ReplacedUnderTheBackupNameReplacementWithItsAttributes},
};

struct Staged {
  const PartWay* state = nullptr;
  int failures = 0;                   // how many calls fail so before one works; -1: all
  std::vector<std::wstring> backups;  // the backup names the calls were given
} staged;

BOOL WINAPI FailingPartWay(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,
                           LPVOID reserved) {
  staged.backups.push_back(backup ? backup : L"");
  if (staged.failures == 0) return ::ReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
  if (staged.failures > 0) --staged.failures;
  // Without a backup name, the old file lies under a name of the system's own.
  const std::wstring elsewhere = backup ? backup : std::wstring(replaced) + L"~RF1a2b.TMP";
  const DWORD attributes = GetFileAttributesW(replaced);
  switch (staged.state->left) {
    case PartWay::BothKeepTheirNames:
      break;
    case PartWay::ReplacedGoneWithoutABackupName:
      if (!backup) DeleteFileW(replaced);
      break;
    case PartWay::ReplacedUnderTheBackupNameReplacementWithItsAttributes:
      SetFileAttributesW(replacement, attributes);
      [[fallthrough]];
    case PartWay::ReplacedUnderTheBackupName:
      MoveFileExW(replaced, elsewhere.c_str(), MOVEFILE_REPLACE_EXISTING);
      break;
  }
  SetLastError(staged.state->error);
  return FALSE;
}

void PrintTo(const PartWay& state, std::ostream* out) { *out << state.name; }

class WindowsReplaceFile : public ::testing::TestWithParam<PartWay> {};

// Once, as a reader lets go of the file a moment later, the write goes on and
// puts the new text in place; on every attempt, it may fail. Either way the file
// is there, with the old text or the new and the lab's attributes, and
// nothing is left beside it. Every state is known, as each name is the file
// code's own: the backup name too, beside the file.
TEST_P(WindowsReplaceFile, FailingPartWayKeepsThePromises) {
  const CallsReplaced restored;
  for (const int failures : {1, -1}) {
    for (const DWORD attributes : {DWORD{0}, DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}}) {
      const std::string what =
          std::string(failures > 0 ? "once" : "on every attempt") + ", attributes " + std::to_string(attributes);
      TempFolder folder;
      const fs::path path = folder.Path() / "Settings.zv3";
      WriteFile(path, "earlier.txt");
      ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL));
      staged = {&GetParam(), failures, {}};
      windowsCalls.ReplaceFileW = FailingPartWay;
      windowsCalls.Sleep = NoWait;

      const bool written = WriteHandOffFile(InStudy(path), "pilot.txt");
      if (failures > 0) {
        EXPECT_TRUE(written) << what;
      }
      ASSERT_TRUE(fs::exists(path)) << what << ": the hand-off file is gone";
      const std::string now = ReadFile(path);
      if (written) {
        EXPECT_EQ(now, "pilot.txt") << what;
      } else {
        EXPECT_TRUE(now == "earlier.txt" || now == "pilot.txt") << what << ": the file holds [" << now << "]";
      }
      EXPECT_EQ(LabAttributes(path), attributes) << what;
      EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"Settings.zv3"}) << what << ": left beside it";
      ASSERT_FALSE(staged.backups.empty()) << what;
      const auto unknown = std::find_if(staged.backups.begin(), staged.backups.end(), [&](const fs::path& backup) {
        return backup.parent_path() != folder.Path() || !IsNameBesideTheSettings(backup);
      });
      EXPECT_TRUE(unknown == staged.backups.end()) << what << ": the backup name [" << fs::path(*unknown).u8string()
                                                   << "] is not one beside the file that the file code knows";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Documented, WindowsReplaceFile, ::testing::ValuesIn(kPartWay),
                         [](const ::testing::TestParamInfo<PartWay>& state) { return std::string(state.param.name); });

// Two runs at once, the other's replacement coming in the middle of this
// one's: Wine's ReplaceFileW renames the old file to the backup name, then the
// new file to the name, and another run can come in between; Windows
// documents the end states it leaves (its ReplaceFile reference), and no file
// system leaves them on demand, so a stand-in makes them. The other run's file
// comes with the lab's attributes, as Windows's call moves them over. This
// run tries again and ends with its own text in place, the lab's attributes,
// and nothing beside.
struct AnotherRun {
  const char* name;  // the error, as the test is named
  DWORD error;
  enum Came {
    // This call moved the old file to the backup name, then the other's file
    // took the name before the new one could move in.
    AfterTheOldFileWentToTheBackupName,
    // The other run had the old file under its own backup name as this call
    // came, and its new file in place before this run looked.
    WhileItHadTheFileAside,
  } came;
};

const AnotherRun kAnotherRun[] = {
    {"ERROR_UNABLE_TO_MOVE_REPLACEMENT_2", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2,
     AnotherRun::AfterTheOldFileWentToTheBackupName},
    {"ERROR_FILE_NOT_FOUND", ERROR_FILE_NOT_FOUND, AnotherRun::WhileItHadTheFileAside},
};

struct InBetween {
  const AnotherRun* run = nullptr;
  int comings = 0;  // how many calls it comes into
} inBetween;

BOOL WINAPI AnotherRunInBetween(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,
                                LPVOID reserved) {
  if (inBetween.comings == 0) return ::ReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
  --inBetween.comings;
  const DWORD attributes = GetFileAttributesW(replaced);
  const fs::path itsNew = std::wstring(replaced) + L".77-1.tmp";
  const fs::path itsBackup = std::wstring(replaced) + L".77-2.tmp";
  WriteFile(itsNew, "another run's.txt");
  SetFileAttributesW(itsNew.c_str(), attributes);
  switch (inBetween.run->came) {
    case AnotherRun::AfterTheOldFileWentToTheBackupName:
      MoveFileExW(replaced, backup, 0);
      MoveFileExW(itsNew.c_str(), replaced, 0);
      // Windows's call gives the new file the old one's attributes first.
      SetFileAttributesW(replacement, attributes);
      break;
    case AnotherRun::WhileItHadTheFileAside:
      MoveFileExW(replaced, itsBackup.c_str(), 0);
      MoveFileExW(itsNew.c_str(), replaced, 0);
      DeleteFileW(itsBackup.c_str());
      break;
  }
  SetLastError(inBetween.run->error);
  return FALSE;
}

void PrintTo(const AnotherRun& run, std::ostream* out) { *out << run.name; }

class WindowsReplaceFileWithAnotherRun : public ::testing::TestWithParam<AnotherRun> {};

TEST_P(WindowsReplaceFileWithAnotherRun, InBetweenNeitherFailsTheRunNorLeavesTheOldText) {
  const CallsReplaced restored;
  for (const DWORD attributes : {DWORD{0}, DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}}) {
    const std::string what = "attributes " + std::to_string(attributes);
    TempFolder folder;
    const fs::path path = folder.Path() / "Settings.zv3";
    WriteFile(path, "earlier.txt");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL));
    inBetween = {&GetParam(), 1};
    windowsCalls.ReplaceFileW = AnotherRunInBetween;
    windowsCalls.Sleep = NoWait;

    EXPECT_TRUE(WriteHandOffFile(InStudy(path), "pilot.txt")) << what;
    EXPECT_EQ(inBetween.comings, 0) << what << ": the other run never came";
    ASSERT_TRUE(fs::exists(path)) << what;
    EXPECT_EQ(ReadFile(path), "pilot.txt") << what;
    EXPECT_EQ(LabAttributes(path), attributes) << what;
    EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"Settings.zv3"}) << what << ": left beside it";
  }
}

INSTANTIATE_TEST_SUITE_P(Documented, WindowsReplaceFileWithAnotherRun, ::testing::ValuesIn(kAnotherRun),
                         [](const ::testing::TestParamInfo<AnotherRun>& run) { return std::string(run.param.name); });

// A reader holds the file a moment, as a page or a scanner may, without
// letting it be deleted: the replacement is refused meanwhile. The write
// waits for it, then puts the new text in place with the lab's attributes.
// The reader lets go only after a refusal, whatever the machine's load.
struct Refusals {
  HANDLE first = nullptr;  // set at the first
  int count = 0;
} refusals;

BOOL WINAPI CountingRefusals(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,
                             LPVOID reserved) {
  const BOOL done = ::ReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
  const DWORD error = GetLastError();
  if (!done && (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) && refusals.count++ == 0)
    SetEvent(refusals.first);
  SetLastError(error);
  return done;
}

TEST(WindowsHandOffFiles, AWriteWaitsForAReaderThatHoldsTheFileAMoment) {
  const CallsReplaced restored;
  TempFolder folder;
  const fs::path path = folder.Path() / "Settings.zv3";
  WriteFile(path, "earlier.txt");
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
  const HANDLE reader =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  refusals = {CreateEventW(nullptr, TRUE, FALSE, nullptr), 0};
  ASSERT_NE(refusals.first, nullptr);
  windowsCalls.ReplaceFileW = CountingRefusals;
  std::thread lettingGo([&] {
    // Long before the write gives up (see kReplaceAttempts), however slow the machine.
    WaitForSingleObject(refusals.first, 10000);
    Sleep(200);
    CloseHandle(reader);
  });
  const bool written = WriteHandOffFile(InStudy(path), "pilot.txt");
  SetEvent(refusals.first);
  lettingGo.join();
  CloseHandle(refusals.first);
  EXPECT_TRUE(written);
  EXPECT_GT(refusals.count, 0) << "the reader held the file, and the replacement was never refused";
  EXPECT_EQ(ReadFile(path), "pilot.txt");
  EXPECT_EQ(LabAttributes(path), DWORD{FILE_ATTRIBUTE_HIDDEN});
  EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"Settings.zv3"}) << "left beside it";
}

// A run killed between making the file beside and putting it in place, or
// between the replacement and removing the old file under the backup name,
// leaves that file; the next write removes those its account left over an
// hour ago, unless a run, on this computer or another sharing the folder,
// still holds one open; and nothing else.
TEST(WindowsHandOffFiles, TheNextWriteRemovesWhatKilledRunsLeftBesideAFile) {
  TempFolder folder;
  const fs::path path = folder.Path() / "Settings.zv3";
  WriteFile(path, "earlier.txt");
  struct Left {
    const char* name;
    int minutesAgo;
    DWORD attributes;
    bool held;
    bool removed;
  };
  constexpr DWORD kHidden = FILE_ATTRIBUTE_HIDDEN;
  const Left left[] = {
      {"Settings.zv3.4242-1.tmp", 120, kHidden, false, true},
      {"Settings.zv3.99-17.tmp", 61, FILE_ATTRIBUTE_NORMAL, false, true},  // the old file, under its backup name
      {"Settings.zv3.4242-2.tmp", 120, kHidden, true, false},              // a run still writing it
      {"Settings.zv3.4242-3.tmp", 50, kHidden, false, false},              // a run may be about to put it in place
      {"Subject.zv3.4242-4.tmp", 120, kHidden, false, false},              // another file's, left to its write
      {"Settings.zv3.notes.tmp", 120, kHidden, false, false},              // not of the pattern
      {"Settings.zv3.4242-5.tmp.bak", 120, kHidden, false, false},
      {"Settings.zv3.4242-.tmp", 120, kHidden, false, false},
      {".Settings.zv3.4242-6.tmp", 120, kHidden, false, false},  // the Linux program's
      {"Settings.zv3.4242-8.tmp", -30, kHidden, false, false},   // from a computer whose clock is ahead
  };
  std::vector<HANDLE> held;
  for (const Left& file : left) {
    WriteFile(folder.Path() / file.name, "x");
    ASSERT_TRUE(SetFileAttributesW((folder.Path() / file.name).c_str(), file.attributes));
    Written(folder.Path() / file.name, file.minutesAgo);
    // Shared every way, as a reader may: still, the file is held.
    if (!file.held) continue;
    held.push_back(CreateFileW((folder.Path() / file.name).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(held.back(), INVALID_HANDLE_VALUE) << file.name;
  }
  const fs::path aFolder = folder.Path() / "Settings.zv3.4242-7.tmp";
  fs::create_directory(aFolder);
  Written(aFolder, 120);

  ASSERT_TRUE(WriteHandOffFile(InStudy(path), "pilot.txt"));
  for (const HANDLE file : held) CloseHandle(file);
  EXPECT_EQ(ReadFile(path), "pilot.txt");
  for (const Left& file : left) EXPECT_NE(fs::exists(folder.Path() / file.name), file.removed) << file.name;
  EXPECT_TRUE(fs::is_directory(aFolder)) << "a folder is no file left beside";
}

// The owner of a file of another account, as the system gives it: a user of
// a domain no test account belongs to.
BOOL WINAPI OwnedByAnotherAccount(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR descriptor, DWORD size,
                                  LPDWORD needed) {
  SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
  PSID other = nullptr;
  if (!AllocateAndInitializeSid(&authority, 5, SECURITY_NT_NON_UNIQUE, 1000, 2000, 3000, 1001, 0, 0, 0, &other))
    return FALSE;
  SECURITY_DESCRIPTOR absolute{};
  InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(&absolute, other, FALSE);
  DWORD length = size;
  const BOOL made = MakeSelfRelativeSD(&absolute, descriptor, &length);
  const DWORD error = GetLastError();
  *needed = length;
  FreeSid(other);
  SetLastError(error);
  return made;
}

// A volume whose file system keeps no owners, as FAT.
BOOL WINAPI KeepingNoOwners(HANDLE file, LPWSTR name, DWORD nameSize, LPDWORD serial, LPDWORD longest, LPDWORD flags,
                            LPWSTR system, DWORD systemSize) {
  const BOOL answered =
      ::GetVolumeInformationByHandleW(file, name, nameSize, serial, longest, flags, system, systemSize);
  if (flags) *flags &= ~static_cast<DWORD>(FILE_PERSISTENT_ACLS);
  return answered;
}

// Another account's leftover is that account's to remove. On a file system
// that keeps no owners there is no telling whose it is, and any account may
// remove any file: a leftover no run holds goes there too.
TEST(WindowsHandOffFiles, AnotherAccountsLeftoverStaysWhereTheFileSystemKeepsOwners) {
  const CallsReplaced restored;
  for (const bool keepsOwners : {true, false}) {
    TempFolder folder;
    const fs::path path = folder.Path() / "Settings.zv3";
    const fs::path others = folder.Path() / "Settings.zv3.4242-1.tmp";
    WriteFile(path, "earlier.txt");
    WriteFile(others, "x");
    Written(others, 120);
    windowsCalls = WindowsCalls{};
    windowsCalls.GetKernelObjectSecurity = OwnedByAnotherAccount;
    if (!keepsOwners) windowsCalls.GetVolumeInformationByHandleW = KeepingNoOwners;
    ASSERT_TRUE(WriteHandOffFile(InStudy(path), "pilot.txt"));
    EXPECT_EQ(fs::exists(others), keepsOwners) << (keepsOwners ? "owners kept" : "no owners kept");
  }
}

// A run of tests/windows/killed_writer.cpp, built beside this program,
// stopped where it was told until killed; killed however the test ends. It
// ends with this process too.
class KilledWriter {
 public:
  KilledWriter(const fs::path& file, const std::wstring& where) {
    static int made = 0;
    const std::wstring eventName =
        L"Local\\hand-off-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++made);
    m_stopped = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    if (!m_stopped) return;
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + (fs::path(self).parent_path() / "killed_writer.exe").wstring() + L"\" \"" +
                           file.wstring() + L"\" " + eventName + L" " + std::to_wstring(GetCurrentProcessId()) + L" " +
                           where;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_run))
      m_run = {};
  }
  ~KilledWriter() {
    Kill();
    if (m_stopped) CloseHandle(m_stopped);
  }
  KilledWriter(const KilledWriter&) = delete;
  KilledWriter& operator=(const KilledWriter&) = delete;

  // Whether it stopped where told; ended, it would not have.
  bool Stopped() const {
    if (!m_run.hProcess) return false;
    const HANDLE either[] = {m_stopped, m_run.hProcess};
    return WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0;
  }

  void Kill() {
    if (!m_run.hProcess) return;
    TerminateProcess(m_run.hProcess, 1);
    WaitForSingleObject(m_run.hProcess, INFINITE);
    CloseHandle(m_run.hProcess);
    CloseHandle(m_run.hThread);
    m_run = {};
  }

 private:
  HANDLE m_stopped = nullptr;
  PROCESS_INFORMATION m_run{};
};

// A run killed while it writes leaves its file beside; while the run lives,
// it holds the file, and a write of the same file, an hour later, leaves it.
// Once the run is gone, that write removes it.
TEST(WindowsHandOffFiles, ARunKilledWhileItWritesLeavesAFileTheNextWriteRemoves) {
  TempFolder folder;
  const fs::path path = folder.Path() / "Settings.zv3";
  WriteFile(path, "earlier.txt");
  KilledWriter run(path, L"");
  ASSERT_TRUE(run.Stopped()) << "the run ended before it wrote";
  std::set<std::string> beside = FilesIn(folder.Path());
  beside.erase("Settings.zv3");
  EXPECT_EQ(beside.size(), 1U) << "the run's file beside";
  for (const std::string& name : beside) {
    EXPECT_TRUE(IsNameBesideTheSettings(name)) << name;
    EXPECT_EQ(LabAttributes(folder.Path() / name), DWORD{FILE_ATTRIBUTE_HIDDEN}) << name;
    Written(folder.Path() / name, 120);
  }
  EXPECT_TRUE(WriteHandOffFile(InStudy(path), "pilot.txt"));
  for (const std::string& name : beside) EXPECT_TRUE(fs::exists(folder.Path() / name)) << name << ", held by its run";
  run.Kill();

  EXPECT_TRUE(WriteHandOffFile(InStudy(path), "demo.txt"));
  EXPECT_EQ(ReadFile(path), "demo.txt");
  EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"Settings.zv3"}) << "left by the killed run";
}

// A run killed in the instant of its replacement leaves no file in the
// place: the old file lies under the backup name with the lab's attributes,
// the new one beside it, hidden. The next run finds the file missing and
// keeps what the old file had, hidden included, and leaves nothing new that
// shows; the old file where it was plain, until the run after an hour
// removes both. A file beside alone is a run killed while it wrote, the
// lab's file since removed: that one says nothing of the file's attributes.
TEST(WindowsHandOffFiles, ARunKilledInTheInstantOfItsReplacementLeavesTheNextRunTheLabsAttributes) {
  for (const DWORD attributes :
       {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}, DWORD{0}}) {
    const std::string what = "attributes " + std::to_string(attributes);
    TempFolder folder;
    const fs::path path = folder.Path() / "Settings.zv3";
    WriteFile(path, "earlier.txt");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL));
    std::set<std::string> beside;
    {
      KilledWriter run(path, L"replacing");
      ASSERT_TRUE(run.Stopped()) << what << ": the run ended before its replacement";
      EXPECT_FALSE(fs::exists(path)) << what;
      beside = FilesIn(folder.Path());
      ASSERT_EQ(beside.size(), 2U) << what << ": the old file and the new one beside";
      for (const std::string& name : beside) {
        EXPECT_TRUE(IsNameBesideTheSettings(name)) << what << ": " << name;
        const bool old = ReadFile(folder.Path() / name) == "earlier.txt";
        EXPECT_EQ(LabAttributes(folder.Path() / name), old ? attributes : DWORD{FILE_ATTRIBUTE_HIDDEN})
            << what << ": " << name << (old ? ", the old file" : ", the new one");
      }
    }
    ASSERT_TRUE(WriteHandOffFile(InStudy(path), "pilot.txt")) << what;
    EXPECT_EQ(ReadFile(path), "pilot.txt") << what;
    EXPECT_EQ(LabAttributes(path), attributes) << what << ", the run after";
    for (const std::string& name : beside) {
      ASSERT_TRUE(fs::exists(folder.Path() / name)) << what << ": " << name << ", under an hour old";
      if (ReadFile(folder.Path() / name) != "earlier.txt") {
        EXPECT_EQ(LabAttributes(folder.Path() / name), DWORD{FILE_ATTRIBUTE_HIDDEN}) << what << ": " << name;
      }
      Written(folder.Path() / name, 120);
    }
    ASSERT_TRUE(WriteHandOffFile(InStudy(path), "demo.txt")) << what;
    EXPECT_EQ(LabAttributes(path), attributes) << what << ", the run an hour after";
    EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"Settings.zv3"}) << what << ": left beside it";

    ASSERT_TRUE(DeleteFileW(path.c_str()));
    const fs::path aloneBeside = folder.Path() / "Settings.zv3.4242-1.tmp";
    WriteFile(aloneBeside, "pilot");
    ASSERT_TRUE(SetFileAttributesW(aloneBeside.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(WriteHandOffFile(InStudy(path), "pilot.txt")) << what;
    EXPECT_EQ(LabAttributes(path), 0U) << what << ", after a file beside alone";
  }
}

// Every wait, added up, none of them made.
DWORD waitedMs = 0;

void WINAPI CountedWait(DWORD ms) { waitedMs += ms; }

// A call of the table that always fails, as the system fails it where the
// account may not ask: it does nothing, and the last error says why.
template <auto kCall>
struct AlwaysFailing;

template <typename Result, typename... Arguments, Result (WINAPI* WindowsCalls::*kCall)(Arguments...)>
struct AlwaysFailing<kCall> {
  static Result WINAPI Call(Arguments...) {
    SetLastError(ERROR_ACCESS_DENIED);
    return Result{};
  }
};

// Refused so many times, before it renames anything, then done.
struct Refused {
  int left = 0;
  DWORD error = ERROR_SUCCESS;
} refused;

BOOL WINAPI RefusedAWhile(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,
                          LPVOID reserved) {
  if (refused.left == 0) return ::ReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
  --refused.left;
  SetLastError(refused.error);
  return FALSE;
}

// A replacement refused while someone holds the file, a reader that does not
// share its delete or a delete of it still pending, is tried again until it
// works. One refused for good, on a full disk or a share gone, ends the write
// at once, the old text in place and nothing beside it.
TEST(WindowsHandOffFiles, AReplacementRefusedWhileTheFileIsHeldIsTriedAgainAndNoOther) {
  const CallsReplaced restored;
  struct Case {
    const char* what;
    DWORD error;
    bool held;
  };
  const Case cases[] = {
      {"a reader that does not share its delete", ERROR_SHARING_VIOLATION, true},
      {"a delete still pending", ERROR_ACCESS_DENIED, true},
      {"a full disk", ERROR_DISK_FULL, false},
      {"a share gone", ERROR_NETNAME_DELETED, false},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const fs::path path = folder.Path() / "Settings.zv3";
    WriteFile(path, "earlier.txt");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    windowsCalls = WindowsCalls{};
    windowsCalls.ReplaceFileW = RefusedAWhile;
    windowsCalls.Sleep = CountedWait;
    refused = {3, c.error};
    waitedMs = 0;

    EXPECT_EQ(WriteHandOffFile(InStudy(path), "pilot.txt"), c.held) << c.what;
    EXPECT_EQ(ReadFile(path), c.held ? "pilot.txt" : "earlier.txt") << c.what;
    EXPECT_EQ(LabAttributes(path), DWORD{FILE_ATTRIBUTE_HIDDEN}) << c.what;
    if (!c.held) {
      EXPECT_EQ(waitedMs, 0U) << c.what << ": waited for a refusal that does not pass";
    }
    EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"Settings.zv3"}) << c.what << ": left beside it";
  }
}

DWORD besideRefusedWith = ERROR_SUCCESS;

HANDLE WINAPI NoFileBeside(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                           DWORD flags, HANDLE model) {
  if (disposition == CREATE_NEW) {
    SetLastError(besideRefusedWith);
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(name, access, share, security, disposition, flags, model);
}

// Only a folder that takes no new file has a file written in place where no
// new one can be made beside it. A full disk or a lost share ends the write
// with the file as it was: the write in place would work there, and a reader
// might find a part of the text.
TEST(WindowsHandOffFiles, OnlyALockedFolderHasTheFileWrittenInPlaceForWantOfANewOne) {
  const CallsReplaced restored;
  struct Case {
    const char* what;
    DWORD error;
    bool inPlace;
  };
  const Case cases[] = {
      {"a locked folder", ERROR_ACCESS_DENIED, true},
      {"a full disk", ERROR_DISK_FULL, false},
      {"a share gone", ERROR_NETNAME_DELETED, false},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const fs::path path = folder.Path() / "Settings.zv3";
    WriteFile(path, "earlier.txt");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    windowsCalls = WindowsCalls{};
    windowsCalls.CreateFileW = NoFileBeside;
    besideRefusedWith = c.error;

    EXPECT_EQ(WriteHandOffFile(InStudy(path), "pilot.txt"), c.inPlace) << c.what;
    EXPECT_EQ(ReadFile(path), c.inPlace ? "pilot.txt" : "earlier.txt") << c.what;
    EXPECT_EQ(LabAttributes(path), DWORD{FILE_ATTRIBUTE_HIDDEN}) << c.what;
    EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"Settings.zv3"}) << c.what << ": left beside it";
  }
}

// The owner a leftover has, as GetKernelObjectSecurity gives it.
PSID leftoversOwner = nullptr;

BOOL WINAPI OwnedByTheGivenOwner(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR descriptor, DWORD size,
                                 LPDWORD needed) {
  SECURITY_DESCRIPTOR absolute{};
  InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(&absolute, leftoversOwner, FALSE);
  DWORD length = size;
  const BOOL made = MakeSelfRelativeSD(&absolute, descriptor, &length);
  *needed = length;
  return made;
}

// The owner the token gives what the run makes: the Administrators group for
// an administrator's elevated run where the system is set so, the user
// otherwise.
PSID tokensOwner = nullptr;

BOOL WINAPI GivingTheTokensOwner(HANDLE token, TOKEN_INFORMATION_CLASS what, LPVOID information, DWORD size,
                                 PDWORD needed) {
  if (what != TokenOwner) return ::GetTokenInformation(token, what, information, size, needed);
  const DWORD sidSize = GetLengthSid(tokensOwner);
  *needed = sizeof(TOKEN_OWNER) + sidSize;
  if (size < *needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* owner = static_cast<TOKEN_OWNER*>(information);
  owner->Owner = static_cast<BYTE*>(information) + sizeof(TOKEN_OWNER);
  return CopySid(sidSize, owner->Owner, tokensOwner);
}

// A leftover an hour old that no run holds is removed where it is this
// account's: the account's own, or, for an elevated administrator, the
// Administrators group's, which the system makes the owner of that run's
// files. Where whose it is cannot be told, it stays.
TEST(WindowsHandOffFiles, ALeftoverIsRemovedOnlyWhereItIsKnownToBeThisAccounts) {
  const CallsReplaced restored;
  BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof administrators;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize));
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  std::vector<BYTE> user(256);
  DWORD userSize = 0;
  const BOOL read = ::GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &userSize);
  CloseHandle(token);
  ASSERT_TRUE(read);
  const PSID theUser = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool removed;
  };
  const Case cases[] = {
      {"the account's own", [] {}, true},
      {"the Administrators group's, the run elevated",
       [&] {
         leftoversOwner = administrators;
         tokensOwner = administrators;
         windowsCalls.GetKernelObjectSecurity = OwnedByTheGivenOwner;
         windowsCalls.GetTokenInformation = GivingTheTokensOwner;
       },
       true},
      {"the Administrators group's, the run not elevated",
       [&] {
         leftoversOwner = administrators;
         tokensOwner = theUser;
         windowsCalls.GetKernelObjectSecurity = OwnedByTheGivenOwner;
         windowsCalls.GetTokenInformation = GivingTheTokensOwner;
       },
       false},
      {"its owner unread",
       [] { windowsCalls.GetKernelObjectSecurity = AlwaysFailing<&WindowsCalls::GetKernelObjectSecurity>::Call; },
       false},
      {"its volume not saying whether it keeps owners",
       [] {
         windowsCalls.GetVolumeInformationByHandleW = AlwaysFailing<&WindowsCalls::GetVolumeInformationByHandleW>::Call;
       },
       false},
      {"the account's token unopened",
       [] { windowsCalls.OpenProcessToken = AlwaysFailing<&WindowsCalls::OpenProcessToken>::Call; }, false},
      {"the account's token unread",
       [] { windowsCalls.GetTokenInformation = AlwaysFailing<&WindowsCalls::GetTokenInformation>::Call; }, false},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const fs::path path = folder.Path() / "Settings.zv3";
    const fs::path left = folder.Path() / "Settings.zv3.4242-1.tmp";
    WriteFile(path, "earlier.txt");
    WriteFile(left, "x");
    ASSERT_TRUE(SetFileAttributesW(left.c_str(), FILE_ATTRIBUTE_HIDDEN));
    Written(left, 120);
    windowsCalls = WindowsCalls{};
    c.arrange();
    EXPECT_TRUE(WriteHandOffFile(InStudy(path), "pilot.txt")) << c.what;
    EXPECT_EQ(ReadFile(path), "pilot.txt") << c.what;
    EXPECT_NE(fs::exists(left), c.removed) << c.what;
  }
}

// A folder listing may show a file's times as they were a while before
// (FindFirstFileW's reference: only the file's handle is sure to be
// current). A run's file beside, made a moment ago under a name a leftover
// had, not held between its write and its replacement, may so be listed as
// written long ago: its own time spares it.
BOOL WINAPI ListedAsTwoHoursOld(WIN32_FIND_DATAW* found) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER time{};
  time.LowPart = now.dwLowDateTime;
  time.HighPart = now.dwHighDateTime;
  time.QuadPart -= 120ULL * 60 * 10000000;
  found->ftLastWriteTime = {time.LowPart, time.HighPart};
  return TRUE;
}

HANDLE WINAPI FindFirstListedLongAgo(LPCWSTR pattern, LPWIN32_FIND_DATAW found) {
  const HANDLE search = ::FindFirstFileW(pattern, found);
  if (search != INVALID_HANDLE_VALUE) ListedAsTwoHoursOld(found);
  return search;
}

BOOL WINAPI FindNextListedLongAgo(HANDLE search, LPWIN32_FIND_DATAW found) {
  return ::FindNextFileW(search, found) && ListedAsTwoHoursOld(found);
}

TEST(WindowsHandOffFiles, AFileBesideListedAsOldIsRemovedOnlyWhereItIsOld) {
  const CallsReplaced restored;
  for (const int minutesAgo : {5, 120}) {
    TempFolder folder;
    const fs::path path = folder.Path() / "Settings.zv3";
    const fs::path beside = folder.Path() / "Settings.zv3.4242-1.tmp";
    WriteFile(path, "earlier.txt");
    WriteFile(beside, "pilot.txt");
    ASSERT_TRUE(SetFileAttributesW(beside.c_str(), FILE_ATTRIBUTE_HIDDEN));
    Written(beside, minutesAgo);
    windowsCalls = WindowsCalls{};
    windowsCalls.FindFirstFileW = FindFirstListedLongAgo;
    windowsCalls.FindNextFileW = FindNextListedLongAgo;
    EXPECT_TRUE(WriteHandOffFile(InStudy(path), "demo.txt")) << minutesAgo << " minutes old";
    EXPECT_NE(fs::exists(beside), minutesAgo > 60) << minutesAgo << " minutes old";
  }
}

// The file Windows reports as a link, as it reports a symbolic link or a
// junction: with the reparse-point attribute.
std::wstring reportedAsALink;

DWORD WINAPI ReportingALink(LPCWSTR name) {
  const DWORD attributes = ::GetFileAttributesW(name);
  if (attributes == INVALID_FILE_ATTRIBUTES || reportedAsALink != name) return attributes;
  return attributes | FILE_ATTRIBUTE_REPARSE_POINT;
}

// Two studies that share one Settings.zv3 through a symbolic link: the write
// goes through the link to the file it names, and the link stays, never
// replaced by a file of its own. Wine's CreateSymbolicLinkW makes no link,
// so the table reports the file as Windows reports a link, and a reader
// holding the file the link names finds the new text in it.
TEST(WindowsHandOffFiles, AFileThatIsALinkIsWrittenThroughIt) {
  const CallsReplaced restored;
  TempFolder folder;
  const fs::path path = folder.Path() / "Settings.zv3";
  WriteFile(path, "earlier.txt");
  const HANDLE named = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(named, INVALID_HANDLE_VALUE);
  reportedAsALink = path.wstring();
  windowsCalls.GetFileAttributesW = ReportingALink;

  const bool written = WriteHandOffFile(InStudy(path), "pilot.txt");
  char text[64] = {};
  DWORD got = 0;
  const bool read = ::ReadFile(named, text, sizeof text, &got, nullptr);
  CloseHandle(named);
  EXPECT_TRUE(written);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(text, got), "pilot.txt") << "the link was replaced by a file of its own";
  EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"Settings.zv3"}) << "left beside it";
}

// A scanner opens the old file the moment it goes to its backup name, not
// sharing its delete, and holds it a while: the write waits for it to let go,
// then removes the old file. One that holds it longer than a write waits
// leaves it there, hidden, to the next write an hour on.
int deletesRefused = 0;  // -1: all

BOOL WINAPI DeleteRefusedByAScanner(LPCWSTR name) {
  if (deletesRefused == 0) return ::DeleteFileW(name);
  if (deletesRefused > 0) --deletesRefused;
  SetLastError(ERROR_SHARING_VIOLATION);
  return FALSE;
}

TEST(WindowsHandOffFiles, TheOldFileHeldUnderItsBackupNameGoesOnceLetGoOrStaysHidden) {
  const CallsReplaced restored;
  for (const int heldFor : {3, -1}) {
    const std::string what = heldFor > 0 ? "held a moment" : "held for good";
    TempFolder folder;
    const fs::path path = folder.Path() / "Settings.zv3";
    WriteFile(path, "earlier.txt");
    windowsCalls = WindowsCalls{};
    windowsCalls.DeleteFileW = DeleteRefusedByAScanner;
    windowsCalls.Sleep = NoWait;
    deletesRefused = heldFor;

    EXPECT_TRUE(WriteHandOffFile(InStudy(path), "pilot.txt")) << what;
    EXPECT_EQ(ReadFile(path), "pilot.txt") << what;
    std::set<std::string> beside = FilesIn(folder.Path());
    beside.erase("Settings.zv3");
    if (heldFor > 0) {
      EXPECT_TRUE(beside.empty()) << what << ": the old file left beside it";
      continue;
    }
    ASSERT_EQ(beside.size(), 1U) << what;
    const fs::path old = folder.Path() / *beside.begin();
    EXPECT_EQ(ReadFile(old), "earlier.txt") << what;
    EXPECT_NE(GetFileAttributesW(old.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0U) << what << ": the old file shows";
    windowsCalls = WindowsCalls{};
    Written(old, 120);
    EXPECT_TRUE(WriteHandOffFile(InStudy(path), "demo.txt")) << what;
    EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"Settings.zv3"}) << what << ", an hour on";
  }
}

// What shows beside the file while the write waits to try again: a file
// beside with the new text that is not hidden.
struct WhileWaiting {
  fs::path folder;
  int waits = 0;
  std::set<std::string> shown;
} whileWaiting;

void WINAPI LookingWhileItWaits(DWORD) {
  ++whileWaiting.waits;
  for (const auto& entry : fs::directory_iterator(whileWaiting.folder)) {
    const std::string name = entry.path().filename().u8string();
    if (name != "Settings.zv3" && ReadFile(entry.path()) == "pilot.txt" &&
        !(GetFileAttributesW(entry.path().c_str()) & FILE_ATTRIBUTE_HIDDEN))
      whileWaiting.shown.insert(name);
  }
}

// Windows's call may give the new file the old one's attributes before it
// fails: a run killed while it waits to try again leaves no new file that
// shows beside a plain one.
TEST_P(WindowsReplaceFile, ARunKilledWhileItWaitsLeavesNoNewFileThatShows) {
  const CallsReplaced restored;
  TempFolder folder;
  const fs::path path = folder.Path() / "Settings.zv3";
  WriteFile(path, "earlier.txt");
  staged = {&GetParam(), 1, {}};
  windowsCalls.ReplaceFileW = FailingPartWay;
  windowsCalls.Sleep = LookingWhileItWaits;
  whileWaiting = {folder.Path(), 0, {}};

  EXPECT_TRUE(WriteHandOffFile(InStudy(path), "pilot.txt"));
  EXPECT_GT(whileWaiting.waits, 0) << "the write never waited";
  std::string names;
  for (const std::string& name : whileWaiting.shown) names += " [" + name + "]";
  EXPECT_TRUE(whileWaiting.shown.empty()) << "shown beside the file while the write waited:" << names;
}

// Whatever a handle wrote is flushed before the handle closes, and a file's
// move to its name is written through: the write says done only once its
// bytes and its name are on the disk, and a file beside has its whole text
// on the disk before it takes the old one's place.
struct OnTheDisk {
  std::set<HANDLE> unflushed;
  std::vector<std::string> lost;
} onTheDisk;

BOOL WINAPI WriteNotYetFlushed(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD wrote, LPOVERLAPPED overlapped) {
  const BOOL done = ::WriteFile(file, bytes, size, wrote, overlapped);
  if (done && wrote && *wrote > 0) onTheDisk.unflushed.insert(file);
  return done;
}

BOOL WINAPI FlushToTheDisk(HANDLE file) {
  const BOOL done = ::FlushFileBuffers(file);
  if (done) onTheDisk.unflushed.erase(file);
  return done;
}

BOOL WINAPI CloseFlushed(HANDLE handle) {
  if (onTheDisk.unflushed.erase(handle) > 0) onTheDisk.lost.push_back("a file closed with bytes not flushed");
  return ::CloseHandle(handle);
}

BOOL WINAPI MoveWrittenThrough(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (!(flags & MOVEFILE_WRITE_THROUGH)) onTheDisk.lost.push_back("a move not written through");
  return ::MoveFileExW(from, to, flags);
}

TEST(WindowsHandOffCalls, AWriteIsDoneOnlyOnceItsBytesAreOnTheDisk) {
  const CallsReplaced restored;
  for (const Layout& layout : kLayouts) {
    LaidOut study(layout);
    study.LayOut();
    windowsCalls.WriteFile = WriteNotYetFlushed;
    windowsCalls.FlushFileBuffers = FlushToTheDisk;
    windowsCalls.CloseHandle = CloseFlushed;
    windowsCalls.MoveFileExW = MoveWrittenThrough;
    onTheDisk = {};
    EXPECT_TRUE(WriteHandOffFile(InStudy(study.File()), layout.after)) << layout.what;
    study.ExpectPromisesKept(true, layout.what);
    for (const std::string& lost : onTheDisk.lost) ADD_FAILURE() << layout.what << ": " << lost;
  }
}

// A settings file open in a spreadsheet, which holds it for writing and lets
// others read it, is read; so is the Subject.zv3 a command-line run passes
// on, while another run writes it in place.
TEST(WindowsHandOffFiles, FilesOthersHoldForWritingAreRead) {
  TempFolder root;
  const std::string programFolder = root.Slashed() + "lab study\\";
  const fs::path settings = fs::path(programFolder) / "ZVData" / "settings";
  WriteFile(settings / "demo.txt", "title,Demo\r\nstart page,intro.htm\r\n");
  WriteFile(settings / "Subject.zv3", "S-07");
  const HANDLE spreadsheet = CreateFileW((settings / "demo.txt").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE anotherRun = CreateFileW((settings / "Subject.zv3").c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(spreadsheet, INVALID_HANDLE_VALUE);
  ASSERT_NE(anotherRun, INVALID_HANDLE_VALUE);
  fw::scripted::CurrentSession() = fw::scripted::Session{};
  CLauncherApp app;
  const int status = RunApp(app, {programFolder + "study-launcher.exe", "demo.txt"});
  CloseHandle(spreadsheet);
  CloseHandle(anotherRun);
  const fw::scripted::Session& run = fw::scripted::CurrentSession();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(run.messageBoxes.empty()) << run.messageBoxes.front().caption;
  EXPECT_EQ(run.shellOpens.size(), 1U);
  EXPECT_NE(ReadFile(settings / "StudyRun.js").find("\"subject\": \"S-07\""), std::string::npos)
      << ReadFile(settings / "StudyRun.js");
}

// A file written in place is written while others hold it as long as they
// let it be written: a page the browser has open, sharing reading and writing
// but not its delete, and a program that syncs the folder, holding the file
// to move or remove it and sharing everything.
TEST(WindowsHandOffCalls, AFileWrittenInPlaceIsWrittenWhileOthersHoldIt) {
  const CallsReplaced restored;
  struct Holder {
    const char* what;
    DWORD access;
    DWORD share;
  };
  const Holder holders[] = {
      {"a page", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE},
      {"a program that syncs the folder", GENERIC_READ | DELETE,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
  };
  for (const Holder& holder : holders) {
    for (const Layout& layout : kLayouts) {
      if (!layout.secondName && !layout.lockedFolder) continue;  // replaced whole once let go
      const std::string what = std::string(layout.what) + ", held by " + holder.what;
      LaidOut study(layout);
      study.LayOut();
      const HANDLE held = CreateFileW(study.File().c_str(), holder.access, holder.share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE) << what;
      const bool written = WriteHandOffFile(InStudy(study.File()), layout.after);
      CloseHandle(held);
      EXPECT_TRUE(written) << what;
      study.ExpectPromisesKept(written, what);
    }
  }
}

// The file whose information Windows gives as a link's, known by its index:
// a symbolic link or a junction, which Wine cannot make.
struct LinkedIndex {
  DWORD high = 0;
  DWORD low = 0;
} reportedLink;

BOOL WINAPI GivingALinksInformation(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) {
  if (!::GetFileInformationByHandle(file, information)) return FALSE;
  if (information->nFileIndexHigh == reportedLink.high && information->nFileIndexLow == reportedLink.low)
    information->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  return TRUE;
}

// Named as a killed run's file beside, and hours old, but no run's own: a
// name of a file that has another name too, and a link, which no run makes.
// Both stay; a killed run's own file beside them goes.
TEST(WindowsHandOffFiles, ANameBesideThatIsNoRunsOwnFileStays) {
  const CallsReplaced restored;
  TempFolder folder;
  const fs::path path = folder.Path() / "Settings.zv3";
  const fs::path killedRuns = folder.Path() / "Settings.zv3.4242-1.tmp";
  const fs::path secondName = folder.Path() / "Settings.zv3.4242-2.tmp";
  const fs::path link = folder.Path() / "Settings.zv3.4242-3.tmp";
  WriteFile(path, "earlier.txt");
  WriteFile(folder.Path() / "kept elsewhere", "the lab's");
  ASSERT_TRUE(CreateHardLinkW(secondName.c_str(), (folder.Path() / "kept elsewhere").c_str(), nullptr));
  for (const fs::path& left : {killedRuns, link}) WriteFile(left, "x");
  for (const fs::path& left : {killedRuns, secondName, link}) Written(left, 120);
  const HANDLE linked = CreateFileW(link.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(linked, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION information{};
  ASSERT_TRUE(::GetFileInformationByHandle(linked, &information));
  CloseHandle(linked);
  reportedLink = {information.nFileIndexHigh, information.nFileIndexLow};
  windowsCalls.GetFileInformationByHandle = GivingALinksInformation;

  ASSERT_TRUE(WriteHandOffFile(InStudy(path), "pilot.txt"));
  EXPECT_FALSE(fs::exists(killedRuns)) << "a killed run's own file beside";
  EXPECT_TRUE(fs::exists(secondName)) << "a name of a file with another name";
  EXPECT_TRUE(fs::exists(link)) << "a link";
}

// Another computer that shares the folder runs the launcher under the same
// process id: its files beside lie under the names this run would give its
// own. Taken at the first file this run makes beside: the name given (0), or
// those after it.
struct AnotherComputersRun {
  std::vector<int> taken;
  std::vector<fs::path> made;
} anotherComputersRun;

HANDLE WINAPI BesideAnotherComputersRun(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                        DWORD disposition, DWORD flags, HANDLE model) {
  const std::wstring given = name;
  const std::size_t dash = given.rfind(L'-');
  if (disposition == CREATE_NEW && anotherComputersRun.made.empty() && dash != std::wstring::npos) {
    const unsigned long count = std::wcstoul(given.c_str() + dash + 1, nullptr, 10);
    for (const int after : anotherComputersRun.taken) {
      const fs::path its = given.substr(0, dash + 1) + std::to_wstring(count + after) + L".tmp";
      WriteFile(its, "another computer's run");
      SetFileAttributesW(its.c_str(), FILE_ATTRIBUTE_HIDDEN);
      anotherComputersRun.made.push_back(its);
    }
  }
  return ::CreateFileW(name, access, share, security, disposition, flags, model);
}

// This run writes under names of its own, whether the name of its new file
// or of the old one's backup is taken, and leaves the other's files as they
// were.
TEST(WindowsHandOffFiles, NamesBesideThatAnotherRunOfTheSameProcessIdHoldsAreNotTaken) {
  const CallsReplaced restored;
  struct Case {
    const char* what;
    std::vector<int> taken;
  };
  const Case cases[] = {{"its new file's name", {0}}, {"the names after it", {1, 2, 3}}};
  for (const Case& c : cases) {
    TempFolder folder;
    const fs::path path = folder.Path() / "Settings.zv3";
    WriteFile(path, "earlier.txt");
    windowsCalls = WindowsCalls{};
    windowsCalls.CreateFileW = BesideAnotherComputersRun;
    anotherComputersRun = {c.taken, {}};

    EXPECT_TRUE(WriteHandOffFile(InStudy(path), "pilot.txt")) << c.what;
    EXPECT_EQ(ReadFile(path), "pilot.txt") << c.what;
    ASSERT_EQ(anotherComputersRun.made.size(), c.taken.size()) << c.what;
    std::set<std::string> expected = {"Settings.zv3"};
    for (const fs::path& its : anotherComputersRun.made) {
      expected.insert(its.filename().u8string());
      EXPECT_EQ(ReadFile(its), "another computer's run") << c.what << ": " << its.filename().u8string();
    }
    EXPECT_EQ(FilesIn(folder.Path()), expected) << c.what;
  }
}

// The calls of a write in place that fail, by their turn among calls of
// their kind: the first cut to length (a reader mapping the file refuses to
// have it shortened), and the write of the old text that follows.
struct InPlaceFailing {
  int cuts = 0;
  int writes = 0;
} inPlaceFailing;

BOOL WINAPI FirstCutRefused(HANDLE file) {
  if (++inPlaceFailing.cuts > 1) return ::SetEndOfFile(file);
  SetLastError(ERROR_USER_MAPPED_FILE);
  return FALSE;
}

BOOL WINAPI SecondWriteFailing(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD wrote, LPOVERLAPPED overlapped) {
  if (++inPlaceFailing.writes != 2) return ::WriteFile(file, bytes, size, wrote, overlapped);
  SetLastError(ERROR_NETNAME_DELETED);
  return FALSE;
}

// A write in place that fails part way, whose first putting back of the old
// text fails too, as a share that drops a moment does: the old text is put
// back all the same, under every name.
TEST(WindowsHandOffFiles, PuttingTheOldTextBackIsTriedAgain) {
  const CallsReplaced restored;
  TempFolder folder;
  const fs::path path = folder.Path() / "Settings.zv3";
  const std::string old = "settings-a-longer-text.txt";
  WriteFile(path, old);
  ASSERT_TRUE(CreateHardLinkW((folder.Path() / "last-settings").c_str(), path.c_str(), nullptr));
  windowsCalls.SetEndOfFile = FirstCutRefused;
  windowsCalls.WriteFile = SecondWriteFailing;
  windowsCalls.Sleep = NoWait;
  inPlaceFailing = {};

  EXPECT_FALSE(WriteHandOffFile(InStudy(path), "s.txt"));
  EXPECT_GE(inPlaceFailing.writes, 2) << "the old text was never put back";
  EXPECT_EQ(ReadFile(path), old);
  EXPECT_EQ(ReadFile(folder.Path() / "last-settings"), old);
  EXPECT_EQ(FilesIn(folder.Path()), (std::set<std::string>{"Settings.zv3", "last-settings"})) << "left beside it";
}

// A read may give fewer bytes than asked before the file's end (ReadFile's
// reference says only that none means the end), as a network redirector or
// a filter may split it.
BOOL WINAPI ReadingSixteenBytesAtMost(HANDLE file, LPVOID into, DWORD size, LPDWORD got, LPOVERLAPPED overlapped) {
  return ::ReadFile(file, into, size < 16 ? size : 16, got, overlapped);
}

// A command-line run whose reads come in short pieces finds the start page
// after the first piece, and passes the whole Subject.zv3 on.
TEST(WindowsHandOffFiles, ReadsThatGiveShortPiecesReadTheWholeFile) {
  const CallsReplaced restored;
  TempFolder root;
  const std::string programFolder = root.Slashed() + "lab study\\";
  const fs::path settings = fs::path(programFolder) / "ZVData" / "settings";
  WriteFile(settings / "demo.txt", "title,A demo whose title runs past a piece\r\nstart page,intro.htm\r\n");
  WriteFile(settings / "Subject.zv3", "S-0123456789-abcdefghij");
  windowsCalls.ReadFile = ReadingSixteenBytesAtMost;
  fw::scripted::CurrentSession() = fw::scripted::Session{};
  CLauncherApp app;
  const int status = RunApp(app, {programFolder + "study-launcher.exe", "demo.txt"});
  const fw::scripted::Session& run = fw::scripted::CurrentSession();
  EXPECT_EQ(status, 0);
  ASSERT_EQ(run.shellOpens.size(), 1U);
  EXPECT_EQ(run.shellOpens[0].file, root.Url() + "lab%20study/ZVData/intro.htm");
  EXPECT_NE(ReadFile(settings / "StudyRun.js").find("\"subject\": \"S-0123456789-abcdefghij\""), std::string::npos)
      << ReadFile(settings / "StudyRun.js");
}

// A run killed in the instant of its replacement an hour or more before the
// next: its two files beside go, but only once the lab's attributes, which
// the old one keeps, are taken for the file the next run writes.
TEST(WindowsHandOffFiles, AKilledReplacementAnHourOldStillGivesTheLabsAttributes) {
  for (const DWORD attributes : {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}}) {
    const std::string what = "attributes " + std::to_string(attributes);
    TempFolder folder;
    const fs::path path = folder.Path() / "Settings.zv3";
    WriteFile(path, "earlier.txt");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes));
    {
      KilledWriter run(path, L"replacing");
      ASSERT_TRUE(run.Stopped()) << what << ": the run ended before its replacement";
    }
    ASSERT_FALSE(fs::exists(path)) << what;
    std::set<std::string> beside = FilesIn(folder.Path());
    ASSERT_EQ(beside.size(), 2U) << what << ": the old file and the new one beside";
    for (const std::string& name : beside) Written(folder.Path() / name, 120);

    ASSERT_TRUE(WriteHandOffFile(InStudy(path), "pilot.txt")) << what;
    EXPECT_EQ(ReadFile(path), "pilot.txt") << what;
    EXPECT_EQ(LabAttributes(path), attributes) << what;
    EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"Settings.zv3"}) << what << ": left beside it";
  }
}

// A file's access list as text, empty where it cannot be read.
std::wstring AccessList(const fs::path& path) {
  std::vector<BYTE> descriptor(4096);
  DWORD needed = 0;
  if (!GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(),
                        static_cast<DWORD>(descriptor.size()), &needed))
    return {};
  LPWSTR text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1,
                                                            DACL_SECURITY_INFORMATION, &text, nullptr))
    return {};
  const std::wstring list = text;
  LocalFree(text);
  return list;
}

// Windows's call gives the new file the old one's access list (its ReplaceFile
// reference); Wine's keeps the new file's. Once the staged failures are done,
// the stand-in does as Windows does.
BOOL WINAPI ReplacingAsWindowsKeepsSecurity(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                                            LPVOID exclude, LPVOID reserved) {
  if (staged.failures != 0) return FailingPartWay(replaced, replacement, backup, flags, exclude, reserved);
  std::vector<BYTE> descriptor(4096);
  DWORD needed = 0;
  if (GetFileSecurityW(replaced, DACL_SECURITY_INFORMATION, descriptor.data(), static_cast<DWORD>(descriptor.size()),
                       &needed))
    SetFileSecurityW(replacement, DACL_SECURITY_INFORMATION, descriptor.data());
  return ::ReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
}

// A lab that lets everyone change the file: once a reader lets go and the
// write goes on, the file keeps that access list, whatever the call that
// failed left, and is never a new file with an access list of its own.
TEST_P(WindowsReplaceFile, FailingOnceKeepsTheLabsAccessList) {
  const CallsReplaced restored;
  TempFolder folder;
  const fs::path path = folder.Path() / "Settings.zv3";
  WriteFile(path, "earlier.txt");
  PSECURITY_DESCRIPTOR everyone = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)(A;;FA;;;SY)", SDDL_REVISION_1,
                                                                   &everyone, nullptr));
  const BOOL set = SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, everyone);
  LocalFree(everyone);
  ASSERT_TRUE(set);
  const std::wstring labs = AccessList(path);
  ASSERT_FALSE(labs.empty());
  const fs::path aNewFile = folder.Path() / "a new file";
  WriteFile(aNewFile, "x");
  ASSERT_NE(AccessList(aNewFile), labs) << "a new file there has the lab's access list anyway";
  fs::remove(aNewFile);
  staged = {&GetParam(), 1, {}};
  windowsCalls.ReplaceFileW = ReplacingAsWindowsKeepsSecurity;
  windowsCalls.Sleep = NoWait;

  EXPECT_TRUE(WriteHandOffFile(InStudy(path), "pilot.txt"));
  EXPECT_EQ(ReadFile(path), "pilot.txt");
  EXPECT_EQ(AccessList(path), labs) << "the file lost the lab's access list";
}

// A scanner that opened the old file under its backup name refuses its move
// back, once.
int oldFileMovesRefused = 0;

BOOL WINAPI OldFileHeldByAScanner(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (oldFileMovesRefused > 0 && ReadFile(fs::path(from)) == "earlier.txt") {
    --oldFileMovesRefused;
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  return ::MoveFileExW(from, to, flags);
}

// A replacement that fails part way with the old file under its backup name,
// where a scanner holds it a moment: the new file takes the name, and the
// old one goes, leaving nothing beside.
TEST_P(WindowsReplaceFile, TheOldFileThatCannotGoBackGoesOnceTheNewOneIsInPlace) {
  const CallsReplaced restored;
  TempFolder folder;
  const fs::path path = folder.Path() / "Settings.zv3";
  WriteFile(path, "earlier.txt");
  staged = {&GetParam(), 1, {}};
  oldFileMovesRefused = 1;
  windowsCalls.ReplaceFileW = FailingPartWay;
  windowsCalls.MoveFileExW = OldFileHeldByAScanner;
  windowsCalls.Sleep = NoWait;

  EXPECT_TRUE(WriteHandOffFile(InStudy(path), "pilot.txt"));
  EXPECT_EQ(ReadFile(path), "pilot.txt");
  EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"Settings.zv3"}) << "left beside it";
}

}  // namespace
