#include <cstdint>

#include "study_data.h"
#include "text/unicode.h"

namespace study_data {
namespace {

void AppendUnicodeEscape(std::string& out, std::uint32_t unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

// A JSON string in ASCII alone. "<" is escaped too, so that the text stays
// inert should a page ever copy the statement into its own script element.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const std::uint32_t code = unicode::Next(text, at);
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code >= 0x20 && code < 0x7F && code != '<') {
      out += static_cast<char>(code);
    } else {
      std::u16string units;
      unicode::AppendUtf16(units, code);
      for (const char16_t unit : units) AppendUnicodeEscape(out, unit);
    }
  }
  return out + '"';
}

}  // namespace

std::string StudyRunScript(const std::string& settings, const std::optional<std::string>& subject) {
  return "var studyRun = {\"settings\": " + JsonString(settings) +
         ", \"subject\": " + (subject ? JsonString(*subject) : "null") + "};\n";
}

}  // namespace study_data
