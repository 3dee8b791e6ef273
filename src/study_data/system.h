#pragma once

// What differs between the systems a study folder is copied between. CMake
// builds one definition of these per system.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "path_in_study.h"

namespace study_data::system {

// Written into every folder built from the program path.
extern const char kPathSeparator;
// Looked for in paths the system hands the program: every character that
// separates folders there.
extern const char* const kPathSeparators;

// A file open for reading, closed when it goes. Each system reads it with
// its own calls, so that a test can fail them as it fails the writes.
class ReadableFile {
 public:
  ReadableFile() = default;
  explicit ReadableFile(std::intptr_t handle) : m_handle(handle) {}
  ~ReadableFile() { Close(); }
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;
  ReadableFile(ReadableFile&& other) noexcept : m_handle(std::exchange(other.m_handle, kNone)) {}
  ReadableFile& operator=(ReadableFile&& other) noexcept {
    Close();
    m_handle = std::exchange(other.m_handle, kNone);
    return *this;
  }

  bool IsOpen() const { return m_handle != kNone; }
  // Fills `into` up to `most` bytes, fewer only at the file's end; nothing
  // when a read fails.
  std::optional<std::size_t> Read(char* into, std::size_t most);

 private:
  // A descriptor or a handle: neither system has one of -1.
  static constexpr std::intptr_t kNone = -1;
  void Close();
  std::intptr_t m_handle = kNone;
};

struct FileToRead {
  ReadableFile file;     // not open when the file cannot be read
  bool missing = false;  // there is no such file at all
};

// A regular file, opened for reading in binary without waiting on it: a pipe,
// a device or a folder is refused, as none can be read whole. The path is
// held as UTF-8. Any link is followed, as the person chose the file.
FileToRead OpenForReading(const std::string& path);

// The same for a file in the study, reached only as ReplaceFileContents
// would reach it to write it.
FileToRead OpenInStudyForReading(const PathInStudy& path);

// Makes the file at path hold the bytes alone, keeping what a lab arranged
// for it: a link stays a link, the file keeps its owner, permissions and
// extended attributes, and a folder that takes no new file still has its
// files written. The file is replaced whole where that keeps all of it, so
// that a reader finds the old bytes or the new; otherwise it is written in
// place, and a write there that fails puts the old bytes back. False when it
// could not be written; the file then holds the old bytes or the new, never
// a part of either, and nothing is left beside it. Where accounts share
// folders, a folder or link on the way from the program's folder is entered
// or followed only where no account that the run does not trust could have
// put it in the place of another (see each system's file code).
bool ReplaceFileContents(const PathInStudy& path, const std::string& bytes);

// The folder as an absolute path the way the system finds it, with "/" between
// names and at the end: "/..." for a local folder ("/C:/..." where drives have
// letters), "//server/..." for one on a network share.
std::string AbsoluteFolder(const std::string& folder);

// Texts are UTF-8 inside the program. The hand-off files and settings files
// hold the system's own 8-bit text, which the study pages were written for.
std::string ToSystemText(const std::string& text);
std::string FromSystemText(const std::string& bytes);

// Fills `into` with `count` bytes from the system's own random source, which
// no other process can foresee or repeat. False when the system gives none.
bool FillWithRandomBytes(unsigned char* into, std::size_t count);

}  // namespace study_data::system
