#include "open_command.h"

#include <cctype>
#include <cstring>

namespace fw {
namespace {

bool IsOneOf(char c, const char* set) { return c != '\0' && std::strchr(set, c); }

// The end of a "%NAME%" that starts at at, or at itself when none does.
std::size_t VariableEnd(const std::string& command, std::size_t at) {
  if (command[at] != '%' || at + 1 >= command.size() || !std::isalpha(static_cast<unsigned char>(command[at + 1])))
    return at;
  const std::size_t end = command.find_first_of("%\" \t\\", at + 1);
  return end != std::string::npos && command[end] == '%' ? end + 1 : at;
}

// The text as it goes between quotes: a run of backslashes before a quote,
// or before the closing quote when one follows, is doubled, and the quote
// escaped; other backslashes are themselves.
std::string Quotable(const std::string& text, bool closingQuoteFollows) {
  std::string out;
  std::size_t backslashes = 0;
  for (const char c : text) {
    if (c == '"') out.append(backslashes + 1, '\\');
    backslashes = c == '\\' ? backslashes + 1 : 0;
    out += c;
  }
  if (closingQuoteFollows) out.append(backslashes, '\\');
  return out;
}

}  // namespace

std::string OpenCommandLine(const std::string& command, const std::string& url) {
  std::string out;
  bool quoted = false, placed = false;
  std::size_t backslashes = 0;  // just before at, which a quote at at pairs with
  for (std::size_t at = 0; at < command.size();) {
    const std::size_t variableEnd = VariableEnd(command, at);
    const char next = at + 1 < command.size() ? command[at + 1] : '\0';
    if (variableEnd > at) {
      out.append(command, at, variableEnd - at);
      at = variableEnd;
      backslashes = 0;
    } else if (command[at] == '%' && IsOneOf(next, "1Ll")) {
      // Inside the command's own quotes the URL ends where they close.
      const bool closes = at + 2 < command.size() && command[at + 2] == '"';
      out += quoted ? Quotable(url, closes) : '"' + Quotable(url, true) + '"';
      placed = true;
      at += 2;
      backslashes = 0;
    } else if (command[at] == '%' && IsOneOf(next, "*23456789")) {
      at += 2;
    } else {
      if (command[at] == '"' && backslashes % 2 == 0) quoted = !quoted;
      backslashes = command[at] == '\\' ? backslashes + 1 : 0;
      out += command[at++];
    }
  }
  return placed ? out : out + " \"" + Quotable(url, true) + '"';
}

}  // namespace fw
