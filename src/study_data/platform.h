#pragma once

// What differs between the systems a study folder is copied between. CMake
// builds one definition of these per system.

#include <cstdio>
#include <memory>
#include <string>

namespace study_data::platform {

// Written into every folder built from the program path.
extern const char kPathSeparator;
// Looked for in paths the system hands the program: every character that
// separates folders there.
extern const char* const kPathSeparators;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Whose links a read follows: any, as the person chose the settings file, or
// only those the hand-off file's write would follow.
enum class LinksFollowed { Any, AsWritten };

struct FileToRead {
  FileHandle file;       // null when the file cannot be read
  bool missing = false;  // there is no such file at all
};

// A regular file, opened for reading in binary without waiting on it: a pipe,
// a device or a folder is refused, as none can be read whole. The path is
// held as UTF-8.
FileToRead OpenForReading(const std::string& path, LinksFollowed links);

// Makes the file at path hold the bytes alone, keeping what a lab arranged
// for it: a link stays a link, the file keeps its owner, permissions and
// extended attributes, and a folder that takes no new file still has its
// files written. The file is replaced whole where that keeps all of it, so
// that a reader finds the old bytes or the new; otherwise it is written in
// place, and a write there that fails puts the old bytes back. False when it
// could not be written; the file then holds the old bytes or the new, never
// a part of either, and nothing is left beside it.
bool ReplaceFileContents(const std::string& path, const std::string& bytes);

// The folder as an absolute path the way the system finds it, with "/" between
// names and at the end: "/..." for a local folder ("/C:/..." where drives have
// letters), "//server/..." for one on a network share.
std::string AbsoluteFolder(const std::string& folder);

// Texts are UTF-8 inside the program. The hand-off files and settings files
// hold the system's own 8-bit text, which the study pages were written for.
std::string ToSystemText(const std::string& text);
std::string FromSystemText(const std::string& bytes);

}  // namespace study_data::platform
