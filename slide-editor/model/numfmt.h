#pragma once
// Spreadsheet-style number formats for chart tick and data labels: up to three
// sections, digit placeholders, grouping and scaling, percent, scientific
// notation, literal texts and bracketed currency texts, with the decimal and
// group separators of the chart's language.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvelin::model {

// Most decimals one fixed-notation step may write; more fails the render.
inline constexpr int kNumberFormatMaxDecimals = 65535;
inline constexpr std::string_view kNumberFormatRangeError = "Formatting argument out of range";

enum class NumberFormatTokenKind : std::uint8_t { kLiteral, kDigit, kDecimalPoint, kComma, kPercent };

struct NumberFormatToken {
  NumberFormatTokenKind kind = NumberFormatTokenKind::kLiteral;
  // The text of a Literal, or the placeholder character ("0", "#", "?") of a Digit.
  std::string text;
  bool operator==(const NumberFormatToken&) const = default;
};

// How a number's last shown digit is rounded at an exact tie: to the even digit, or away from
// zero as the office programs round the numbers of their charts (they hold 15 significant
// digits, so a value that reads 0.15 rounds to 0.2 under "0.0").
enum class NumberRounding : std::uint8_t { ties_to_even, ties_away_from_zero };

// `v` (not negative) in fixed notation with `decimals` decimals, rounded as `rounding` says.
std::string number_format_fixed(double v, int decimals, NumberRounding rounding);

struct NumberSeparators {
  char decimal = '.';
  std::string group = ",";  // ",", "." or U+00A0 in UTF-8
  bool operator==(const NumberSeparators&) const = default;
};

// Separators by the primary subtag of a language tag; "en" when absent.
NumberSeparators number_format_separators(std::optional<std::string_view> language);

// Splits a format code into its sections (";" outside quotes and brackets,
// backslash escapes honoured). Every section is returned, also beyond the third.
std::vector<std::string_view> number_format_sections(std::string_view code);

// Tokens of one section.
std::vector<NumberFormatToken> number_format_tokenize(std::string_view section);

// Renders the number part of tokens[0, count): first and last are the indices
// of the first and last Digit token; value is not negative.
std::expected<std::string, std::string> number_format_argument(const std::vector<NumberFormatToken>& tokens,
                                                               std::size_t count, std::size_t first, std::size_t last,
                                                               double value, std::string_view group_separator,
                                                               char decimal_separator,
                                                               NumberRounding rounding = NumberRounding::ties_to_even);

// The text of `value` in format `code`. Fails only when a section asks for more
// than kNumberFormatMaxDecimals decimals (kNumberFormatRangeError).
std::expected<std::string, std::string> number_format_render(
    std::string_view code, double value, std::optional<std::string_view> language,
    NumberRounding rounding = NumberRounding::ties_to_even);

}  // namespace quarvelin::model
