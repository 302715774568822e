/*
 * Turns a number into text by following a format code with sections, digit placeholders and
 * literals. number_format_render chooses the section by sign, splits it into tokens and finds the
 * first and last digit placeholder. From there the value goes to general_text, scientific_text or
 * number_format_argument, and scientific_text in turn uses number_format_argument for its
 * mantissa. These helpers work on a magnitude; the minus sign is added by number_format_render at
 * the very end. The one failure, too many decimals, travels back as the unexpected value.
 */
#include "slide-editor/model/numfmt.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "base/num.h"
#include "base/text.h"

namespace quarvelin::model {
namespace {

using Kind = NumberFormatTokenKind;

// Two bytes in UTF-8, which is why a group separator is a string while the decimal separator is a
// single char.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

// Entries must be two lowercase letters, because number_format_separators drops tags of another
// length and lowercases the rest before searching.
constexpr std::array<std::string_view, 22> kSpaceGroupLanguages = {
    "ru", "uk", "be", "kk", "fr", "pl", "cs", "sk", "sv", "fi", "nb",
    "nn", "no", "bg", "lt", "lv", "et", "hu", "uz", "hy", "ka", "az"};
constexpr std::array<std::string_view, 14> kDotGroupLanguages = {"de", "es", "it", "pt", "nl", "da", "tr",
                                                                 "el", "ro", "id", "sr", "hr", "sl", "vi"};

// Byte length of the UTF-8 character starting at s[i], bounded by the text.
std::size_t char_length(std::string_view s, std::size_t i) {
  // The caller must make sure that i is inside s. A stray continuation byte in the lead position
  // counts as one character of one byte.
  const auto lead = static_cast<unsigned char>(s[i]);
  std::size_t n = 1;
  if (lead >= 0xF0) {
    n = 4;
  } else if (lead >= 0xE0) {
    n = 3;
  } else if (lead >= 0xC0) {
    n = 2;
  }
  // Only continuation bytes extend a character, so broken input cannot swallow
  // a following ASCII syntax character.
  std::size_t len = 1;
  while (len < n && i + len < s.size() && (static_cast<unsigned char>(s[i + len]) & 0xC0) == 0x80) ++len;
  return len;
}

bool is_blank(std::string_view s) { return base::trim(s).empty(); }

bool is_one_byte_literal(const NumberFormatToken& t, char a, char b) {
  return t.kind == Kind::kLiteral && t.text.size() == 1 && (t.text[0] == a || t.text[0] == b);
}

// Literal texts of tokens[from, to), Percent shown as "%".
std::string literal_text(const std::vector<NumberFormatToken>& tokens, std::size_t from, std::size_t to) {
  // Digit, point and comma tokens leave no text here; their effect is already in the formatted
  // number.
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (tokens[i].kind == Kind::kLiteral) out += tokens[i].text;
    if (tokens[i].kind == Kind::kPercent) out += '%';
  }
  return out;
}

std::unexpected<std::string> range_error() { return std::unexpected(std::string(kNumberFormatRangeError)); }

// v's 15 significant digits (the office programs' precision) rounded at `decimals`, ties away
// from zero.
std::string fixed_ties_away(double v, int decimals) {
  // Rounds the decimal digits rather than the binary value. 1.005 at two decimals is stored
  // slightly below the tie, but its 15 digits read 1.00500000000000, so the result is 1.01. The
  // sign is dropped, and a non-finite value gives an empty string.
  if (!std::isfinite(v)) return {};
  v = std::fabs(v);
  decimals = std::max(decimals, 0);
  std::string digits = "0";
  int point = 1;  // digits before the decimal point
  if (v != 0) {
    char buf[64];
    // Precision 14 means one digit before the point and 14 after it, 15 in all.
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    if (ec != std::errc{}) return base::format_f64_fixed_exact(v, decimals);
    const std::string_view sci(buf, static_cast<std::size_t>(ptr - buf));
    const std::size_t e = sci.find('e');
    digits.assign(1, sci[0]);
    digits.append(sci.substr(2, e - 2));
    int exponent = 0;
    std::string_view exp_text = sci.substr(e + 1);
    // std::from_chars does not accept a leading plus sign.
    if (exp_text.starts_with('+')) exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
    point = exponent + 1;
    // Values below 1 get leading zeros so that one digit always stands before the point. 0.05 has
    // digits 5000... and point -1; two zeros are inserted and point becomes 1, which reads 0.05.
    if (point <= 0) {
      digits.insert(0, static_cast<std::size_t>(1 - point), '0');
      point = 1;
    }
  }
  const std::size_t keep = static_cast<std::size_t>(point) + static_cast<std::size_t>(decimals);
  if (digits.size() > keep) {
    // The first dropped digit alone decides: 5 or more rounds up.
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
      // Carries through trailing nines. 9.99 at one decimal keeps 99, which turns into 00; a 1 is
      // put in front and point moves to 2, giving 10.0.
      std::size_t i = keep;
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i == 0) {
        digits.insert(digits.begin(), '1');
        ++point;
      } else {
        ++digits[i - 1];
      }
    }
  } else {
    // Fewer digits than wanted are padded with zeros, also before the point: 1e20 has 15 digits
    // here and gets six more.
    digits.append(keep - digits.size(), '0');
  }
  std::string out = digits.substr(0, static_cast<std::size_t>(point));
  if (decimals > 0) out += "." + digits.substr(static_cast<std::size_t>(point));
  return out;
}

// Expects v to be zero or positive, which number_format_render sees to.
std::string general_text(double v, const NumberSeparators& seps, NumberRounding rounding) {
  if (v == 0) return "0";
  std::string text;
  if (v >= 1e-9 && v < 1e11) {
    // Allows about ten significant digits, with at most ten decimals. For 123.456 the logarithm
    // floors to 2, so 7 decimals are asked for and 123.4560000 is then trimmed to 123.456.
    const int p = std::clamp(9 - base::saturating_cast<int>(std::floor(std::log10(v))), 0, 10);
    text = number_format_fixed(v, p, rounding);
    // Zeros are trimmed only after a decimal point; without this test 100 would shrink to 1.
    if (text.find('.') != std::string::npos) {
      while (!text.empty() && text.back() == '0') text.pop_back();
      while (!text.empty() && text.back() == '.') text.pop_back();
    }
  } else {
    // The short scientific form: at most six significant digits, trailing zeros dropped, and a
    // signed exponent of at least two digits ("3E+13", "1.23457E+11", "1E-10").
    text = base::format_f64_scientific(v, 5, 'E');
    const auto e = text.find('E');
    std::string mantissa = text.substr(0, e);
    if (mantissa.find('.') != std::string::npos) {
      while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
      if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
    }
    std::string exponent = e == std::string::npos ? "0" : text.substr(e + 1);
    char sign = '+';
    if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) {
      sign = exponent[0];
      exponent.erase(0, 1);
    }
    if (exponent.size() < 2) exponent.insert(0, 2 - exponent.size(), '0');
    text = mantissa + 'E' + sign + exponent;
  }
  // The point is swapped last, because the trimming above looks for '.'.
  std::replace(text.begin(), text.end(), '.', seps.decimal);
  return text;
}

// The caller must have checked that e_index is followed by a sign token and at least one digit
// token. The exponent is settled first, then the mantissa is scaled and formatted, and the pieces
// are joined with the text after the exponent.
std::expected<std::string, std::string> scientific_text(const std::vector<NumberFormatToken>& tokens,
                                                        std::size_t e_index, std::size_t first, double v,
                                                        const NumberSeparators& seps, NumberRounding rounding) {
  // Exponent digits and the suffix after them.
  std::size_t run_end = e_index + 2;
  // Only 0 placeholders force a width: E+00 writes exponent 3 as 03, while E+#0 writes 3.
  std::size_t min_width = 0;
  while (run_end < tokens.size() && tokens[run_end].kind == Kind::kDigit) {
    if (tokens[run_end].text == "0") ++min_width;
    ++run_end;
  }
  // Mantissa decimals and integer width, from the tokens before the E.
  std::size_t last = first;
  std::size_t decimals = 0;
  std::size_t int_width = 0;
  bool after_point = false;
  for (std::size_t i = 0; i < e_index; ++i) {
    if (tokens[i].kind == Kind::kDecimalPoint) after_point = true;
    if (tokens[i].kind != Kind::kDigit) continue;
    last = i;
    if (after_point) {
      ++decimals;
    } else {
      ++int_width;
    }
  }
  if (decimals > static_cast<std::size_t>(kNumberFormatMaxDecimals)) return range_error();
  // A code such as .00E+00 has no integer placeholder; the minimum of 1 keeps the modulo below
  // from dividing by zero.
  int_width = std::max<std::size_t>(int_width, 1);

  std::int32_t e = 0;
  double m = 0;
  if (v != 0) {
    e = base::saturating_cast<std::int32_t>(std::floor(std::log10(v)));
    m = v / std::pow(10.0, e);
    if (!std::isfinite(m)) {
      m = 0;
      e = 0;
    }
    // The logarithm and the division are inexact near powers of ten, so the mantissa can land just
    // outside 1 to 10 and is moved back by one step.
    if (m >= 10) {
      m /= 10;
      ++e;
    } else if (m < 1) {
      m *= 10;
      --e;
    }
    // Rounding can lift the mantissa to 10: 9.999 at two decimals becomes 10.00. Checking with the
    // same rounding as the final output moves it to the next exponent, so 1.00 is shown instead.
    const std::string rounded = number_format_fixed(m, static_cast<int>(decimals), rounding);
    if (rounded.size() >= 2 && rounded.starts_with("10")) {
      m /= 10;
      ++e;
    }
  }
  const auto k = static_cast<std::int32_t>(std::min<std::size_t>(int_width, 1u << 20));
  // Makes the exponent a multiple of the integer width. With ##0.0E+0 and 12345, e is 4, k is 3
  // and s is 1, so the mantissa becomes 12.345 and the result is 12.3E+3. Adding k keeps s from
  // being negative: e = -4 gives s = 2 and a shown exponent of -6.
  const std::int32_t s = ((e % k) + k) % k;
  m *= std::pow(10.0, s);

  auto mantissa = number_format_argument(tokens, e_index, first, last, m, seps.group, seps.decimal, rounding);
  if (!mantissa) return mantissa;
  const std::int64_t shown = static_cast<std::int64_t>(e) - s;
  std::string out = std::move(*mantissa);
  out += tokens[e_index].text;
  // A negative exponent gets its minus either way, but a plus appears only if the code says E+;
  // with E- a positive exponent is bare.
  if (shown < 0) {
    out += '-';
  } else if (tokens[e_index + 1].text == "+") {
    out += '+';
  }
  const std::string digits = base::format_u64(static_cast<std::uint64_t>(shown < 0 ? -shown : shown));
  if (digits.size() < min_width) out.append(min_width - digits.size(), '0');
  out += digits;
  out += literal_text(tokens, run_end, tokens.size());
  return out;
}

}  // namespace

NumberSeparators number_format_separators(std::optional<std::string_view> language) {
  std::string_view tag = language.value_or("en");
  // Cuts pt-BR or pt_BR down to pt. npos is the largest size value, so the minimum also works when
  // one or both separators are absent.
  tag = tag.substr(0, std::min(tag.find('-'), tag.find('_')));
  NumberSeparators seps;
  if (tag.size() != 2) return seps;
  const std::string primary = base::ascii_lower(tag);
  if (std::find(kSpaceGroupLanguages.begin(), kSpaceGroupLanguages.end(), primary) != kSpaceGroupLanguages.end()) {
    return {',', std::string(kNoBreakSpace)};
  }
  if (std::find(kDotGroupLanguages.begin(), kDotGroupLanguages.end(), primary) != kDotGroupLanguages.end()) {
    return {',', "."};
  }
  return seps;
}

// There is always at least one section, possibly empty, so callers may read the first without a
// test. The views point into code, which must outlive them.
std::vector<std::string_view> number_format_sections(std::string_view code) {
  std::vector<std::string_view> sections;
  bool in_quotes = false;
  bool in_brackets = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '\\' && !in_quotes) {
      ++i;  // the next byte is plain; a multi-byte character holds no syntax bytes
      continue;
    }
    if (c == '"') {
      in_quotes = !in_quotes;
    } else if (c == '[' && !in_quotes) {
      in_brackets = true;
    } else if (c == ']' && !in_quotes) {
      in_brackets = false;
    } else if (c == ';' && !in_quotes && !in_brackets) {
      sections.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(code.substr(std::min(start, code.size())));
  return sections;
}

// Accepts any input: an unclosed quote or bracket simply runs to the end of the section.
std::vector<NumberFormatToken> number_format_tokenize(std::string_view s) {
  std::vector<NumberFormatToken> tokens;
  auto literal = [&](std::string_view text) { tokens.push_back({Kind::kLiteral, std::string(text)}); };
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    switch (c) {
      case '0':
      case '#':
      case '?':
        tokens.push_back({Kind::kDigit, std::string(1, c)});
        ++i;
        break;
      case '.':
        tokens.push_back({Kind::kDecimalPoint, {}});
        ++i;
        break;
      case ',':
        tokens.push_back({Kind::kComma, {}});
        ++i;
        break;
      case '%':
        tokens.push_back({Kind::kPercent, {}});
        ++i;
        break;
      case '"': {
        const std::size_t close = s.find('"', i + 1);
        const std::size_t end = close == std::string_view::npos ? s.size() : close;
        literal(s.substr(i + 1, end - i - 1));
        i = close == std::string_view::npos ? s.size() : close + 1;
        break;
      }
      case '\\':
        if (i + 1 < s.size()) {
          const std::size_t n = char_length(s, i + 1);
          literal(s.substr(i + 1, n));
          i += 1 + n;
        } else {
          i = s.size();
        }
        break;
      case '_':
      case '*':
        // Both signs consume the character after them. An underscore leaves one space in its
        // place, an asterisk leaves nothing.
        i += 1;
        if (i < s.size()) i += char_length(s, i);
        if (c == '_') literal(" ");
        break;
      case '@':
        ++i;
        break;
      case '[': {
        const std::size_t close = s.find(']', i + 1);
        const std::size_t end = close == std::string_view::npos ? s.size() : close;
        const std::string_view inside = s.substr(i + 1, end - i - 1);
        // Of the bracketed parts only the $ form yields text, up to the first hyphen: [$kr-41D]
        // gives kr. Others, such as [Red], are skipped.
        if (inside.starts_with('$')) {
          const std::string_view after = inside.substr(1);
          const std::string_view text = after.substr(0, after.find('-'));
          if (!text.empty()) literal(text);
        }
        i = close == std::string_view::npos ? s.size() : close + 1;
        break;
      }
      default: {
        const std::size_t n = char_length(s, i);
        literal(s.substr(i, n));
        i += n;
        break;
      }
    }
  }
  return tokens;
}

// Formats value with tokens [0, count), where first and last are the outermost digit placeholders.
// Commas, blanks and zeros between them set grouping and minimum widths; text before first and
// after last is copied around the number.
std::expected<std::string, std::string> number_format_argument(const std::vector<NumberFormatToken>& tokens,
                                                               std::size_t count, std::size_t first, std::size_t last,
                                                               double value, std::string_view group_separator,
                                                               char decimal_separator, NumberRounding rounding) {
  count = std::min(count, tokens.size());
  if (count == 0) return std::string();
  // Clamping count, last and first in this order keeps every index below inside the token list.
  last = std::min(last, count - 1);
  first = std::min(first, last);
  double v = value;
  // However many percent signs there are, the value is scaled once: 0.25 with 0% gives 25%.
  if (std::any_of(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(count),
                  [](const NumberFormatToken& t) { return t.kind == Kind::kPercent; })) {
    v *= 100;
  }
  std::size_t point = last + 1;  // index of the first DecimalPoint in the range, or past it
  for (std::size_t i = first; i <= last; ++i) {
    if (tokens[i].kind == Kind::kDecimalPoint) {
      point = i;
      break;
    }
  }
  const bool has_point = point <= last;
  bool grouping = false;
  std::size_t min_int = 0;
  for (std::size_t i = first; i < point; ++i) {
    const NumberFormatToken& t = tokens[i];
    // A blank between integer placeholders asks for grouping just as a comma does, so # ##0 groups
    // too, using the separator passed in.
    if (t.kind == Kind::kComma || (t.kind == Kind::kLiteral && is_blank(t.text))) grouping = true;
    if (t.kind == Kind::kDigit && t.text == "0") ++min_int;
  }
  std::size_t max_dec = 0;
  std::size_t min_dec = 0;
  for (std::size_t i = point + 1; has_point && i <= last; ++i) {
    if (tokens[i].kind != Kind::kDigit) continue;
    ++max_dec;
    // Each placeholder allows a decimal, but only a 0 forces one: 0.0## writes 2 as 2.0 and 1.256
    // as 1.256.
    if (tokens[i].text == "0") ++min_dec;
  }
  if (!has_point) {
    // Each comma directly after the last digit placeholder divides by a thousand: 0,, shows
    // 5000000 as 5.
    for (std::size_t i = last + 1; i < count && tokens[i].kind == Kind::kComma; ++i) v /= 1000;
  }
  // The percent scaling can overflow to infinity; formatting continues with zero so that the digit
  // code sees only finite values.
  if (!std::isfinite(v)) v = 0;
  if (max_dec > static_cast<std::size_t>(kNumberFormatMaxDecimals)) return range_error();

  const std::string fixed = number_format_fixed(v, static_cast<int>(max_dec), rounding);
  const std::size_t dot = fixed.find('.');
  std::string_view int_part = std::string_view(fixed).substr(0, dot);
  std::string_view frac = dot == std::string::npos ? std::string_view() : std::string_view(fixed).substr(dot + 1);
  while (frac.size() > min_dec && frac.back() == '0') frac.remove_suffix(1);
  while (!int_part.empty() && int_part.front() == '0') int_part.remove_prefix(1);
  // Leading zeros were stripped above, so only the code's 0 placeholders bring them back: 000
  // writes 7 as 007, and #.00 writes 0.5 as .50.
  std::string digits(min_int > int_part.size() ? min_int - int_part.size() : 0, '0');
  digits += int_part;

  std::string out = literal_text(tokens, 0, first);
  if (grouping && digits.size() > 3) {
    // The first group takes what is left over after groups of three, so 1234567 starts with one
    // digit. Padding zeros are grouped too: 0,000 writes 12 as 0,012.
    const std::size_t head = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits, 0, head);
    for (std::size_t i = head; i < digits.size(); i += 3) {
      out += group_separator;
      out.append(digits, i, 3);
    }
  } else {
    out += digits;
  }
  // With no decimals left the separator goes as well: 0.## writes 5 without a trailing point.
  if (!frac.empty()) {
    out += decimal_separator;
    out += frac;
  }
  out += literal_text(tokens, last + 1, count);
  return out;
}

std::string number_format_fixed(double v, int decimals, NumberRounding rounding) {
  return rounding == NumberRounding::ties_away_from_zero ? fixed_ties_away(v, decimals)
                                                         : base::format_f64_fixed_exact(v, decimals);
}

std::expected<std::string, std::string> number_format_render(std::string_view code, double value,
                                                             std::optional<std::string_view> language,
                                                             NumberRounding rounding) {
  const NumberSeparators seps = number_format_separators(language);
  // A non-finite value is not an error; it renders as empty text.
  if (!std::isfinite(value)) return std::string();

  const std::vector<std::string_view> sections = number_format_sections(code);
  const std::size_t n = sections.size();
  std::string_view section = sections[0];
  double v = value;
  bool minus = false;
  // With a single section the minus is added by this function. With more, a negative value uses
  // the second section, whose own text must show the sign: 0;(0) writes -5 as (5).
  if (n == 1) {
    v = std::fabs(value);
    minus = value < 0;
  } else if (value < 0) {
    section = sections[1];
    v = -value;
  } else if (n >= 3 && value == 0) {
    section = sections[2];
    v = 0;
  }
  if (v == 0) v = 0;  // negative zero counts as zero

  const std::string_view trimmed = base::trim(section);
  if (trimmed.empty() || (trimmed.size() == 7 && base::ascii_lower(trimmed) == "general")) {
    std::string text = general_text(v, seps, rounding);
    return minus ? "-" + text : text;
  }

  const std::vector<NumberFormatToken> tokens = number_format_tokenize(section);
  std::size_t first = tokens.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != Kind::kDigit) continue;
    if (first == tokens.size()) first = i;
    last = i;
  }
  if (first == tokens.size()) {
    // Without a number to scale, a percent sign stands for nothing.
    std::string literals;
    for (const NumberFormatToken& t : tokens) {
      if (t.kind == Kind::kLiteral) literals += t.text;
    }
    // The value does not appear in a section without digit placeholders, and no minus is added.
    return std::string(base::trim(literals));
  }

  std::expected<std::string, std::string> text;
  const auto e_it = std::find_if(tokens.begin(), tokens.end(),
                                 [](const NumberFormatToken& t) { return is_one_byte_literal(t, 'E', 'e'); });
  const auto e_index = static_cast<std::size_t>(e_it - tokens.begin());
  // An E starts an exponent only after a digit placeholder and when a sign and another placeholder
  // follow, so the E in 0 EUR stays plain text.
  const bool scientific = e_it != tokens.end() && e_index > first && e_index + 2 < tokens.size() &&
                          is_one_byte_literal(tokens[e_index + 1], '+', '-') &&
                          tokens[e_index + 2].kind == Kind::kDigit;
  if (scientific) {
    text = scientific_text(tokens, e_index, first, v, seps, rounding);
  } else {
    text = number_format_argument(tokens, tokens.size(), first, last, v, seps.group, seps.decimal, rounding);
  }
  if (!text) return text;
  // Outer blanks are removed, including the space that an underscore left at either end.
  std::string out(base::trim(*text));
  // Adding the sign last puts it ahead of any prefix, so -5 with $0 gives -$5. An empty result,
  // such as -0.3 with #, gets no lone minus.
  if (minus && !out.empty()) out = "-" + out;
  return out;
}

}  // namespace quarvelin::model
