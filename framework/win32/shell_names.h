#pragma once

// What the Windows shell is handed a plain page by.

#include <string>
#include <vector>

#include "page/page_to_open.h"

namespace fw {

// The names the shell may open a plain page by, tried in turn. The shell is
// not long-path aware: it takes a name of fewer than MAX_PATH characters, a
// URL too, and some of its work on a file's path needs room for a few more
// (Wine's refuses paths past 254). A longer URL goes as the file's own path,
// as Explorer opens a file, shorter by the scheme and the escapes; a path it
// refuses goes by its short form.
std::vector<std::wstring> ShellNames(const PageToOpen& page);

}  // namespace fw
