#pragma once

// The names of the files a run makes beside a hand-off file, which every
// system's file code gives alike, so that a run knows a killed one's
// leftovers: a stem the system makes of the file's name, then the process
// id, a dash, a count and ".tmp".

#include <optional>
#include <string>
#include <utility>

namespace study_data::system {

// A file beside a hand-off file that no run has touched for this long was
// left by a run that was killed; runs on other computers that share the
// folder may be writing theirs, and their clocks may be a little off.
inline constexpr long long kAbandonedAfterSeconds = 60 * 60;

// How many names beside a run tries before it gives up: one is taken only
// where a killed run of the same process id left it.
inline constexpr int kNameAttempts = 100;

inline constexpr char kNameBesideEnd[] = ".tmp";

inline std::string NameBeside(const std::string& stem, unsigned long process, unsigned long count) {
  return stem + std::to_string(process) + "-" + std::to_string(count) + kNameBesideEnd;
}

// The process id and the count a name beside the file was given; nothing
// for any other name.
inline std::optional<std::pair<unsigned long long, unsigned long long>> ReadNameBeside(const std::string& name,
                                                                                       const std::string& stem) {
  constexpr std::size_t kEndLength = sizeof kNameBesideEnd - 1;
  if (name.size() <= stem.size() + kEndLength || name.compare(0, stem.size(), stem) != 0 ||
      name.compare(name.size() - kEndLength, kEndLength, kNameBesideEnd) != 0)
    return std::nullopt;
  const std::string middle = name.substr(stem.size(), name.size() - stem.size() - kEndLength);
  const std::size_t dash = middle.find('-');
  // No process id or count runs to 20 digits.
  const auto number = [](const std::string& digits) -> std::optional<unsigned long long> {
    if (digits.empty() || digits.size() >= 20 || digits.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    unsigned long long value = 0;
    for (const char digit : digits) value = value * 10 + static_cast<unsigned>(digit - '0');
    return value;
  };
  if (dash == std::string::npos) return std::nullopt;
  const auto process = number(middle.substr(0, dash));
  const auto count = number(middle.substr(dash + 1));
  if (!process || !count) return std::nullopt;
  return std::make_pair(*process, *count);
}

inline bool IsNameBeside(const std::string& name, const std::string& stem) {
  return ReadNameBeside(name, stem).has_value();
}

}  // namespace study_data::system
