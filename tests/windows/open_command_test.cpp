#include "framework/win32/open_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "open_command_cases.h"

// After the framework's names, which the system headers also define as macros.
#include <windows.h>
// Needs the names the one before defines.
#include <shellapi.h>

namespace {

TEST(OpenCommandLine, HandsTheUrlOverAsOneArgumentInEveryFormOfCommand) {
  for (const test_support::OpenCommandCase& c : test_support::kOpenCommandCases)
    EXPECT_EQ(fw::OpenCommandLine(c.command, c.url), c.commandLine) << c.what;
}

std::wstring Utf16(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                           wide.data(), static_cast<int>(wide.size()))));
  return wide;
}

// Each command line split as the program it starts splits it.
TEST(OpenCommandLine, TheProgramFindsTheUrlAsOneArgumentExactlyAsGiven) {
  for (const test_support::OpenCommandCase& c : test_support::kOpenCommandCases) {
    const std::wstring commandLine = Utf16(fw::OpenCommandLine(c.command, c.url));
    int count = 0;
    wchar_t** split = CommandLineToArgvW(commandLine.c_str(), &count);
    ASSERT_NE(split, nullptr) << c.what;
    std::vector<std::wstring> arguments(split, split + count);
    LocalFree(split);
    std::vector<std::wstring> expected;
    for (const std::string& argument : c.arguments) expected.push_back(Utf16(argument));
    EXPECT_EQ(arguments, expected) << c.what;
  }
}

}  // namespace
