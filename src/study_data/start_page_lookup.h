#pragma once

// The start-page lookup's key and what it finds, apart from the rest of the
// study data, so that the scanner needs nothing more.

#include <string>

namespace study_data {

inline constexpr const char* kStartPageKey = "start page";

struct StartPageLookup {
  // What the lookup learned of the file.
  enum Finding { NotOpened, NoKey, Found };
  Finding finding;
  std::string value;  // meaningful only when Found; may be empty
};

}  // namespace study_data
