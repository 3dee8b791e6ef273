#include "platform.h"

namespace study_data::platform {

const char kPathSeparator = '/';

// File names are bytes here; UTF-8 text names the file it spells.
std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

}  // namespace study_data::platform
