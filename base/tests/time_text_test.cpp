/*
 * Checks that rfc3339_utc writes no fraction for zero nanoseconds and otherwise three, six or nine
 * digits, the shortest group that loses nothing.
 */
#include "base/time_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

TEST(Rfc3339, FractionDigitsAsNeeded) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "2023-11-14T22:13:20+00:00"},
      {500'000'000, "2023-11-14T22:13:20.500+00:00"},
      {123'456'000, "2023-11-14T22:13:20.123456+00:00"},
      {1, "2023-11-14T22:13:20.000000001+00:00"},
  };
  for (auto [nanos, text] : cases) EXPECT_EQ(base::rfc3339_utc(1'700'000'000, nanos), text);
}

}  // namespace
