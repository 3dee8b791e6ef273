#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "files_beside.h"
#include "hand_off_writer.h"
#include "posix_calls.h"
#include "posix_files.h"
#include "system.h"

namespace study_data::system {

namespace fs = std::filesystem;

PosixCalls posixCalls;

const char kPathSeparator = '/';
const char* const kPathSeparators = "/";

namespace {

// The most links followed on the way to a file, as the kernel allows.
constexpr int kMostLinks = 40;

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
    return descriptor < 0 || posixCalls.close(descriptor) == 0;
  }

 private:
  int m_descriptor;
};

bool WriteAll(int descriptor, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t wrote =
        posixCalls.pwrite(descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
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
  Descriptor left(posixCalls.openat(folder, name.c_str(), O_RDONLY | kFlags, 0));
  if (!left.Valid() && errno == EACCES) {
    exclusive = true;
    left.Reset(posixCalls.openat(folder, name.c_str(), O_WRONLY | kFlags, 0));
  }
  if (!left.Valid()) return errno != EACCES;
  struct stat opened {};
  // Another file may have taken the name meanwhile.
  if (posixCalls.fstat(left.Get(), &opened) != 0 || opened.st_dev != status.st_dev || opened.st_ino != status.st_ino)
    return true;
  return TryToLock(left.Get(), exclusive) != Lock::Taken;
}

// A folder that takes no new file: a lab locked it, leaving its files writable.
bool IsRefusedByTheFolder(int error) { return error == EACCES || error == EPERM; }

std::optional<std::string> ReadAll(int file, off_t size) {
  std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
  std::size_t done = 0;
  for (ssize_t got = 1; got > 0 && done < bytes.size(); done += static_cast<std::size_t>(got)) {
    got = posixCalls.pread(file, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) got = 0;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
  }
  if (done != static_cast<std::size_t>(size)) return std::nullopt;  // changed meanwhile
  bytes.resize(done);
  return bytes;
}

// Every call acts on the folder reached, whatever is renamed meanwhile.
class PosixHandOffWriter final : public HandOffWriter {
 public:
  explicit PosixHandOffWriter(PathInStudy path) : m_path(std::move(path)) {}
  ~PosixHandOffWriter() override {
    m_beside.Close();
    if (!m_besideName.empty() && !m_moved) posixCalls.unlinkat(Folder(), m_besideName.c_str(), 0);
  }
  PosixHandOffWriter(const PosixHandOffWriter&) = delete;
  PosixHandOffWriter& operator=(const PosixHandOffWriter&) = delete;

 private:
  int Folder() const { return m_place->folder.Get(); }
  const char* Name() const { return m_place->name.c_str(); }

  // A dot name, hidden, as the hand-off files' readers never look for it.
  std::string StemBeside() const override { return "." + m_place->name + "."; }

  bool Reach() override {
    m_place = study_data::system::Reach(m_path);
    return m_place.has_value();
  }

  std::vector<Leftover> ListFilesBeside() override {
    std::vector<Leftover> found;
    Descriptor listed(posixCalls.openat(Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(listed.Valid() ? posixCalls.fdopendir(listed.Get()) : nullptr,
                                                      posixCalls.closedir);
    if (!entries) return found;
    listed.Release();
    const std::string stem = StemBeside();
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = posixCalls.readdir(entries.get())) {
      struct stat status {};
      if (IsNameBeside(entry->d_name, stem) &&
          posixCalls.fstatat(Folder(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
        found.push_back({entry->d_name, now - status.st_mtime});
    }
    return found;
  }

  void RemoveIfAbandoned(const std::string& name) override {
    struct stat status {};
    if (posixCalls.fstatat(Folder(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
        status.st_uid == geteuid() && !MayBeWritten(Folder(), name, status))
      posixCalls.unlinkat(Folder(), name.c_str(), 0);
  }

  // Opened to be written, so that a file this account may not write is
  // refused as a plain open for writing refuses it; a pipe put in its place
  // does not wait for a reader, and a link put there meanwhile is not
  // followed. Opened for reading too where this account may, so that a write
  // in place can keep what it holds. A lease another program holds on the
  // file (a file server's) is broken by the open, which, not waiting, says
  // so: the run waits its turn for it as for a lock. A file with other names
  // would keep the old bytes under them if it were replaced.
  OldFile FindOldFile() override {
    constexpr int kFlags = O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    const auto leased = [&] {
      m_old.Reset(posixCalls.openat(Folder(), Name(), O_RDWR | kFlags, 0));
      m_oldReadable = m_old.Valid();
      if (!m_oldReadable && errno == EACCES) m_old.Reset(posixCalls.openat(Folder(), Name(), O_WRONLY | kFlags, 0));
      return !m_old.Valid() && errno == EWOULDBLOCK;
    };
    if (!WaitsItsTurn(leased)) return OldFile::Refused;
    if (!m_old.Valid()) return errno == ENOENT ? OldFile::None : OldFile::Refused;
    if (posixCalls.fstat(m_old.Get(), &m_oldStatus) != 0 || !S_ISREG(m_oldStatus.st_mode)) return OldFile::Refused;
    return m_oldStatus.st_nlink > 1 ? OldFile::WrittenInPlaceOnly : OldFile::Replaceable;
  }

  // A file made where there was none gets the mode a plain create gives it;
  // one to take another's place is this account's alone until it takes that
  // one's. It is locked while it lives, so that no other run takes it for a
  // leftover: the lock belongs to the open file, and a second descriptor of
  // it keeps it past the close that reports how the writing went.
  Made MakeFileBeside(const std::string& name) override {
    const mode_t mode = m_old.Valid() ? 0600 : 0666;
    Descriptor made(
        posixCalls.openat(Folder(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!made.Valid()) {
      if (errno == EEXIST) return Made::NameTaken;
      return IsRefusedByTheFolder(errno) ? Made::RefusedByTheFolder : Made::Failed;
    }
    m_beside = std::move(made);
    m_besideName = name;
    m_besideLock.Reset(posixCalls.dup(m_beside.Get()));
    if (m_besideLock.Valid()) TryToLock(m_besideLock.Get(), true);
    return Made::Made;
  }

  bool WriteFileBeside(const std::string& bytes) override { return WriteAll(m_beside.Get(), bytes); }

  // The owner, group, extended attributes (an ACL among them) and, last, the
  // mode of the old file, as far as this account may give them. Until the
  // mode, the file grants no one what the old one denies: an ACL gives the
  // mode's permissions of the old file, and set-user-ID and set-group-ID bits
  // come after the last write, which would clear them.
  bool GiveItTheOldFilesIdentity() override {
    const int file = m_beside.Get();
    const struct stat& old = m_oldStatus;
    if (posixCalls.fchown(file, old.st_uid, old.st_gid) != 0 || !CopyExtendedAttributes(m_old.Get(), file) ||
        posixCalls.fchmod(file, old.st_mode & 07777) != 0)
      return false;
    // A set-group-ID bit the account may not give is dropped without a word.
    struct stat now {};
    return posixCalls.fstat(file, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           now.st_mode == old.st_mode;
  }

  bool FlushFileBeside() override { return posixCalls.fsync(m_beside.Get()) == 0; }

  bool PutItInPlace(bool) override {
    m_moved = m_beside.Close() && posixCalls.renameat(Folder(), m_besideName.c_str(), Folder(), Name()) == 0;
    return m_moved;
  }

  bool OpenInPlace() override { return m_oldReadable; }

  // Runs that write in place take their turns, as does any other program
  // that takes the file's lock (with fcntl: a lock taken with flock is
  // another kind, which the run does not see). A file system without locks
  // lets every run go.
  bool TakeTurn() override { return TryToLock(m_old.Get(), true) != Lock::HeldElsewhere; }

  // The mode is kept from the first read, in the run's turn.
  std::optional<std::string> ReadInPlace(std::size_t most) override {
    struct stat status {};
    if (posixCalls.fstat(m_old.Get(), &status) != 0 || static_cast<std::size_t>(status.st_size) > most)
      return std::nullopt;
    if (!m_modeInPlace) m_modeInPlace = status.st_mode;
    return ReadAll(m_old.Get(), status.st_size);
  }

  bool ReserveRoom(std::size_t size) override {
    return study_data::system::ReserveRoom(m_old.Get(), static_cast<off_t>(size));
  }

  bool Overwrite(const std::string& bytes) override {
    const int file = m_old.Get();
    return WriteAll(file, bytes) && posixCalls.ftruncate(file, static_cast<off_t>(bytes.size())) == 0 &&
           posixCalls.fsync(file) == 0;
  }

  // A write by an ordinary account clears set-user-ID and set-group-ID bits;
  // only the owner may give them back, and another account's write loses them.
  bool EndInPlace() override {
    struct stat now {};
    const bool modeKept = !m_modeInPlace || posixCalls.fstat(m_old.Get(), &now) != 0 || now.st_mode == *m_modeInPlace ||
                          posixCalls.fchmod(m_old.Get(), *m_modeInPlace & 07777) == 0 || errno == EPERM;
    return m_old.Close() && modeKept;
  }

  void Pause(unsigned milliseconds) override {
    const timespec pause{0, static_cast<long>(milliseconds) * 1000000L};
    posixCalls.nanosleep(&pause, nullptr);
  }

  PathInStudy m_path;
  std::optional<Place> m_place;
  Descriptor m_old{-1};
  struct stat m_oldStatus {};
  bool m_oldReadable = false;
  std::optional<mode_t> m_modeInPlace;
  std::string m_besideName;  // of the file beside this run made, if any
  Descriptor m_beside{-1};
  Descriptor m_besideLock{-1};
  bool m_moved = false;
};

}  // namespace

std::unique_ptr<HandOffWriter> HandOffWriterFor(const PathInStudy& path) {
  return std::make_unique<PosixHandOffWriter>(path);
}

unsigned long ThisProcess() { return static_cast<unsigned long>(getpid()); }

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
  if (posixCalls.fstat(opened.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return result;
  result.file = ReadableFile(opened.Release());
  return result;
}

}  // namespace

FileToRead OpenForReading(const std::string& path) {
  return OpenedForReading(Descriptor(posixCalls.openat(AT_FDCWD, path.c_str(), kReadFlags, 0)));
}

FileToRead OpenInStudyForReading(const PathInStudy& path) {
  const std::optional<Place> place = Reach(path);
  return OpenedForReading(
      Descriptor(place ? posixCalls.openat(place->folder.Get(), place->name.c_str(), kReadFlags | O_NOFOLLOW, 0) : -1));
}

std::optional<std::size_t> ReadableFile::Read(char* into, std::size_t most) {
  std::size_t done = 0;
  while (done < most) {
    const ssize_t got = posixCalls.read(static_cast<int>(m_handle), into + done, most - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void ReadableFile::Close() {
  if (IsOpen()) posixCalls.close(static_cast<int>(std::exchange(m_handle, kNone)));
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
