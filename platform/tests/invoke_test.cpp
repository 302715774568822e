/*
 * Checks the glob matcher with a table of patterns, texts and expected results.
 */
#include "platform/shell/invoke.h"

#include <gtest/gtest.h>

namespace pelnor::platform {
namespace {

// A star also matches nothing, so "chart-*" takes "chart-"; the whole text must match, so "a*b*c"
// rejects "acb", which has no c after its b.
TEST(Glob, MatchesStarRuns) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"chart-*", "chart-file-1234", true}, {"chart-*", "chart-", true},   {"chart-*", "chart", false},
      {"main", "main", true},               {"main", "mainx", false},      {"presenter", "presenter2", false},
      {"popover-*", "popover-menu-1", true}, {"*-x-*", "a-x-b-x-c", true}, {"a*b*c", "abbbc", true},
      {"a*b*c", "acb", false},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

}  // namespace
}  // namespace pelnor::platform
