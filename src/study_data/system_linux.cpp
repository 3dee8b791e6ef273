#include <fcntl.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <map>
#include <optional>
#include <string>

#include "posix_calls.h"
#include "posix_files.h"

namespace study_data::system {
namespace {

using Attributes = std::map<std::string, std::string>;

bool IsOutOfRoom(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Every extended attribute this account can see, by name; nothing when they
// cannot all be read. A file system without them has none.
std::optional<Attributes> ReadAttributes(int file) {
  ssize_t size = posixCalls.flistxattr(file, nullptr, 0);
  if (size < 0) return errno == ENOTSUP ? std::optional<Attributes>(Attributes{}) : std::nullopt;
  std::string names(static_cast<std::size_t>(size), '\0');
  size = posixCalls.flistxattr(file, names.data(), names.size());
  if (size < 0) return std::nullopt;  // grew meanwhile
  names.resize(static_cast<std::size_t>(size));

  Attributes attributes;
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const std::string name = names.c_str() + at;
    const ssize_t length = posixCalls.fgetxattr(file, name.c_str(), nullptr, 0);
    if (length < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(length), '\0');
    const ssize_t got = posixCalls.fgetxattr(file, name.c_str(), value.data(), value.size());
    if (got != length) return std::nullopt;
    attributes[name] = value;
  }
  return attributes;
}

}  // namespace

// Without it a full disk shows only part way through a write.
bool ReserveRoom(int file, off_t size) {
  return posixCalls.fallocate(file, FALLOC_FL_KEEP_SIZE, 0, size) == 0 || !IsOutOfRoom(errno);
}

// A new file may have attributes of its own (an ACL from the folder's
// default ACL, a security label); those the old file lacks are removed, and
// one already as the old file has it need not be set.
bool CopyExtendedAttributes(int from, int to) {
  const std::optional<Attributes> wanted = ReadAttributes(from);
  const std::optional<Attributes> present = wanted ? ReadAttributes(to) : std::nullopt;
  if (!present) return false;
  for (const auto& [name, value] : *present)
    if (!wanted->count(name) && posixCalls.fremovexattr(to, name.c_str()) != 0) return false;
  for (const auto& [name, value] : *wanted) {
    const auto same = present->find(name);
    if (same != present->end() && same->second == value) continue;
    if (posixCalls.fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return ReadAttributes(to) == wanted;
}

// Opened only to be walked from, so that a folder this account may pass
// through but not list serves too.
int OpenFolder(const char* path) { return posixCalls.openat(AT_FDCWD, path, O_PATH | O_DIRECTORY | O_CLOEXEC, 0); }

int OpenEntry(int folder, const char* name) {
  return posixCalls.openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC, 0);
}

bool StatusOfEntry(int entry, struct stat& status) {
  return posixCalls.fstatat(entry, "", &status, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<std::string> TargetOfLink(int link) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = posixCalls.readlinkat(link, "", target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(length));
  return target;
}

// A lock of the open file description, which NFS and SMB pass on to the
// server, and which closing another descriptor of the file does not drop;
// a kernel before 3.15 has only the process's own.
Lock TryToLock(int file, bool exclusive) {
  struct flock whole {};
  whole.l_type = exclusive ? F_WRLCK : F_RDLCK;
  whole.l_whence = SEEK_SET;
  int taken = posixCalls.fcntl(file, F_OFD_SETLK, &whole);
  if (taken != 0 && errno == EINVAL) taken = posixCalls.fcntl(file, F_SETLK, &whole);
  if (taken == 0) return Lock::Taken;
  return errno == EAGAIN || errno == EACCES ? Lock::HeldElsewhere : Lock::Unavailable;
}

// A kernel older than 3.17 lacks getrandom; /dev/urandom is the same source.
// getrandom waits only while the kernel's source is not yet seeded, early at
// boot.
bool FillWithRandomBytes(unsigned char* into, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t some = posixCalls.getrandom(into + got, count - got, 0);
    if (some > 0)
      got += static_cast<std::size_t>(some);
    else if (errno == ENOSYS)
      break;
    else if (errno != EINTR)
      return false;
  }
  if (got == count) return true;
  const int source = posixCalls.openat(AT_FDCWD, "/dev/urandom", O_RDONLY | O_CLOEXEC, 0);
  if (source < 0) return false;
  while (got < count) {
    const ssize_t some = posixCalls.read(source, into + got, count - got);
    if (some > 0)
      got += static_cast<std::size_t>(some);
    else if (some == 0 || errno != EINTR)
      break;
  }
  posixCalls.close(source);
  return got == count;
}

}  // namespace study_data::system
