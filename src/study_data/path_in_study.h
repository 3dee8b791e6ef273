#pragma once

#include <string>

namespace study_data {

// A path in a study: the program's folder, which a run trusts as it trusts the
// program it started, and the path on from there, along which only the
// accounts a run trusts may lead it elsewhere (see
// system::ReplaceFileContents).
struct PathInStudy {
  std::string programFolder;  // ends with a separator
  std::string inside;

  std::string Whole() const { return programFolder + inside; }
  PathInStudy operator+(const std::string& more) const { return {programFolder, inside + more}; }
};

}  // namespace study_data
