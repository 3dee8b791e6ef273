#include <cstdint>

#include "study_data.h"

namespace study_data {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

// The code point of the UTF-8 sequence at text[at], advancing at past it. As
// browsers decode, each maximal part of an ill-formed sequence is one
// replacement character.
std::uint32_t NextCodePoint(const std::string& text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  const int length = lead > 0xF4 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0) return kReplacement;
  // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
  const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  std::uint32_t code = lead & (0x7Fu >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return kReplacement;
    code = (code << 6) | (next & 0x3Fu);
    ++at;
  }
  return code;
}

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
    const std::uint32_t code = NextCodePoint(text, at);
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code >= 0x20 && code < 0x7F && code != '<') {
      out += static_cast<char>(code);
    } else if (code > 0xFFFF) {
      AppendUnicodeEscape(out, 0xD800 + ((code - 0x10000) >> 10));
      AppendUnicodeEscape(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      AppendUnicodeEscape(out, code);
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
