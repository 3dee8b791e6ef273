#include "framework/win32/open_command.h"

#include <gtest/gtest.h>

#include "open_command_cases.h"

namespace {

// The Windows suite splits each line as Windows programs do.
TEST(OpenCommandLine, HandsTheUrlOverAsOneArgumentInEveryFormOfCommand) {
  for (const test_support::OpenCommandCase& c : test_support::kOpenCommandCases)
    EXPECT_EQ(fw::OpenCommandLine(c.command, c.url), c.commandLine) << c.what;
}

}  // namespace
