#include "study_data.h"

#include <cstddef>
#include <optional>

#include "start_page_scanner.h"
#include "system.h"
#include "text/unicode.h"

namespace study_data {
namespace {

using system::FileToRead;
using system::kPathSeparator;
using system::kPathSeparators;

// Large enough that a big settings file costs few reads, small enough to stay
// a fixed, modest amount of memory.
constexpr std::size_t kReadSize = 1 << 18;

}  // namespace

std::string GetProgramFolder(const std::string& programPath) {
  const auto cut = programPath.find_last_of(kPathSeparators);
  if (cut == std::string::npos) return std::string(".") + kPathSeparator;
  return programPath.substr(0, cut + 1);
}

PathInStudy GetSettingsFolder(const std::string& programFolder) {
  return {programFolder, kDataFolderName + std::string(1, kPathSeparator) + kSettingsFolderName + kPathSeparator};
}

std::string GetFileName(const std::string& path) {
  const auto cut = path.find_last_of(kPathSeparators);
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

namespace {

// Editors and browsers take these three bytes at the start of a file to mean
// that the rest is UTF-8.
constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

bool WriteHandOffFile(const PathInStudy& path, const std::string& text) {
  return system::ReplaceFileContents(path, system::ToSystemText(text));
}

namespace {

// A hand-off file's text into text, left empty when there is no such file.
// False when there is one that cannot be read, or that holds more than a
// lab's own text would.
bool ReadHandOffFile(const PathInStudy& path, std::optional<std::string>& text) {
  FileToRead opened = system::OpenInStudyForReading(path);
  if (!opened.file.IsOpen()) return opened.missing;
  std::string bytes(kMostSubjectBytesPassedOn + 1, '\0');
  const std::optional<std::size_t> got = opened.file.Read(bytes.data(), bytes.size());
  if (!got || *got > kMostSubjectBytesPassedOn) return false;
  bytes.resize(*got);
  text = system::FromSystemText(bytes);
  return true;
}

// A text as the pages find it in a hand-off file: a character the system's
// own text lacks has become "?".
std::string AsWritten(const std::string& text) { return system::FromSystemText(system::ToSystemText(text)); }

}  // namespace

bool WriteStudyRunScript(const PathInStudy& settingsFolder, const std::string& settings,
                         const std::optional<std::string>& subject) {
  std::optional<std::string> pagesSubject;
  if (subject)
    pagesSubject = AsWritten(*subject);
  else if (!ReadHandOffFile(settingsFolder + kSubjectHandOffName, pagesSubject))
    return false;
  const std::optional<RunMark> run = NewRunMark();
  if (!run) return false;
  // The script is ASCII; the mark makes a page in any character set, UTF-16
  // included, read it as UTF-8 and so as ASCII.
  return system::ReplaceFileContents(settingsFolder + kStudyRunScriptName,
                                     kUtf8ByteOrderMark + StudyRunScript(AsWritten(settings), pagesSubject, *run));
}

StartPageLookup FindStartPage(const std::string& settingsPath) {
  FileToRead opened = system::OpenForReading(settingsPath);
  if (!opened.file.IsOpen()) return {StartPageLookup::NotOpened, {}};

  std::string piece;
  piece.reserve(kReadSize + StartPageScanner::kRoomAfterPiece);
  StartPageScanner scanner;
  for (bool first = true;; first = false) {
    piece.resize(kReadSize);
    const std::optional<std::size_t> got = opened.file.Read(piece.data(), kReadSize);
    // A folder opens on some systems and fails only here.
    if (!got) return {StartPageLookup::NotOpened, {}};
    piece.resize(*got);
    // Editors that save UTF-8 may begin the file with the mark; it is not
    // text.
    if (first && piece.compare(0, 3, kUtf8ByteOrderMark) == 0) piece.erase(0, 3);
    if (scanner.Feed(piece) || *got < kReadSize) break;
  }
  StartPageLookup found = scanner.Finish();
  // Today's editors save UTF-8; text in an 8-bit code page is practically
  // never valid UTF-8 once it holds a character beyond ASCII.
  if (!unicode::IsValidUtf8(found.value)) found.value = system::FromSystemText(found.value);
  return found;
}

}  // namespace study_data
