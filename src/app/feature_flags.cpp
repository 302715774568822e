/*
 * Turns prefixed environment variables into a sorted list of lower-case flag names. feature_flags
 * cuts the process environment into name and value views, and feature_flags_from filters and
 * normalises them, so the same rules also work on a list the caller supplies.
 */
#include "app/feature_flags.h"

#include <algorithm>
#include <cstring>

extern char** environ;

namespace pelnor::app {
namespace {

constexpr std::string_view kPrefix = "HALVESTROM_FEATURE_";

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_on(std::string_view value) {
  if (value == "1") return true;
  if (value.size() != 4) return false;
  constexpr std::string_view kTrue = "true";
  for (std::size_t i = 0; i < 4; ++i) {
    if (ascii_lower(value[i]) != kTrue[i]) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> feature_flags_from(const std::vector<std::pair<std::string_view, std::string_view>>& env) {
  std::vector<std::string> names;
  for (const auto& [name, value] : env) {
    if (!name.starts_with(kPrefix) || !is_on(value)) continue;
    std::string flag(name.substr(kPrefix.size()));
    std::transform(flag.begin(), flag.end(), flag.begin(), ascii_lower);
    names.push_back(std::move(flag));
  }
  // Sorting must come before std::unique, which drops only neighbouring duplicates.
  std::sort(names.begin(), names.end());
  // Variable names are case-sensitive here, so _A and _a can both be set: report "a" once.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<std::string> feature_flags() {
  // These views point into the environment's own strings, so it must not change until
  // feature_flags_from has copied the names.
  std::vector<std::pair<std::string_view, std::string_view>> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    // The first '=' ends the name: "A=b=c" gives "A" and "b=c".
    std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    env.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return feature_flags_from(env);
}

}  // namespace pelnor::app
