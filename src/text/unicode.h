#pragma once

// Text inside the program is UTF-8; Windows's wide text is UTF-16. Both sides
// of every conversion, and the character counts text limits use, live here.

#include <string>

namespace unicode {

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

inline bool IsValidUtf8(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t from = at;
    if (Next(text, at) == kReplacement && text.compare(from, 3, "\xEF\xBF\xBD") != 0) return false;
  }
  return true;
}

inline void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
    return;
  }
  static constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  const int length = code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
  out += static_cast<char>(kLead[length] | (code >> (6 * (length - 1))));
  for (int i = length - 2; i >= 0; --i) out += static_cast<char>(0x80 | ((code >> (6 * i)) & 0x3F));
}

inline bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// Characters, not bytes: what a person counts in a field.
inline std::size_t CharacterCount(const std::string& text) {
  std::size_t count = 0;
  for (const char byte : text) count += StartsCharacter(byte);
  return count;
}

// The bytes of text's first maxChars characters.
inline std::string FirstCharacters(const std::string& text, std::size_t maxChars) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (StartsCharacter(text[i]) && count++ == maxChars) return text.substr(0, i);
  return text;
}

// The UTF-16 units of one character, in the string type given: one unit, or
// for a character beyond 16 bits, its surrogate pair.
template <typename Units>
void AppendUtf16(Units& out, char32_t point) {
  using Unit = typename Units::value_type;
  if (point <= 0xFFFF) {
    out += static_cast<Unit>(point);
    return;
  }
  out += static_cast<Unit>(0xD800 + ((point - 0x10000) >> 10));
  out += static_cast<Unit>(0xDC00 + ((point - 0x10000) & 0x3FF));
}

// UTF-16 in wide characters. A character beyond 16 bits takes two units, or
// becomes the one unit given, for text bound for a code page that has none.
inline std::wstring Utf16(const std::string& text, wchar_t beyond16Bits = L'\0') {
  std::wstring wide;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t point = Next(text, at);
    if (point > 0xFFFF && beyond16Bits != L'\0') {
      wide += beyond16Bits;
    } else {
      AppendUtf16(wide, point);
    }
  }
  return wide;
}

// A surrogate without its pair becomes a replacement character.
inline std::string Utf8(const std::wstring& wide) {
  std::string text;
  for (std::size_t at = 0; at < wide.size(); ++at) {
    char32_t point = static_cast<char16_t>(wide[at]);
    const bool pair =
        point >= 0xD800 && point < 0xDC00 && at + 1 < wide.size() && wide[at + 1] >= 0xDC00 && wide[at + 1] < 0xE000;
    if (pair) point = 0x10000 + ((point - 0xD800) << 10) + (static_cast<char16_t>(wide[++at]) - 0xDC00);
    if (point >= 0xD800 && point < 0xE000) point = kReplacement;
    AppendUtf8(text, point);
  }
  return text;
}

inline std::string Utf8(const wchar_t* wide) { return wide ? Utf8(std::wstring(wide)) : std::string(); }

}  // namespace unicode
