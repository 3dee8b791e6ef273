#include "text/unicode.h"

#include <gtest/gtest.h>

namespace {

// Windows's wide text both ways, one character at a time, whatever wchar_t's
// width on the system the test runs on.
TEST(Unicode, ConvertsBetweenUtf8AndUtf16) {
  struct Case {
    std::string utf8;
    std::wstring utf16;
    std::string back;  // UTF-8 from utf16
  };
  const Case cases[] = {
      {"", L"", ""},
      {"S-01 \xC3\xBC\xE2\x82\xAC", L"S-01 \x00FC\x20AC", "S-01 \xC3\xBC\xE2\x82\xAC"},
      {"\xF0\x9F\x98\x80", {wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"},  // two units
      {"a\xE4z", L"a\xFFFDz", "a\xEF\xBF\xBDz"},  // not UTF-8: one replacement
      {"\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unicode::Utf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(unicode::Utf8(c.utf16), c.back) << c.utf8;
  }
  // A surrogate without its pair, as a field may hold one.
  EXPECT_EQ(unicode::Utf8(std::wstring{wchar_t(0xD83D), L'x'}), "\xEF\xBF\xBDx");
  EXPECT_EQ(unicode::Utf8(std::wstring{wchar_t(0xDE00)}), "\xEF\xBF\xBD");
  // For a code page, which has no character beyond 16 bits: one mark each.
  EXPECT_EQ(unicode::Utf16("a\xF0\x9F\x98\x80z", L'?'), L"a?z");
}

TEST(Unicode, CountsAndCutsWholeCharacters) {
  const std::string text = "a\xC3\xBC\xF0\x9F\x98\x80z";
  EXPECT_EQ(unicode::CharacterCount(text), 4U);
  EXPECT_EQ(unicode::FirstCharacters(text, 2), "a\xC3\xBC");
  EXPECT_EQ(unicode::FirstCharacters(text, 3), "a\xC3\xBC\xF0\x9F\x98\x80");
  EXPECT_EQ(unicode::FirstCharacters(text, 9), text);
}

}  // namespace
