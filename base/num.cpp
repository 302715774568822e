/*
 * Converts between numbers and text on top of std::from_chars and std::to_chars, and rounds to
 * decimals. The strict parsers refuse out-of-range values, while parse_decimal_f64 checks its own
 * grammar and resolves range errors to infinity or zero. parse_lenient_i64 tries an exact integer
 * first and falls back on parse_decimal_f64. The floating-point formatters write into a local
 * buffer and give empty text when the conversion fails.
 */
#include "base/num.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace base {

double round_to(double v, int decimals) {
  if (!std::isfinite(v)) return v;
  const double scale = std::pow(10.0, decimals);
  const double scaled = v * scale;
  // Scaling can overflow: 1e308 with 2 decimals becomes infinite. A double that large has no
  // fraction to round, so it is returned as it is.
  if (!std::isfinite(scaled)) return v;
  return std::round(scaled) / scale;
}

namespace {
// from_chars skips no white space and takes no plus sign, so " 5" and "+5" give nothing, as does a
// value outside T's range. "12x" fails because ptr stops before the end.
template <class T>
std::optional<T> parse_whole(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc{} || ptr != end || text.empty()) return std::nullopt;
  return value;
}
}  // namespace

std::optional<int64_t> parse_i64(std::string_view text) { return parse_whole<int64_t>(text); }
std::optional<uint64_t> parse_u64(std::string_view text) { return parse_whole<uint64_t>(text); }
std::optional<int32_t> parse_i32(std::string_view text) { return parse_whole<int32_t>(text); }
std::optional<double> parse_f64(std::string_view text) {
  double value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (text.empty() || ptr != end) return std::nullopt;
  // Here "1e999" gives nothing, whereas parse_decimal_f64 gives infinity for it.
  if (ec == std::errc::result_out_of_range) return std::nullopt;
  if (ec != std::errc{}) return std::nullopt;
  return value;
}

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Only `a` is folded, so `lower` must already be in lower case.
bool equals_ascii_nocase(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}
}  // namespace

std::optional<double> parse_decimal_f64(std::string_view text) {
  bool negative = false;
  std::string_view body = text;
  // The sign is taken off here because from_chars refuses a plus. A second sign, as in "--5", then
  // fails the digit check below.
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (equals_ascii_nocase(body, "inf") || equals_ascii_nocase(body, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (equals_ascii_nocase(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
  // Check the grammar ourselves: from_chars alone would accept a prefix.
  size_t i = 0;
  size_t int_digits = 0, frac_digits = 0;
  while (i < body.size() && is_digit(body[i])) ++i, ++int_digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && is_digit(body[i])) ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  // Either the index of the exponent letter or the end of the body; the range handling below
  // splits the text here.
  const size_t mantissa_end = i;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < body.size() && is_digit(body[i])) ++i, ++exp_digits;
    // from_chars would read "1e" as 1 and stop before the letter; this refuses it.
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;
  double value = 0;
  const char* end = body.data() + body.size();
  auto [ptr, ec] = std::from_chars(body.data(), end, value, std::chars_format::general);
  if (ptr != end) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Tell overflow from underflow by the decimal power of the first
    // significant digit plus the exponent.
    const std::string_view mantissa = body.substr(0, mantissa_end);
    // Without a point, find gives npos, and min turns that into the mantissa's length, as if the
    // point followed the last digit.
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t first = mantissa.find_first_of("123456789");
    int64_t power = 0;
    if (first != std::string_view::npos) {
      // "123.4" has its first significant digit at 0 and the point at 3, so the power is 2. For
      // "0.001" they are at 4 and 1, which gives -3.
      power = first < point ? static_cast<int64_t>(point - first - 1) : -static_cast<int64_t>(first - point);
    }
    int64_t exponent = 0;
    if (mantissa_end < body.size()) {
      std::string_view e = body.substr(mantissa_end + 1);
      bool eneg = false;
      if (!e.empty() && (e[0] == '+' || e[0] == '-')) {
        eneg = e[0] == '-';
        e.remove_prefix(1);
      }
      for (char c : e) {
        // Growth stops once the value reaches 1000000000, so a very long exponent cannot overflow
        // int64_t.
        if (exponent < 1000000000) exponent = exponent * 10 + (c - '0');
      }
      if (eneg) exponent = -exponent;
    }
    // "0.001e400" gives -3 + 400 = 397, an overflow; "1e-400" gives -400, an underflow. The sign
    // of the sum is enough because the value is already known to be out of range.
    const bool overflow = first != std::string_view::npos && power + exponent > 0;
    value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
    return value;
  }
  if (ec != std::errc{}) return std::nullopt;
  return negative ? -value : value;
}

std::optional<int64_t> parse_lenient_i64(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (!digits.empty() && std::all_of(digits.begin(), digits.end(), is_digit)) {
    // Read the magnitude as unsigned so that the minimum of int64 stays exact.
    uint64_t magnitude = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec == std::errc{} && ptr == digits.data() + digits.size()) {
      constexpr uint64_t max_pos = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
      if (!negative && magnitude <= max_pos) return static_cast<int64_t>(magnitude);
      // The magnitude may be one larger than for positives. For 9223372036854775808 the unsigned
      // subtraction wraps to the same bits, which convert to the minimum of int64_t.
      if (negative && magnitude <= max_pos + 1) return static_cast<int64_t>(0 - magnitude);
    }
  }
  // Reached by "1e3" (1000), "-2.9" (-2) and integers too large for the exact path:
  // "9223372036854775808" ends at the clamp as 9000000000000000000.
  const auto value = parse_decimal_f64(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  // The bound lies below 2^63, about 9.22e18, so the cast cannot overflow.
  const double clamped = std::clamp(*value, -9e18, 9e18);
  return static_cast<int64_t>(std::trunc(clamped));
}

std::string format_f64(double v) {
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, ec == std::errc{} ? ptr : buf);
}

// The largest doubles need 309 integer digits, which with sign and point leaves 89 decimals in the
// buffer. Text that does not fit comes back empty.
std::string format_f64_fixed(double v, int decimals) {
  char buf[400];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, ec == std::errc{} ? ptr : buf);
}

std::string format_f64_fixed_exact(double v, int decimals) {
  if (!std::isfinite(v)) return {};
  if (decimals < 0) decimals = 0;
  // Sign, up to 309 integer digits, the point and the decimals.
  std::string out(static_cast<std::size_t>(decimals) + 320, '\0');
  auto [ptr, ec] = std::to_chars(out.data(), out.data() + out.size(), v, std::chars_format::fixed, decimals);
  out.resize(ec == std::errc{} ? static_cast<std::size_t>(ptr - out.data()) : 0);
  return out;
}

std::string format_f64_shortest_fixed(double v) {
  if (!std::isfinite(v)) return {};
  // The smallest double, 5e-324, needs 324 decimals in plain notation, which still fits.
  char buf[400];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, ec == std::errc{} ? ptr : buf);
}

std::string format_f64_scientific(double v, int decimals, char exp_letter) {
  if (!std::isfinite(v)) return {};
  if (decimals < 0) decimals = 0;
  // The extra 32 characters cover the sign, leading digit, point and an exponent of up to three
  // digits.
  std::string out(static_cast<std::size_t>(decimals) + 32, '\0');
  auto [ptr, ec] = std::to_chars(out.data(), out.data() + out.size(), v, std::chars_format::scientific, decimals);
  if (ec != std::errc{}) return {};
  out.resize(static_cast<std::size_t>(ptr - out.data()));
  // to_chars writes "e+06"; re-cut the exponent to "6", "-4".
  const std::size_t e = out.find('e');
  if (e == std::string::npos) return out;
  std::string exp_part = out.substr(e + 1);
  out.resize(e);
  out.push_back(exp_letter);
  // For 1234567 with 2 decimals, exp_part is "+06": the plus is skipped and the zero dropped,
  // giving "1.23e6". The loop stops before the last character so that "+00" still leaves "0".
  std::size_t i = 0;
  if (i < exp_part.size() && (exp_part[i] == '+' || exp_part[i] == '-')) {
    if (exp_part[i] == '-') out.push_back('-');
    ++i;
  }
  while (i + 1 < exp_part.size() && exp_part[i] == '0') ++i;
  out.append(exp_part, i, std::string::npos);
  return out;
}

std::string format_i64(int64_t v) {
  // The longest value, the minimum of int64_t, takes 20 characters, so the conversion cannot run
  // out of room and ec needs no check.
  char buf[24];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, ptr);
}

std::string format_u64(uint64_t v) {
  char buf[24];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, ptr);
}

}  // namespace base
