#include "pages/chart_number_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/json_member.h"
#include "base/num.h"
#include "base/text.h"
#include "pages/json_fields.h"

namespace pelnor::pages {

namespace {

// A digit place of a pattern: 0-9, # and a spreadsheet's ? (a blank where the digit is absent).
bool is_digit(char c) { return (c >= '0' && c <= '9') || c == '#' || c == '?'; }

// A blank as wide as a digit, which a ? place writes for an absent digit.
constexpr std::string_view kDigitBlank = "\u2007";
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The length of a separator a pattern may show between digits at `at` (".", ",", a blank, an
// apostrophe, a no-break or a narrow no-break space), or 0.
std::size_t separator_at(std::string_view s, std::size_t at) {
  const char c = s[at];
  if (c == '.' || c == ',' || c == ' ' || c == '\'') return 1;
  if (s.substr(at).starts_with("\xC2\xA0")) return 2;
  if (s.substr(at).starts_with("\xE2\x80\xAF")) return 3;
  return 0;
}

// The factor of a scale's letter (K, M or B, either case), or nothing.
std::optional<double> scale_factor(char letter) {
  switch (letter) {
    case 'k': case 'K': return 1e-3;
    case 'm': case 'M': return 1e-6;
    case 'b': case 'B': return 1e-9;
    default: return std::nullopt;
  }
}

// The significant digits of "General", as spreadsheets write it: 12345678901 whole, 123456789012
// as 1.2345678901E+11.
constexpr int kGeneralDigits = 11;
// "General" and the default format write magnitudes from 10^-4 up to 10^11 (after rounding) with
// digits alone, the others scientific.
constexpr double kGeneralLeast = 1e-4, kGeneralPast = 1e11;

// Decimals a value needs at `significant` digits (ten unless "General" says eleven), trailing
// zeros dropped: as many as a scale leaves a small value ("0.00000000005B"), so that values that
// differ never read alike.
int needed_decimals(double magnitude, int significant = 10) {
  if (magnitude == 0 || !std::isfinite(magnitude)) return 0;
  const int p = std::clamp(significant - 1 - static_cast<int>(std::floor(std::log10(magnitude))), 0, 20);
  const std::string text = base::format_f64_fixed_exact(magnitude, p);
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return 0;
  const std::size_t last = text.find_last_not_of('0');
  return last == point ? 0 : static_cast<int>(last - point);
}

// A magnitude rounded to `decimals` as its decimal digits read, halves away from zero (8.25 to
// one decimal is 8.3, where its binary value, a shade under, would give 8.2).
double rounded(double magnitude, int decimals) {
  const double unit = std::pow(10.0, decimals);
  const double scaled = magnitude * unit;
  if (!std::isfinite(scaled) || scaled >= 0x1p52) return magnitude;
  const double below = std::floor(scaled);
  const double up = scaled - below >= 0.5 - 1e-9 ? below + 1 : below;
  return up / unit;
}

std::string grouped(const std::string& digits, const std::string& separator) {
  if (separator.empty()) return digits;
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

// A pattern with its literals marked: text in double or single quotes ("kg", 'FY24') and a
// character after a backslash stand for themselves, so that neither their digits, their "%" nor
// their letters are read. An apostrophe between two digits groups them (1'234) instead, and a
// quote that ends the pattern is text as it stands (0' for feet); one that opens a text it does
// not close, and a backslash with nothing after it, are faults the pattern is refused for.
struct Marked {
  std::string text;   // the pattern, quotes and backslashes taken away
  std::string shape;  // the same, each byte of a literal as kLiteral
  std::string fault;  // why the pattern cannot be read as written, or empty
};
constexpr char kLiteral = '\x01';

Marked marked(std::string_view pattern) {
  Marked m;
  for (std::size_t at = 0; at < pattern.size();) {
    const char c = pattern[at];
    const bool grouping = c == '\'' && at > 0 && is_digit(pattern[at - 1]) && at + 1 < pattern.size() &&
                          is_digit(pattern[at + 1]);
    // A quote that is not closed stands for itself at the end (0' for feet); before a text it
    // leaves that text unquoted, which the pattern does not mean.
    const bool quote = (c == '"' || c == '\'') && !grouping;
    const std::size_t close = quote ? pattern.find(c, at + 1) : std::string_view::npos;
    if (quote && close == std::string_view::npos && at + 1 < pattern.size() && m.fault.empty()) {
      m.fault = std::string("its ") + (c == '"' ? "double" : "single") + " quote before \"" +
                std::string(pattern.substr(at + 1)) + "\" is not closed; close it (0.0 " + c + "kg" + c + ")";
    }
    if (close != std::string_view::npos) {
      const std::string_view quoted = pattern.substr(at + 1, close - at - 1);
      m.text += quoted;
      m.shape.append(quoted.size(), kLiteral);
      at = close + 1;
    } else if (c == '\\' && at + 1 < pattern.size()) {
      const std::size_t n = base::decode_utf8_at(pattern, at + 1).length;
      m.text += pattern.substr(at + 1, n);
      m.shape.append(n, kLiteral);
      at += 1 + n;
    } else {
      if (c == '\\' && m.fault.empty())
        m.fault = "it ends in a backslash with nothing after it to write as it stands (\\% writes %)";
      m.text += c;
      m.shape += c;
      ++at;
    }
  }
  return m;
}

// A scientific number: one digit before the mark, the format's decimals (or as many as the
// value needs) after it, the exponent with at least its digits: 1.24E+06.
std::string scientific_text(const ChartNumberFormat& format, double v) {
  const double magnitude = std::fabs(v);
  int exponent = magnitude > 0 ? static_cast<int>(std::floor(std::log10(magnitude))) : 0;
  double mantissa = magnitude > 0 ? magnitude / std::pow(10.0, exponent) : 0;
  const int decimals = format.decimals.value_or(needed_decimals(mantissa, format.significant));
  mantissa = rounded(mantissa, decimals);
  if (mantissa >= 10) {
    mantissa /= 10;
    ++exponent;
  }
  std::string digits = base::format_f64_fixed_exact(mantissa, decimals);
  if (const std::size_t point = digits.find('.'); point != std::string::npos)
    digits.replace(point, 1, format.decimal_separator);
  std::string power = std::to_string(std::abs(exponent));
  if (power.size() < static_cast<std::size_t>(format.exponent_digits))
    power.insert(0, static_cast<std::size_t>(format.exponent_digits) - power.size(), '0');
  const char sign = exponent < 0 ? '-' : format.exponent[1] == '+' ? '+' : '\0';
  std::string out = v < 0 && mantissa != 0 ? "-" : "";
  out += format.prefix + digits + format.exponent[0];
  if (sign) out += sign;
  return out + power + format.postfix;
}

}  // namespace

namespace {

// A pattern's sections ("0.0;(0.0);\"-\""), split at the semicolons that are not quoted or
// escaped.
std::vector<std::string_view> sections_of(std::string_view pattern) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  char quote = 0;
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    const char c = pattern[at];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\\') {
      ++at;
    } else if (c == '"') {
      quote = c;
    } else if (c == ';') {
      out.push_back(pattern.substr(from, at - from));
      from = at + 1;
    }
  }
  out.push_back(pattern.substr(from));
  return out;
}

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x | 0x20) == (y | 0x20);
         });
}

// A section with its spreadsheet tokens read: a colour ([Red], [Color12]) is left out of the
// text, a currency ([$€-407]) written as its symbol, a locale ([$-409]) left out, "_)" written as
// a blank and a fill ("*-") left out; anything else in brackets is a fault, said in `fault`.
std::string without_tokens(std::string_view section, std::string& fault) {
  static constexpr std::string_view kColours[] = {"Black", "Blue", "Cyan", "Green", "Magenta", "Red", "White", "Yellow"};
  std::string out;
  char quote = 0;
  for (std::size_t at = 0; at < section.size(); ++at) {
    const char c = section[at];
    if (quote || c == '\\' || c == '"') {
      if (quote && c == quote) quote = 0;
      else if (!quote && c == '"') quote = c;
      out += c;
      if (!quote && c == '\\' && at + 1 < section.size()) out += section[++at];
      continue;
    }
    // A spreadsheet's "_)" leaves the room of a character (a blank here), and its "*-" fills
    // a cell's width, which a label does not have.
    if ((c == '_' || c == '*') && at + 1 < section.size()) {
      const std::size_t n = base::decode_utf8_at(section, at + 1).length;
      if (c == '_') out += "\" \"";
      at += n;
      continue;
    }
    const std::size_t close = c == '[' ? section.find(']', at) : std::string_view::npos;
    if (close == std::string_view::npos) {
      out += c;
      continue;
    }
    const std::string_view token = section.substr(at + 1, close - at - 1);
    const bool colour = std::any_of(std::begin(kColours), std::end(kColours),
                                    [&](std::string_view name) { return same_letters(token, name); }) ||
                        (token.size() > 5 && same_letters(token.substr(0, 5), "Color") &&
                         token.substr(5).find_first_not_of("0123456789") == std::string_view::npos);
    if (token.starts_with('$')) {
      const std::string_view symbol = token.substr(1, token.find('-') - 1);
      if (!symbol.empty()) out += "\"" + std::string(symbol) + "\"";
    } else if (!colour && fault.empty()) {
      fault = "its [" + std::string(token) + "] is not read: brackets hold a colour ([Red]) or a currency ([$€-407]); "
              "write negatives in a section of their own (0.0;(0.0))";
    }
    at = close;
  }
  return out;
}

// Characters of a spreadsheet pattern that write what a chart's number does not have: a
// fraction's "/" between digit places (# ?/?) and a text's "@". Said, or nothing.
std::optional<std::string> unwritten_character(std::string_view shape) {
  if (shape.find('@') != std::string_view::npos)
    return ": its @ stands for a cell's text, and a chart's numbers have none; quote it to write it (0.0 \"@\"), or "
           "give the text a fourth section (0.0;-0.0;0;@)";
  for (std::size_t at = shape.find('/'); at != std::string_view::npos; at = shape.find('/', at + 1)) {
    const std::size_t before = shape.find_last_not_of(' ', at == 0 ? std::string_view::npos : at - 1);
    const std::size_t after = shape.find_first_not_of(' ', at + 1);
    if (at > 0 && before != std::string_view::npos && is_digit(shape[before]) && after != std::string_view::npos &&
        is_digit(shape[after]))
      return ": its / writes a fraction (# ?/?), which the chart does not draw; write decimals (0.00), or quote the "
             "/ to write it (0\"/\"0)";
  }
  return std::nullopt;
}

// Where a section's number stands in its shape: its places and the separators between them,
// then the commas that scale it and its exponent; or the word General in place of places.
struct NumberShape {
  struct Separator {
    std::string text;
    std::size_t digits_after = 0;
  };
  std::size_t start = 0;       // the first place
  std::size_t places_end = 0;  // past the last place
  std::size_t end = 0;         // past the commas and the exponent: the text after the number
  std::vector<Separator> separators;
  std::size_t commas = 0;      // right after the places, each dividing by 1,000 ("#,##0,,")
  std::string exponent;        // "E+", "E-", "e+" or "e-"; empty: none
  std::size_t exponent_digits = 0;
  bool general = false;
};

std::optional<NumberShape> number_shape(std::string_view shape) {
  NumberShape n;
  n.start = std::find_if(shape.begin(), shape.end(), is_digit) - shape.begin();
  if (n.start == shape.size()) {
    // A pattern without places may name the default format, as spreadsheets write "General".
    static constexpr std::string_view kGeneral = "general";
    for (std::size_t at = 0; at + kGeneral.size() <= shape.size(); ++at) {
      if (!same_letters(shape.substr(at, kGeneral.size()), kGeneral)) continue;
      n.start = at;
      n.places_end = n.end = at + kGeneral.size();
      n.general = true;
      return n;
    }
    return std::nullopt;
  }
  // Places, and separators with a place after them.
  n.places_end = n.start;
  for (std::size_t at = n.start; at < shape.size();) {
    if (is_digit(shape[at])) {
      if (!n.separators.empty()) ++n.separators.back().digits_after;
      n.places_end = ++at;
      continue;
    }
    const std::size_t length = separator_at(shape, at);
    if (length == 0 || at + length >= shape.size() || !is_digit(shape[at + length])) break;
    n.separators.push_back({std::string(shape.substr(at, length)), 0});  // counts the places up to the next
    at += length;
  }
  n.end = n.places_end;
  while (n.end < shape.size() && shape[n.end] == ',') {
    ++n.commas;
    ++n.end;
  }
  // A scientific pattern's exponent: E or e, its sign, and its digits.
  if (n.commas == 0 && n.end + 2 < shape.size() && (shape[n.end] == 'E' || shape[n.end] == 'e') &&
      (shape[n.end + 1] == '+' || shape[n.end + 1] == '-') && is_digit(shape[n.end + 2])) {
    n.exponent = std::string(shape.substr(n.end, 2));
    std::size_t at = n.end + 2;
    while (at < shape.size() && is_digit(shape[at])) ++at;
    n.exponent_digits = at - n.end - 2;
    n.end = at;
  }
  return n;
}

// What the text around a section's number cannot mean: a second number, brackets the section
// does not give a sign of its own, an E without an exponent's digits, a second %.
std::optional<std::string> text_fault(std::string_view shape, const NumberShape& n, bool strict, bool sectioned) {
  const std::string_view before = shape.substr(0, n.start), after = shape.substr(n.end);
  if (std::any_of(before.begin(), before.end(), is_digit) || std::any_of(after.begin(), after.end(), is_digit))
    return " holds more than one number; write one, such as 0,0.00 (quote a text with digits: 0.0 \"FY24\")";
  if (!sectioned && before.ends_with('(') && after.starts_with(')'))
    return ": negatives in brackets are drawn from a section of their own, as in 0.0;(0.0)";
  if (strict && n.exponent.empty() && !n.general && (after.starts_with('E') || after.starts_with('e')) &&
      (after.size() == 1 || after[1] == '+' || after[1] == '-'))
    return ": its " + std::string(after) + " after the number is not an exponent; write one with its digits, such as "
           "0.00E+00";
  if (strict && std::count(shape.begin(), shape.end(), '%') > 1)
    return ": its % appears more than once; one % multiplies by 100 (quote a % to write it: 0.0\"%\")";
  return std::nullopt;
}

// The grouping, the decimal mark and the decimals a number's separators show: the last of two
// different ones marks the decimals, a single "." does too, and so does a single "," that is
// not before three places or in "0,0". Said when they cannot be read so.
std::optional<std::string> read_separators(ChartNumberFormat& f, const NumberShape& n, std::string_view number,
                                           bool strict) {
  std::vector<std::string> kinds;
  for (const NumberShape::Separator& s : n.separators)
    if (std::find(kinds.begin(), kinds.end(), s.text) == kinds.end()) kinds.push_back(s.text);
  const auto count_of = [&](const std::string& kind) {
    return std::count_if(n.separators.begin(), n.separators.end(),
                         [&](const NumberShape::Separator& s) { return s.text == kind; });
  };
  if (kinds.size() > 2) return " shows three kinds of separator; one groups, one marks decimals";
  if (kinds.size() == 2) {
    if (n.separators.back().text != kinds[1] || count_of(kinds[1]) != 1)
      return ": its decimal mark (the last separator) may appear once, after the grouping";
    f.thousand_separator = kinds[0];
    f.decimal_separator = kinds[1];
    f.decimals = static_cast<int>(n.separators.back().digits_after);
  } else if (kinds.size() == 1) {
    const NumberShape::Separator& s = n.separators.front();
    const bool groups = n.exponent.empty() && (count_of(s.text) > 1 || s.text == " " || s.text == "'" ||
                                               s.text.size() > 1 || (s.text == "," && (s.digits_after == 3 || number == "0,0")));
    if (groups) {
      f.thousand_separator = s.text;
    } else {
      f.decimal_separator = s.text;
      f.decimals = static_cast<int>(s.digits_after);
    }
  }
  // A grouping other than "," stands before groups of three places; any other count is a
  // second decimal mark ("0.0 5", "00.00.00"), which would lose digits. A "," groups however
  // many places it shows ("#,##0", "0,0,0").
  if (strict && !f.thousand_separator.empty() && f.thousand_separator != ",") {
    for (std::size_t i = 0; i + (kinds.size() == 2 ? 1 : 0) < n.separators.size(); ++i) {
      if (n.separators[i].digits_after != 3)
        return ": its number " + std::string(number) + " has more than one decimal mark; a \"" + f.thousand_separator +
               "\" that groups stands before three digits, and one mark the decimals (0.0, 1.234,56)";
    }
  }
  if (f.decimals > 10) return " asks for more than 10 decimals";
  if (!n.exponent.empty() && !f.thousand_separator.empty())
    return ": a scientific number is not grouped; write it like 0.00E+00";
  return std::nullopt;
}

// A spreadsheet's ? places write a blank as wide as a digit where the digit is absent: among
// the decimals for a trailing zero ("0.0??" writes 1.3 as "1.3  "), before the number for a
// leading one ("??0.0" writes 5.3 as "  5.3").
void read_blank_places(ChartNumberFormat& f, std::string_view number) {
  if (!f.exponent.empty() || number.find('?') == std::string_view::npos) return;
  const std::size_t decimals = static_cast<std::size_t>(f.decimals.value_or(0));
  const std::string_view fraction = number.substr(number.size() - decimals);
  const std::string_view whole = number.substr(0, number.size() - decimals - (decimals ? f.decimal_separator.size() : 0));
  const std::size_t last = fraction.find_last_not_of('?');
  f.blank_decimals = static_cast<int>(last == std::string_view::npos ? fraction.size() : fraction.size() - last - 1);
  if (whole.find('?') != std::string_view::npos)
    f.whole_places = static_cast<int>(std::count_if(whole.begin(), whole.end(), is_digit));
}

// A scale's letter right after the number, written as it stands; after a blank an upper-case
// K, M or B scales too ("$0.0 M"), and any other letter is a unit ("0 m", "0.0 m/s", "0 kg").
// After commas that scale, the letter of their scale (written or quoted) is theirs.
std::optional<std::string> read_scale(ChartNumberFormat& f, const NumberShape& n, std::string_view shape,
                                      std::string_view text) {
  const std::string_view after = shape.substr(n.end), written = text.substr(n.end);
  const auto alone_at = [&](std::string_view in, std::size_t at) {
    return at + 1 == in.size() || !is_letter(in[at + 1]);
  };
  const auto blank_in = [](std::string_view in) -> std::size_t {
    return in.starts_with(' ') ? 1 : in.starts_with("\xC2\xA0") ? 2 : in.starts_with("\xE2\x80\xAF") ? 3 : 0;
  };
  if (n.commas > 0) {
    f.factor = std::pow(10.0, -3.0 * static_cast<double>(std::min<std::size_t>(n.commas, 4)));
    const std::size_t blank = blank_in(written);
    if (blank < written.size() && alone_at(written, blank) && scale_factor(written[blank]) == f.factor)
      f.scale_length = blank + 1;
  } else if (n.exponent.empty() && blank_in(after) > 0) {
    const std::size_t blank = blank_in(after);
    if (blank < after.size() && (after[blank] == 'K' || after[blank] == 'M' || after[blank] == 'B') &&
        alone_at(after, blank)) {
      f.factor = *scale_factor(after[blank]);
      f.scale_length = blank + 1;
    }
  } else if (n.exponent.empty() && !after.empty() && alone_at(after, 0)) {
    if (auto factor = scale_factor(after[0])) {
      f.factor = *factor;
      f.scale_length = 1;
    } else if (after[0] == 'a' || after[0] == 'A') {
      return ": the chart does not pick a scale by itself; write k, m or b after the number";
    }
  }
  return std::nullopt;
}

// A % anywhere multiplies by 100, and the sign goes with its hundredfold: it and the text
// between it and the number stay when a prefix or postfix field replaces the text around them.
void read_percent(ChartNumberFormat& f, const NumberShape& n, std::string_view shape) {
  const std::size_t sign = shape.find('%');
  if (sign == std::string_view::npos) return;
  f.factor *= 100;
  f.percent = true;
  if (sign < n.start) f.percent_in_prefix = n.start - sign;
  else f.scale_length = std::max(f.scale_length, sign + 1 - n.end);
}

// One section of a pattern; `strict` refuses what a pattern cannot mean, otherwise (a pattern a
// chart has stored) it is written as it stands. The pattern is read on its shape, where the
// bytes of its literals are masked; what it writes is taken from its text at the same places.
base::Result<ChartNumberFormat> section_pattern(std::string_view given, const std::string& quoted, bool strict,
                                                bool sectioned) {
  const Marked literal = marked(given);
  if (strict && !literal.fault.empty()) return base::fail(quoted + ": " + literal.fault);
  const std::string_view shape = literal.shape, text = literal.text;
  if (auto fault = strict ? unwritten_character(shape) : std::nullopt) return base::fail(quoted + *fault);
  const std::optional<NumberShape> n = number_shape(shape);
  if (!n)
    return base::fail(quoted + " has no digit (0 or #) to stand for the number; patterns read like 0,0.00, €0.0k or "
                               "1.234,56");
  if (auto fault = text_fault(shape, *n, strict, sectioned)) return base::fail(quoted + *fault);
  ChartNumberFormat f;
  if (n->general) {
    // "General" as spreadsheets write it: no groups, up to eleven significant digits, scientific
    // beyond (1234567, 0.021, 1.2345678901E+13).
    f.general = true;
    f.significant = kGeneralDigits;
  } else {
    const std::string_view number = shape.substr(n->start, n->places_end - n->start);
    f.decimals = 0;
    if (auto fault = read_separators(f, *n, number, strict)) return base::fail(quoted + *fault);
    if (!n->exponent.empty()) {
      f.exponent = n->exponent;
      f.exponent_digits = static_cast<int>(std::min<std::size_t>(n->exponent_digits, 3));
    }
    read_blank_places(f, number);
  }
  if (auto fault = read_scale(f, *n, shape, text)) return base::fail(quoted + *fault);
  read_percent(f, *n, shape);
  f.prefix = std::string(text.substr(0, n->start));
  f.postfix = std::string(text.substr(n->end));
  return f;
}

base::Result<ChartNumberFormat> read_pattern(std::string_view given, bool strict) {
  const std::string quoted = "format \"" + std::string(given) + "\"";
  const std::vector<std::string_view> sections = sections_of(given);
  if (sections.size() > 4)
    return base::fail(quoted + " has " + std::to_string(sections.size()) + " sections; a pattern has at most "
                               "positive;negative;zero (and a fourth for text)");
  std::string fault;
  std::vector<std::string> plain;
  for (std::string_view section : sections) plain.push_back(without_tokens(section, fault));
  if (strict && !fault.empty()) return base::fail(quoted + ": " + fault);
  const bool sectioned = sections.size() > 1;
  auto first = section_pattern(plain[0], quoted, strict, sectioned);
  if (!first) return first;
  ChartNumberFormat f = std::move(*first);
  // The negative and zero sections (a fourth, for text, writes no number).
  for (std::size_t i = 1; i < plain.size() && i < 3; ++i) {
    ChartNumberSection section;
    const std::string which = i == 1 ? "negative" : "zero";
    const Marked literal = marked(plain[i]);
    if (!number_shape(literal.shape)) {
      section.number = false;
      section.before = literal.text;
    } else {
      auto own = section_pattern(plain[i], quoted, strict, true);
      if (!own) return base::fail(own.error());
      if (own->factor != f.factor || own->percent != f.percent || own->exponent != f.exponent ||
          (own->thousand_separator != f.thousand_separator && !own->thousand_separator.empty()) ||
          (own->decimal_separator != f.decimal_separator && own->decimals != 0))
        return base::fail(quoted + ": its " + which + " section \"" + std::string(sections[i]) + "\" writes the number "
                          "otherwise than the first (its scale, %, exponent or separators); give them alike");
      section.decimals = own->decimals;
      section.general = own->general;
      section.with_prefix = own->prefix.ends_with(f.prefix);
      section.before = section.with_prefix ? own->prefix.substr(0, own->prefix.size() - f.prefix.size()) : own->prefix;
      section.with_postfix = own->postfix.starts_with(f.postfix);
      section.after = section.with_postfix ? own->postfix.substr(f.postfix.size()) : own->postfix;
    }
    (i == 1 ? f.negative : f.zero) = std::move(section);
  }
  return f;
}

// The value of a scale field: its factor, or 0 for none.
double scale_of(std::string_view scale) { return scale.size() == 1 ? scale_factor(scale[0]).value_or(0) : 0; }

// `f` with the parts the fields name replaced: each field sets its own part, whatever a pattern
// set it to, and leaves the others.
ChartNumberFormat with_fields(ChartNumberFormat f, const base::json::Json& fields) {
  if (auto prefix = base::json::string_member(fields, "prefix"))
    f.prefix = *prefix + f.prefix.substr(f.prefix.size() - f.percent_in_prefix);
  if (auto postfix = base::json::string_member(fields, "postfix")) f.postfix = f.postfix.substr(0, f.scale_length) + *postfix;
  // A separator named where the other one stands takes the two as swapped ("." groups, so ","
  // marks the decimals).
  const auto group = base::json::string_member(fields, "thousandSeparator");
  auto mark = base::json::string_member(fields, "decimalSeparator");
  if (mark && mark->empty()) mark.reset();
  const std::string old_group = f.thousand_separator, old_mark = f.decimal_separator;
  if (group) f.thousand_separator = *group;
  if (mark) f.decimal_separator = *mark;
  if (group && !mark && !group->empty() && *group == f.decimal_separator)
    f.decimal_separator = !old_group.empty() && old_group != *group ? old_group : *group == "." ? "," : ".";
  if (mark && !group && *mark == f.thousand_separator) f.thousand_separator = old_mark != *mark ? old_mark : "";
  if (auto decimals = json_field_number(fields, "decimals")) {
    f.decimals = static_cast<int>(base::clamp_f64(std::round(*decimals), 0, 10));
    f.blank_decimals = 0;
    for (auto* section : {&f.negative, &f.zero})
      if (*section && (*section)->number) (*section)->decimals = f.decimals;
  }
  if (auto scale = base::json::string_member(fields, "scale"); scale && !f.percent && f.exponent.empty()) {
    const double factor = scale_of(*scale);
    f.postfix.erase(0, f.scale_length);
    f.scale_length = 0;
    f.factor = 1;
    if (factor != 0) {
      f.factor = factor;
      f.postfix = *scale + f.postfix;
      f.scale_length = scale->size();
    }
  }
  return f;
}

}  // namespace

ChartNumberFormat chart_number_format_of(const base::json::Json& fields) {
  // A stored pattern is read as it was stored, what a call would now refuse in it written as it
  // stands, so that a chart draws as it drew.
  ChartNumberFormat read;
  if (auto pattern = base::json::string_member(fields, "format"))
    if (auto own = read_pattern(*pattern, false)) read = std::move(*own);
  return with_fields(std::move(read), fields);
}

base::Result<ChartNumberFormat> chart_number_pattern(std::string_view given) { return read_pattern(given, true); }

std::optional<std::string> chart_number_fields_fault(const base::json::Json& fields) {
  if (auto group = base::json::string_member(fields, "thousandSeparator");
      group && !group->empty() && group == base::json::string_member(fields, "decimalSeparator"))
    return "thousandSeparator and decimalSeparator would both be \"" + *group + "\", and the numbers could not be read";
  const auto pattern = base::json::string_member(fields, "format");
  if (!pattern) return std::nullopt;
  auto read = read_pattern(*pattern, false);
  if (!read) return std::nullopt;
  const std::string scale = base::json::string_member(fields, "scale").value_or("none");
  const std::string what = "the pattern \"" + *pattern + "\"";
  if (scale != "none" && read->percent)
    return "scale " + scale + " cannot go with " + what + ": its % multiplies by 100; give the scale without the %";
  if (scale != "none" && !read->exponent.empty())
    return "scale " + scale + " cannot go with " + what + ": a scientific number takes no scale";
  if (auto group = base::json::string_member(fields, "thousandSeparator"); group && !group->empty() && !read->exponent.empty())
    return "thousandSeparator \"" + *group + "\" cannot go with " + what + ": a scientific number is not grouped";
  return std::nullopt;
}

base::json::Json chart_number_fields_merged(const base::json::Json& kept, const base::json::Json& call) {
  base::json::Json merged = kept.is_object() ? kept : base::json::Json::object();
  // A pattern sets every part: the fields it does not name beside it are cleared.
  if (call.contains("format")) {
    for (const char* field : {"prefix", "postfix", "decimals", "thousandSeparator", "decimalSeparator", "scale"})
      if (!call.contains(field)) merged.erase(field);
  }
  merged.update(call);
  return merged;
}

std::string chart_number_text(const ChartNumberFormat& format, double value) {
  if (!std::isfinite(value)) return base::format_f64(value);
  const double v = value * format.factor;
  if (!std::isfinite(v)) return base::format_f64(value);
  if (!format.exponent.empty()) return scientific_text(format, v);
  // A value of a sign its pattern gives a section of its own is written by that section, in
  // its own form ("General;(General)" keeps its brackets under a scale).
  const std::optional<ChartNumberSection>& own = v < 0 ? format.negative : v == 0 ? format.zero : std::nullopt;
  if (own) {
    if (!own->number) return own->before;
    ChartNumberFormat unsigned_form = format;
    unsigned_form.negative.reset();
    unsigned_form.zero.reset();
    unsigned_form.decimals = own->decimals;
    unsigned_form.general = own->general;
    if (own->general) unsigned_form.significant = kGeneralDigits;
    if (!own->with_prefix) unsigned_form.prefix.clear();
    if (!own->with_postfix) unsigned_form.postfix.clear();
    return own->before + chart_number_text(unsigned_form, std::fabs(value)) + own->after;
  }
  const int decimals = format.decimals.value_or(needed_decimals(std::fabs(v), format.significant));
  // Past the digits alone, as they read once rounded to the digits they need (99999999999.7 is
  // 1E+11), a general number is written scientific.
  if (const double shown = format.decimals ? std::fabs(v) : rounded(std::fabs(v), decimals);
      format.general && v != 0 && (shown >= kGeneralPast || shown < kGeneralLeast)) {
    ChartNumberFormat short_form = format;
    short_form.exponent = "E+";
    short_form.exponent_digits = 2;
    return scientific_text(short_form, v);
  }
  std::string digits = base::format_f64_fixed_exact(rounded(std::fabs(v), decimals), decimals);
  const std::size_t point = digits.find('.');
  const std::string whole = digits.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
  const bool zero = digits.find_first_not_of("0.") == std::string::npos;
  std::string out = v < 0 && !zero ? "-" : "";
  const bool groups = std::fabs(v) >= format.group_from;
  out += format.prefix;
  for (int i = static_cast<int>(whole.size()); i < format.whole_places; ++i) out += kDigitBlank;
  out += grouped(whole, groups ? format.thousand_separator : std::string());
  // The trailing zeros in ? places are blanks.
  std::size_t blanks = 0;
  while (blanks < fraction.size() && blanks < static_cast<std::size_t>(format.blank_decimals) &&
         fraction[fraction.size() - 1 - blanks] == '0')
    ++blanks;
  fraction.resize(fraction.size() - blanks);
  for (std::size_t i = 0; i < blanks; ++i) fraction += kDigitBlank;
  if (!fraction.empty()) out += format.decimal_separator + fraction;
  return out + format.postfix;
}

std::string chart_value_said(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 1e21) return base::format_f64(value);
  if (value == 0) return "0";
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  std::string text = base::format_f64_fixed_exact(value, std::clamp(14 - magnitude, 0, 40));
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.ends_with('.')) text.pop_back();
  }
  return text == "-0" ? "0" : text;
}

ChartNumberFormat chart_default_number_format() {
  ChartNumberFormat f;
  f.thousand_separator = ",";
  f.group_from = 1e4;
  f.general = true;
  return f;
}

ChartNumberFormat chart_share_format(const std::optional<ChartNumberFormat>& given, bool fractions) {
  if (given && given->percent) {
    // The sign and what stands between it and the number, without the text around them.
    ChartNumberFormat f = *given;
    f.prefix.erase(0, f.prefix.size() - f.percent_in_prefix);
    f.postfix.resize(f.scale_length);
    if (!fractions) f.factor /= 100;
    return f;
  }
  ChartNumberFormat f;
  if (given) {
    f.thousand_separator = given->thousand_separator;
    f.group_from = given->group_from;
    f.decimal_separator = given->decimal_separator;
    f.decimals = given->decimals;
  }
  f.postfix = "%";
  f.factor = fractions ? 100 : 1;
  return f;
}

bool chart_format_fits_shares(const ChartNumberFormat& format) {
  if (format.percent)
    return format.factor == 100 && format.exponent.empty() && format.prefix.size() == format.percent_in_prefix &&
           format.postfix.size() == format.scale_length;
  return format.prefix.empty() && (format.postfix.empty() || format.postfix == "%") && format.factor == 1 &&
         format.exponent.empty();
}

std::optional<std::string_view> chart_format_link_surface(std::string_view link) {
  if (link == "primaryRangeAxis") return "yAxis";
  if (link == "dataLabels") return "dataLabels";
  if (link == "totalLabels") return "totals";
  return std::nullopt;
}

std::optional<double> chart_number_read(const ChartNumberFormat& format, std::string_view text) {
  // A text written by the negative or zero section of a pattern reads by that section.
  if (format.zero && !format.zero->number && text == format.zero->before) return 0.0;
  if (const auto& own = format.negative; own && own->number && (!own->before.empty() || !own->after.empty()) &&
                                         text.size() >= own->before.size() + own->after.size() &&
                                         text.starts_with(own->before) && text.ends_with(own->after)) {
    ChartNumberFormat unsigned_form = format;
    unsigned_form.negative.reset();
    unsigned_form.zero.reset();
    if (!own->with_prefix) unsigned_form.prefix.clear();
    if (!own->with_postfix) unsigned_form.postfix.clear();
    text.remove_prefix(own->before.size());
    text.remove_suffix(own->after.size());
    const auto magnitude = chart_number_read(unsigned_form, text);
    if (magnitude) return -std::fabs(*magnitude);
    return magnitude;
  }
  // The number follows the sign and the prefix, whose own digits and dashes are not its, and
  // stops before the postfix, whose own are not either.
  const std::size_t signed_at = text.starts_with('-') ? 1 : 0;
  const bool prefixed = !format.prefix.empty() && text.substr(signed_at).starts_with(format.prefix);
  const std::size_t from = prefixed ? signed_at + format.prefix.size() : 0;
  if (!format.postfix.empty() && text.size() > from + format.postfix.size() && text.ends_with(format.postfix))
    text.remove_suffix(format.postfix.size());
  const std::size_t first =
      std::find_if(text.begin() + from, text.end(), [](char c) { return c >= '0' && c <= '9'; }) - text.begin();
  if (first == text.size()) return std::nullopt;
  std::string plain;
  const bool negative = signed_at == 1 || text.substr(from, first - from).find('-') != std::string_view::npos;
  for (std::size_t at = first; at < text.size();) {
    const char c = text[at];
    if (c >= '0' && c <= '9') {
      plain += c;
      ++at;
    } else if (!format.thousand_separator.empty() && text.substr(at).starts_with(format.thousand_separator) &&
               at + format.thousand_separator.size() < text.size()) {
      at += format.thousand_separator.size();
    } else if (text.substr(at).starts_with(format.decimal_separator) && plain.find('.') == std::string::npos) {
      plain += '.';
      at += format.decimal_separator.size();
    } else {
      // The short scientific form of a plain label, or a scientific pattern's: 2.1E+13.
      std::size_t end = at + 1;
      if ((c == 'E' || c == 'e') && end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
      const std::size_t digits = end;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      if ((c == 'E' || c == 'e') && end > digits) plain += text.substr(at, end - at);
      break;
    }
  }
  if (plain.ends_with('.')) plain.pop_back();
  if (plain.find_first_not_of("0.") == std::string::npos) return 0.0;
  const std::optional<double> shown = base::parse_f64(plain);
  if (!shown) return std::nullopt;
  const double value = format.factor != 0 ? *shown / format.factor : *shown;
  return negative ? -value : value;
}

}  // namespace pelnor::pages
