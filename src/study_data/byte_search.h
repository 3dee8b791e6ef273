#pragma once

#include <cstddef>
#include <string_view>

namespace study_data {

// The first occurrence of needle in [first, last), or nullptr. The C library's
// search where it has one: it is many times faster than a portable loop.
const char* FindBytes(const char* first, const char* last, std::string_view needle);

}  // namespace study_data
