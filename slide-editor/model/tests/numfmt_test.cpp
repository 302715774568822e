/*
 * Checks number formatting by rendering values through format codes and comparing the whole output
 * text. Two tables share one row type: the parameterized one leaves out the rounding argument and
 * so gets ties to even, while the rounding test passes ties_away_from_zero for each of its rows.
 * Separate tests pin the pieces that rendering depends on: separators picked from a language tag,
 * the cap on decimals with its error, and the splitting of a code into sections.
 */
#include "slide-editor/model/numfmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace quarvelin::model {
namespace numfmt_test {

// The no-break space, U+00A0, as its two UTF-8 bytes; French, Russian and Norwegian Bokmål group
// digits with it. Expected strings that use it start from a std::string, because two const char
// pointers cannot be added.
constexpr const char* kNbsp = "\xC2\xA0";

// One input and its expected text, filled by position, so the field order must stay as it is. The
// rounding test reuses it with its own loop.
struct RenderCase {
  std::string code;
  double value;
  const char* language;  // nullptr: none
  std::string expected;
};

// Holds no state; it ties the test body to the table below, so that each row runs and fails as a
// test of its own.
class NumberFormatRender : public testing::TestWithParam<RenderCase> {};

TEST_P(NumberFormatRender, RendersTheText) {
  const RenderCase& c = GetParam();
  // A null pointer must become nullopt here, since building a string_view from null is undefined.
  const auto language = c.language ? std::optional<std::string_view>(c.language) : std::nullopt;
  const auto text = number_format_render(c.code, c.value, language);
  // Stops the test before the dereference below when rendering failed. The error is streamed only
  // on failure, so it is not read from a result that holds text.
  ASSERT_TRUE(text.has_value()) << text.error();
  EXPECT_EQ(*text, c.expected) << "code " << c.code << " value " << c.value;
}

// NaN and both infinities are expected to render as empty text, with no sign and whatever the code
// or language.
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Ties go to even here: 2.5 gives 2 but 3.5 gives 4, and 0.125 with two decimals gives 0.12. A
// comma after the last integer placeholder divides by 1000, so 1234567 becomes 1234.567 and shows
// 1,235; commas after the decimals do not scale. With ##0.0E+0 the exponent moves in steps of
// three, so 12345 is 12.3E+3. Rounding can carry into the exponent: 9.96 becomes 10.0 and shows as
// 1.0E+1. General keeps eleven integer digits, and a twelfth switches it to scientific form.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberFormatRender,
    testing::Values(
        RenderCase{"General", 1234.56789012, nullptr, "1234.56789"},
        RenderCase{"General", 1.0 / 3.0, "de-DE", "0,3333333333"},
        RenderCase{"General", 12345678901.5, nullptr, "12345678902"},
        RenderCase{"General", 123456789012, nullptr, "1.23457E+11"},
        RenderCase{"General", 3e13, nullptr, "3E+13"},
        RenderCase{"General", 1e101, nullptr, "1E+101"},
        RenderCase{"General", 123456789012, "de-DE", "1,23457E+11"},
        RenderCase{"General", 1e-10, nullptr, "1E-10"},
        RenderCase{"General", 0.00001234567891234, nullptr, "0.0000123457"},
        RenderCase{"General", -2.5, "fr-FR", "-2,5"},
        RenderCase{"general", 0, nullptr, "0"},
        RenderCase{"", 7.25, nullptr, "7.25"},
        RenderCase{"#,##0", 1234567, "fr-FR", std::string("1") + kNbsp + "234" + kNbsp + "567"},
        RenderCase{"#,##0.00", 1234.5, "de-DE", "1.234,50"},
        RenderCase{"# ##0", 1234567, nullptr, "1,234,567"},
        RenderCase{"0.0%", 0.1234, nullptr, "12.3%"},
        RenderCase{"#,##0,", 1234567, nullptr, "1,235"},
        RenderCase{"0,,\"M\"", 1500000, nullptr, "2M"},
        RenderCase{"#,##0.0,,", 1234567, nullptr, "1,234,567.0"},
        RenderCase{"#.##", 5, nullptr, "5"},
        RenderCase{"#.##", 0.5, nullptr, ".5"},
        RenderCase{"#.##", 0, nullptr, ""},
        RenderCase{"0.00E+00", 12345, nullptr, "1.23E+04"},
        RenderCase{"0.00E+00", 0, "de-DE", "0,00E+00"},
        RenderCase{"0.00E-00", 0.000123, nullptr, "1.23E-04"},
        RenderCase{"##0.0E+0", 12345, nullptr, "12.3E+3"},
        RenderCase{"0.0E+0", 9.96, nullptr, "1.0E+1"},
        RenderCase{"0.0e-0", 12345, nullptr, "1.2e4"},
        RenderCase{"0.0E+0", -12345, nullptr, "-1.2E+4"},
        RenderCase{"#,##0;(#,##0)", -1234, nullptr, "(1,234)"},
        RenderCase{"0;-0;\"zero\"", 0, nullptr, "zero"},
        RenderCase{"0;-0;\"zero\"", -0.0, nullptr, "zero"},
        RenderCase{"0;;", -5, nullptr, "5"},
        RenderCase{"[$\xE2\x82\xAC-407] #,##0.00", 1234.5, "de-DE", "\xE2\x82\xAC 1.234,50"},
        RenderCase{"#,##0.00 [$\xE2\x82\xAC-407]", -1234.5, nullptr, "-1,234.50 \xE2\x82\xAC"},
        RenderCase{"[$USD] 0", 3, nullptr, "USD 3"},
        RenderCase{"[$-409]0", 3, nullptr, "3"},
        RenderCase{"[Red]#,##0", 1234, nullptr, "1,234"},
        RenderCase{"_(* #,##0_)", 1234, nullptr, "1,234"},
        RenderCase{"\"N/A\"", -5, nullptr, "N/A"},
        RenderCase{"\"N/A\"%", 0.5, nullptr, "N/A"},  // no number: percent signs are not shown
        RenderCase{"% \"none\" %;-0", 7, nullptr, "none"},
        RenderCase{"0.0", -0.001, nullptr, "-0.0"},
        RenderCase{"000-00-0000", 123456789, nullptr, "123456789"},
        RenderCase{".00", 0.5, nullptr, "00"},
        RenderCase{"0", 2.5, nullptr, "2"},
        RenderCase{"0", 3.5, nullptr, "4"},
        RenderCase{"0.00", 0.125, nullptr, "0.12"},
        // Escapes and quotes keep ";" and brackets plain.
        RenderCase{"0\\;0", 12, nullptr, "12"},  // one section; inner literals dropped
        RenderCase{"0\" ;[x\"", 1, nullptr, "1 ;[x"},
        RenderCase{"\"abc", 1, nullptr, "abc"},
        RenderCase{"0\\", 1, nullptr, "1"},
        RenderCase{"0_", 1, nullptr, "1"},
        RenderCase{"E+0", 5, nullptr, "E+5"},
        RenderCase{"0%%", 0.5, nullptr, "50%%"},
        // Percent making the value non-finite renders 0.
        RenderCase{"0.0%", 1e308, nullptr, "0.0%"},
        RenderCase{"0", kNan, nullptr, ""},
        RenderCase{"General", kInf, "de-DE", ""},
        RenderCase{"0.00", -kInf, nullptr, ""}));

// Only the part of the tag before the first dash or underscore decides, and letter case does not
// matter.
TEST(NumberFormatSeparators, ByPrimarySubtag) {
  struct Case {
    const char* tag;
    char decimal;
    std::string group;
  };
  // The tag deu must not match de merely by its prefix, and -de has an empty first part; both fall
  // back to point and comma, as does the empty tag.
  const Case cases[] = {
      {"fr-FR", ',', kNbsp}, {"RU", ',', kNbsp},  {"nb_NO", ',', kNbsp}, {"de-DE", ',', "."},
      {"pt_BR", ',', "."},   {"vi", ',', "."},    {"en-US", '.', ","},   {"-de", '.', ","},
      {"deu", '.', ","},     {"zh-CN", '.', ","}, {"", '.', ","},
  };
  for (const Case& c : cases) {
    const NumberSeparators seps = number_format_separators(std::string_view(c.tag));
    EXPECT_EQ(seps.decimal, c.decimal) << c.tag;
    EXPECT_EQ(seps.group, c.group) << c.tag;
  }
  // No language at all gives the same pair as an unrecognised one. The extra parentheses keep the
  // macro from splitting its arguments at the comma inside the braces.
  EXPECT_EQ(number_format_separators(std::nullopt), (NumberSeparators{'.', ","}));
}

// Rounded as the office programs round their charts' numbers: a tie goes away from zero, on
// the value as it reads in 15 significant digits; a carry grows the integer part. Ties to even
// stay the default.
TEST(NumberFormatRounding, TiesAwayFromZeroOnFifteenDigits) {
  // 0.15 is stored slightly below the tie, yet in 15 digits it reads 0.150000000000000, so one
  // decimal gives 0.2; 2.675 gives 2.68 the same way. Grouping has to follow the carry: 999999.5
  // grows to seven digits and needs a second separator. 12345 in 0.00E+00 is no tie, as 1.2345
  // simply rounds down to 1.23.
  const RenderCase cases[] = {
      {"0", 2.5, nullptr, "3"},
      {"0", -2.5, nullptr, "-3"},
      {"0", 3.5, nullptr, "4"},
      {"#,##0", 1234.5, nullptr, "1,235"},
      {"0%", 0.125, nullptr, "13%"},
      {"0.00", 0.125, nullptr, "0.13"},
      {"0.0", 0.15, nullptr, "0.2"},  // below the tie in binary, a tie as it reads
      {"0.00", 2.675, nullptr, "2.68"},
      {"0.0", 9.95, nullptr, "10.0"},
      {"#,##0", 999999.5, nullptr, "1,000,000"},
      {"0.000", 0.0004, nullptr, "0.000"},
      {"0.000", 0.0005, nullptr, "0.001"},
      {"0.0", 0.04, nullptr, "0.0"},
      {"0", 0.4, nullptr, "0"},
      {"0.00E+00", 12345, nullptr, "1.23E+04"},
      {"0.0E+0", 1.25, nullptr, "1.3E+0"},
      {"General", 0.12345678905, nullptr, "0.1234567891"},
      {"#,##0.00", 1234.565, "de-DE", "1.234,57"},
      {"0", 1e20, nullptr, "100000000000000000000"},
  };
  for (const RenderCase& c : cases) {
    const auto language = c.language ? std::optional<std::string_view>(c.language) : std::nullopt;
    // The message shows code and value because all rows share this one test; EXPECT lets the later
    // rows run after a failure.
    EXPECT_EQ(number_format_render(c.code, c.value, language, NumberRounding::ties_away_from_zero), c.expected)
        << c.code << " " << c.value;
  }
  // The same inputs without the rounding argument, to show the default is unchanged: 2.5 gives 2,
  // and 0.125 scaled to 12.5 percent gives 12%.
  EXPECT_EQ(number_format_render("0", 2.5, std::nullopt), "2");
  EXPECT_EQ(number_format_render("0%", 0.125, std::nullopt), "12%");
}

// The limit counts the decimal places a code asks for, and going over it returns an error instead
// of a shortened number.
TEST(NumberFormatLimits, DecimalsUpToTheLimitRenderAndOneMoreFails) {
  const std::string at_limit = "0." + std::string(kNumberFormatMaxDecimals, '0');
  const auto text = number_format_render(at_limit, 0.1, std::nullopt);
  ASSERT_TRUE(text.has_value());
  // Two characters for the leading zero and the point, plus one for each decimal, which puts the
  // limit at 65535.
  EXPECT_EQ(text->size(), 65537u);
  // The digits past the seventeenth are those of the exact binary value of 0.1, not zero padding.
  EXPECT_TRUE(text->starts_with("0.1000000000000000055511151231257827"));

  const std::string over = at_limit + "0";
  const auto failed = number_format_render(over, 0.1, std::nullopt);
  ASSERT_FALSE(failed.has_value());
  // Spelled out as a literal to pin the message itself; the scientific case below compares with
  // the named constant.
  EXPECT_EQ(failed.error(), "Formatting argument out of range");

  // The mantissa of a scientific section has the same limit.
  const auto scientific = number_format_render("0." + std::string(65536, '#') + "E+0", 2, std::nullopt);
  // The value 2 needs no decimals and the placeholders are optional ones, so the failure comes
  // from the length of the code, not from the digits that would be shown.
  ASSERT_FALSE(scientific.has_value());
  EXPECT_EQ(scientific.error(), kNumberFormatRangeError);
  // A section that is not chosen is not rendered.
  EXPECT_TRUE(number_format_render("0;" + over, 1, std::nullopt).has_value());
}

// Sections come back as raw text, with their brackets, quotes and backslashes still in place for
// the renderer to interpret.
TEST(NumberFormatSections, SplitOutsideQuotesAndBrackets) {
  // Of the six semicolons three split: those inside the brackets, inside the quotes and after the
  // backslash stay in their sections. The last one ends the string and so yields an empty fourth
  // section.
  const auto sections = number_format_sections("0;[<0;x]\";\"0;\\;;");
  // Must hold before the indexed reads below.
  ASSERT_EQ(sections.size(), 4u);
  EXPECT_EQ(sections[0], "0");
  EXPECT_EQ(sections[1], "[<0;x]\";\"0");
  EXPECT_EQ(sections[2], "\\;");
  EXPECT_EQ(sections[3], "");
}

}  // namespace numfmt_test
}  // namespace quarvelin::model
