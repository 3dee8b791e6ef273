#include "study_data.h"

#include <cstdio>
#include <memory>

#include "platform.h"
#include "start_page_scanner.h"

namespace study_data {
namespace {

using platform::kPathSeparator;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Large enough that a big settings file costs few reads, small enough to stay
// a fixed, modest amount of memory.
constexpr std::size_t kReadSize = 1 << 18;

}  // namespace

std::string GetProgramFolder(const std::string& programPath) {
  const auto cut = programPath.rfind(kPathSeparator);
  if (cut == std::string::npos) return std::string(".") + kPathSeparator;
  return programPath.substr(0, cut + 1);
}

std::string GetSettingsFolder(const std::string& programFolder) {
  return programFolder + "ZVData" + kPathSeparator + "settings" + kPathSeparator;
}

std::string GetFileName(const std::string& path) {
  const auto cut = path.rfind(kPathSeparator);
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool WriteHandOffFile(const std::string& path, const std::string& text) {
  std::FILE* file = platform::OpenFile(path, "wb");
  if (!file) return false;
  const std::string bytes = platform::ToSystemText(text);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // A full disk often shows only when the buffer is flushed at close.
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

namespace {

// A hand-off file's text, or nothing when it cannot be read.
std::optional<std::string> ReadHandOffFile(const std::string& path) {
  FileHandle file(platform::OpenFile(path, "rb"));
  if (!file) return std::nullopt;
  std::string bytes;
  char piece[4096];
  std::size_t got = 0;
  while ((got = std::fread(piece, 1, sizeof piece, file.get())) > 0) bytes.append(piece, got);
  if (std::ferror(file.get())) return std::nullopt;  // a folder opens on some systems and fails only here
  return platform::FromSystemText(bytes);
}

}  // namespace

bool WriteStudyRunScript(const std::string& settingsFolder) {
  const std::string script = StudyRunScript(ReadHandOffFile(settingsFolder + kSettingsHandOffName).value_or(""),
                                            ReadHandOffFile(settingsFolder + kSubjectHandOffName));
  return WriteHandOffFile(settingsFolder + kStudyRunScriptName, script);  // ASCII: the same in any system text
}

StartPageLookup FindStartPage(const std::string& settingsPath) {
  FileHandle file(platform::OpenFile(settingsPath, "rb"));
  if (!file) return {StartPageLookup::NotOpened, {}};
  std::setvbuf(file.get(), nullptr, _IONBF, 0);

  std::string buffer(kReadSize, '\0');
  StartPageScanner scanner;
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, kReadSize, file.get());
    if (got < kReadSize) buffer.resize(got);
    if (scanner.Feed(buffer)) break;
    if (got < kReadSize) {
      // A folder opens on some systems and fails only here.
      if (std::ferror(file.get())) return {StartPageLookup::NotOpened, {}};
      break;
    }
  }
  StartPageLookup found = scanner.Finish();
  found.value = platform::FromSystemText(found.value);
  return found;
}

}  // namespace study_data
