#pragma once

// The command line that hands a start page to the program a system's open
// command names, as Windows stores such commands. Pure text: the Windows backend
// looks the command up and starts it.

#include <string>

namespace fw {

// The command with url in place of the file it names: "%1" and "%L" (or
// "%l") stand for the file, and the other arguments a command may take ("%*",
// "%2" to "%9") are none. A command that names no file gets url as an argument
// at its end. url is quoted by the rules Windows programs split their command
// line by, so that it reaches the program as one argument, exactly as given,
// whether or not the command quotes its placeholder. A "%NAME%" left in the
// command is a variable the system could not expand, not a placeholder.
std::string OpenCommandLine(const std::string& command, const std::string& url);

}  // namespace fw
