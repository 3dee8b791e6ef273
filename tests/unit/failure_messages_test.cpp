#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/failures.h"

namespace {

// The cells of the README's table of messages, one row per failure.
std::vector<std::vector<std::string>> ReadmeMessageRows() {
  std::ifstream readme(README_PATH);
  std::vector<std::vector<std::string>> rows;
  bool inSection = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("### ", 0) == 0) inSection = line == "### Messages and exit status";
    if (!inSection || line.rfind("| `", 0) != 0) continue;
    std::vector<std::string> cells;
    for (std::size_t at = 2, end; (end = line.find(" | ", at)) != std::string::npos; at = end + 3)
      cells.push_back(line.substr(at, end - at));
    rows.push_back(cells);
  }
  return rows;
}

// Study staff look a message up in the README: every failure the launcher
// reports is there, in the same order, with the same caption and fixed text.
TEST(FailureMessages, AreTheReadmesTableOfMessages) {
  const std::vector<std::vector<std::string>> rows = ReadmeMessageRows();
  ASSERT_EQ(rows.size(), std::size(launcher::kFailureMessages)) << "README rows read from " << README_PATH;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const launcher::FailureMessage& message = launcher::kFailureMessages[i];
    ASSERT_GE(rows[i].size(), 2U) << i;
    EXPECT_EQ(rows[i][0], "`" + std::string(message.caption) + "`") << i;
    if (message.text) {
      EXPECT_EQ(rows[i][1], "`" + std::string(message.text) + "`") << i;
    } else {
      EXPECT_NE(rows[i][1].front(), '`') << "the README gives fixed text where the box shows what failed: " << i;
    }
  }
}

}  // namespace
