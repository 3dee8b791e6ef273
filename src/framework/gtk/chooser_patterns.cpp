/*
 * Rewrites a chooser pattern as a glob that ignores case, turning each letter into a two-letter
 * set: "*.ini" becomes "*.[iI][nN][iI]".
 */
#include "chooser_patterns.h"

#include <cctype>

namespace fw::gtk {

std::string ChooserGlob(const std::string& pattern) {
  if (pattern == "*.*") return "*";  // names without a dot are files too
  std::string glob;
  for (const char c : pattern) {
    // Where char is signed, UTF-8 bytes beyond ASCII are negative, which isalpha must not be
    // given.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (std::isalpha(byte)) {
      glob += '[';
      glob += static_cast<char>(std::tolower(byte));
      glob += static_cast<char>(std::toupper(byte));
      glob += ']';
    } else {
      glob += c;
    }
  }
  return glob;
}

}  // namespace fw::gtk
