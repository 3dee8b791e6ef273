#include <fcntl.h>
#include <sys/xattr.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>

#include "posix_files.h"

namespace study_data::platform {
namespace {

using Attributes = std::map<std::string, std::string>;

bool IsOutOfRoom(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Every extended attribute this account can see, by name; nothing when they
// cannot all be read. A file system without them has none.
std::optional<Attributes> ReadAttributes(int file) {
  ssize_t size = flistxattr(file, nullptr, 0);
  if (size < 0) return errno == ENOTSUP ? std::optional<Attributes>(Attributes{}) : std::nullopt;
  std::string names(static_cast<std::size_t>(size), '\0');
  size = flistxattr(file, names.data(), names.size());
  if (size < 0) return std::nullopt;  // grew meanwhile
  names.resize(static_cast<std::size_t>(size));

  Attributes attributes;
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const std::string name = names.c_str() + at;
    const ssize_t length = fgetxattr(file, name.c_str(), nullptr, 0);
    if (length < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(length), '\0');
    const ssize_t got = fgetxattr(file, name.c_str(), value.data(), value.size());
    if (got != length) return std::nullopt;
    attributes[name] = value;
  }
  return attributes;
}

}  // namespace

// Without it a full disk shows only part way through a write.
bool ReserveRoom(int file, off_t size) {
  return fallocate(file, FALLOC_FL_KEEP_SIZE, 0, size) == 0 || !IsOutOfRoom(errno);
}

// A new file may have attributes of its own (an ACL from the folder's
// default ACL, a security label); those the old file lacks are removed, and
// one already as the old file has it need not be set.
bool CopyExtendedAttributes(int from, int to) {
  const std::optional<Attributes> wanted = ReadAttributes(from);
  const std::optional<Attributes> present = wanted ? ReadAttributes(to) : std::nullopt;
  if (!present) return false;
  for (const auto& [name, value] : *present)
    if (!wanted->count(name) && fremovexattr(to, name.c_str()) != 0) return false;
  for (const auto& [name, value] : *wanted) {
    const auto same = present->find(name);
    if (same != present->end() && same->second == value) continue;
    if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return ReadAttributes(to) == wanted;
}

}  // namespace study_data::platform
