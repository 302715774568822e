#include "pages/chart_number_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/json_member.h"
#include "base/num.h"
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

}  // namespace

ChartNumberFormat chart_number_format_of(const base::json::Json& fields) {
  if (auto pattern = base::json::string_member(fields, "format")) {
    if (auto read = chart_number_pattern(*pattern)) return *read;
  }
  ChartNumberFormat f;
  f.prefix = base::json::string_member(fields, "prefix").value_or("");
  f.postfix = base::json::string_member(fields, "postfix").value_or("");
  f.thousand_separator = base::json::string_member(fields, "thousandSeparator").value_or("");
  if (auto mark = base::json::string_member(fields, "decimalSeparator"); mark && !mark->empty()) f.decimal_separator = *mark;
  else if (f.thousand_separator == ".") f.decimal_separator = ",";
  if (auto decimals = json_field_number(fields, "decimals"))
    f.decimals = static_cast<int>(base::clamp_f64(std::round(*decimals), 0, 10));
  const std::string scale = base::json::string_member(fields, "scale").value_or("none");
  if (scale.size() == 1) {
    if (auto factor = scale_factor(scale[0])) {
      f.factor = *factor;
      f.postfix = scale + f.postfix;
    }
  }
  return f;
}

base::Result<ChartNumberFormat> chart_number_pattern(std::string_view pattern) {
  const std::string quoted = "format \"" + std::string(pattern) + "\"";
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
  const std::string_view before = pattern.substr(0, start);
  std::string_view after = pattern.substr(end);
  if (std::any_of(before.begin(), before.end(), is_digit) || std::any_of(after.begin(), after.end(), is_digit))
    return base::fail(quoted + " holds more than one number; write one, such as 0,0.00");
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
    const bool groups = count_of(s.text) > 1 || s.text == " " || s.text == "'" || s.text.size() > 1 ||
                        (s.text == "," && (s.digits_after == 3 || number == "0,0"));
    if (groups) {
      f.thousand_separator = s.text;
    } else {
      f.decimal_separator = s.text;
      f.decimals = static_cast<int>(s.digits_after);
    }
  }
  if (f.decimals > 10) return base::fail(quoted + " asks for more than 10 decimals");
  // A scale's letter right after the number (a blank between allowed), written as it stands.
  std::string_view rest = after.starts_with(' ') ? after.substr(1) : after;
  if (!rest.empty() && (rest.size() == 1 || !is_letter(rest[1]))) {
    if (auto factor = scale_factor(rest[0])) f.factor = *factor;
    else if (rest[0] == 'a' || rest[0] == 'A')
      return base::fail(quoted + ": the chart does not pick a scale by itself; write k, m or b after the number");
  }
  if (before.find('%') != std::string_view::npos || after.find('%') != std::string_view::npos) f.factor *= 100;
  f.prefix = std::string(before);
  f.postfix = std::string(after);
  return f;
}

std::string chart_number_text(const ChartNumberFormat& format, double value) {
  if (!std::isfinite(value)) return base::format_f64(value);
  const double v = value * format.factor;
  if (!std::isfinite(v)) return base::format_f64(value);
  const int decimals = format.decimals.value_or(needed_decimals(std::fabs(v)));
  std::string digits = base::format_f64_fixed_exact(rounded(std::fabs(v), decimals), decimals);
  const std::size_t point = digits.find('.');
  const std::string whole = digits.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
  const bool zero = digits.find_first_not_of("0.") == std::string::npos;
  std::string out = v < 0 && !zero ? "-" : "";
  out += format.prefix + grouped(whole, format.thousand_separator);
  if (!fraction.empty()) out += format.decimal_separator + fraction;
  return out + format.postfix;
}

std::optional<std::string_view> chart_format_link_surface(std::string_view link) {
  if (link == "primaryRangeAxis") return "yAxis";
  if (link == "dataLabels") return "dataLabels";
  if (link == "totalLabels") return "totals";
  return std::nullopt;
}

std::optional<double> chart_number_read(const ChartNumberFormat& format, std::string_view text) {
  // The number follows the sign and the prefix, whose own digits are not its.
  const std::size_t signed_at = text.starts_with('-') ? 1 : 0;
  const std::size_t from =
      !format.prefix.empty() && text.substr(signed_at).starts_with(format.prefix) ? signed_at + format.prefix.size() : 0;
  const std::size_t first =
      std::find_if(text.begin() + from, text.end(), [](char c) { return c >= '0' && c <= '9'; }) - text.begin();
  if (first == text.size()) return std::nullopt;
  std::string plain;
  bool negative = text.substr(0, first).find('-') != std::string_view::npos;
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
      // The short scientific form of a plain label: 2.1E+13.
      std::size_t end = at + 1;
      if ((c == 'E' || c == 'e') && end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
      const std::size_t digits = end;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      if ((c == 'E' || c == 'e') && end > digits) plain += text.substr(at, end - at);
      break;
    }
  }
  if (plain.find_first_not_of("0.") == std::string::npos) return 0.0;
  const double shown = std::strtod(plain.c_str(), nullptr);
  const double value = format.factor != 0 ? shown / format.factor : shown;
  return negative ? -value : value;
}

}  // namespace pelnor::pages
