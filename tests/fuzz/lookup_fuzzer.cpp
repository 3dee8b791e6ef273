// Differential fuzz target: the streaming start-page lookup, fed in pieces of
// every size, against a plain tokenizer over the whole text at once.

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "study_data/start_page_scanner.h"

namespace {

using study_data::StartPageLookup;

// The reference answer: text up to the first NUL or 0x1A is split at commas, CRs and LFs, and the
// token after the first exact "start page" is the value. A key that comes last is still Found,
// with an empty value.
StartPageLookup WholeTextLookup(std::string_view bytes) {
  // The explicit length 2 keeps the NUL, which would otherwise end the literal. With neither byte
  // present, npos keeps the whole text.
  const std::string_view text = bytes.substr(0, bytes.find_first_of(std::string_view("\0\x1A", 2)));
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find_first_of(",\r\n", start), text.size());
    // Empty tokens are dropped, so "start page,,a.htm" gives "a.htm".
    if (end > start) tokens.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] != "start page") continue;
    std::string_view value = i + 1 < tokens.size() ? tokens[i + 1] : std::string_view();
    // For a value all of blanks the search gives npos, and min cuts that to the size, leaving it
    // empty.
    value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
    return {StartPageLookup::Found, std::string(value)};
  }
  return {StartPageLookup::NoKey, {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const StartPageLookup expected = WholeTextLookup(bytes);
  // Running to size + 1 gives empty input one pass too, where Finish is called with nothing fed.
  for (std::size_t pieceSize = 1; pieceSize <= size + 1; ++pieceSize) {
    study_data::StartPageScanner scanner;
    for (std::size_t at = 0; at < size; at += pieceSize) {
      std::string piece(bytes.substr(at, pieceSize));
      if (scanner.Feed(piece)) break;
    }
    const StartPageLookup found = scanner.Finish();
    if (found.finding != expected.finding || found.value != expected.value) std::abort();
  }
  return 0;
}
