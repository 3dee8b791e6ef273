#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "files_beside.h"
#include "posix_files.h"
#include "system.h"

namespace study_data::system {

namespace fs = std::filesystem;

const char kPathSeparator = '/';
const char* const kPathSeparators = "/";

namespace {

// The most links followed on the way to a file, as the kernel allows.
constexpr int kMostLinks = 40;

// The most of an old file kept in memory, to put back should writing in place fail.
constexpr off_t kMostBytesKept = 16 << 20;

// How long a run waits for another run, or another program, that holds the
// file (a lock on it, or a lease), and how often it looks.
constexpr std::chrono::milliseconds kTurnWait{5000};
constexpr std::chrono::milliseconds kTurnPoll{10};

// A file descriptor, closed when it goes out of scope unless closed before.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : m_descriptor(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    Reset(other.Release());
    return *this;
  }

  void Reset(int descriptor) {
    Close();
    m_descriptor = descriptor;
  }
  bool Valid() const { return m_descriptor >= 0; }
  int Get() const { return m_descriptor; }
  int Release() { return std::exchange(m_descriptor, -1); }
  // A file system may report a failed write only here.
  bool Close() {
    const int descriptor = std::exchange(m_descriptor, -1);
    return descriptor < 0 || close(descriptor) == 0;
  }

 private:
  int m_descriptor;
};

bool WriteAll(int descriptor, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = pwrite(descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Where a path leads: the folder its last name lies in, open, so that every
// later call acts on that folder whatever is renamed meanwhile, and that
// name, which is no link.
struct Place {
  Descriptor folder{-1};
  std::string name;
};

// The accounts a run trusts to decide where it writes: its own, root, and
// the owner of the program's folder, who could have put any program there.
class Trust {
 public:
  explicit Trust(uid_t programFolderOwner) : m_programFolderOwner(programFolderOwner) {}

  // Another account could plant a folder or a link where a run passes, to
  // have it write or read a file of that account's choosing; so one leads a
  // run on only when a trusted account made it, or when it lies in a folder
  // where no other account could have put it in another's place: a trusted
  // account's that grants no one else writing (an ACL's grants show in the
  // group's bits). A sticky folder is not enough, as another account could
  // have put its entry there before the lab's.
  bool MayLeadOn(const struct stat& folder, const struct stat& entry) const {
    return Trusts(entry.st_uid) || (Trusts(folder.st_uid) && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0);
  }

 private:
  bool Trusts(uid_t account) const { return account == 0 || account == geteuid() || account == m_programFolderOwner; }
  uid_t m_programFolderOwner;
};

// The next name of a path, taken off the front of what is left of it, which
// then starts at the "/" after that name, if any.
struct NextName {
  std::string name;
  bool last = false;      // nothing but slashes follows
  bool asFolder = false;  // a slash follows, so it must name a folder
};

std::optional<NextName> TakeNextName(std::string& rest) {
  const std::size_t from = rest.find_first_not_of('/');
  if (from == std::string::npos) return std::nullopt;
  const std::size_t to = rest.find('/', from);
  NextName next;
  next.name = rest.substr(from, to - from);
  rest.erase(0, to == std::string::npos ? rest.size() : to);
  next.last = rest.find_first_not_of('/') == std::string::npos;
  next.asFolder = !rest.empty();
  return next;
}

// Walks a path in the study one name at a time, as the kernel does, each
// folder and link held to the trust above: a name is opened once as an entry,
// without being followed, and judged by that entry (a link's owner and
// target, a folder's owner), never by the name again. The program's folder is found
// as the system finds it, as it found the program. Nothing, with errno, when
// the path leads nowhere or through what may not lead a run on.
std::optional<Place> Reach(const PathInStudy& path) {
  const std::string start = path.programFolder.empty() ? "." : path.programFolder;
  Descriptor at(OpenFolder(start.c_str()));
  struct stat folder {};
  if (!at.Valid() || !StatusOfEntry(at.Get(), folder)) return std::nullopt;
  const Trust trust(folder.st_uid);
  std::string rest = path.inside;
  for (int links = 0;;) {
    const std::optional<NextName> next = TakeNextName(rest);
    if (!next) {  // a folder, not a file
      errno = EISDIR;
      return std::nullopt;
    }
    if (next->name == ".") continue;

    Descriptor entry(OpenEntry(at.Get(), next->name.c_str()));
    struct stat status {};
    if (!entry.Valid()) {
      if (!next->last || errno != ENOENT) return std::nullopt;
      if (!next->asFolder) return Place{std::move(at), next->name};  // a file yet to be made
      errno = EISDIR;
      return std::nullopt;
    }
    if (!StatusOfEntry(entry.Get(), status)) return std::nullopt;
    const bool leadsOn = S_ISLNK(status.st_mode) || (S_ISDIR(status.st_mode) && !next->last);
    // ".." leads back to the folder that holds this one, which no account plants.
    if (leadsOn && next->name != ".." && !trust.MayLeadOn(folder, status)) {
      errno = EACCES;
      return std::nullopt;
    }
    if (S_ISLNK(status.st_mode)) {
      if (++links > kMostLinks) {
        errno = ELOOP;
        return std::nullopt;
      }
      const std::optional<std::string> target = TargetOfLink(entry.Get());
      if (!target) return std::nullopt;
      rest = *target + rest;  // what is left after the link, from its "/" on
      if (target->front() == '/') {
        at.Reset(OpenEntry(AT_FDCWD, "/"));
        if (!at.Valid() || !StatusOfEntry(at.Get(), folder)) return std::nullopt;
      }
    } else if (next->last) {
      if (!next->asFolder) return Place{std::move(at), next->name};
      errno = S_ISDIR(status.st_mode) ? EISDIR : ENOTDIR;
      return std::nullopt;
    } else if (S_ISDIR(status.st_mode)) {
      at = std::move(entry);
      folder = status;
    } else {
      errno = ENOTDIR;
      return std::nullopt;
    }
  }
}

// Files beside a file are named "." + its name + "." + process id + "-" + a
// count + ".tmp": a dot name, hidden as the hand-off files' readers never
// look for it.
std::string BesideStem(const std::string& name) { return "." + name + "."; }

// Whether a run may still be writing the file beside that the status is
// of: a run holds a lock on its file beside while it lives. The lock is
// asked through a descriptor for reading, else for writing, as a leftover
// may have taken an old file's mode, or a umask's, that lacks either. One
// that its account may open in neither way cannot be asked, and is taken for
// abandoned: a run's own is one it may write, but for a umask that denies
// the owner writing, and the worst its removal does is fail such a run
// whose clock is off by an hour.
bool MayBeWritten(int folder, const std::string& name, const struct stat& status) {
  constexpr int kFlags = O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  bool exclusive = false;
  Descriptor left(openat(folder, name.c_str(), O_RDONLY | kFlags));
  if (!left.Valid() && errno == EACCES) {
    exclusive = true;
    left.Reset(openat(folder, name.c_str(), O_WRONLY | kFlags));
  }
  if (!left.Valid()) return errno != EACCES;
  struct stat opened {};
  // Another file may have taken the name meanwhile.
  if (fstat(left.Get(), &opened) != 0 || opened.st_dev != status.st_dev || opened.st_ino != status.st_ino) return true;
  return TryToLock(left.Get(), exclusive) != Lock::Taken;
}

// A run killed between writing the file beside and putting it in place
// leaves it behind; the next run that writes the file removes those of its
// own account that no run can still be writing: a run holds a lock on its
// file beside while it lives, and its clock or its file server's may be off
// by an hour. Nothing here may stop the run, so failures are passed over.
void RemoveAbandonedFilesBeside(const Place& place) {
  const int folder = place.folder.Get();
  const std::string stem = BesideStem(place.name);
  Descriptor listed(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(listed.Valid() ? fdopendir(listed.Get()) : nullptr, closedir);
  if (!entries) return;
  listed.Release();
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = readdir(entries.get())) {
    const std::string name = entry->d_name;
    struct stat status {};
    if (!IsNameBeside(name, stem) || fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(status.st_mode) && status.st_uid == geteuid() && now - status.st_mtime > kAbandonedAfterSeconds &&
        !MayBeWritten(folder, name, status))
      unlinkat(folder, name.c_str(), 0);
  }
}

// A new file beside another, removed again unless it was put in that one's
// place. It is locked while it lives, so that no other run takes it for a
// leftover.
class FileBeside {
 public:
  // mode: of the new file until it takes the old one's.
  FileBeside(const Place& place, mode_t mode) : m_folder(place.folder.Get()) {
    static unsigned made = 0;
    const std::string stem = BesideStem(place.name) + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 100 && !m_file.Valid(); ++attempt) {
      m_name = stem + std::to_string(++made) + ".tmp";
      m_file.Reset(openat(m_folder, m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
      if (!m_file.Valid() && errno != EEXIST) break;
    }
    m_error = m_file.Valid() ? 0 : errno;
    // The lock belongs to the open file, and a second descriptor of it keeps
    // it past the close that reports how the writing went.
    if (m_file.Valid()) m_lock.Reset(dup(m_file.Get()));
    if (m_lock.Valid()) TryToLock(m_lock.Get(), true);
  }
  ~FileBeside() {
    m_file.Close();
    if (!m_moved && m_error == 0) unlinkat(m_folder, m_name.c_str(), 0);  // only what it made
  }
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;

  Descriptor& File() { return m_file; }
  // Why the file could not be made.
  int Error() const { return m_error; }

  // The owner, group, extended attributes (an ACL among them) and, last, the
  // mode of the file it is to replace, as far as this account may give them;
  // false when it may not give all of them. Until the mode, the file grants
  // no one what the old one denies: an ACL gives the mode's permissions of
  // the old file, and set-user-ID and set-group-ID bits come after the last
  // write, which would clear them.
  bool TakeWhatTheOldFileHas(int oldFile, const struct stat& old) {
    if (fchown(m_file.Get(), old.st_uid, old.st_gid) != 0 || !CopyExtendedAttributes(oldFile, m_file.Get()) ||
        fchmod(m_file.Get(), old.st_mode & 07777) != 0)
      return false;
    // A set-group-ID bit the account may not give is dropped without a word.
    struct stat now {};
    return fstat(m_file.Get(), &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           now.st_mode == old.st_mode;
  }

  bool MoveOver(const Place& place) {
    m_moved = m_file.Close() && renameat(m_folder, m_name.c_str(), m_folder, place.name.c_str()) == 0;
    return m_moved;
  }

 private:
  int m_folder;
  std::string m_name;
  Descriptor m_file{-1};
  Descriptor m_lock{-1};
  int m_error = 0;
  bool m_moved = false;
};

// A folder that takes no new file: a lab locked it, leaving its files writable.
bool IsRefusedByTheFolder(int error) { return error == EACCES || error == EPERM; }

enum class Replacement { Done, Failed, NotPossible };

// The file as it is, opened to be written.
struct OldFile {
  Descriptor file{-1};
  struct stat status {};
  bool readable = false;
};

// Replaces the file by a new one beside it, where that keeps what it was: not
// for a file with other names, which would keep the old bytes, nor where the
// folder takes no new file or the new one cannot have all the old one has.
// The new file is this account's alone until it takes the old one's mode.
Replacement ReplaceWhole(const Place& place, const std::string& bytes, const OldFile* old) {
  if (old && old->status.st_nlink > 1) return Replacement::NotPossible;
  // A file made where there was none gets the mode a plain create gives it.
  FileBeside replacement(place, old ? 0600 : 0666);
  if (!replacement.File().Valid())
    return IsRefusedByTheFolder(replacement.Error()) ? Replacement::NotPossible : Replacement::Failed;
  const int file = replacement.File().Get();
  if (!WriteAll(file, bytes)) return Replacement::Failed;
  if (old && !replacement.TakeWhatTheOldFileHas(old->file.Get(), old->status)) return Replacement::NotPossible;
  // The bytes reach the disk before the new file takes the old one's place.
  return (!old || fsync(file) == 0) && replacement.MoveOver(place) ? Replacement::Done : Replacement::Failed;
}

bool WriteAt(int file, const std::string& bytes) {
  return WriteAll(file, bytes) && ftruncate(file, static_cast<off_t>(bytes.size())) == 0 && fsync(file) == 0;
}

std::optional<std::string> ReadAll(int file, off_t size) {
  std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
  std::size_t done = 0;
  for (ssize_t got = 1; got > 0 && done < bytes.size(); done += static_cast<std::size_t>(got)) {
    got = pread(file, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) got = 0;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
  }
  if (done != static_cast<std::size_t>(size)) return std::nullopt;  // changed meanwhile
  bytes.resize(done);
  return bytes;
}

bool ContentIs(int file, const std::string& bytes) {
  struct stat status {};
  return fstat(file, &status) == 0 && ReadAll(file, status.st_size) == bytes;
}

// Asks again while another program holds the file, until it lets go or a
// few seconds have passed, and says whether it let go.
bool WaitsItsTurn(const std::function<bool()>& heldElsewhere) {
  const auto until = std::chrono::steady_clock::now() + kTurnWait;
  while (heldElsewhere()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(kTurnPoll);
  }
  return true;
}

// Runs that write in place take their turns, as does any other program that
// takes the file's lock (with fcntl: a lock taken with flock is another
// kind, which the run does not see); false when another held it all the
// while. A file system without locks lets every run go.
bool WaitForTheLock(int file) {
  return WaitsItsTurn([file] { return TryToLock(file, true) == Lock::HeldElsewhere; });
}

// A reader may find a part of the new bytes meanwhile, but the file ends as
// the old bytes or the new: room is asked for first where the file system
// can promise it, and a write that fails part way puts the old bytes back.
// The old bytes are read under the lock, so no other run changes them
// before the last write; the mode comes back after it, as a write by an
// ordinary account clears set-user-ID and set-group-ID bits.
bool WriteInPlace(OldFile& old, const std::string& bytes) {
  const int file = old.file.Get();
  if (!old.readable || !WaitForTheLock(file)) return false;
  struct stat status {};
  if (fstat(file, &status) != 0 || status.st_size > kMostBytesKept) return false;
  const std::optional<std::string> kept = ReadAll(file, status.st_size);
  if (!kept) return false;  // what could not be kept could not be put back
  const auto size = static_cast<off_t>(bytes.size());
  if (size > status.st_size && !ReserveRoom(file, size)) return false;
  bool written = WriteAt(file, bytes);
  // The old bytes fit where they were; whatever failed may pass a second time.
  for (int attempt = 0; !written && attempt < 2; ++attempt)
    if (WriteAt(file, *kept) && ContentIs(file, *kept)) break;
  struct stat now {};
  // Only the owner may give the bits back; another account's write loses them.
  if (fstat(file, &now) == 0 && now.st_mode != status.st_mode && fchmod(file, status.st_mode & 07777) != 0 &&
      errno != EPERM)
    written = false;
  return old.file.Close() && written;
}

enum class Found { File, None, Refused };

// The file, opened to be written, so that a file this account may not write
// is refused as a plain open for writing refuses it; a pipe put in its place
// does not wait for a reader, and a link put there meanwhile is not followed.
// Opened for reading too where this account may, so that a write in place
// can keep what it holds. A lease another program holds on the file (a file
// server's) is broken by the open, which, not waiting, says so: the run waits
// its turn for it as for a lock.
Found OpenOldFile(const Place& place, OldFile& old) {
  constexpr int kFlags = O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  const int folder = place.folder.Get();
  const auto leased = [&] {
    old.file.Reset(openat(folder, place.name.c_str(), O_RDWR | kFlags));
    old.readable = old.file.Valid();
    if (!old.readable && errno == EACCES) old.file.Reset(openat(folder, place.name.c_str(), O_WRONLY | kFlags));
    return !old.file.Valid() && errno == EWOULDBLOCK;
  };
  if (!WaitsItsTurn(leased)) return Found::Refused;
  if (!old.file.Valid()) return errno == ENOENT ? Found::None : Found::Refused;
  if (fstat(old.file.Get(), &old.status) != 0 || !S_ISREG(old.status.st_mode)) return Found::Refused;
  return Found::File;
}

}  // namespace

bool ReplaceFileContents(const PathInStudy& path, const std::string& bytes) {
  const std::optional<Place> place = Reach(path);
  if (!place) return false;
  RemoveAbandonedFilesBeside(*place);
  OldFile old;
  const Found found = OpenOldFile(*place, old);
  if (found == Found::Refused) return false;
  switch (ReplaceWhole(*place, bytes, found == Found::File ? &old : nullptr)) {
    case Replacement::Done:
      return true;
    case Replacement::Failed:
      return false;
    case Replacement::NotPossible:
      break;
  }
  return found == Found::File && WriteInPlace(old, bytes);
}

namespace {

// Not waiting: a pipe with no writer would hold the run for good.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

FileToRead OpenedForReading(Descriptor opened) {
  FileToRead result;
  if (!opened.Valid()) {
    result.missing = errno == ENOENT;
    return result;
  }
  struct stat status {};
  if (fstat(opened.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return result;
  result.file = ReadableFile(opened.Release());
  return result;
}

}  // namespace

FileToRead OpenForReading(const std::string& path) {
  return OpenedForReading(Descriptor(open(path.c_str(), kReadFlags)));
}

FileToRead OpenInStudyForReading(const PathInStudy& path) {
  const std::optional<Place> place = Reach(path);
  return OpenedForReading(
      Descriptor(place ? openat(place->folder.Get(), place->name.c_str(), kReadFlags | O_NOFOLLOW) : -1));
}

std::optional<std::size_t> ReadableFile::Read(char* into, std::size_t most) {
  std::size_t done = 0;
  while (done < most) {
    const ssize_t got = read(static_cast<int>(m_handle), into + done, most - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void ReadableFile::Close() {
  if (IsOpen()) close(static_cast<int>(std::exchange(m_handle, kNone)));
}

// ".." steps back from the physical folder reached so far, as the system does
// when it opens the path, not by cancelling names on paper: the two differ
// after a symbolic link.
std::string AbsoluteFolder(const std::string& folder) {
  std::error_code noWorkingFolder;
  const fs::path given(folder);
  const fs::path absolute = given.is_absolute() ? given : fs::current_path(noWorkingFolder) / given;
  fs::path result = "/";
  for (const fs::path& name : absolute.relative_path()) {
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      std::error_code unresolved;
      const fs::path physical = fs::canonical(result, unresolved);
      result = (unresolved ? result : physical).parent_path();
    } else {
      result /= name;
    }
  }
  std::string text = result.string();
  if (text.back() != '/') text += '/';
  return text;
}

// The system's text is UTF-8 here, as the program's is.
std::string ToSystemText(const std::string& text) { return text; }
std::string FromSystemText(const std::string& bytes) { return bytes; }

}  // namespace study_data::system
