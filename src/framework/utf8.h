#pragma once

// Text limits count characters; the framework's text is UTF-8.

#include <string>

namespace fw::utf8 {

inline bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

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

}  // namespace fw::utf8
