#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform.h"

namespace study_data::platform {

namespace fs = std::filesystem;

const char kPathSeparator = '/';
const char* const kPathSeparators = "/";

// File names are bytes here; UTF-8 text names the file it spells.
std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::FILE* CreateFileBeside(const std::string& path, std::string& temporaryPath) {
  const auto cut = path.rfind('/');
  std::string name = path.substr(0, cut + 1) + "." + path.substr(cut + 1) + ".XXXXXX";
  const int descriptor = mkstemp(name.data());
  if (descriptor < 0) return nullptr;
  // The file gets the mode a plain create would give it, not mkstemp's private one.
  const mode_t mask = umask(0);
  umask(mask);
  std::FILE* file = fchmod(descriptor, 0666 & ~mask) == 0 ? fdopen(descriptor, "wb") : nullptr;
  if (!file) {
    close(descriptor);
    unlink(name.c_str());
    return nullptr;
  }
  temporaryPath = name;
  return file;
}

bool MoveFileOver(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

// ".." steps back from the physical folder reached so far, as the system does
// when it opens the path, not by cancelling names on paper: the two differ
// after a symbolic link.
std::string AbsoluteFolder(const std::string& folder) {
  std::error_code noWorkingFolder;
  const fs::path given(folder);
  const fs::path absolute = given.is_absolute() ? given : fs::current_path(noWorkingFolder) / given;
  fs::path result = "/";
  for (const fs::path& name : absolute.relative_path()) {
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      std::error_code unresolved;
      const fs::path physical = fs::canonical(result, unresolved);
      result = (unresolved ? result : physical).parent_path();
    } else {
      result /= name;
    }
  }
  std::string text = result.string();
  if (text.back() != '/') text += '/';
  return text;
}

// The system's text is UTF-8 here, as the program's is.
std::string ToSystemText(const std::string& text) { return text; }
std::string FromSystemText(const std::string& bytes) { return bytes; }

}  // namespace study_data::platform
