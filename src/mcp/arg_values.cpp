// The readers of font sizes, lengths and colours that slide edits take from assistants.
#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/core.h>

#include "base/json.h"
#include "base/num.h"
#include "base/text.h"
#include "mcp/arg_schema.h"

namespace pelnor::mcp {

namespace {

using base::json::Json;

// The inch ties these together: 914400 / 9525 = 96 px and 914400 / 12700 = 72 pt, so "96px",
// "72pt" and "1in" all give 914400 EMU.
constexpr double kEmuPerPx = 9525;
constexpr double kEmuPerPt = 12700;
constexpr double kEmuPerIn = 914400;
constexpr double kEmuPerCm = 360000;
constexpr double kEmuPerMm = 36000;

// An optional sign, then digits with at most one point, at least one digit ("5.", ".5", "-2").
// Gives the value; a number too large for a double gives an infinity, one too small zero.
std::optional<double> read_decimal(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  // `digit` refuses "", "-" and ".", which hold no number. `nonzero_whole` remembers a digit other
  // than 0 before the point, which is needed if from_chars reports a range error.
  bool point = false;
  bool digit = false;
  bool nonzero_whole = false;
  for (char c : body) {
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
      nonzero_whole = nonzero_whole || (!point && c != '0');
    } else {
      return std::nullopt;
    }
  }
  if (!digit) return std::nullopt;
  // from_chars takes "-" but not "+"; the sign is applied here.
  double value = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::fixed);
  // from_chars gives the same error for too large and too small and leaves `value` untouched, so
  // the digits decide: 400 nines give an infinity, "0." with 400 zeros and a 1 gives 0.
  if (ec == std::errc::result_out_of_range) {
    value = nonzero_whole ? HUGE_VAL : 0.0;
  } else if (ec != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

base::Result<int64_t> arg_font_size_hundredths(const Json& value, std::string_view name) {
  if (!value.is_number()) return base::fail(fmt::format("{} must be a number of points", name));
  const double v = value.get<double>();
  // Written as a negated range so that a NaN, which fails both comparisons, is refused too. 10.5
  // passes and becomes 1050.
  if (!(v >= 1 && v <= 4000))
    return base::fail(fmt::format("{} {} is outside 1\u20134000 pt", name, base::format_f64_shortest_fixed(v)));
  return base::saturating_cast<int64_t>(base::round_half_away(v * 100));
}

base::Result<int64_t> arg_length_emu(const Json& value, int64_t reference_emu, std::string_view name) {
  double length = 0;
  if (value.is_number()) {
    length = value.get<double>() * kEmuPerPx;
  } else if (value.is_string()) {
    const std::string& given = value.get_ref<const std::string&>();
    // `unit` below is a view into this copy, so the copy must outlive it. "2.5 CM" becomes "2.5
    // cm", which gives the run "2.5", the unit "cm" and 2.5 * 360000 = 900000.
    const std::string text = base::ascii_lower(base::trim(given));
    // The run takes signs and points anywhere and read_decimal judges it as a whole, so "2-3in" is
    // not a length. Exponents are not read: "1e3px" gives the run "1" and the unknown unit "e3px".
    std::size_t run = 0;
    while (run < text.size() && ((text[run] >= '0' && text[run] <= '9') || text[run] == '+' || text[run] == '-' ||
                                 text[run] == '.'))
      ++run;
    const auto n = read_decimal(std::string_view(text).substr(0, run));
    if (!n)
      return base::fail(fmt::format("{} \"{}\" is not a length; use a number of px or e.g. \"2in\", \"72pt\", "
                                    "\"3cm\", \"50%\".",
                                    name, arg_echo(given)));
    const std::string_view unit = base::trim(std::string_view(text).substr(run));
    if (unit.empty() || unit == "px") {
      length = *n * kEmuPerPx;
    } else if (unit == "pt") {
      length = *n * kEmuPerPt;
    } else if (unit == "in" || unit == "\"") {
      length = *n * kEmuPerIn;
    } else if (unit == "cm") {
      length = *n * kEmuPerCm;
    } else if (unit == "mm") {
      length = *n * kEmuPerMm;
    } else if (unit == "emu") {
      length = *n;
    } else if (unit == "%") {
      // With a reference of 9144000, "50%" gives 4572000.
      length = static_cast<double>(reference_emu) * (*n / 100);
    } else {
      return base::fail(
          fmt::format("{}: unknown unit \"{}\"; use px, pt, in, cm, mm, emu or %.", name, arg_echo(unit)));
    }
  } else {
    return base::fail(fmt::format("{} must be a number (px) or a string like \"2in\".", name));
  }
  // An infinity from read_decimal is refused here, and so is the NaN that an infinite percentage
  // of a zero reference gives. A finite length goes on to the cast, however large.
  if (!std::isfinite(length)) return base::fail(fmt::format("{} is not finite", name));
  return base::saturating_cast<int64_t>(base::round_half_away(length));
}

base::Result<std::string> arg_hex_color(std::string_view text) {
  std::string_view digits = base::trim(text);
  while (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
  // Blanks are trimmed before the "#" signs go, so "# abc" keeps its inner blank and is refused. A
  // lone "#" leaves no digits and is refused too.
  const bool ok = (digits.size() == 3 || digits.size() == 6) && std::all_of(digits.begin(), digits.end(), is_hex_digit);
  if (!ok) return base::fail(fmt::format("color \"{}\" must be a hex color like #1B7A6E", arg_echo(text)));
  std::string out;
  for (char c : digits) {
    out.push_back(base::ascii_upper(c));
    if (digits.size() == 3) out.push_back(base::ascii_upper(c));
  }
  return out;
}

}  // namespace pelnor::mcp
