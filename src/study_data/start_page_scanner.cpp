#include "start_page_scanner.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace study_data {
namespace {

constexpr std::string_view kKey = kStartPageKey;

bool IsDelimiter(char c) { return c == ',' || c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Editors of older systems end a text with it; it ends the text as a zero byte does.
constexpr char kEndOfFile = '\x1A';

}  // namespace

bool StartPageScanner::Feed(const std::string& piece) {
  if (m_ended) return true;
  const std::size_t endOfFile = piece.find(kEndOfFile);
  if (endOfFile != std::string::npos) return Feed(piece.substr(0, endOfFile) + '\0');
  const char* at = piece.c_str();
  const char* const last = at + piece.size();
  while (m_state != State::Done) {
    if (*at == '\0') {
      if (at < last) return EndText();  // a zero byte inside the piece ends the text
      break;
    }
    const bool tokenMayStillBeKey = m_inToken && m_tokenMayBeKey;
    at = m_state == State::SeekingKey && !tokenMayStillBeKey ? SkipToKey(at) : Step(at);
  }
  return m_state == State::Done;
}

// Most of a large file is searched here, with the C library's string search,
// rather than walked a byte at a time. The search stops at the first zero byte,
// which is the piece's terminator or the end of the text.
const char* StartPageScanner::SkipToKey(const char* from) {
  for (const char* search = from;;) {
    const char* hit = std::strstr(search, kStartPageKey);
    if (!hit) break;
    const bool startsToken = hit == from ? !m_inToken : IsDelimiter(hit[-1]);
    if (startsToken) {
      // The key, unless its token goes on; the next byte decides.
      m_inToken = true;
      m_tokenMayBeKey = true;
      m_keyMatched = kKey.size();
      return hit + kKey.size();
    }
    search = hit + 1;
  }
  // No whole key here, but the last bytes may begin one that the next piece ends.
  const char* const end = from + std::strlen(from);
  const char* tail = end - std::min(static_cast<std::size_t>(end - from), kKey.size());
  if (tail > from) {
    // A token already under way there is longer than the key.
    m_inToken = !IsDelimiter(tail[-1]);
    m_tokenMayBeKey = !m_inToken;
    m_keyMatched = 0;
  }
  while (tail < end && m_state != State::Done) tail = Step(tail);
  return end;
}

const char* StartPageScanner::Step(const char* at) {
  const char c = *at;
  switch (m_state) {
    case State::SeekingKey:
      if (IsDelimiter(c)) {
        if (m_inToken && m_tokenMayBeKey && m_keyMatched == kKey.size()) m_state = State::AwaitingValue;
        m_inToken = false;
        m_tokenMayBeKey = true;
        m_keyMatched = 0;
      } else {
        m_inToken = true;
        if (m_tokenMayBeKey && m_keyMatched < kKey.size() && c == kKey[m_keyMatched]) {
          ++m_keyMatched;
        } else {
          m_tokenMayBeKey = false;
        }
      }
      break;
    case State::AwaitingValue:
      if (!IsDelimiter(c)) {
        m_state = State::InValue;
        if (!IsBlank(c)) m_value += c;
      }
      break;
    case State::InValue:
      if (IsDelimiter(c)) {
        m_state = State::Done;
      } else if (!(m_value.empty() && IsBlank(c))) {
        m_value += c;
      }
      break;
    case State::Done:
      break;
  }
  return at + 1;
}

bool StartPageScanner::EndText() {
  m_ended = true;
  if (m_state == State::SeekingKey && m_inToken && m_tokenMayBeKey && m_keyMatched == kKey.size())
    m_state = State::AwaitingValue;  // the key is the last token: empty value
  if (m_state == State::AwaitingValue) m_state = State::InValue;
  if (m_state == State::InValue) m_state = State::Done;
  return true;
}

StartPageLookup StartPageScanner::Finish() const {
  StartPageScanner ended = *this;
  ended.EndText();
  if (ended.m_state != State::Done) return {StartPageLookup::NoKey, {}};
  return {StartPageLookup::Found, ended.m_value};
}

}  // namespace study_data
