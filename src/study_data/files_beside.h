#pragma once

// What the file code of every system agrees on of the files it makes beside a
// hand-off file, so that a run knows a leftover of a killed one: named after
// the file, then the process id, a dash, a count and ".tmp".

#include <string>

namespace study_data::system {

// A file beside a hand-off file that no run has touched for this long was
// left by a run that was killed; runs on other computers that share the
// folder may be writing theirs, and their clocks may be a little off.
inline constexpr long long kAbandonedAfterSeconds = 60 * 60;

// Whether name is stem + process id + "-" + count + ".tmp".
inline bool IsNameBeside(const std::string& name, const std::string& stem) {
  constexpr const char* kEnd = ".tmp";
  if (name.size() <= stem.size() + 4 || name.compare(0, stem.size(), stem) != 0 ||
      name.compare(name.size() - 4, 4, kEnd) != 0)
    return false;
  const std::string middle = name.substr(stem.size(), name.size() - stem.size() - 4);
  const std::size_t dash = middle.find('-');
  const auto digits = [](const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  };
  return dash != std::string::npos && digits(middle.substr(0, dash)) && digits(middle.substr(dash + 1));
}

}  // namespace study_data::system
