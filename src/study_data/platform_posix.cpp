#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform.h"
#include "posix_files.h"

namespace study_data::platform {

namespace fs = std::filesystem;

const char kPathSeparator = '/';
const char* const kPathSeparators = "/";

namespace {

// The most links followed on the way to a file, as the kernel allows.
constexpr int kMostLinks = 40;

// A file beside a hand-off file that no run has touched for this long was
// left by a run that was killed; runs on other computers that share the
// folder may be writing theirs, and their clocks may be a little off.
constexpr std::time_t kAbandonedAfterSeconds = 60 * 60;

// The most of an old file kept in memory, to put back should writing in place fail.
constexpr off_t kMostBytesKept = 16 << 20;

// A file descriptor, closed when it goes out of scope unless closed before.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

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

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

bool WriteAll(int descriptor, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = pwrite(descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// The file path names once its links are followed; nothing when a link may
// not be followed. Another account may plant a link in a folder it can write,
// to have the launcher overwrite that account's choice of file, so a link is
// followed only when its owner is the account running the launcher or the
// folder's owner, the kernel's own rule for shared folders.
std::optional<std::string> FollowTrustedLinks(std::string path) {
  for (int hop = 0; hop < kMostLinks; ++hop) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    const std::string folder = FolderOf(path);
    struct stat holder {};
    if (stat(folder.empty() ? "." : folder.c_str(), &holder) != 0) return std::nullopt;
    if (link.st_uid != geteuid() && link.st_uid != holder.st_uid) return std::nullopt;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    path = target.front() == '/' ? target : folder + target;
  }
  return std::nullopt;
}

// Files beside path are named "." + its name + "." + process id + "-" + a
// count + ".tmp": a dot name, hidden as the hand-off files' readers never
// look for it.
std::string BesideStem(const std::string& path) {
  const std::string folder = FolderOf(path);
  return "." + path.substr(folder.size()) + ".";
}

bool IsNameBeside(const std::string& name, const std::string& stem) {
  constexpr const char* kEnd = ".tmp";
  if (name.size() <= stem.size() + 4 || name.compare(0, stem.size(), stem) != 0 ||
      name.compare(name.size() - 4, 4, kEnd) != 0)
    return false;
  const std::string middle = name.substr(stem.size(), name.size() - stem.size() - 4);
  const std::size_t dash = middle.find('-');
  const auto digits = [](const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  };
  return dash != std::string::npos && digits(middle.substr(0, dash)) && digits(middle.substr(dash + 1));
}

// A run killed between writing the file beside and putting it in place
// leaves it behind; the next run that writes the file removes those of its
// own account that no run can still be writing. Nothing here may stop the
// run, so failures are passed over.
void RemoveAbandonedFilesBeside(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string stem = BesideStem(path);
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(folder.empty() ? "." : folder.c_str()), closedir);
  if (!entries) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = readdir(entries.get())) {
    const std::string name = entry->d_name;
    if (!IsNameBeside(name, stem)) continue;
    struct stat left {};
    if (fstatat(dirfd(entries.get()), name.c_str(), &left, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(left.st_mode) && left.st_uid == geteuid() && now - left.st_mtime > kAbandonedAfterSeconds)
      unlinkat(dirfd(entries.get()), name.c_str(), 0);
  }
}

// A new file beside another, removed again unless it was put in that one's place.
class FileBeside {
 public:
  explicit FileBeside(const std::string& path) {
    static unsigned made = 0;
    const std::string stem = FolderOf(path) + BesideStem(path) + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 100 && !m_file.Valid(); ++attempt) {
      m_path = stem + std::to_string(++made) + ".tmp";
      // The mode of a plain create: the umask or the folder's default ACL has its say.
      m_file.Reset(open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (!m_file.Valid() && errno != EEXIST) break;
    }
    m_error = m_file.Valid() ? 0 : errno;
  }
  ~FileBeside() {
    m_file.Close();
    if (!m_moved && m_error == 0) unlink(m_path.c_str());  // only what it made
  }
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;

  Descriptor& File() { return m_file; }
  // Why the file could not be made.
  int Error() const { return m_error; }

  // The owner, group, mode and extended attributes (an ACL among them) of
  // the file it is to replace, as far as this account may give them; false
  // when it may not give all of them.
  bool TakeWhatTheOldFileHas(int oldFile, const struct stat& old) {
    if (fchown(m_file.Get(), old.st_uid, old.st_gid) != 0 || fchmod(m_file.Get(), old.st_mode & 07777) != 0 ||
        !CopyExtendedAttributes(oldFile, m_file.Get()))
      return false;
    // A set-group-ID bit the account may not give is dropped without a word.
    struct stat now {};
    return fstat(m_file.Get(), &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           now.st_mode == old.st_mode;
  }

  bool MoveOver(const std::string& path) {
    m_moved = m_file.Close() && rename(m_path.c_str(), path.c_str()) == 0;
    return m_moved;
  }

 private:
  std::string m_path;
  Descriptor m_file{-1};
  int m_error = 0;
  bool m_moved = false;
};

// A folder that takes no new file: a lab locked it, leaving its files writable.
bool IsRefusedByTheFolder(int error) { return error == EACCES || error == EPERM; }

enum class Whole { Replaced, Failed, NotPossible };

// The file as it is, opened to be written, and what it holds.
struct OldFile {
  Descriptor file{-1};
  struct stat status {};
  std::optional<std::string> bytes;  // nothing when this account may not read it
};

// Replaces the file by a new one beside it, where that keeps what it was: not
// for a file with other names, which would keep the old bytes, nor where the
// folder takes no new file or the new one cannot have all the old one has.
Whole ReplaceWhole(const std::string& path, const std::string& bytes, const OldFile* old) {
  if (old && old->status.st_nlink > 1) return Whole::NotPossible;
  FileBeside replacement(path);
  if (!replacement.File().Valid())
    return IsRefusedByTheFolder(replacement.Error()) ? Whole::NotPossible : Whole::Failed;
  if (old && !replacement.TakeWhatTheOldFileHas(old->file.Get(), old->status)) return Whole::NotPossible;
  // The bytes reach the disk before the new file takes the old one's place.
  const bool written = WriteAll(replacement.File().Get(), bytes) && (!old || fsync(replacement.File().Get()) == 0);
  return written && replacement.MoveOver(path) ? Whole::Replaced : Whole::Failed;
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

bool Holds(int file, const std::string& bytes) {
  struct stat status {};
  return fstat(file, &status) == 0 && ReadAll(file, status.st_size) == bytes;
}

// A reader may find a part of the new bytes meanwhile, but the file ends as
// the old bytes or the new: room is asked for first where the file system
// can promise it, and a write that fails part way puts the old bytes back.
bool WriteInPlace(OldFile& old, const std::string& bytes) {
  if (!old.bytes) return false;  // what could not be kept could not be put back
  const int file = old.file.Get();
  const auto size = static_cast<off_t>(bytes.size());
  if (size > old.status.st_size && !ReserveRoom(file, size)) return false;
  if (WriteAt(file, bytes)) return old.file.Close();
  // The old bytes fit where they were; whatever failed may pass a second time.
  for (int attempt = 0; attempt < 2; ++attempt)
    if (WriteAt(file, *old.bytes) && Holds(file, *old.bytes)) break;
  return false;
}

enum class Found { File, None, Refused };

// The file, opened to be written, so that a file this account may not write
// is refused as a plain open for writing refuses it; a pipe put in its place
// does not wait for a reader, and a link put there meanwhile is not followed.
// Read too where this account may, to keep what it holds.
Found OpenOldFile(const std::string& path, OldFile& old) {
  constexpr int kFlags = O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  old.file.Reset(open(path.c_str(), O_RDWR | kFlags));
  const bool readable = old.file.Valid();
  if (!readable && errno == EACCES) old.file.Reset(open(path.c_str(), O_WRONLY | kFlags));
  if (!old.file.Valid()) return errno == ENOENT ? Found::None : Found::Refused;
  if (fstat(old.file.Get(), &old.status) != 0 || !S_ISREG(old.status.st_mode)) return Found::Refused;
  if (readable && old.status.st_size <= kMostBytesKept) old.bytes = ReadAll(old.file.Get(), old.status.st_size);
  return Found::File;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
  const std::optional<std::string> file = FollowTrustedLinks(path);
  if (!file) return false;
  RemoveAbandonedFilesBeside(*file);
  OldFile old;
  const Found found = OpenOldFile(*file, old);
  if (found == Found::Refused) return false;
  switch (ReplaceWhole(*file, bytes, found == Found::File ? &old : nullptr)) {
    case Whole::Replaced:
      return true;
    case Whole::Failed:
      return false;
    case Whole::NotPossible:
      break;
  }
  return found == Found::File && WriteInPlace(old, bytes);
}

FileToRead OpenForReading(const std::string& path, LinksFollowed links) {
  FileToRead result;
  std::optional<std::string> file = path;
  if (links == LinksFollowed::AsWritten) file = FollowTrustedLinks(path);
  if (!file) return result;
  // Not waiting: a pipe with no writer would hold the run for good.
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == LinksFollowed::AsWritten ? O_NOFOLLOW : 0);
  Descriptor opened(open(file->c_str(), flags));
  if (!opened.Valid()) {
    result.missing = errno == ENOENT;
    return result;
  }
  struct stat status {};
  if (fstat(opened.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return result;
  result.file.reset(fdopen(opened.Get(), "rb"));
  if (result.file) opened.Release();
  return result;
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

}  // namespace study_data::platform
