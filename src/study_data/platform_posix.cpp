#include "platform.h"

namespace study_data::platform {

const char kPathSeparator = '/';

// File names are bytes here; UTF-8 text names the file it spells.
std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

// The system's text is UTF-8 here, as the program's is.
std::string ToSystemText(const std::string& text) { return text; }
std::string FromSystemText(const std::string& bytes) { return bytes; }

}  // namespace study_data::platform
