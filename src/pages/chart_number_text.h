#pragma once
// The text of a number on the chart page, one writer for data labels, value-axis ticks and
// totals: format_numbers' fields (prefix, postfix, decimals, separators, scale) or a toolbar
// pattern in their place, read into a ChartNumberFormat (chart_record.h).
//
// A toolbar pattern shows one number as it should read: "0,0.00" (grouped, two decimals),
// "€0.0k" (thousands, one decimal, a euro sign), "1.234,56" (the separators it shows), "0.0%"
// (times 100), "$0.0M" (millions). Digits are 0-9 or #; the last of two different separators
// among them is the decimal mark, a single "." is one too and a single "," before three digits
// or in "0,0" groups. A k, m or b right after the number divides by 10^3, 10^6 or 10^9 and is
// written as given; a % anywhere multiplies by 100; the rest is written as it stands.
//
// Without decimals a number takes as many as it needs, to ten significant digits, the rule of
// the unformatted labels: ticks of different values never read alike.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "pages/chart_record.h"

namespace pelnor::pages {

// The format of format_numbers' fields; "format" (a pattern) replaces them when it reads. A
// stored format names no unknown scale (format_numbers refuses one), and reads one as "none".
ChartNumberFormat chart_number_format_of(const base::json::Json& fields);

// A toolbar pattern, or why the page cannot draw it (no digit, two numbers, an abbreviation it
// does not know, negatives in brackets).
base::Result<ChartNumberFormat> chart_number_pattern(std::string_view pattern);

// The surface a format's "link" names ("primaryRangeAxis": yAxis, "dataLabels", "totalLabels":
// totals), or nothing for a link format_numbers does not know.
std::optional<std::string_view> chart_format_link_surface(std::string_view link);

// `value` as `format` writes it ("$11.6B" for 11.6e9 with prefix $, scale B and one decimal).
std::string chart_number_text(const ChartNumberFormat& format, double value);

// The number a text shows, read with the format's separators and divided by its factor (what
// value the text says), or nothing when the text holds no digit. "0" for a text whose digits
// are all zeros.
std::optional<double> chart_number_read(const ChartNumberFormat& format, std::string_view text);

}  // namespace pelnor::pages
