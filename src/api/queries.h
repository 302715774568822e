#pragma once
// The query records of the GET routes that take their arguments from the query string, read
// as application/x-www-form-urlencoded ("+" a space, percent escapes decoded, invalid UTF-8
// replaced). A record that cannot be read is refused with 400 and
// "Failed to deserialize query string: <reason>"; the handler never runs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "api/http_types.h"
#include "base/result.h"

namespace pelnor::api {

struct WaitReadyQuery {
  std::string window_label;
  std::optional<std::uint64_t> timeout_ms;
  bool operator==(const WaitReadyQuery&) const = default;
};

struct BridgeChartQuery {
  std::string window_label;
  bool operator==(const BridgeChartQuery&) const = default;
};

struct BrowserExportPngQuery {
  std::string window_label;
  std::optional<std::uint32_t> scale_factor;
  bool operator==(const BrowserExportPngQuery&) const = default;
};

struct ChartGetQuery {
  std::optional<std::string> path;
  std::optional<std::string> window_label;
  bool operator==(const ChartGetQuery&) const = default;
};

// The pairs of a query in order: pieces split on "&" (empty ones skipped), the name up to the
// first "=", both decoded.
std::vector<std::pair<std::string, std::string>> form_pairs(std::string_view query);

// A decimal integer: an optional "+" and digits only, at most `max`. Reasons: "cannot parse
// integer from empty string", "invalid digit found in string", "number too large to fit in
// target type".
base::Result<std::uint64_t> query_integer(std::string_view text, std::uint64_t max);

// Each reader takes the query (the part of the URI after the first "?") and gives the record
// or the reason of the refusal ("missing field `window_label`", "duplicate field `...`", ...).
base::Result<WaitReadyQuery> read_wait_ready_query(std::string_view query);
base::Result<BridgeChartQuery> read_bridge_chart_query(std::string_view query);
base::Result<BrowserExportPngQuery> read_browser_export_png_query(std::string_view query);
base::Result<ChartGetQuery> read_chart_get_query(std::string_view query);

// The record of a route that takes one, by the record's name.
using QueryRecord = std::variant<std::monostate, WaitReadyQuery, BridgeChartQuery, BrowserExportPngQuery, ChartGetQuery>;
base::Result<QueryRecord> read_query_record(std::string_view record, std::string_view query);

// The 400 answer of a refused query.
Reply query_refusal(std::string_view reason);

}  // namespace pelnor::api
