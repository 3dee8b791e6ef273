/*
 * Searches with the C library's memmem, whose null for no match is returned as is.
 */
#include <string.h>

#include "byte_search.h"

namespace study_data {

const char* FindBytes(const char* first, const char* last, std::string_view needle) {
  return static_cast<const char*>(memmem(first, static_cast<std::size_t>(last - first), needle.data(), needle.size()));
}

}  // namespace study_data
