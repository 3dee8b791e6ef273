#pragma once

#include <string>

namespace fw::gtk {

// A file-name pattern as written for the chooser ("*.*" for every file,
// letters in either case) as a glob the GTK chooser matches the same way.
std::string ChooserGlob(const std::string& pattern);

}  // namespace fw::gtk
