#include "google/gslides_text.h"

#include "base/json.h"
#include "base/text.h"
#include "google/gslides_json_read.h"
#include "google/gslides_transform.h"

namespace pelnor::google {

using base::json::Json;
using base::json::find;

namespace {

// The content of a run: "/textRun/content", else "/autoText/content"; the first that exists
// decides, so a numeric text run hides the auto-text beside it.
const Json* run_content(const Json& entry) {
  const Json* content = find(entry, {"textRun", "content"});
  if (content == nullptr) content = find(entry, {"autoText", "content"});
  return content != nullptr && content->is_string() ? content : nullptr;
}

// "fontSize" of the run's style: {"magnitude", "unit"}, points unless the unit is "EMU".
std::optional<double> run_size_pt(const Json& entry) {
  const Json* size = find(entry, {"textRun", "style", "fontSize"});
  if (size == nullptr) size = find(entry, {"autoText", "style", "fontSize"});
  if (size == nullptr) return std::nullopt;
  const Json* magnitude = find(*size, {"magnitude"});
  if (magnitude == nullptr || !magnitude->is_number()) return std::nullopt;
  const double value = magnitude->get<double>();
  const Json* unit = find(*size, {"unit"});
  if (unit != nullptr && unit->is_string() && unit->get_ref<const std::string&>() == "EMU") return value / kEmuPerPoint;
  return value;
}

GslidesParagraph paragraph_of_marker(const Json& marker) {
  GslidesParagraph p;
  const Json* bullet = find(marker, {"bullet"});
  if (bullet == nullptr) return p;
  p.level = json_non_negative_integer(find(*bullet, {"nestingLevel"})).value_or(0);
  const std::string* glyph = json_text_at(*bullet, {"glyph"});
  p.bullet = std::string(base::trim(glyph != nullptr ? std::string_view(*glyph) : std::string_view("\u2022")));
  return p;
}

}  // namespace

std::vector<GslidesParagraph> gslides_read_text(const Json* text) {
  std::vector<GslidesParagraph> out;
  if (text == nullptr) return out;
  const Json* elements = find(*text, {"textElements"});
  if (elements == nullptr || !elements->is_array()) return out;
  for (const Json& entry : *elements) {
    if (!entry.is_object()) continue;
    if (entry.contains("paragraphMarker")) {
      out.push_back(paragraph_of_marker(entry["paragraphMarker"]));
      continue;
    }
    const Json* content = run_content(entry);
    if (content == nullptr) continue;
    if (out.empty()) out.emplace_back();
    GslidesParagraph& current = out.back();
    const std::string& run = content->get_ref<const std::string&>();
    if (!current.size_pt && !base::trim(run).empty()) current.size_pt = run_size_pt(entry);
    current.text += run;
  }
  for (GslidesParagraph& p : out) {
    while (!p.text.empty() && p.text.back() == '\n') p.text.pop_back();
  }
  if (out.size() == 1 && out[0].text.empty() && !out[0].bullet) out.clear();
  return out;
}

bool gslides_shape_has_text(const Json& element) {
  for (const GslidesParagraph& p : gslides_read_text(find(element, {"shape", "text"}))) {
    if (!base::trim(p.text).empty()) return true;
  }
  return false;
}

std::optional<std::string> gslides_blank_layout_id(const Json& layout) {
  const Json* name = find(layout, {"layoutProperties", "name"});
  if (name == nullptr || !name->is_string()) return std::nullopt;
  const std::string& n = name->get_ref<const std::string&>();
  if (n.size() != 5 || base::ascii_lower(n) != "blank") return std::nullopt;
  const Json* id = find(layout, {"objectId"});
  if (id == nullptr || !id->is_string()) return std::nullopt;
  return id->get<std::string>();
}

}  // namespace pelnor::google
