#include "start_page_scanner.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace study_data {
namespace {

constexpr std::string_view kKey = kStartPageKey;
static_assert(StartPageScanner::kRoomAfterPiece >= kKey.size(), "the key is the search's sentinel");

bool IsDelimiter(char c) { return c == ',' || c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Editors of older systems end a text with it; it ends the text as a zero byte does.
constexpr char kEndOfFile = '\x1A';

}  // namespace

bool StartPageScanner::Feed(std::string& piece) {
  if (m_ended) return true;
  const void* endOfFile = std::memchr(piece.data(), kEndOfFile, piece.size());
  if (endOfFile) piece.resize(static_cast<std::size_t>(static_cast<const char*>(endOfFile) - piece.data()));
  const std::size_t size = piece.size();
  // After the piece, the key itself: a search for it then ends at the piece's
  // end at the latest, or earlier at a zero byte, which ends the text.
  piece += kKey;
  const char* at = piece.c_str();
  const char* const last = at + size;
  while (at < last && m_state != State::Done) {
    if (*at == '\0') return EndText();
    const bool tokenMayStillBeKey = m_inToken && m_tokenMayBeKey;
    at = m_state == State::SeekingKey && !tokenMayStillBeKey ? SkipToKey(at, last) : Step(at);
    if (!at) return EndText();
  }
  piece.resize(size);
  if (endOfFile) return EndText();
  return m_state == State::Done;
}

// Most of a large file is searched here, in one pass of the C library's string
// search, rather than walked a byte at a time; only where the key starts a
// token, or where the piece ends in the middle of one, is a byte looked at again.
const char* StartPageScanner::SkipToKey(const char* from, const char* last) {
  for (const char* search = from;;) {
    const char* hit = std::strstr(search, kStartPageKey);
    if (!hit) return nullptr;             // a zero byte came first
    if (hit + kKey.size() > last) break;  // the sentinel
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
  const char* tail = last - std::min(static_cast<std::size_t>(last - from), kKey.size());
  if (tail > from) {
    // A token already under way there is longer than the key.
    m_inToken = !IsDelimiter(tail[-1]);
    m_tokenMayBeKey = !m_inToken;
    m_keyMatched = 0;
  }
  while (tail < last && m_state != State::Done) tail = Step(tail);
  return last;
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
