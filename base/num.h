#pragma once
// Number helpers shared by everybody: saturating casts, NaN-safe comparisons,
// checked integer arithmetic and locale-free text conversion.
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <bit>
#include <utility>

namespace base {

// Float to integer with saturation at the type's bounds; NaN gives 0.
template <std::integral I>
constexpr I saturating_cast(double v) {
  if (std::isnan(v)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
  // The maximum of 64-bit types is not representable; compare against 2^bits.
  constexpr double hi_excl = static_cast<double>(std::numeric_limits<I>::max()) + 1.0;
  if (v <= lo) return std::numeric_limits<I>::min();
  if (v >= hi_excl) return std::numeric_limits<I>::max();
  return static_cast<I>(v);
}

// min/max that ignore a NaN operand (both NaN gives NaN).
constexpr double nan_min(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b < a ? b : a;
}
constexpr double nan_max(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b > a ? b : a;
}
// Clamp that maps NaN to lo.
constexpr double clamp_f64(double v, double lo, double hi) {
  if (std::isnan(v)) return lo;
  return v < lo ? lo : (v > hi ? hi : v);
}

// IEEE total order (-NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN), for sorting floats.
inline bool total_less(double a, double b) { return std::strong_order(a, b) < 0; }
// A sort key with the same order as total_less.
inline int64_t total_order_key(double v) {
  const auto bits = std::bit_cast<int64_t>(v);
  return bits ^ static_cast<int64_t>(static_cast<uint64_t>(bits >> 63) >> 1);
}

// Checked integer arithmetic: nothing on overflow.
template <std::integral T>
constexpr std::optional<T> checked_add(T a, T b) {
  T r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}
template <std::integral T>
constexpr std::optional<T> checked_mul(T a, T b) {
  T r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}

// Round half away from zero (2.5 -> 3, -2.5 -> -3).
inline double round_half_away(double v) { return std::round(v); }
// Round half away from zero to the given number of decimals.
double round_to(double v, int decimals);

// Locale-free parsing of the whole text; nothing when any character is left over.
std::optional<int64_t> parse_i64(std::string_view text);
std::optional<uint64_t> parse_u64(std::string_view text);
std::optional<int32_t> parse_i32(std::string_view text);
std::optional<double> parse_f64(std::string_view text);

// Decimal number grammars for lenient readers of outside documents. The text is
// taken as it is: callers trim it first where their format allows white space.
//
// A decimal floating-point number: optional sign; digits with an optional "."
// and fraction ("5." and ".5" included); optional exponent "e"/"E" with optional
// sign and at least one digit; or the words inf, infinity and nan in any letter
// case (with optional sign), which give the non-finite values. Hexadecimal forms
// and "nan(...)" are refused; the whole text must be consumed. Overflow gives an
// infinity and underflow zero (with the sign), so callers test for finiteness.
std::optional<double> parse_decimal_f64(std::string_view text);
// A lenient integer: "[+-]digits" that fits 64 bits is exact (the minimum
// included); any other text is read with parse_decimal_f64 and, when finite,
// clamped to [-9e18, 9e18] and truncated toward zero; otherwise nothing.
std::optional<int64_t> parse_lenient_i64(std::string_view text);

// Shortest text that reads back to the same double ("1e+20" style of std::to_chars).
std::string format_f64(double v);
// Fixed notation with the given number of decimals.
std::string format_f64_fixed(double v, int decimals);
// Fixed notation of the exact binary value with `decimals` digits after the
// point (negative counts as 0), correctly rounded with exact ties to even
// (0.125 with 2 gives "0.12"). The buffer is sized from the precision, so any
// count the callers allow works. A non-finite value gives the empty text.
std::string format_f64_fixed_exact(double v, int decimals);
// The shortest plain decimal (no exponent) that reads back to the same double.
std::string format_f64_shortest_fixed(double v);
// Scientific notation with exactly `decimals` mantissa decimals, correctly
// rounded, then `exp_letter` and the exponent with a "-" when negative, no "+"
// and no leading zeros: "1.23e6", "4.56e-4", "1.23457E11". Non-finite: empty.
std::string format_f64_scientific(double v, int decimals, char exp_letter);
std::string format_i64(int64_t v);
std::string format_u64(uint64_t v);

}  // namespace base
