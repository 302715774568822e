// The readers of font sizes, lengths and colours given by tools.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "base/json.h"
#include "mcp/arg_schema.h"

namespace pelnor::mcp {
namespace arg_values_test {

using base::json::Json;

// Passes JSON literals to the readers of font sizes, lengths and colours, and compares each
// outcome as text. One helper turns a value or a refusal into a single string, so a table can hold
// both, with "!" marking the refusals. The parse helper dereferences its result unchecked, so
// every literal in the tables has to be valid JSON.
Json parse(std::string_view text) { return *base::json::parse(text); }

// The value, or the message prefixed with "!".
template <class T>
std::string outcome(const base::Result<T>& r) {
  if (!r) return "!" + r.error();
  // Decided at compile time because std::to_string has no overload for a string; a plain if would
  // not compile for colours.
  if constexpr (std::is_same_v<T, std::string>) {
    return *r;
  } else {
    return std::to_string(*r);
  }
}

// Both ends of the range are accepted, and 10.5 points become 1050. A number inside a JSON string
// is refused, not converted.
TEST(ArgValueFontSize, PointsInRangeAsHundredths) {
  const std::pair<const char*, const char*> cases[] = {
      {"1", "100"},
      {"4000", "400000"},
      {"10.5", "1050"},
      {"0.99", "!title.size 0.99 is outside 1\u20134000 pt"},
      {"4000.01", "!title.size 4000.01 is outside 1\u20134000 pt"},
      {"-3", "!title.size -3 is outside 1\u20134000 pt"},
      {"\"12\"", "!title.size must be a number of points"},
      {"null", "!title.size must be a number of points"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(outcome(arg_font_size_hundredths(parse(in), "title.size")), want) << in;
}

TEST(ArgValueLength, NumbersArePixelsAndTextsCarryUnits) {
  // The length that percentages refer to: "50%" gives 6096000.
  constexpr int64_t kSlideWidth = 12192000;
  const std::string not_a_length = "is not a length; use a number of px or e.g. \"2in\", \"72pt\", \"3cm\", \"50%\".";
  // A bare number is in pixels of 9525 EMU, so 100 gives 952500, and 1.5 gives 14287.5, rounded to
  // 14288. Texts take no exponent: "1e3px" is read as 1 with the unit e3px. A value that is not
  // finite is refused, whereas a finite one too large for 64 bits is held at the limit, as the 1
  // with 30 zeros shows.
  const std::pair<std::string, std::string> cases[] = {
      {"100", "952500"},
      {"-2", "-19050"},
      {"0.5", "4763"},  // 4762.5 rounds away from zero
      {R"("2in")", "1828800"},
      {R"(" 72PT ")", "914400"},
      {R"("3cm")", "1080000"},
      {R"("15mm")", "540000"},
      {R"("50%")", "6096000"},
      {R"("1.5")", "14288"},
      {R"("-1.5px")", "-14288"},
      {R"("2 in")", "1828800"},
      {R"("2\"")", "1828800"},
      {R"("7 EMU")", "7"},
      {R"("5.")", "47625"},
      {R"(".5pt")", "6350"},
      {R"("+2pt")", "25400"},
      {R"("1e3px")", "!x: unknown unit \"e3px\"; use px, pt, in, cm, mm, emu or %."},
      {R"("2 Inches")", "!x: unknown unit \"inches\"; use px, pt, in, cm, mm, emu or %."},
      {R"("abc")", "!x \"abc\" " + not_a_length},
      {R"(" 1.2.3in")", "!x \" 1.2.3in\" " + not_a_length},
      {R"("+-2")", "!x \"+-2\" " + not_a_length},
      {R"("")", "!x \"\" " + not_a_length},
      {R"(".")", "!x \".\" " + not_a_length},
      {"true", "!x must be a number (px) or a string like \"2in\"."},
      {"[1]", "!x must be a number (px) or a string like \"2in\"."},
      {"1e308", "!x is not finite"},
      {"\"" + std::string(400, '9') + "\"", "!x is not finite"},
      {"\"1" + std::string(30, '0') + "\"", std::to_string(std::numeric_limits<int64_t>::max())},
      {"\"-1" + std::string(30, '0') + "emu\"", std::to_string(std::numeric_limits<int64_t>::min())},
      {"\"0." + std::string(400, '0') + "1in\"", "0"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(outcome(arg_length_emu(parse(in), kSlideWidth, "x")), want) << in;
}

TEST(ArgValueHexColor, SixUpperCaseDigits) {
  // Three digits are doubled, so abc becomes AABBCC, and leading # signs are dropped. The accented
  // letter plus a fills three bytes, so it has the length of a short colour and must be refused
  // for its characters.
  const std::pair<const char*, const char*> cases[] = {
      {"#1b7a6e", "1B7A6E"},
      {" #abc ", "AABBCC"},
      {"##ABCDEF", "ABCDEF"},
      {"1b7a6e", "1B7A6E"},
      {"#1b7a6", "!color \"#1b7a6\" must be a hex color like #1B7A6E"},
      {"#12345g", "!color \"#12345g\" must be a hex color like #1B7A6E"},
      {"", "!color \"\" must be a hex color like #1B7A6E"},
      {"#", "!color \"#\" must be a hex color like #1B7A6E"},
      {"#\xC3\xA9" "a", "!color \"#\xC3\xA9" "a\" must be a hex color like #1B7A6E"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(outcome(arg_hex_color(in)), want) << in;
}

}  // namespace arg_values_test
}  // namespace pelnor::mcp
