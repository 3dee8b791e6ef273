// What a lab arranges for the hand-off files on a shared machine stays as it
// was after a run: links, owners, groups, modes, and a locked folder whose
// files stay writable; and no file put where one is read keeps the run
// waiting. Cases that need a second account run only as root, which can act
// as another account.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "study_data/study_data.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using study_data::FindStartPage;
using study_data::StartPageLookup;
using study_data::WriteHandOffFile;
using study_data::WriteStudyRunScript;
using test_support::InStudy;
using test_support::ReadFile;
using test_support::TempFolder;
using test_support::WriteFile;

// Accounts and a group that exist on no lab machine in particular; the system
// needs no entry for them to own files.
constexpr uid_t kOtherAccount = 64000;
constexpr uid_t kStudyAccount = 64001;
constexpr gid_t kLabGroup = 64100;

struct stat Status(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

mode_t Mode(const fs::path& path) { return Status(path).st_mode & 07777; }

void Own(const fs::path& path, uid_t owner, gid_t group) { ASSERT_EQ(lchown(path.c_str(), owner, group), 0) << path; }

// What runs in a process of its own, started.
pid_t Started(const std::function<bool()>& what) {
  const pid_t child = fork();
  if (child == 0) _exit(what() ? 0 : 1);
  return child;
}

// What the started process's function returned; nothing when that process
// was ended before it returned.
std::optional<bool> Returned(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status) == 0;
}

std::optional<bool> InAProcessOfItsOwn(const std::function<bool()>& what) { return Returned(Started(what)); }

// Makes this process the given account's, with the lab group as its only group.
bool Become(uid_t account) {
  const gid_t groups[] = {kLabGroup};
  return setgroups(1, groups) == 0 && setgid(kLabGroup) == 0 && setuid(account) == 0;
}

// Runs what as the given account and says whether it returned true.
bool RunAs(uid_t account, const std::function<bool()>& what) {
  return InAProcessOfItsOwn([&] { return Become(account) && what(); }) == true;
}

// Whether the started process has ended, leaving it to Returned.
bool HasEnded(pid_t child) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
}

// What returned; nothing when it had not returned after that many seconds.
std::optional<bool> WithinSeconds(const std::function<bool()>& what, unsigned seconds = 5) {
  return InAProcessOfItsOwn([&] {
    alarm(seconds);  // its signal ends the process
    return what();
  });
}

// A lock on the whole file, as a run writing it, or another program, holds
// it, for as long as the guard lives; this process's, so that the runs of
// the test's other processes meet it.
class HeldLock {
 public:
  explicit HeldLock(const fs::path& path) : m_file(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    EXPECT_EQ(fcntl(m_file, F_SETLK, &whole), 0) << path;
  }
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  int File() const { return m_file; }
  void Release() {
    if (m_file >= 0) close(m_file);
    m_file = -1;
  }

 private:
  int m_file;
};

// Gives the file this time of last change.
void Modified(const fs::path& path, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The umask for as long as the guard lives.
class Umask {
 public:
  explicit Umask(mode_t mask) : m_previous(umask(mask)) {}
  ~Umask() { umask(m_previous); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t m_previous;
};

std::size_t EntriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// Two study folders share their values through a link to a file of the lab's.
TEST(HandOffFileOnPosix, WritesThroughTheRunningAccountsLink) {
  TempFolder root;
  const fs::path settings = root.Path() / "study" / "ZVData" / "settings";
  const fs::path shared = root.Path() / "shared" / "set";
  WriteFile(shared, "earlier.txt");
  fs::create_directories(settings);
  fs::create_symlink("../../../shared/set", settings / "Settings.zv3");

  ASSERT_TRUE(WriteHandOffFile(InStudy(settings / "Settings.zv3"), "pilot.txt"));
  EXPECT_TRUE(fs::is_symlink(settings / "Settings.zv3"));
  EXPECT_EQ(ReadFile(shared), "pilot.txt");
  EXPECT_EQ(EntriesIn(settings), 1U);
  EXPECT_EQ(EntriesIn(shared.parent_path()), 1U);
}

// Only the accounts a run trusts decide where it writes: the running account,
// root, and the owner of the program's folder. A folder or link of another
// account on the way from the program's folder is entered or followed only
// where no account but these could have put it in another's place; other
// members of a lab group may not redirect a run to the runner's private
// file through their link, their folder or their link to a folder, in a
// folder the group may write, sticky or not, or in a folder of their own.
// The run reads the subject's file for the pages by the same rule.
TEST(HandOffFileOnPosix, FollowsOnlyWhatTrustedAccountsPutInItsWay) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to own files as other accounts";
  constexpr uid_t kRunner = kStudyAccount;
  constexpr uid_t kMember = kOtherAccount;
  constexpr uid_t kProgramOwner = 64003;
  enum class Judged {
    LinkToPrivateFile,  // settings/Subject.zv3, to the runner's private file
    FolderOfItsOwn,     // settings, a folder with a subject file of its own
    LinkToFolder,       // settings, a link to such a folder elsewhere
  };
  struct Case {
    const char* why;
    Judged judged;
    uid_t owner;  // of what is judged
    uid_t folderOwner;
    mode_t folderMode;  // of the folder it lies in, of the lab group
    bool followed;
  };
  const Case cases[] = {
      {"the runner's link in a group folder", Judged::LinkToPrivateFile, kRunner, 0, 02775, true},
      {"root's link in a group folder", Judged::LinkToPrivateFile, 0, 0, 02775, true},
      {"the program owner's link in a group folder", Judged::LinkToPrivateFile, kProgramOwner, 0, 02775, true},
      {"a member's link in a group folder", Judged::LinkToPrivateFile, kMember, 0, 02775, false},
      {"a member's link in a sticky group folder", Judged::LinkToPrivateFile, kMember, 0, 03775, false},
      {"a member's link in its own folder", Judged::LinkToPrivateFile, kMember, kMember, 02775, false},
      {"a member's link in a folder only root writes", Judged::LinkToPrivateFile, kMember, 0, 0755, true},
      {"a member's link in a folder only the program owner writes", Judged::LinkToPrivateFile, kMember, kProgramOwner,
       0755, true},
      {"a member's folder in a group folder", Judged::FolderOfItsOwn, kMember, 0, 02775, false},
      {"a member's folder in a sticky group folder", Judged::FolderOfItsOwn, kMember, 0, 03775, false},
      {"a member's folder in a folder only root writes", Judged::FolderOfItsOwn, kMember, 0, 0755, true},
      {"a member's link to a folder in a group folder", Judged::LinkToFolder, kMember, 0, 02775, false},
      {"root's link to a folder in a group folder", Judged::LinkToFolder, 0, 0, 02775, true},
  };
  for (const Case& c : cases) {
    TempFolder root;
    const fs::path study = root.Path() / "study";
    const fs::path data = study / "ZVData";
    const fs::path settings = data / "settings";
    const fs::path privateFile = root.Path() / "private" / "notes";
    const fs::path elsewhere = root.Path() / "elsewhere";
    WriteFile(privateFile, "private");
    Own(privateFile.parent_path(), kRunner, kLabGroup);
    Own(privateFile, kRunner, kLabGroup);
    ASSERT_EQ(chmod(privateFile.parent_path().c_str(), 0700), 0);
    ASSERT_EQ(chmod(privateFile.c_str(), 0600), 0);
    fs::create_directories(data);
    Own(study, kProgramOwner, kLabGroup);

    // The folder the subject's file is reached in, with the files a run
    // writes there, each writable to the lab group.
    const auto settingsFolder = [&](const fs::path& folder, uid_t owner) {
      WriteFile(folder / "Subject.zv3", "S-earlier");
      WriteFile(folder / "StudyRun.js", "var studyRun = {};");
      for (const fs::path& path : {folder, folder / "Subject.zv3", folder / "StudyRun.js"}) {
        Own(path, owner, kLabGroup);
        ASSERT_EQ(chmod(path.c_str(), fs::is_directory(path) ? 02775 : 0664), 0);
      }
    };
    fs::path reached;  // what Subject.zv3 leads to
    fs::path folder;   // the folder that what is judged lies in
    if (c.judged == Judged::LinkToPrivateFile) {
      settingsFolder(settings, 0);
      fs::remove(settings / "Subject.zv3");
      fs::create_symlink(privateFile, settings / "Subject.zv3");
      Own(settings / "Subject.zv3", c.owner, kLabGroup);
      reached = privateFile;
      folder = settings;
    } else {
      const fs::path itsOwn = c.judged == Judged::FolderOfItsOwn ? settings : elsewhere;
      settingsFolder(itsOwn, c.owner);
      if (c.judged == Judged::LinkToFolder) {
        fs::create_symlink(elsewhere, settings);
        Own(settings, c.owner, kLabGroup);
      }
      reached = itsOwn / "Subject.zv3";
      folder = data;
    }
    Own(folder, c.folderOwner, kLabGroup);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    const std::string before = ReadFile(reached);

    const study_data::PathInStudy settingsInStudy = {study.string() + "/", "ZVData/settings/"};
    EXPECT_EQ(RunAs(kRunner, [&] { return WriteStudyRunScript(settingsInStudy, "demo.txt", std::nullopt); }),
              c.followed)
        << c.why;
    EXPECT_EQ(ReadFile(settings / "StudyRun.js").find(before) != std::string::npos, c.followed) << c.why;
    EXPECT_EQ(RunAs(kRunner, [&] { return WriteHandOffFile(settingsInStudy + "Subject.zv3", "S-01"); }), c.followed)
        << c.why;
    EXPECT_EQ(ReadFile(reached), c.followed ? "S-01" : before) << c.why;
    EXPECT_EQ(EntriesIn(reached.parent_path()), reached == privateFile ? 1U : 2U) << c.why;
  }
}

// What stands where a settings file or the subject hand-off file is read and
// is not a regular file is refused at once: a pipe with no writer would hold
// the run for good, a device could give bytes without end.
TEST(HandOffFileOnPosix, ReadsNeitherPipesNorDevices) {
  struct Case {
    const char* why;
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const auto pipe = [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); };
  const auto endless = [](const fs::path& path) { fs::create_symlink("/dev/zero", path); };
  const Case cases[] = {
      {"a settings file that is a pipe", "f.txt", pipe},
      {"a settings file that is a device", "f.txt", endless},
      {"a subject hand-off file that is a pipe", "Subject.zv3", pipe},
      {"a subject hand-off file that is a device", "Subject.zv3", endless},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    WriteFile(folder.Path() / "StudyRun.js", "var studyRun = {};");
    c.make(folder.Path() / c.name);
    const std::optional<bool> refused = WithinSeconds([&] {
      if (std::string(c.name) == "f.txt")
        return FindStartPage((folder.Path() / c.name).string()).finding == StartPageLookup::NotOpened;
      return !WriteStudyRunScript(InStudy(folder.Path().string() + "/"), "demo.txt", std::nullopt);
    });
    ASSERT_TRUE(refused.has_value()) << c.why << ": still reading after seconds";
    EXPECT_TRUE(*refused) << c.why;
    EXPECT_EQ(ReadFile(folder.Path() / "StudyRun.js"), "var studyRun = {};") << c.why;
  }
}

// A run killed between writing the file beside and putting it in place
// leaves that file; the next run removes the ones its account left long
// enough ago that no run, on this computer or another sharing the folder,
// can still be writing them, and nothing else. A run still writing holds a
// lock on its file, which may bear an old time all the same (a file
// server's clock an hour behind).
TEST(HandOffFileOnPosix, RemovesWhatKilledRunsLeftBesideAFile) {
  TempFolder folder;
  const fs::path path = folder.Path() / "Settings.zv3";
  WriteFile(path, "earlier.txt");
  const std::time_t now = std::time(nullptr);
  const std::time_t hoursAgo = now - 2 * 60 * 60;
  struct Left {
    const char* name;
    std::time_t modified;
    bool locked;
    bool removed;
  };
  const Left left[] = {
      {".Settings.zv3.4242-1.tmp", hoursAgo, false, true}, {".Settings.zv3.99-17.tmp", hoursAgo, false, true},
      {".Settings.zv3.4243-1.tmp", now, false, false},      // a run may be writing it
      {".Settings.zv3.4244-1.tmp", hoursAgo, true, false},  // a run is writing it
      {".Subject.zv3.4242-2.tmp", hoursAgo, false, false},  // another file's, left to its write
      {".Settings.zv3.notes.tmp", hoursAgo, false, false}, {".Settings.zv3.4242-1.tmp.bak", hoursAgo, false, false},
      {"Settings.zv3.4242-1.tmp", hoursAgo, false, false},
  };
  std::vector<std::unique_ptr<HeldLock>> locks;
  for (const Left& file : left) {
    WriteFile(folder.Path() / file.name, "x");
    Modified(folder.Path() / file.name, file.modified);
    if (file.locked) locks.push_back(std::make_unique<HeldLock>(folder.Path() / file.name));
  }
  EXPECT_EQ(InAProcessOfItsOwn([&] { return WriteHandOffFile(InStudy(path), "pilot.txt"); }), true);
  EXPECT_EQ(ReadFile(path), "pilot.txt");
  for (const Left& file : left) EXPECT_NE(fs::exists(folder.Path() / file.name), file.removed) << file.name;
}

// A killed run's file beside may have taken the old file's mode, or one
// its umask gave it, that denies its owner reading or writing: its
// account's later runs remove it all the same, and leave one that a run
// still holds.
TEST(HandOffFileOnPosix, RemovesItsOwnLeftoversWhateverTheirMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as another account";
  struct Left {
    const char* name;
    mode_t mode;
    bool locked;
    bool removed;
  };
  const Left left[] = {
      {".Settings.zv3.4242-1.tmp", 0600, false, true}, {".Settings.zv3.4242-2.tmp", 0200, false, true},
      {".Settings.zv3.4242-3.tmp", 0222, false, true}, {".Settings.zv3.4242-4.tmp", 0000, false, true},
      {".Settings.zv3.4242-5.tmp", 0200, true, false},  // a run's under a umask of 0477
  };
  TempFolder folder;
  const fs::path path = folder.Path() / "Settings.zv3";
  WriteFile(path, "earlier.txt");
  Own(folder.Path(), kStudyAccount, kLabGroup);
  Own(path, kStudyAccount, kLabGroup);
  std::vector<std::unique_ptr<HeldLock>> locks;
  for (const Left& file : left) {
    const fs::path leftover = folder.Path() / file.name;
    WriteFile(leftover, "x");
    if (file.locked) locks.push_back(std::make_unique<HeldLock>(leftover));
    Own(leftover, kStudyAccount, kLabGroup);
    ASSERT_EQ(chmod(leftover.c_str(), file.mode), 0);
    Modified(leftover, std::time(nullptr) - 2 * 60 * 60);
  }
  EXPECT_TRUE(RunAs(kStudyAccount, [&] { return WriteHandOffFile(InStudy(path), "pilot.txt"); }));
  EXPECT_EQ(ReadFile(path), "pilot.txt");
  for (const Left& file : left)
    EXPECT_NE(fs::exists(folder.Path() / file.name), file.removed) << file.name << ", mode " << std::oct << file.mode;
}

// Another account's leftovers are its own to remove, and a folder that
// looks like one is not a leftover at all.
TEST(HandOffFileOnPosix, LeavesWhatIsNotTheRunnersOwnLeftover) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to own files as other accounts";
  TempFolder folder;
  const fs::path path = folder.Path() / "Settings.zv3";
  WriteFile(path, "earlier.txt");
  const fs::path others = folder.Path() / ".Settings.zv3.4242-1.tmp";
  const fs::path aFolder = folder.Path() / ".Settings.zv3.4242-2.tmp";
  WriteFile(others, "x");
  Own(others, kOtherAccount, kLabGroup);
  fs::create_directory(aFolder);
  const std::time_t hoursAgo = std::time(nullptr) - 2 * 60 * 60;
  for (const fs::path& left : {others, aFolder}) Modified(left, hoursAgo);

  ASSERT_TRUE(WriteHandOffFile(InStudy(path), "pilot.txt"));
  EXPECT_TRUE(fs::exists(others));
  EXPECT_TRUE(fs::is_directory(aFolder));
}

// A link whose target ends in "/" names a folder, as the system reads it,
// whether or not something is there: nothing is written or read through it.
TEST(HandOffFileOnPosix, ALinkToAFileAsAFolderLeadsNowhere) {
  for (const char* target : {"notes/", "notes//", "new/"}) {
    TempFolder folder;
    WriteFile(folder.Path() / "notes", "S-earlier");
    WriteFile(folder.Path() / "StudyRun.js", "var studyRun = {};");
    fs::create_symlink(target, folder.Path() / "Subject.zv3");

    EXPECT_FALSE(WriteStudyRunScript(InStudy(folder.Slashed()), "demo.txt", std::nullopt)) << target;
    EXPECT_EQ(ReadFile(folder.Path() / "StudyRun.js"), "var studyRun = {};") << target;
    EXPECT_FALSE(WriteHandOffFile(InStudy(folder.Path() / "Subject.zv3"), "S-01")) << target;
    EXPECT_EQ(ReadFile(folder.Path() / "notes"), "S-earlier") << target;
    EXPECT_EQ(EntriesIn(folder.Path()), 3U) << target;
  }
}

// A file keeps the mode the lab gave it whatever the runner's umask; a new
// file gets the mode a plain create gives it.
TEST(HandOffFileOnPosix, KeepsTheFilesModeWhateverTheUmask) {
  struct Case {
    mode_t umask;
    mode_t before;  // 0: no file yet
    mode_t after;
  };
  const Case cases[] = {
      {022, 0600, 0600},  // a private identifier stays private
      {077, 0664, 0664},  // a file shared by a lab group stays readable to it
      {002, 0640, 0640}, {022, 0, 0644}, {077, 0, 0600},
      {002, 0, 0664},  // a lab group's umask: the first run's file is the group's to write too
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const fs::path path = folder.Path() / "Subject.zv3";
    if (c.before != 0) {
      WriteFile(path, "S-earlier");
      ASSERT_EQ(chmod(path.c_str(), c.before), 0);
    }
    {
      const Umask mask(c.umask);
      ASSERT_TRUE(WriteHandOffFile(InStudy(path), "S-01"));
    }
    EXPECT_EQ(ReadFile(path), "S-01");
    EXPECT_EQ(Mode(path), c.after) << "umask " << std::oct << c.umask << ", mode before " << c.before;
    EXPECT_EQ(EntriesIn(folder.Path()), 1U);
  }
}

// Another account's run: the files keep their owner, group and mode, and a
// folder that takes no new file still has its writable files written.
TEST(HandOffFileOnPosix, AnotherAccountsRunKeepsOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as another account";
  struct Case {
    const char* why;
    mode_t folderMode;
    gid_t folderGroup;
    uid_t fileOwner;
    mode_t fileMode;
  };
  const Case cases[] = {
      {"a folder the lab group may write, a file of another member", 0775, kLabGroup, kOtherAccount, 0664},
      {"a locked folder, a file left writable to the study account", 0755, 0, kStudyAccount, 0600},
      {"a locked folder, a file writable to the lab group", 0755, 0, kOtherAccount, 0660},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const fs::path path = folder.Path() / "Subject.zv3";
    WriteFile(path, "S-earlier");
    Own(path, c.fileOwner, kLabGroup);
    ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
    Own(folder.Path(), 0, c.folderGroup);
    ASSERT_EQ(chmod(folder.Path().c_str(), c.folderMode), 0);

    EXPECT_TRUE(RunAs(kStudyAccount, [&] {
      const Umask mask(077);
      return WriteHandOffFile(InStudy(path), "S-01");
    })) << c.why;
    EXPECT_EQ(ReadFile(path), "S-01") << c.why;
    const struct stat after = Status(path);
    EXPECT_EQ(after.st_uid, c.fileOwner) << c.why;
    EXPECT_EQ(after.st_gid, kLabGroup) << c.why;
    EXPECT_EQ(after.st_mode & 07777, c.fileMode) << c.why;
    EXPECT_EQ(EntriesIn(folder.Path()), 1U) << c.why;
  }
}

// A file the running account may not write is refused, as an open for
// writing refuses it, and stays as it was; so does a folder with no file yet.
TEST(HandOffFileOnPosix, AnotherAccountsRunLeavesWhatItMayNotWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as another account";
  TempFolder folder;
  const fs::path path = folder.Path() / "Settings.zv3";
  WriteFile(path, "earlier.txt");
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);

  EXPECT_FALSE(RunAs(kStudyAccount, [&] { return WriteHandOffFile(InStudy(path), "pilot.txt"); }));
  EXPECT_EQ(ReadFile(path), "earlier.txt");
  EXPECT_EQ(Status(path).st_uid, 0U);

  ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
  EXPECT_FALSE(RunAs(kStudyAccount, [&] { return WriteHandOffFile(InStudy(folder.Path() / "Subject.zv3"), "S"); }));
  EXPECT_EQ(EntriesIn(folder.Path()), 1U);
}

// A file that must be written in place (here, it has a second name) but that
// the account may not read could not have its old text put back should the
// write fail part way; it is refused and left as it was.
TEST(HandOffFileOnPosix, AFileWrittenInPlaceMustBeReadable) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as another account";
  TempFolder folder;
  const fs::path path = folder.Path() / "Settings.zv3";
  WriteFile(path, "earlier.txt");
  fs::create_hard_link(path, folder.Path() / "last-settings");
  Own(path, kStudyAccount, kLabGroup);
  ASSERT_EQ(chmod(path.c_str(), 0200), 0);
  ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);

  EXPECT_FALSE(RunAs(kStudyAccount, [&] { return WriteHandOffFile(InStudy(path), "pilot.txt"); }));
  EXPECT_EQ(ReadFile(path), "earlier.txt");
  EXPECT_EQ(EntriesIn(folder.Path()), 2U);
}

// Set-user-ID and set-group-ID bits stay, whichever way the file is written:
// the system clears them when an ordinary account writes the file, so the
// mode comes after the last write.
TEST(HandOffFileOnPosix, KeepsSetUserAndSetGroupIdBits) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as another account";
  struct Case {
    mode_t mode;
    bool inPlace;  // the file has a second name
  };
  const Case cases[] = {{04644, false}, {02674, false}, {02664, false}, {04644, true}, {02674, true}, {02664, true}};
  for (const Case& c : cases) {
    TempFolder folder;
    const fs::path path = folder.Path() / "Settings.zv3";
    WriteFile(path, "earlier.txt");
    if (c.inPlace) fs::create_hard_link(path, folder.Path() / "last-settings");
    Own(path, kStudyAccount, kLabGroup);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);

    EXPECT_TRUE(RunAs(kStudyAccount, [&] { return WriteHandOffFile(InStudy(path), "pilot.txt"); }));
    std::ostringstream why;
    why << (c.inPlace ? "in place, mode " : "replaced whole, mode ") << std::oct << c.mode;
    EXPECT_EQ(ReadFile(path), "pilot.txt") << why.str();
    EXPECT_EQ(Mode(path), c.mode) << why.str() << " became " << std::oct << Mode(path);
    EXPECT_EQ(EntriesIn(folder.Path()), c.inPlace ? 2U : 1U) << why.str();
  }
}

// Runs that write a file in place take turns on its lock: a run waits while
// another run, or another program, holds it, and reads the old text only
// once it has the lock, so that no run finds that text changing under it.
// Here the holder writes while it holds the lock: the run's text comes last.
TEST(HandOffFileOnPosix, AWriteInPlaceWaitsItsTurn) {
  TempFolder folder;
  const fs::path path = folder.Path() / "Settings.zv3";
  WriteFile(path, "earlier-and-longer.txt");
  fs::create_hard_link(path, folder.Path() / "last-settings");
  HeldLock held(path);
  const pid_t run = Started([&] { return WriteHandOffFile(InStudy(path), "pilot.txt"); });
  // A run that took no turn is over long before this.
  for (int tenths = 0; tenths < 10 && !HasEnded(run); ++tenths) usleep(100 * 1000);
  ASSERT_EQ(pwrite(held.File(), "other.txt", 9, 0), 9);
  ASSERT_EQ(ftruncate(held.File(), 9), 0);
  held.Release();
  EXPECT_EQ(Returned(run), true);
  EXPECT_EQ(ReadFile(path), "pilot.txt");
  EXPECT_EQ(EntriesIn(folder.Path()), 2U);
}

// A run waits for a lock a few seconds at most; one that another program
// holds longer fails the run, as a file that cannot be written does, and
// the file stays as it was.
TEST(HandOffFileOnPosix, AWriteInPlaceWaitsForALockOnlySoLong) {
  TempFolder folder;
  const fs::path path = folder.Path() / "Settings.zv3";
  WriteFile(path, "earlier.txt");
  fs::create_hard_link(path, folder.Path() / "last-settings");
  const HeldLock held(path);
  const auto started = std::chrono::steady_clock::now();
  const std::optional<bool> written = WithinSeconds([&] { return WriteHandOffFile(InStudy(path), "pilot.txt"); }, 60);
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(written.has_value()) << "still waiting after a minute";
  EXPECT_FALSE(*written);
  EXPECT_GE(waited, std::chrono::seconds(2)) << "failed without waiting its turn";
  EXPECT_EQ(ReadFile(path), "earlier.txt");
}

// A lease another program holds on the file (a file server's, to cache
// it) is broken by the run's open; the run waits for the holder to let go,
// as it waits for a lock, rather than fail at once.
TEST(HandOffFileOnPosix, AWriteWaitsForALeaseToBeLetGo) {
  TempFolder folder;
  const fs::path path = folder.Path() / "Settings.zv3";
  WriteFile(path, "earlier.txt");
  int leased[2];
  ASSERT_EQ(pipe(leased), 0);
  const pid_t holder = Started([&] {
    signal(SIGIO, SIG_IGN);  // told that the run asks; lets go in a moment
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool taken = file >= 0 && fcntl(file, F_SETLEASE, F_RDLCK) == 0;
    if (write(leased[1], &taken, 1) != 1 || !taken) return false;
    usleep(300 * 1000);
    return fcntl(file, F_SETLEASE, F_UNLCK) == 0;
  });
  close(leased[1]);
  bool taken = false;
  ASSERT_EQ(read(leased[0], &taken, 1), 1);
  close(leased[0]);
  if (!taken) {
    Returned(holder);
    GTEST_SKIP() << "this file system gives no leases";
  }
  EXPECT_EQ(WithinSeconds([&] { return WriteHandOffFile(InStudy(path), "pilot.txt"); }, 60), true);
  EXPECT_EQ(Returned(holder), true);
  EXPECT_EQ(ReadFile(path), "pilot.txt");
}

// Many runs at once that all write a file in place, in a folder a lab
// locked (as another account, the files left writable to all) and on a file
// with a second name: none fails, and the file ends as one run's text.
TEST(HandOffFileOnPosix, RunsAtOnceThatWriteInPlaceAllWork) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as another account";
  constexpr int kRuns = 40;
  for (const bool locked : {true, false}) {
    for (int round = 0; round < 3; ++round) {
      const std::string why =
          std::string(locked ? "a locked folder" : "a second name") + ", round " + std::to_string(round);
      TempFolder folder;
      const fs::path path = folder.Path() / "Settings.zv3";
      WriteFile(path, std::string(160, 'o'));
      if (locked) {
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
      } else {
        fs::create_hard_link(path, folder.Path() / "last-settings");
      }
      int start[2];
      ASSERT_EQ(pipe(start), 0);
      std::set<std::string> texts;
      std::vector<pid_t> runs;
      for (int run = 0; run < kRuns; ++run) {
        // Texts of many lengths, so that a run reading while another writes
        // would see the size change.
        const std::string text =
            "run-" + std::to_string(run) + std::string(static_cast<std::size_t>(run * 37 % 150), 'x');
        texts.insert(text);
        runs.push_back(Started([&] {
          close(start[1]);
          char go = 0;
          return read(start[0], &go, 1) == 0 && (!locked || Become(kStudyAccount)) &&
                 WriteHandOffFile(InStudy(path), text);
        }));
      }
      close(start[0]);
      close(start[1]);  // all go at once
      int failed = 0;
      for (const pid_t run : runs) failed += Returned(run) == true ? 0 : 1;
      EXPECT_EQ(failed, 0) << why;
      EXPECT_EQ(texts.count(ReadFile(path)), 1U) << why << ": " << ReadFile(path);
      EXPECT_EQ(EntriesIn(folder.Path()), locked ? 1U : 2U) << why;
    }
  }
}

}  // namespace
