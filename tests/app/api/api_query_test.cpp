// The query records of the GET routes: form decoding, the three integer failures, repeated and
// missing keys, and the 400 refusal over HTTP.
#include <gtest/gtest.h>

#include "api/queries.h"
#include "api_fixture.h"

namespace pelnor::api_test {
namespace {

using api::WaitReadyQuery;

// Each row pairs a raw query string with either the record it must decode to or the exact error
// text. Form decoding happens before the integer is parsed: `timeout_ms=+5` reaches the parser as
// " 5" and fails, while `%2B5` arrives as "+5" and gives 5.
TEST(ApiQueryRecords, WaitReadyQueryCases) {
  struct Case {
    std::string query;
    std::optional<WaitReadyQuery> record;
    // Compared only when `record` is empty, so the rows that succeed leave it "".
    std::string reason;
  };
  // 18446744073709551615 is 2^64 - 1, the largest value the timeout can hold; one more overflows.
  // An empty timeout is an error, but an empty `window_label`, with or without "=", is a present
  // empty string. Unknown keys and empty pairs are skipped. A bad escape such as `%zz` stays as
  // written, and the cut-off UTF-8 sequence `%E2%82` becomes a single U+FFFD.
  const Case cases[] = {
      {"window_label=chart-1&timeout_ms=15000", WaitReadyQuery{"chart-1", 15000}, ""},
      {"window_label=chart-1", WaitReadyQuery{"chart-1", std::nullopt}, ""},
      {"", std::nullopt, "missing field `window_label`"},
      {"timeout_ms=5", std::nullopt, "missing field `window_label`"},
      {"window_label=a&timeout_ms=", std::nullopt, "cannot parse integer from empty string"},
      {"window_label=a&timeout_ms=-1", std::nullopt, "invalid digit found in string"},
      {"window_label=a&timeout_ms=%2B", std::nullopt, "invalid digit found in string"},
      {"window_label=a&timeout_ms=+5", std::nullopt, "invalid digit found in string"},  // "+" is a space
      {"window_label=a&timeout_ms=%2B5", WaitReadyQuery{"a", 5}, ""},
      {"window_label=a&timeout_ms=18446744073709551615", WaitReadyQuery{"a", 18446744073709551615ull}, ""},
      {"window_label=a&timeout_ms=18446744073709551616", std::nullopt, "number too large to fit in target type"},
      {"window_label=a&window_label=a", std::nullopt, "duplicate field `window_label`"},
      {"timeout_ms=x&timeout_ms=1", std::nullopt, "invalid digit found in string"},  // the first failure ends it
      {"window_label=a&_=12345&&", WaitReadyQuery{"a", std::nullopt}, ""},
      {"window_label=ce%3Atab%2F7", WaitReadyQuery{"ce:tab/7", std::nullopt}, ""},
      {"window_label=", WaitReadyQuery{"", std::nullopt}, ""},
      {"window_label", WaitReadyQuery{"", std::nullopt}, ""},
      {"window_label=a+b%20c%zz%E2%82", WaitReadyQuery{"a b c%zz\xEF\xBF\xBD", std::nullopt}, ""},
      {"window%5Flabel=x", WaitReadyQuery{"x", std::nullopt}, ""},
  };
  for (const Case& c : cases) {
    // The rows have no names, so the query string identifies the one that failed.
    SCOPED_TRACE(c.query);
    auto read = api::read_wait_ready_query(c.query);
    if (c.record) {
      // ASSERT leaves the whole test, which keeps `*read` from being evaluated on a failed read
      // but also skips the remaining rows.
      ASSERT_TRUE(read.has_value()) << read.error();
      EXPECT_EQ(*read, *c.record);
    } else {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error(), c.reason);
    }
  }
}

// The limit here is 2^32 - 1 = 4294967295, so 4294967296 is refused although `timeout_ms` would
// accept it.
TEST(ApiQueryRecords, ScaleFactorIsThirtyTwoBitsAndChartGetNeedsNothing) {
  EXPECT_EQ(api::read_browser_export_png_query("window_label=w&scale_factor=2")->scale_factor, 2u);
  EXPECT_EQ(api::read_browser_export_png_query("window_label=w&scale_factor=4294967295")->scale_factor, 4294967295u);
  EXPECT_EQ(api::read_browser_export_png_query("window_label=w&scale_factor=1.5").error(), "invalid digit found in string");
  EXPECT_EQ(api::read_browser_export_png_query("window_label=w&scale_factor=4294967296").error(),
            "number too large to fit in target type");
  // The unknown key `x` is ignored, so the complaint is about the absent label.
  EXPECT_EQ(api::read_bridge_chart_query("x=1").error(), "missing field `window_label`");
  // Both fields are optional, so an empty query is a valid record; a repeated key is still
  // refused, even with equal values.
  EXPECT_EQ(*api::read_chart_get_query(""), (api::ChartGetQuery{std::nullopt, std::nullopt}));
  EXPECT_EQ(*api::read_chart_get_query("path=%2Ftmp%2Fa.png"), (api::ChartGetQuery{"/tmp/a.png", std::nullopt}));
  EXPECT_EQ(api::read_chart_get_query("path=a&path=a").error(), "duplicate field `path`");
}

class ApiQuery : public ApiFixture {};

TEST_F(ApiQuery, ARefusedQueryIsAnsweredBeforeTheHandler) {
  // The body is a fixed prefix followed by the reader's own error text, so rewording an error in
  // the reader changes the HTTP answer too.
  const Answer missing = call("GET", "/mcp/wait_ready");
  EXPECT_EQ(missing.status, 400);
  EXPECT_EQ(missing.body, "Failed to deserialize query string: missing field `window_label`");
  EXPECT_EQ(missing.header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(call("GET", "/mcp/browser/export_png?window_label=w&scale_factor=1.5").body,
            "Failed to deserialize query string: invalid digit found in string");
  const Answer got = call("GET", "/mcp/get");
  EXPECT_EQ(got.status, 200);
  // Comparing parsed values ignores key order and spacing; absent fields must appear as null, not
  // be left out.
  EXPECT_EQ(base::json::Json::parse(got.body)["query"], base::json::Json::parse(R"({"path":null,"window_label":null})"));
  // Routes without a query record never read one.
  EXPECT_EQ(call("GET", "/mcp/windows?window_label=a&window_label=b").status, 200);
}

}  // namespace
}  // namespace pelnor::api_test
