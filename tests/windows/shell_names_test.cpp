// What the shell is handed a plain page by. Windows's shell refuses a file
// URL of MAX_PATH (260) characters or more; Wine's takes a longer one as long
// as the file's path is short enough, so the end-to-end runs cannot show that
// boundary, and the names are held to it here. The page opens past it under
// Wine too (tests/windows/e2e/scenarios.sh).

#include "framework/win32/shell_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "text/unicode.h"

// After the test's own headers, as the framework's names are macros there.
#include <windows.h>

namespace {

namespace fs = std::filesystem;

// A page as the launcher builds it, of the file named (forward slashes), on
// the server given or on a drive.
PageToOpen Page(const std::string& server, const std::string& file) {
  PageToOpen page;
  page.localPath = "/" + file;
  page.iri = "file://" + server + page.localPath;
  page.url = page.iri;  // nothing to escape in the names used here
  return page;
}

// A name that many UTF-16 units long, a letter beyond ASCII first: the shell
// counts units, not bytes.
std::string NameOfUnits(std::size_t units) { return "\xCE\xA9" + std::string(units - 5, 'p') + ".htm"; }

TEST(ShellNames, AUrlOfMaxPathCharactersOrMoreGoesAsTheFilesPath) {
  struct Case {
    const char* what;
    const char* server;
    const char* folder;
    std::size_t urlUnits;
    std::wstring expected;  // with "*" where the file's name goes
  };
  const Case cases[] = {
      {"the longest URL", "", "C:/", MAX_PATH - 1, L""},
      {"one longer", "", "C:/", MAX_PATH, L"C:\\*"},
      {"one longer, on a share", "labserver", "studies/", MAX_PATH, L"\\\\labserver\\studies\\*"},
  };
  for (const Case& c : cases) {
    const std::size_t before =
        std::string("file://").size() + std::string(c.server).size() + 1 + std::string(c.folder).size();
    const std::string name = NameOfUnits(c.urlUnits - before);
    const PageToOpen page = Page(c.server, c.folder + name);
    ASSERT_EQ(unicode::Utf16(page.iri).size(), c.urlUnits) << c.what;
    std::wstring expected = c.expected.empty() ? unicode::Utf16(page.iri) : c.expected;
    if (const std::size_t star = expected.find(L'*'); star != std::wstring::npos)
      expected.replace(star, 1, unicode::Utf16(name));
    const std::vector<std::wstring> names = fw::ShellNames(page);
    ASSERT_FALSE(names.empty()) << c.what;
    EXPECT_EQ(unicode::Utf8(names.front()), unicode::Utf8(expected)) << c.what;
  }
}

// A file whose path itself is MAX_PATH characters or more goes next by its
// short form, which names the same file within the limit.
TEST(ShellNames, APathTheShellRefusesGoesNextByItsShortForm) {
  const test_support::TempFolder root;
  fs::path folder = root.Path();
  while (folder.wstring().size() < MAX_PATH) folder /= std::wstring(40, L'f') + L" folder";
  fs::create_directories(folder);
  const fs::path file = folder / L"page of the study.htm";
  test_support::WriteFile(file, "<p>page</p>");
  std::string slashed = file.u8string();
  for (char& c : slashed)
    if (c == '\\') c = '/';
  const std::vector<std::wstring> names = fw::ShellNames(Page("", slashed));
  ASSERT_EQ(names.size(), 2U);
  EXPECT_EQ(names[0], file.wstring());
  EXPECT_LT(names[1].size(), std::size_t{MAX_PATH});
  EXPECT_TRUE(fs::equivalent(fs::path(names[1]), file)) << unicode::Utf8(names[1]);
}

}  // namespace
