/*
 * Searches by Boyer-Moore-Horspool, building the skip table anew on each call.
 */
#include <algorithm>
#include <functional>

#include "byte_search.h"

namespace study_data {

const char* FindBytes(const char* first, const char* last, std::string_view needle) {
  const char* found = std::search(first, last, std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
  // std::search gives last for no match.
  return found == last ? nullptr : found;
}

}  // namespace study_data
