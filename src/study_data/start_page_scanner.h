#pragma once

// Incremental form of the settings-file tokenizer, so the lookup can read a file
// of any size in fixed-size pieces and stop as soon as the value is known.
//
// A token is a maximal run of bytes other than comma, carriage return and line
// feed; a zero or Ctrl-Z byte ends the text. The token after the first token equal to
// "start page" is the value, without its leading spaces and tabs.

#include <string>

#include "start_page_lookup.h"

namespace study_data {

class StartPageScanner {
 public:
  // The room a piece's string should have beyond its size, so that Feed
  // need not reallocate it.
  static constexpr std::size_t kRoomAfterPiece = 16;

  // Takes the next piece of the text; true once more input cannot change the
  // result. The piece is Feed's work space: what it holds afterwards is not
  // the piece.
  bool Feed(std::string& piece);

  // What the lookup finds in the text fed so far, taken as the whole text: NoKey or Found.
  StartPageLookup Finish() const;

 private:
  enum class State { SeekingKey, AwaitingValue, InValue, Done };

  // Where to go on, or null when a zero byte ended the text first.
  const char* SkipToKey(const char* from, const char* last);
  const char* Step(const char* at);  // one byte
  bool EndText();

  State m_state = State::SeekingKey;
  bool m_ended = false;  // a zero byte was seen: nothing after it counts
  bool m_inToken = false;
  bool m_tokenMayBeKey = true;  // the current token is still a prefix of the key
  std::size_t m_keyMatched = 0;
  std::string m_value;
};

}  // namespace study_data
