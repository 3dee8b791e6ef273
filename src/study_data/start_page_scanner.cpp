#include "start_page_scanner.h"

#include <algorithm>
#include <cstring>


namespace study_data {
namespace {

constexpr std::string_view kKey = kStartPageKey;

bool IsDelimiter(char c) { return c == ',' || c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool StartPageScanner::Feed(const std::string& piece) {
  if (ended_) return true;
  const char* at = piece.c_str();
  const char* const last = at + piece.size();
  while (state_ != State::Done) {
    if (*at == '\0') {
      if (at < last) return EndText();  // a zero byte inside the piece ends the text
      break;
    }
    const bool tokenMayStillBeKey = inToken_ && tokenMayBeKey_;
    at = state_ == State::SeekingKey && !tokenMayStillBeKey ? SkipToKey(at) : Step(at);
  }
  return state_ == State::Done;
}

// Most of a large file is searched here, with the C library's string search,
// rather than walked a byte at a time. The search stops at the first zero byte,
// which is the piece's terminator or the end of the text.
const char* StartPageScanner::SkipToKey(const char* from) {
  for (const char* search = from;;) {
    const char* hit = std::strstr(search, kStartPageKey);
    if (!hit) break;
    const bool startsToken = hit == from ? !inToken_ : IsDelimiter(hit[-1]);
    if (startsToken) {
      // The key, unless its token goes on; the next byte decides.
      inToken_ = true;
      tokenMayBeKey_ = true;
      keyMatched_ = kKey.size();
      return hit + kKey.size();
    }
    search = hit + 1;
  }
  // No whole key here, but the last bytes may begin one that the next piece ends.
  const char* const end = from + std::strlen(from);
  const char* tail = end - std::min(static_cast<std::size_t>(end - from), kKey.size());
  if (tail > from) {
    // A token already under way there is longer than the key.
    inToken_ = !IsDelimiter(tail[-1]);
    tokenMayBeKey_ = !inToken_;
    keyMatched_ = 0;
  }
  while (tail < end && state_ != State::Done) tail = Step(tail);
  return end;
}

const char* StartPageScanner::Step(const char* at) {
  const char c = *at;
  switch (state_) {
    case State::SeekingKey:
      if (IsDelimiter(c)) {
        if (inToken_ && tokenMayBeKey_ && keyMatched_ == kKey.size()) state_ = State::AwaitingValue;
        inToken_ = false;
        tokenMayBeKey_ = true;
        keyMatched_ = 0;
      } else {
        inToken_ = true;
        if (tokenMayBeKey_ && keyMatched_ < kKey.size() && c == kKey[keyMatched_]) {
          ++keyMatched_;
        } else {
          tokenMayBeKey_ = false;
        }
      }
      break;
    case State::AwaitingValue:
      if (!IsDelimiter(c)) {
        state_ = State::InValue;
        if (!IsBlank(c)) value_ += c;
      }
      break;
    case State::InValue:
      if (IsDelimiter(c)) {
        state_ = State::Done;
      } else if (!(value_.empty() && IsBlank(c))) {
        value_ += c;
      }
      break;
    case State::Done:
      break;
  }
  return at + 1;
}

bool StartPageScanner::EndText() {
  ended_ = true;
  if (state_ == State::SeekingKey && inToken_ && tokenMayBeKey_ && keyMatched_ == kKey.size())
    state_ = State::AwaitingValue;  // the key is the last token: empty value
  if (state_ == State::AwaitingValue) state_ = State::InValue;
  if (state_ == State::InValue) state_ = State::Done;
  return true;
}

StartPageLookup StartPageScanner::Finish() const {
  StartPageScanner ended = *this;
  ended.EndText();
  if (ended.state_ != State::Done) return {StartPageLookup::NoKey, {}};
  return {StartPageLookup::Found, ended.value_};
}

}  // namespace study_data
