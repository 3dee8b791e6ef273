#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform.h"

namespace study_data::platform {

namespace fs = std::filesystem;

const char kPathSeparator = '/';
const char* const kPathSeparators = "/";

// File names are bytes here; UTF-8 text names the file it spells.
std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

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

  void Reset(int descriptor) {
    Close();
    m_descriptor = descriptor;
  }
  bool Valid() const { return m_descriptor >= 0; }
  int Get() const { return m_descriptor; }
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

// A new file beside another, removed again unless it was put in that one's place.
class FileBeside {
 public:
  explicit FileBeside(const std::string& path) {
    static unsigned made = 0;
    const std::string folder = FolderOf(path);
    // A dot name, hidden as the hand-off files' readers never look for it.
    const std::string stem = folder + "." + path.substr(folder.size()) + "." + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 100 && !m_file.Valid(); ++attempt) {
      m_path = stem + std::to_string(++made) + ".tmp";
      // The mode of a plain create: the umask or the folder's default ACL has its say.
      m_file.Reset(open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (!m_file.Valid() && errno != EEXIST) break;
    }
  }
  ~FileBeside() {
    m_file.Close();
    if (!m_moved) unlink(m_path.c_str());
  }
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;

  Descriptor& File() { return m_file; }

  // The owner, group and mode of the file it is to replace, as far as this
  // account may give them; false when it may not give all of them.
  bool TakeOwnerAndMode(const struct stat& old) {
    if (fchown(m_file.Get(), old.st_uid, old.st_gid) != 0 || fchmod(m_file.Get(), old.st_mode & 07777) != 0)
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
  bool m_moved = false;
};

enum class Whole { Replaced, Failed, NotPossible };

// Replaces the file by a new one beside it, where that keeps what it was: not
// for a file with other names, which would keep the old bytes, nor where the
// folder takes no new file or the new one cannot have the old one's owner,
// group and mode.
Whole ReplaceWhole(const std::string& path, const std::string& bytes, const struct stat* old) {
  if (old && old->st_nlink > 1) return Whole::NotPossible;
  FileBeside replacement(path);
  if (!replacement.File().Valid() || (old && !replacement.TakeOwnerAndMode(*old))) return Whole::NotPossible;
  // The bytes reach the disk before the new file takes the old one's place.
  const bool written = WriteAll(replacement.File().Get(), bytes) && (!old || fsync(replacement.File().Get()) == 0);
  return written && replacement.MoveOver(path) ? Whole::Replaced : Whole::Failed;
}

bool IsOutOfRoom(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Room is asked for first where the file system can promise it, so that a
// full disk leaves the old bytes rather than a part of the new.
bool WriteInPlace(Descriptor& file, const struct stat& old, const std::string& bytes) {
  const auto size = static_cast<off_t>(bytes.size());
  if (size > old.st_size && fallocate(file.Get(), FALLOC_FL_KEEP_SIZE, 0, size) != 0 && IsOutOfRoom(errno))
    return false;
  return WriteAll(file.Get(), bytes) && ftruncate(file.Get(), size) == 0 && file.Close();
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
  const std::optional<std::string> file = FollowTrustedLinks(path);
  if (!file) return false;
  // Opened for writing, so that a file this account may not write is refused
  // as a plain open for writing refuses it; a pipe put in its place does not
  // wait for a reader, and a link put there meanwhile is not followed.
  Descriptor existing(open(file->c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!existing.Valid() && errno != ENOENT) return false;
  struct stat old {};
  if (existing.Valid() && (fstat(existing.Get(), &old) != 0 || !S_ISREG(old.st_mode))) return false;
  switch (ReplaceWhole(*file, bytes, existing.Valid() ? &old : nullptr)) {
    case Whole::Replaced:
      return true;
    case Whole::Failed:
      return false;
    case Whole::NotPossible:
      break;
  }
  return existing.Valid() && WriteInPlace(existing, old, bytes);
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
