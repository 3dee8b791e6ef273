#include "study_data.h"

#include <cstdio>
#include <memory>

#include "platform.h"
#include "start_page_scanner.h"
#include "utf8.h"

namespace study_data {
namespace {

using platform::kPathSeparator;
using platform::kPathSeparators;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Large enough that a big settings file costs few reads, small enough to stay
// a fixed, modest amount of memory.
constexpr std::size_t kReadSize = 1 << 18;

}  // namespace

std::string GetProgramFolder(const std::string& programPath) {
  const auto cut = programPath.find_last_of(kPathSeparators);
  if (cut == std::string::npos) return std::string(".") + kPathSeparator;
  return programPath.substr(0, cut + 1);
}

std::string GetSettingsFolder(const std::string& programFolder) {
  return programFolder + "ZVData" + kPathSeparator + "settings" + kPathSeparator;
}

std::string GetFileName(const std::string& path) {
  const auto cut = path.find_last_of(kPathSeparators);
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

namespace {

// Editors and browsers take these three bytes at the start of a file to mean
// that the rest is UTF-8.
constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// The file holds the bytes alone, or, should anything fail, what it held
// before: a page that reads it meanwhile finds the old text or the new.
bool WriteFileWhole(const std::string& path, const std::string& bytes) {
  std::string temporaryPath;
  std::FILE* file = platform::CreateFileBeside(path, temporaryPath);
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // A full disk often shows only when the buffer is flushed at close.
  const bool closed = std::fclose(file) == 0;
  if (written && closed && platform::MoveFileOver(temporaryPath, path)) return true;
  platform::RemoveFile(temporaryPath);
  return false;
}

}  // namespace

bool WriteHandOffFile(const std::string& path, const std::string& text) {
  return WriteFileWhole(path, platform::ToSystemText(text));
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
  // The script is ASCII; the mark makes a page in any character set, UTF-16
  // included, read it as UTF-8 and so as ASCII.
  return WriteFileWhole(settingsFolder + kStudyRunScriptName, kUtf8ByteOrderMark + script);
}

StartPageLookup FindStartPage(const std::string& settingsPath) {
  FileHandle file(platform::OpenFile(settingsPath, "rb"));
  if (!file) return {StartPageLookup::NotOpened, {}};
  std::setvbuf(file.get(), nullptr, _IONBF, 0);

  std::string buffer(kReadSize, '\0');
  StartPageScanner scanner;
  for (bool first = true;; first = false) {
    const std::size_t got = std::fread(buffer.data(), 1, kReadSize, file.get());
    if (got < kReadSize) buffer.resize(got);
    // Editors that save UTF-8 may begin the file with the mark; it is not
    // text. The buffer keeps its size for the next piece.
    const bool marked = first && buffer.compare(0, 3, kUtf8ByteOrderMark) == 0;
    if (scanner.Feed(marked ? buffer.substr(3) : buffer)) break;
    if (got < kReadSize) {
      // A folder opens on some systems and fails only here.
      if (std::ferror(file.get())) return {StartPageLookup::NotOpened, {}};
      break;
    }
  }
  StartPageLookup found = scanner.Finish();
  // Today's editors save UTF-8; text in an 8-bit code page is practically
  // never valid UTF-8 once it holds a character beyond ASCII.
  if (!utf8::IsValid(found.value)) found.value = platform::FromSystemText(found.value);
  return found;
}

}  // namespace study_data
