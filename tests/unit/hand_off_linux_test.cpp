// What a lab sets on a hand-off file beyond its mode stays on Linux too: an
// ACL that gives an assistant access, attributes of the lab's own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "study_data/study_data.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using study_data::WriteHandOffFile;
using test_support::InStudy;
using test_support::ReadFile;
using test_support::TempFolder;
using test_support::WriteFile;

constexpr std::uint32_t kAssistant = 64002;

// A POSIX ACL as the kernel stores it in an extended attribute: a version,
// then one entry of tag, permissions and id each.
struct AclEntry {
  std::uint16_t tag;
  std::uint16_t perms;
  std::uint32_t id;
};

std::string AclAttribute(const std::vector<AclEntry>& entries) {
  constexpr std::uint32_t kVersion = 2;
  std::string bytes(reinterpret_cast<const char*>(&kVersion), sizeof kVersion);
  for (const AclEntry& entry : entries) bytes.append(reinterpret_cast<const char*>(&entry), sizeof entry);
  return bytes;
}

constexpr std::uint32_t kNoId = 0xFFFFFFFF;
constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;

// user::rw- user:assistant:rw- group::r-- mask::rw- other::---, which a
// mode of 0660 shows.
const std::string kAssistantMayWrite = AclAttribute(
    {{kUserObj, 6, kNoId}, {kUser, 6, kAssistant}, {kGroupObj, 4, kNoId}, {kMask, 6, kNoId}, {kOther, 0, kNoId}});

using Attributes = std::map<std::string, std::string>;

Attributes AttributesOf(const fs::path& path) {
  std::string names(4096, '\0');
  const ssize_t size = llistxattr(path.c_str(), names.data(), names.size());
  EXPECT_GE(size, 0) << path;
  Attributes attributes;
  for (std::size_t at = 0; size > 0 && at < static_cast<std::size_t>(size); at = names.find('\0', at) + 1) {
    const std::string name = names.c_str() + at;
    std::string value(4096, '\0');
    const ssize_t length = lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    EXPECT_GE(length, 0) << name;
    value.resize(static_cast<std::size_t>(length < 0 ? 0 : length));
    attributes[name] = value;
  }
  return attributes;
}

bool Set(const fs::path& path, const std::string& name, const std::string& value) {
  return setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

// The lab's ACL and attributes stay, and the file is still replaced whole
// (a new file, so that a reader finds the old text or the new).
TEST(HandOffFileOnLinux, KeepsTheFilesAclAndAttributes) {
  struct Case {
    const char* why;
    Attributes set;
  };
  const Case cases[] = {
      {"an assistant's ACL", {{"system.posix_acl_access", kAssistantMayWrite}}},
      {"an attribute of the lab's", {{"user.study", "pilot"}, {"user.empty", ""}}},
      {"both", {{"system.posix_acl_access", kAssistantMayWrite}, {"user.study", "pilot"}}},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const fs::path path = folder.Path() / "Subject.zv3";
    WriteFile(path, "S-earlier");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    for (const auto& [name, value] : c.set)
      if (!Set(path, name, value)) GTEST_SKIP() << "this file system takes no " << name << ": " << strerror(errno);
    const Attributes before = AttributesOf(path);
    struct stat old {};
    ASSERT_EQ(stat(path.c_str(), &old), 0);

    ASSERT_TRUE(WriteHandOffFile(InStudy(path), "S-01")) << c.why;
    EXPECT_EQ(ReadFile(path), "S-01") << c.why;
    EXPECT_EQ(AttributesOf(path), before) << c.why;
    struct stat now {};
    ASSERT_EQ(stat(path.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode, old.st_mode) << c.why;
    EXPECT_NE(now.st_ino, old.st_ino) << c.why << ": written in place";
  }
}

// A folder's default ACL gives a new file an ACL of its own; the file that
// replaces one without an ACL must not bring it along.
TEST(HandOffFileOnLinux, GivesNoAclTheOldFileLacked) {
  TempFolder folder;
  const fs::path path = folder.Path() / "Subject.zv3";
  WriteFile(path, "S-earlier");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  if (!Set(folder.Path(), "system.posix_acl_default", kAssistantMayWrite))
    GTEST_SKIP() << "this file system takes no default ACL: " << strerror(errno);
  const Attributes before = AttributesOf(path);
  ASSERT_EQ(before.count("system.posix_acl_access"), 0U);
  struct stat old {};
  ASSERT_EQ(stat(path.c_str(), &old), 0);

  ASSERT_TRUE(WriteHandOffFile(InStudy(path), "S-01"));
  EXPECT_EQ(ReadFile(path), "S-01");
  EXPECT_EQ(AttributesOf(path), before);
  struct stat now {};
  ASSERT_EQ(stat(path.c_str(), &now), 0);
  EXPECT_EQ(now.st_mode & 07777, 0640U);
  EXPECT_NE(now.st_ino, old.st_ino) << "written in place";
}

}  // namespace
