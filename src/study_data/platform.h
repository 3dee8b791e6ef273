#pragma once

// What differs between the systems a study folder is copied between. CMake
// builds one definition of these per system.

#include <cstdio>
#include <string>

namespace study_data::platform {

// Written and looked for in the program path and every folder built from it.
extern const char kPathSeparator;

// std::fopen for a path held as UTF-8.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Texts are UTF-8 inside the program. The hand-off files and settings files
// hold the system's own 8-bit text, which the study pages were written for.
std::string ToSystemText(const std::string& text);
std::string FromSystemText(const std::string& bytes);

}  // namespace study_data::platform
