#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "study_data/study_data.h"
#include "study_data/system.h"

namespace test_support {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it when the test ends.
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    m_path = fs::temp_directory_path() / ("launcher-test-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(m_path);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& Path() const { return m_path; }
  // The folder as the launcher writes folders: ending in a separator.
  std::string Slashed() const { return m_path.string() + study_data::system::kPathSeparator; }
  // The folder as a file URL, ending in a slash ("file:///C:/..." on Windows).
  std::string Url() const {
    const std::string path = m_path.generic_string();
    return "file://" + std::string(path.front() == '/' ? "" : "/") + path + "/";
  }

 private:
  fs::path m_path;
};

// The working folder changed for as long as the guard lives.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& folder) : m_previous(fs::current_path()) { fs::current_path(folder); }
  ~WorkingFolder() { fs::current_path(m_previous); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  fs::path m_previous;
};

// A path written with "/" as this system writes it, with its own separator.
inline std::string Native(std::string path) {
  for (char& c : path)
    if (c == '/') c = study_data::system::kPathSeparator;
  return path;
}

// A file in a study whose program's folder is the file's own folder: the
// launcher trusts that folder and finds no other on the way.
inline study_data::PathInStudy InStudy(const std::string& file) {
  return {study_data::GetProgramFolder(file), study_data::GetFileName(file)};
}
inline study_data::PathInStudy InStudy(const fs::path& file) { return InStudy(file.u8string()); }

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// A script hand-off file with its run's mark taken out, when the mark ends it
// in its form: a UTC time to the millisecond and a version 4 UUID, which go
// into started and id. A script without such a mark comes back as it is, and
// so differs from any script expected.
inline std::string WithoutRunMark(const std::string& script, std::string* started = nullptr,
                                  std::string* id = nullptr) {
  static const std::regex mark(
      R"re(, "started": "(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)", )re"
      R"re("runId": "([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})"\};\n$)re");
  std::smatch found;
  if (!std::regex_search(script, found, mark)) return script;
  if (started) *started = found[1];
  if (id) *id = found[2];
  return found.prefix().str() + "};\n";
}

}  // namespace test_support
