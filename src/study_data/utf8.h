#pragma once

// The program's text, UTF-8, read and written a character at a time.

#include <string>

namespace study_data::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// The character at text[at], moving at past it. As browsers decode, each
// maximal part of an ill-formed sequence is one replacement character.
inline char32_t Next(const std::string& text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  const int length = lead > 0xF4 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0) return kReplacement;
  // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
  const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  char32_t code = lead & (0x7Fu >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return kReplacement;
    code = (code << 6) | (next & 0x3Fu);
    ++at;
  }
  return code;
}

inline bool IsValid(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t from = at;
    if (Next(text, at) == kReplacement && text.compare(from, 3, "\xEF\xBF\xBD") != 0) return false;
  }
  return true;
}

inline void Append(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
    return;
  }
  static constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  const int length = code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
  out += static_cast<char>(kLead[length] | (code >> (6 * (length - 1))));
  for (int i = length - 2; i >= 0; --i) out += static_cast<char>(0x80 | ((code >> (6 * i)) & 0x3F));
}

}  // namespace study_data::utf8
