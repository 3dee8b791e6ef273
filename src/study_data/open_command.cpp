/*
 * Fills a URL into a command template: %1, %L and %l become the URL, %* and %2 to %9 are dropped,
 * other text stays.
 */
#include "open_command.h"

#include <cstring>

namespace study_data {
namespace {

// strchr would also match '\0', which here means no next character.
bool IsOneOf(char c, const char* set) { return c != '\0' && std::strchr(set, c); }

}  // namespace

std::string OpenCommandLine(const std::string& command, const std::string& url) {
  std::string out;
  bool placed = false;
  for (std::size_t at = 0; at < command.size(); ++at) {
    const char next = at + 1 < command.size() ? command[at + 1] : '\0';
    const bool file = command[at] == '%' && IsOneOf(next, "1Ll");
    const bool none = command[at] == '%' && IsOneOf(next, "*23456789");
    if (!file && !none) {
      out += command[at];
      continue;
    }
    if (file) out += url;
    placed = placed || file;
    ++at;
  }
  // With no place filled, app becomes app "url".
  return placed ? out : out + " \"" + url + '"';
}

}  // namespace study_data
