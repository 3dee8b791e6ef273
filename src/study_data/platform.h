#pragma once

// What differs between the systems a study folder is copied between. CMake
// builds one definition of these per system.

#include <cstdio>
#include <string>

namespace study_data::platform {

// Written into every folder built from the program path.
extern const char kPathSeparator;
// Looked for in paths the system hands the program: every character that
// separates folders there.
extern const char* const kPathSeparators;

// std::fopen for a path held as UTF-8.
std::FILE* OpenFile(const std::string& path, const char* mode);

// A new, empty file beside path, open for writing, whose name is put in
// temporaryPath; null when none could be made.
std::FILE* CreateFileBeside(const std::string& path, std::string& temporaryPath);

// Puts the file at from in the place of the one at to in one step, so that a
// reader finds the old file or the new one, never a part of either.
bool MoveFileOver(const std::string& from, const std::string& to);
void RemoveFile(const std::string& path);

// The folder as an absolute path the way the system finds it, with "/" between
// names and at the end: "/..." for a local folder ("/C:/..." where drives have
// letters), "//server/..." for one on a network share.
std::string AbsoluteFolder(const std::string& folder);

// Texts are UTF-8 inside the program. The hand-off files and settings files
// hold the system's own 8-bit text, which the study pages were written for.
std::string ToSystemText(const std::string& text);
std::string FromSystemText(const std::string& bytes);

}  // namespace study_data::platform
