/*
 * Renders date patterns by scanning for braces from left to right, and finds a template's pattern
 * by way of its catalogue entry and that entry's guide. Each braced name is checked for form,
 * lowered in case and matched against a fixed set; a name that matches nothing is copied through
 * with its braces. The renderer works only from the date it is given, so the clock is read just
 * where a template's rule is applied to today.
 */
#include "templates/guide_naming.h"

#include <time.h>

#include <array>

#include <fmt/format.h>

#include "base/clock.h"
#include "base/json.h"
#include "base/text.h"
#include "base/text_scalar.h"
#include "templates/template_entries.h"
#include "templates/template_guides.h"

namespace pelnor::templates {

namespace {

using namespace std::chrono;

constexpr std::array<std::string_view, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                      "July",    "August",   "September", "October", "November", "December"};

// Accepts letters, digits and underscores only. The callback cannot stop the walk, so a bad
// character just clears the flag.
bool placeholder_name_valid(std::string_view name) {
  if (name.empty()) return false;
  bool ok = true;
  base::for_each_scalar(name, [&](char32_t c) {
    if (c != U'_' && !base::is_alphanumeric(c)) ok = false;
  });
  return ok;
}

// ISO 8601: the week holding the year's first Thursday is week 1.
unsigned iso_week(year_month_day date) {
  const sys_days day{date};
  const unsigned iso_weekday = weekday{day}.iso_encoding();  // Monday 1 .. Sunday 7
  // The Thursday of the date's Monday-based week decides which year the week belongs to. Friday
  // 2027-01-01 has weekday 5, so the Thursday is 2026-12-31, 364 days after 2026-01-01: 364 / 7 +
  // 1 = week 53.
  const sys_days thursday = day - days{iso_weekday - 1} + days{3};
  const year_month_day t{thursday};
  const sys_days first{t.year() / January / 1};
  return static_cast<unsigned>((thursday - first).count() / 7 + 1);
}

std::optional<std::string> placeholder_value(std::string_view name, year_month_day date) {
  const int y = static_cast<int>(date.year());
  const unsigned m = static_cast<unsigned>(date.month());
  const unsigned d = static_cast<unsigned>(date.day());
  if (name == "yyyy") return fmt::format("{}", y);
  // The second remainder keeps a negative year within 0 to 99: -5 gives 95.
  if (name == "yy") return fmt::format("{:02}", ((y % 100) + 100) % 100);
  if (name == "mm") return fmt::format("{:02}", m);
  if (name == "dd") return fmt::format("{:02}", d);
  if (name == "mon") return std::string(kMonths[m - 1].substr(0, 3));
  if (name == "month") return std::string(kMonths[m - 1]);
  if (name == "week") return fmt::format("{:02}", iso_week(date));
  // Integer division groups the months by three: May is (5 - 1) / 3 + 1 = 2, so "Q2".
  if (name == "q") return fmt::format("Q{}", (m - 1) / 3 + 1);
  return std::nullopt;
}

}  // namespace

std::string guide_naming_render(std::string_view pattern, year_month_day date) {
  std::string out;
  std::string_view rest = pattern;
  for (;;) {
    const auto open = rest.find('{');
    if (open == std::string_view::npos) {
      out += rest;
      break;
    }
    out += rest.substr(0, open);
    const auto close = rest.find('}', open + 1);
    const std::string_view name =
        close == std::string_view::npos ? std::string_view() : rest.substr(open + 1, close - open - 1);
    // Only the brace is passed over, not the text behind it, so a later placeholder still counts:
    // in "{a {yyyy}" the first name is "a {yyyy", which is invalid, and the scan then finds
    // {yyyy}.
    if (close == std::string_view::npos || !placeholder_name_valid(name)) {
      out += '{';
      rest = rest.substr(open + 1);
      continue;
    }
    if (auto value = placeholder_value(base::to_lower(name), date)) {
      out += *value;
    } else {
      out += '{';
      // The name goes back in its original letter case; the lowered form served only for matching.
      out += name;
      out += '}';
    }
    rest = rest.substr(close + 1);
  }
  return std::string(base::trim(out));
}

year_month_day local_today() {
  const time_t now = static_cast<time_t>(base::real_clock().unix_ms() / 1000);
  tm local{};
  // tm_year counts from 1900 and tm_mon from 0, hence the two offsets below.
  localtime_r(&now, &local);
  return year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
         day{static_cast<unsigned>(local.tm_mday)};
}

std::optional<std::string> template_guide_naming_apply(const platform::AppHandle& app, std::string_view template_id) {
  const auto entries = templates_all_kinds(app);
  const auto entry = std::ranges::find(entries, template_id, &TemplateEntry::id);
  if (entry == entries.end()) return std::nullopt;
  const auto guide = template_guide_fetch(app, *entry, false);
  if (!guide) return std::nullopt;
  const base::json::Json* naming = base::json::find(*guide, {"guide", "naming"});
  if (naming == nullptr || !naming->is_string()) return std::nullopt;
  const std::string_view rule = base::trim(naming->get_ref<const std::string&>());
  // A rule of nothing but white space counts as no rule.
  if (rule.empty()) return std::nullopt;
  return guide_naming_render(rule, local_today());
}

}  // namespace pelnor::templates
