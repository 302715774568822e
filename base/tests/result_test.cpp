#include "base/result.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

base::Result<int> number(bool ok) {
  if (!ok) return base::fail("no number");
  return 7;
}

base::Status check(bool ok) {
  if (!ok) return base::fail("check failed");
  return {};
}

base::Result<int> doubled(bool ok) { return 2 * BASE_TRY(number(ok)); }

base::Status checked_twice(bool ok) {
  BASE_TRY(check(true));
  BASE_TRY_VOID(check(ok));
  return {};
}

int g_formatted = 0;
std::string counted(std::string text) {
  ++g_formatted;
  return text;
}

base::Result<int> with_context(bool ok) {
  const int n = BASE_TRY_CONTEXT(number(ok), "reading {}: ", counted("settings.json"));
  BASE_TRY_CONTEXT(check(ok), "checking: ");
  return n + 1;
}

TEST(Result, TryGivesTheValueOrPassesTheErrorOn) {
  EXPECT_EQ(doubled(true).value(), 14);
  EXPECT_EQ(doubled(false).error(), "no number");
  EXPECT_TRUE(checked_twice(true));
  EXPECT_EQ(checked_twice(false).error(), "check failed");
}

TEST(Result, TryContextPrefixesTheErrorAndFormatsOnlyOnFailure) {
  g_formatted = 0;
  EXPECT_EQ(with_context(true).value(), 8);
  EXPECT_EQ(g_formatted, 0);
  EXPECT_EQ(with_context(false).error(), "reading settings.json: no number");
  EXPECT_EQ(g_formatted, 1);
}

base::Result<std::string> name(bool ok) {
  if (!ok) return base::fail("no name");
  return std::string(40, 'n');  // long enough to live on the heap
}

// The form to use where a braced initializer needs a propagated value: the value is taken into a
// variable first, so an error leaves before any element of the initializer exists. (Inside the
// braces the elements built so far would leak; the sanitizer build runs this error path.)
base::Result<nlohmann::json> record(bool ok) {
  const std::string first = std::string(40, 'f');
  const std::string n = BASE_TRY(name(ok));
  return nlohmann::json{{"first", first}, {"name", n}, {"tags", {"a", std::string(40, 't')}}};
}

TEST(Result, PropagatedValuesForBracedInitializersAreTakenFirst) {
  EXPECT_EQ(record(true).value()["name"], std::string(40, 'n'));
  EXPECT_EQ(record(false).error(), "no name");
}

TEST(Result, MustGivesTheValueOfACallThatCannotFail) {
  EXPECT_EQ(BASE_MUST(number(true)), 7);
  BASE_MUST(check(true));
}

TEST(ResultDeathTest, MustStopsTheProcessWhenTheCallFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(BASE_MUST(number(false)), R"(\[base\] .*result_test\.cpp:[0-9]+: number\(false\) cannot fail, but did: no number)");
  const std::expected<int, int> coded = std::unexpected(5);
  EXPECT_DEATH(BASE_MUST(coded), "cannot fail, but did: error 5");
}

}  // namespace
