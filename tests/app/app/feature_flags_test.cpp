// Feature flags reported to the pages.
#include <gtest/gtest.h>

#include "app/feature_flags.h"
#include "testing/temp_home.h"

using namespace pelnor::app;

namespace pelnor {
namespace {

using Env = std::vector<std::pair<std::string_view, std::string_view>>;
using Names = std::vector<std::string>;

// A flag is on for "1" or for "true" in any letter case. The value is not trimmed, so " 1" and
// "true " leave it off.
TEST(FeatureFlags, ValuesThatTurnAFlagOn) {
  const std::pair<std::string_view, bool> values[] = {
      {"1", true},    {"true", true}, {"TRUE", true}, {"tRuE", true}, {"yes", false}, {"on", false},
      {"2", false},   {"0", false},   {"", false},    {" 1", false},  {"1 ", false},  {"true ", false},
      {" true", false}, {"truee", false},
  };
  for (auto [value, on] : values) {
    // The name is the part after the prefix, lowered: X becomes "x".
    EXPECT_EQ(feature_flags_from(Env{{"HALVESTROM_FEATURE_X", value}}), on ? Names{"x"} : Names{}) << value;
  }
}

// The prefix must match in exact case, though the rest is lowered. A variable that is the bare
// prefix yields a flag with an empty name.
TEST(FeatureFlags, NamesAreLoweredSortedAndOnce) {
  EXPECT_EQ(feature_flags_from({}), Names{});
  EXPECT_EQ(feature_flags_from(Env{{"HALVESTROM_FEATURE_Arrow_Geometry", "TRUE"}}), Names{"arrow_geometry"});
  EXPECT_EQ(feature_flags_from(Env{{"halvestrom_feature_x", "1"}, {"Halvestrom_FEATURE_y", "1"}}), Names{});
  EXPECT_EQ(feature_flags_from(Env{{"HALVESTROM_FEATURE_", "1"}}), Names{""});
  EXPECT_EQ(feature_flags_from(Env{{"HALVESTROM_FEATURE_B", "1"}, {"HALVESTROM_FEATURE_A", "1"}}),
            (Names{"a", "b"}));
  // Non-ASCII letters keep their case.
  EXPECT_EQ(feature_flags_from(Env{{"HALVESTROM_FEATURE_\xC3\x89TAT", "1"}}), Names{"\xC3\x89tat"});
  // Linux names are case-sensitive: both spellings name the flag "a" once.
  EXPECT_EQ(feature_flags_from(Env{{"HALVESTROM_FEATURE_A", "1"}, {"HALVESTROM_FEATURE_a", "true"}}), Names{"a"});
}

// The second call must see the changed variable, so a result cached from the first one would fail
// here.
TEST(FeatureFlags, ReadFromTheProcessEnvironmentAtEachCall) {
  testing::ScopedEnv env;
  env.set("HALVESTROM_FEATURE_LAYOUT_BANDS", "1");
  env.set("HALVESTROM_FEATURE_USAGE_RECORDS", "0");
  auto flags = feature_flags();
  // Searches for single names instead of comparing the whole list, because the machine's
  // environment may hold further flags.
  EXPECT_NE(std::find(flags.begin(), flags.end(), "layout_bands"), flags.end());
  EXPECT_EQ(std::find(flags.begin(), flags.end(), "usage_records"), flags.end());
  // Changes a flag from off to on between two calls within the same process.
  env.set("HALVESTROM_FEATURE_USAGE_RECORDS", "true");
  flags = feature_flags();
  EXPECT_NE(std::find(flags.begin(), flags.end(), "usage_records"), flags.end());
}

}  // namespace
}  // namespace pelnor
