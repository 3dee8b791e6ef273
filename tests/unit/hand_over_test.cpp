#include <gtest/gtest.h>

#include "framework/framework.h"
#include "framework/scripted/scripted_backend.h"

namespace {

using fw::scripted::CurrentSession;
using fw::scripted::Session;

const PageToOpen kPlainPage{"file:///lab/ZVData/intro.htm", "file:///lab/ZVData/intro.htm",
                                "/lab/ZVData/intro.htm", ".htm", false};
const PageToOpen kPageWithQuery{"file:///lab/ZVData/intro.htm?lang=de#top",
                                    "file:///lab/ZVData/intro.htm?lang=de#top", "/lab/ZVData/intro.htm", ".htm", true};

// Which program a page with a query or fragment goes to. Each program is
// missing, takes only file names (and would drop them), or takes URLs whole.
TEST(HandOver, HandsAQueryOrFragmentOnlyToAProgramThatTakesUrlsWhole) {
  enum Program { None, Files, Urls };
  struct Case {
    Program page, https, http;
    const char* started;  // null: none, and the hand-over fails
  };
  const Case cases[] = {
      {Urls, Urls, Urls, ".htm"},    {Urls, None, None, ".htm"},   {Files, Urls, Urls, "https"},
      {None, Urls, Files, "https"},  {Files, Files, Urls, "http"}, {None, None, Urls, "http"},
      {Files, Files, Files, nullptr}, {None, None, None, nullptr}, {Files, None, Files, nullptr},
  };
  for (const Case& c : cases) {
    CurrentSession() = Session{};
    const std::pair<const char*, Program> programs[] = {{".htm", c.page}, {"https", c.https}, {"http", c.http}};
    for (const auto& [name, program] : programs)
      if (program != None) CurrentSession().programs[name] = program == Urls;
    const std::string row = std::to_string(c.page) + std::to_string(c.https) + std::to_string(c.http);

    const fw::Outcome outcome = fw::HandOver("open", kPageWithQuery);

    const Session& run = CurrentSession();
    if (!c.started) {
      EXPECT_EQ(outcome, fw::Outcome::Error) << row;
      EXPECT_TRUE(run.shellOpens.empty()) << row;
      continue;
    }
    EXPECT_EQ(outcome, fw::Outcome::Okay) << row;
    ASSERT_EQ(run.shellOpens.size(), 1U) << row;
    EXPECT_EQ(run.shellOpens[0].program, c.started) << row;
    EXPECT_EQ(run.shellOpens[0].file, kPageWithQuery.url) << row;
    EXPECT_EQ(run.shellOpens[0].verb, "open") << row;
  }
}

// Without query or fragment the desktop opens the page as it opens any file
// URL, whatever programs there are; a program that fails to start fails the
// hand-over.
TEST(HandOver, LeavesAPlainPageToTheDesktopAndPassesOnItsAnswer) {
  for (const fw::Outcome answer : {fw::Outcome::Okay, fw::Outcome::Error}) {
    for (const PageToOpen& page : {kPlainPage, kPageWithQuery}) {
      CurrentSession() = Session{};
      CurrentSession().programs = {{".htm", true}, {"https", true}};
      CurrentSession().shellAnswer = answer;
      EXPECT_EQ(fw::HandOver("open", page), answer) << page.url;
      ASSERT_EQ(CurrentSession().shellOpens.size(), 1U) << page.url;
      EXPECT_EQ(CurrentSession().shellOpens[0].program, page.hasQueryOrFragment ? ".htm" : "") << page.url;
    }
  }
}

// A URL that names no file a system could hold is no page to open.
TEST(HandOver, RefusesAPageThatNamesNoFile) {
  CurrentSession() = Session{};
  CurrentSession().programs = {{".htm", true}, {"https", true}};
  for (PageToOpen page : {kPlainPage, kPageWithQuery}) {
    page.localPath.clear();
    EXPECT_EQ(fw::HandOver("open", page), fw::Outcome::Error) << page.url;
  }
  EXPECT_TRUE(CurrentSession().shellOpens.empty());
}

}  // namespace
