/*
 * Fixes what must come out when a URL is put into a stored open command. Each case carries the
 * command and URL that go in, the full line expected, and the arguments that line must split back
 * into. The two expectations check each other: the line pins the exact quoting, and the split
 * shows that the URL arrives unchanged, as an argument of its own or as the end of a longer one.
 * The data is constant and shared by the files that include it.
 */
#pragma once

// Open commands as Windows stores them, each with a URL, the command line
// that hands it over, and that line's arguments as Windows programs split it.
// The backend's tests compare the line, and split it with the system's own
// splitter.

#include <string>
#include <vector>

namespace test_support {

// The cases fill this by position, and the members after the first are mostly strings, so swapping
// two of them here would still compile and silently change what the cases mean.
struct OpenCommandCase {
  const char* what;
  std::string command;
  std::string url;
  // Compared as exact text, so blanks count: where %*, %2 and %9 vanish, the three blanks before
  // them stay at the end of the line.
  std::string commandLine;
  std::vector<std::string> arguments;  // the program first
};

// The blanks in this path matter: without quotes it would split into several arguments.
inline const std::string kBrowser = R"(C:\Program Files\Lab Browser\browser.exe)";
inline const std::string kQuotedBrowser = '"' + kBrowser + '"';

inline const std::vector<OpenCommandCase> kOpenCommandCases = {
    {"a query ending in a backslash",
     kQuotedBrowser + R"( "%1")",
     R"(file:///C:/Study/ZVData/intro.htm?x=a\)",
     kQuotedBrowser + R"( "file:///C:/Study/ZVData/intro.htm?x=a\\")",
     {kBrowser, R"(file:///C:/Study/ZVData/intro.htm?x=a\)"}},
    {"a fragment ending in two backslashes",
     kQuotedBrowser + R"( "%1")",
     R"(file:///C:/Study/ZVData/intro.htm#sec\\)",
     kQuotedBrowser + R"( "file:///C:/Study/ZVData/intro.htm#sec\\\\")",
     {kBrowser, R"(file:///C:/Study/ZVData/intro.htm#sec\\)"}},
    {"backslashes before quotes",
     kQuotedBrowser + R"( "%1")",
     R"(file:///C:/Study/ZVData/intro.htm?q=a\"b\\"c")",
     kQuotedBrowser + R"( "file:///C:/Study/ZVData/intro.htm?q=a\\\"b\\\\\"c\"")",
     {kBrowser, R"(file:///C:/Study/ZVData/intro.htm?q=a\"b\\"c")"}},
    {"blanks, the placeholder unquoted",
     kQuotedBrowser + " %1",
     "file:///C:/lab study/intro.htm?q=a b",
     kQuotedBrowser + R"( "file:///C:/lab study/intro.htm?q=a b")",
     {kBrowser, "file:///C:/lab study/intro.htm?q=a b"}},
    {"a trailing backslash, the placeholder unquoted",
     kQuotedBrowser + " %1",
     R"(file:///C:/Study/ZVData/intro.htm?x=a\)",
     kQuotedBrowser + R"( "file:///C:/Study/ZVData/intro.htm?x=a\\")",
     {kBrowser, R"(file:///C:/Study/ZVData/intro.htm?x=a\)"}},
    {"%L among other arguments",
     kQuotedBrowser + R"( --new-window %L --profile "C:\Lab Profile")",
     R"(file:///C:/Study/ZVData/intro.htm#sec\)",
     kQuotedBrowser + R"( --new-window "file:///C:/Study/ZVData/intro.htm#sec\\" --profile "C:\Lab Profile")",
     {kBrowser, "--new-window", R"(file:///C:/Study/ZVData/intro.htm#sec\)", "--profile", R"(C:\Lab Profile)"}},
    {"%l, quoted",
     kQuotedBrowser + R"( -url "%l")",
     R"(file:///C:/Study/ZVData/intro.htm?x=a\)",
     kQuotedBrowser + R"( -url "file:///C:/Study/ZVData/intro.htm?x=a\\")",
     {kBrowser, "-url", R"(file:///C:/Study/ZVData/intro.htm?x=a\)"}},
    {"the placeholder inside a longer quoted argument",
     kQuotedBrowser + R"( "--url=%1")",
     R"(file:///C:/Study/ZVData/intro.htm?x=a\)",
     kQuotedBrowser + R"( "--url=file:///C:/Study/ZVData/intro.htm?x=a\\")",
     {kBrowser, R"(--url=file:///C:/Study/ZVData/intro.htm?x=a\)"}},
    {"quotes the command escapes around the placeholder",
     kQuotedBrowser + R"( --title "a \"b\" %1")",
     R"(file:///C:/Study/ZVData/intro.htm?x=a\)",
     kQuotedBrowser + R"( --title "a \"b\" file:///C:/Study/ZVData/intro.htm?x=a\\")",
     {kBrowser, "--title", R"(a "b" file:///C:/Study/ZVData/intro.htm?x=a\)"}},
    {"an argument ending in an escaped backslash before the placeholder",
     kQuotedBrowser + R"( "C:\Lab\\" %1)",
     "file:///C:/lab study/intro.htm",
     kQuotedBrowser + R"( "C:\Lab\\" "file:///C:/lab study/intro.htm")",
     {kBrowser, R"(C:\Lab\)", "file:///C:/lab study/intro.htm"}},
    {"no placeholder: the URL appended",
     kQuotedBrowser,
     R"(file:///C:/lab study/intro.htm#sec\)",
     kQuotedBrowser + R"( "file:///C:/lab study/intro.htm#sec\\")",
     {kBrowser, R"(file:///C:/lab study/intro.htm#sec\)"}},
    {"no placeholder, the program unquoted",
     R"(C:\Lab\browser.exe --new-window)",
     "file:///C:/Study/ZVData/intro.htm?x=1",
     R"(C:\Lab\browser.exe --new-window "file:///C:/Study/ZVData/intro.htm?x=1")",
     {R"(C:\Lab\browser.exe)", "--new-window", "file:///C:/Study/ZVData/intro.htm?x=1"}},
    {"the other placeholders are none",
     kQuotedBrowser + R"( "%1" %* %2 %9)",
     "file:///C:/Study/ZVData/intro.htm?x=1",
     kQuotedBrowser + R"( "file:///C:/Study/ZVData/intro.htm?x=1"   )",
     {kBrowser, "file:///C:/Study/ZVData/intro.htm?x=1"}},
    {"a variable the system did not expand, beginning with L",
     R"("%LOCALAPPDATA%\Lab Browser\browser.exe" "%1")",
     "file:///C:/Study/ZVData/intro.htm?x=1",
     R"("%LOCALAPPDATA%\Lab Browser\browser.exe" "file:///C:/Study/ZVData/intro.htm?x=1")",
     {R"(%LOCALAPPDATA%\Lab Browser\browser.exe)", "file:///C:/Study/ZVData/intro.htm?x=1"}},
    {"placeholders in the URL are its text",
     kQuotedBrowser + R"( "%1")",
     "file:///C:/Study/ZVData/intro.htm?a=%1&b=%L&c=%LANG%#%2",
     kQuotedBrowser + R"( "file:///C:/Study/ZVData/intro.htm?a=%1&b=%L&c=%LANG%#%2")",
     {kBrowser, "file:///C:/Study/ZVData/intro.htm?a=%1&b=%L&c=%LANG%#%2"}},
};

}  // namespace test_support
