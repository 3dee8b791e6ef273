// The start-page lookup alone, as a command, so that it can be timed against
// the command-line tools that find a line in a file.
// Usage: lookup-start-page SETTINGS_FILE; prints the value, exits 0 when found,
// 1 without the key, 2 when the file cannot be read.

#include <cstdio>

#include "study_data/study_data.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: lookup-start-page SETTINGS_FILE\n", stderr);
    return 2;
  }
  const study_data::StartPageLookup found = study_data::FindStartPage(argv[1]);
  if (found.finding == study_data::StartPageLookup::Found) std::printf("%s\n", found.value.c_str());
  return found.finding == study_data::StartPageLookup::Found   ? 0
         : found.finding == study_data::StartPageLookup::NoKey ? 1
                                                               : 2;
}
