#pragma once
// The text of a number on the chart page, one writer for data labels, value-axis ticks and
// totals: format_numbers' fields (prefix, postfix, decimals, separators, scale) or a toolbar
// pattern in their place, read into a ChartNumberFormat (chart_record.h).
//
// A toolbar pattern shows one number as it should read: "0,0.00" (grouped, two decimals),
// "€0.0k" (thousands, one decimal, a euro sign), "1.234,56" (the separators it shows), "0.0%"
// (times 100), "$0.0M" (millions). Digits are 0-9 or #; the last of two different separators
// among them is the decimal mark, a single "." is one too and a single "," before three digits
// or in "0,0" groups; a grouping other than "," stands before three digits. A k, m or b right
// after the number divides by 10^3, 10^6 or 10^9 and is written as given, and so does an
// upper-case K, M or B after a blank ("$0.0 M"); any other letter after a blank is a unit
// ("0 m", "0 kg"); a % anywhere multiplies by 100 (a postfix "%" of the fields is text only), and
// its sign goes with the hundredfold: a prefix or postfix field replaces the text around the
// number and the sign, never the sign ("0.0%" with postfix " YoY" gives "12.3% YoY");
// E+00 after the number writes it scientific ("1.24E+06"); text in quotes or after a backslash is
// written as it stands, without them ("0.0 'kg'" gives "37.0 kg"); the rest is written as it
// stands.
//
// Patterns as spreadsheets write them read too: commas right after the number divide by 1,000
// each ("#,##0.0,, \"M\"" gives "1.2 M"); sections for positive;negative;zero ("0.0;(0.0);\"-\"")
// write each sign (an empty one writes nothing); a colour ([Red]) is left out of the text, a
// currency ([$€-407]) written as its symbol; a ? place writes a blank as wide as a digit where
// the digit is absent ("0.0??" gives "1.3  ", U+2007 each); "General" writes a number as
// spreadsheets do: no groups, up to 11 significant digits, scientific from 10^11 and below 10^-4
// once rounded ("1234567", "0.021", "1.2345678901E+13"), in every section and beside every field
// ("General;(General)" under a scale M writes -52.5 as "(5.25E-05M)"). A fraction (# ?/?) and a
// text's @ are refused.
//
// Without decimals a number takes as many as it needs, to ten significant digits however small
// a scale leaves it, the rule of the unformatted labels: ticks of different values never read
// alike.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "pages/chart_record.h"

namespace pelnor::pages {

// A surface's format is one set of parts: prefix, postfix, decimals, separators and scale (and a
// pattern's literals and sections). A pattern sets every part as it is written, and each field
// stored beside it sets its own part over the pattern's. A stored pattern is read as it was
// stored, what a call would now refuse in it written as it stands, and a stored format names no
// unknown scale (format_numbers refuses one).
ChartNumberFormat chart_number_format_of(const base::json::Json& fields);

// A toolbar or spreadsheet pattern, or why the page cannot draw it (no digit, two numbers, an
// abbreviation it does not know, a character it cannot mean).
base::Result<ChartNumberFormat> chart_number_pattern(std::string_view pattern);

// Why a surface's stored fields cannot all be drawn beside its pattern (a scale beside a "%" or
// an exponent, a grouping beside an exponent), or nothing.
std::optional<std::string> chart_number_fields_fault(const base::json::Json& fields);

// A surface's stored fields after a call that names `call`'s: a pattern in the call clears the
// fields the call does not give beside it; every part the call names replaces its own.
base::json::Json chart_number_fields_merged(const base::json::Json& kept, const base::json::Json& call);

// The surface a format's "link" names ("primaryRangeAxis": yAxis, "dataLabels", "totalLabels":
// totals), or nothing for a link format_numbers does not know.
std::optional<std::string_view> chart_format_link_surface(std::string_view link);

// The format of a surface that has none: as many decimals as the number needs, magnitudes of
// 10,000 and more grouped in thousands with "," ("1,250,000"), as the value axis writes them.
ChartNumberFormat chart_default_number_format();

// The format of shares (a 100 % chart's axis) from the one the surface was given, or none: a
// pattern that names "%" as it stands; else the given decimals and separators with "%" after
// them, its prefix, postfix and scale left out. `fractions`: a whole is 1 (else 100).
ChartNumberFormat chart_share_format(const std::optional<ChartNumberFormat>& given, bool fractions);
// Whether shares can be drawn with all of a format: no prefix, no scale, no postfix but "%".
bool chart_format_fits_shares(const ChartNumberFormat& format);

// A value as a reply or a check says it: the shortest text of at most 15 significant digits, so
// that the noise of adding binary fractions is not said ("148.4", not "148.39999999999998").
std::string chart_value_said(double value);

// `value` as `format` writes it ("$11.6B" for 11.6e9 with prefix $, scale B and one decimal).
std::string chart_number_text(const ChartNumberFormat& format, double value);

// The number a text shows, read with the format's separators and divided by its factor (what
// value the text says), or nothing when the text holds no digit. "0" for a text whose digits
// are all zeros.
std::optional<double> chart_number_read(const ChartNumberFormat& format, std::string_view text);

}  // namespace pelnor::pages
