/*
 * Replaces the maker's name in a single text or throughout a JSON value. mcp_brand_text swaps the
 * kept phrases for markers, runs the replacements in table order and then turns the markers back.
 * mcp_brand_json rebuilds the value recursively and sends its strings through mcp_brand_text,
 * leaving its argument untouched.
 */
#include "mcp/brand.h"

#include <array>
#include <utility>

#include "base/json.h"

namespace pelnor::mcp {

namespace {

using base::json::Json;

// Phrases that name the maker's own products, set aside while the name is replaced.
constexpr std::array<std::string_view, 3> kKeptPhrases = {
    "Halvestrom Chrome extension",
    "Halvestrom for PowerPoint",
    "Halvestrom charts",
};

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kReplacements = {{
    {"~/.halvestrom/", "~/.pelnor/"},
    {"halvestrom --mcp", "pelnor --mcp"},
    {"Halvestrom Hub", "Pelnor"},
    {"Halvestrom", "Pelnor"},
}};

// Replaces every non-overlapping occurrence, scanning left to right.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  if (text.find(from) == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text, pos, std::string::npos);
  text = std::move(out);
}

// The marker holds no part of the name, so the replacements pass over it, and the closing NUL
// keeps index 1 from matching inside index 10.
std::string kept_marker(std::size_t index) {
  std::string marker(1, '\0');
  marker += "KEPT";
  marker += std::to_string(index);
  marker.push_back('\0');
  return marker;
}

}  // namespace

std::string mcp_brand_text(std::string_view text) {
  std::string out(text);
  // Searching without the first letter finds both "Halvestrom" and "halvestrom".
  if (out.find("alvestrom") == std::string::npos && out.find('\0') == std::string::npos) return out;
  for (std::size_t i = 0; i < kKeptPhrases.size(); ++i) replace_all(out, kKeptPhrases[i], kept_marker(i));
  for (const auto& [from, to] : kReplacements) replace_all(out, from, to);
  for (std::size_t i = 0; i < kKeptPhrases.size(); ++i) replace_all(out, kept_marker(i), kKeptPhrases[i]);
  return out;
}

Json mcp_brand_json(const Json& value) {
  if (value.is_string()) return mcp_brand_text(value.get_ref<const std::string&>());
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& element : value) out.push_back(mcp_brand_json(element));
    return out;
  }
  if (value.is_object()) {
    Json out = Json::object();
    for (const auto& [key, member] : value.items()) out[key] = mcp_brand_json(member);
    return out;
  }
  return value;
}

}  // namespace pelnor::mcp
