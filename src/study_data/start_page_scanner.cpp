#include "start_page_scanner.h"

namespace study_data {
namespace {

constexpr std::string_view kKey = kStartPageKey;

bool IsDelimiter(char c) { return c == ',' || c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool StartPageScanner::EndText() {
  ended_ = true;
  if (state_ == State::SeekingKey && inToken_ && tokenMayBeKey_ && keyMatched_ == kKey.size())
    state_ = State::AwaitingValue;  // the key is the last token: empty value
  if (state_ == State::AwaitingValue) state_ = State::InValue;
  if (state_ == State::InValue) state_ = State::Done;
  return true;
}

bool StartPageScanner::Feed(std::string_view piece) {
  if (ended_) return true;
  for (std::size_t i = 0; i < piece.size() && state_ != State::Done; ++i) {
    const char c = piece[i];
    if (c == '\0') return EndText();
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
  }
  return state_ == State::Done;
}

StartPageLookup StartPageScanner::Finish() const {
  StartPageScanner ended = *this;
  ended.EndText();
  if (ended.state_ != State::Done) return {StartPageLookup::NoKey, {}};
  return {StartPageLookup::Found, ended.value_};
}

}  // namespace study_data
