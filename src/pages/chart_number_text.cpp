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

bool is_digit(char c) { return (c >= '0' && c <= '9') || c == '#'; }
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

// Decimals a value needs at ten significant digits, trailing zeros dropped.
int needed_decimals(double magnitude) {
  if (magnitude == 0 || !std::isfinite(magnitude)) return 0;
  const int p = std::clamp(9 - static_cast<int>(std::floor(std::log10(magnitude))), 0, 10);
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
  const int decimals = format.decimals.value_or(needed_decimals(mantissa));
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

ChartNumberFormat chart_number_format_of(const base::json::Json& fields) {
  const std::string scale = base::json::string_member(fields, "scale").value_or("none");
  const double scaled = scale.size() == 1 ? scale_factor(scale[0]).value_or(0) : 0;  // 0: none
  if (auto pattern = base::json::string_member(fields, "format")) {
    if (auto read = chart_number_pattern(*pattern)) {
      // A scale beside a pattern divides as it does beside the fields, its letter after the
      // number; a pattern with a scale, a "%" or an exponent of its own keeps them instead.
      if (scaled != 0 && chart_pattern_takes_scale(*read)) {
        read->factor = scaled;
        read->postfix = scale + read->postfix;
      }
      return *read;
    }
  }
  ChartNumberFormat f;
  f.prefix = base::json::string_member(fields, "prefix").value_or("");
  f.postfix = base::json::string_member(fields, "postfix").value_or("");
  f.thousand_separator = base::json::string_member(fields, "thousandSeparator").value_or("");
  if (auto mark = base::json::string_member(fields, "decimalSeparator"); mark && !mark->empty()) f.decimal_separator = *mark;
  else if (f.thousand_separator == ".") f.decimal_separator = ",";
  if (auto decimals = json_field_number(fields, "decimals"))
    f.decimals = static_cast<int>(base::clamp_f64(std::round(*decimals), 0, 10));
  if (scaled != 0) {
    f.factor = scaled;
    f.postfix = scale + f.postfix;
  }
  return f;
}

base::Result<ChartNumberFormat> chart_number_pattern(std::string_view given) {
  const std::string quoted = "format \"" + std::string(given) + "\"";
  // The pattern is read on its shape, where the bytes of its literals are masked; what it
  // writes is taken from its text at the same places.
  const Marked literal = marked(given);
  if (!literal.fault.empty()) return base::fail(quoted + ": " + literal.fault);
  const std::string_view pattern = literal.shape;
  const std::string_view text = literal.text;
  const std::size_t start = std::find_if(pattern.begin(), pattern.end(), is_digit) - pattern.begin();
  if (start == pattern.size())
    return base::fail(quoted + " has no digit (0 or #) to stand for the number; patterns read like 0,0.00, €0.0k or "
                               "1.234,56");
  // The number: digits, and separators with a digit after them.
  struct Separator {
    std::string text;
    std::size_t digits_after = 0;
  };
  std::vector<Separator> separators;
  std::size_t end = start;
  for (std::size_t at = start; at < pattern.size();) {
    if (is_digit(pattern[at])) {
      if (!separators.empty()) ++separators.back().digits_after;
      end = ++at;
      continue;
    }
    const std::size_t n = separator_at(pattern, at);
    if (n == 0 || at + n >= pattern.size() || !is_digit(pattern[at + n])) break;
    separators.push_back({std::string(pattern.substr(at, n)), 0});  // counts the digits up to the next
    at += n;
  }
  const std::string_view number = pattern.substr(start, end - start);
  // A scientific pattern's exponent: E or e, its sign, and its digits.
  std::string exponent;
  std::size_t exponent_digits = 0;
  if (end + 2 < pattern.size() && (pattern[end] == 'E' || pattern[end] == 'e') &&
      (pattern[end + 1] == '+' || pattern[end + 1] == '-') && is_digit(pattern[end + 2])) {
    exponent = std::string(pattern.substr(end, 2));
    std::size_t at = end + 2;
    while (at < pattern.size() && is_digit(pattern[at])) ++at;
    exponent_digits = at - end - 2;
    end = at;
  }
  const std::string_view before = pattern.substr(0, start);
  std::string_view after = pattern.substr(end);
  if (std::any_of(before.begin(), before.end(), is_digit) || std::any_of(after.begin(), after.end(), is_digit))
    return base::fail(quoted + " holds more than one number; write one, such as 0,0.00 (quote a text with digits: "
                               "0.0 \"FY24\")");
  if (before.ends_with('(') && after.starts_with(')'))
    return base::fail(quoted + ": negatives in brackets are not drawn; the chart writes them with a minus sign");

  ChartNumberFormat f;
  f.decimals = 0;
  std::vector<std::string> kinds;
  for (const Separator& s : separators)
    if (std::find(kinds.begin(), kinds.end(), s.text) == kinds.end()) kinds.push_back(s.text);
  const auto count_of = [&](const std::string& kind) {
    return std::count_if(separators.begin(), separators.end(), [&](const Separator& s) { return s.text == kind; });
  };
  if (kinds.size() > 2) return base::fail(quoted + " shows three kinds of separator; one groups, one marks decimals");
  if (kinds.size() == 2) {
    if (separators.back().text != kinds[1] || count_of(kinds[1]) != 1)
      return base::fail(quoted + ": its decimal mark (the last separator) may appear once, after the grouping");
    f.thousand_separator = kinds[0];
    f.decimal_separator = kinds[1];
    f.decimals = static_cast<int>(separators.back().digits_after);
  } else if (kinds.size() == 1) {
    const Separator& s = separators.front();
    const bool groups = !exponent.empty()
                            ? false
                            : count_of(s.text) > 1 || s.text == " " || s.text == "'" || s.text.size() > 1 ||
                                  (s.text == "," && (s.digits_after == 3 || number == "0,0"));
    if (groups) {
      f.thousand_separator = s.text;
    } else {
      f.decimal_separator = s.text;
      f.decimals = static_cast<int>(s.digits_after);
    }
  }
  if (f.decimals > 10) return base::fail(quoted + " asks for more than 10 decimals");
  if (!exponent.empty()) {
    if (!f.thousand_separator.empty())
      return base::fail(quoted + ": a scientific number is not grouped; write it like 0.00E+00");
    f.exponent = std::move(exponent);
    f.exponent_digits = static_cast<int>(std::min<std::size_t>(exponent_digits, 3));
  }
  // A scale's letter right after the number, written as it stands; after a blank an upper-case
  // K, M or B scales too ("$0.0 M"), and any other letter is a unit ("0 m", "0.0 m/s", "0 kg").
  const auto alone_at = [&](std::size_t at) { return at + 1 == after.size() || !is_letter(after[at + 1]); };
  const std::size_t blank = after.starts_with(' ')                ? 1
                            : after.starts_with("\xC2\xA0")     ? 2
                            : after.starts_with("\xE2\x80\xAF") ? 3
                                                                 : 0;
  if (f.exponent.empty() && blank > 0) {
    if (blank < after.size() && (after[blank] == 'K' || after[blank] == 'M' || after[blank] == 'B') && alone_at(blank))
      f.factor = *scale_factor(after[blank]);
  } else if (f.exponent.empty() && !after.empty() && alone_at(0)) {
    if (auto factor = scale_factor(after[0])) f.factor = *factor;
    else if (after[0] == 'a' || after[0] == 'A')
      return base::fail(quoted + ": the chart does not pick a scale by itself; write k, m or b after the number");
  }
  if (before.find('%') != std::string_view::npos || after.find('%') != std::string_view::npos) {
    f.factor *= 100;
    f.percent = true;
  }
  f.prefix = std::string(text.substr(0, start));
  f.postfix = std::string(text.substr(end));
  return f;
}

std::string chart_number_text(const ChartNumberFormat& format, double value) {
  if (!std::isfinite(value)) return base::format_f64(value);
  const double v = value * format.factor;
  if (!std::isfinite(v)) return base::format_f64(value);
  if (!format.exponent.empty()) return scientific_text(format, v);
  if (format.general && v != 0 && (std::fabs(v) >= 1e11 || std::fabs(v) < 1e-4)) {
    ChartNumberFormat short_form = format;
    short_form.exponent = "E+";
    short_form.exponent_digits = 2;
    return scientific_text(short_form, v);
  }
  const int decimals = format.decimals.value_or(needed_decimals(std::fabs(v)));
  std::string digits = base::format_f64_fixed_exact(rounded(std::fabs(v), decimals), decimals);
  const std::size_t point = digits.find('.');
  const std::string whole = digits.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
  const bool zero = digits.find_first_not_of("0.") == std::string::npos;
  std::string out = v < 0 && !zero ? "-" : "";
  const bool groups = std::fabs(v) >= format.group_from;
  out += format.prefix + grouped(whole, groups ? format.thousand_separator : std::string());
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
    ChartNumberFormat f = *given;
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
  if (format.percent) return format.factor == 100 && format.exponent.empty();
  return format.prefix.empty() && (format.postfix.empty() || format.postfix == "%") && format.factor == 1 &&
         format.exponent.empty();
}

bool chart_pattern_takes_scale(const ChartNumberFormat& pattern) {
  return pattern.factor == 1 && !pattern.percent && pattern.exponent.empty();
}

std::optional<std::string_view> chart_format_link_surface(std::string_view link) {
  if (link == "primaryRangeAxis") return "yAxis";
  if (link == "dataLabels") return "dataLabels";
  if (link == "totalLabels") return "totals";
  return std::nullopt;
}

std::optional<double> chart_number_read(const ChartNumberFormat& format, std::string_view text) {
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
