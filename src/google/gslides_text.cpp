#include "google/gslides_text.h"

#include "base/text.h"

namespace pelnor::google {

using base::json::Json;

namespace {

const Json* at_pointer(const Json& value, const char* pointer) {
  const Json::json_pointer p(pointer);
  return value.contains(p) ? &value.at(p) : nullptr;
}

}  // namespace

std::vector<GslidesParagraph> gslides_text_paragraphs(const Json* text) {
  std::vector<GslidesParagraph> out;
  if (text == nullptr || !text->is_object()) return out;
  const Json* elements = at_pointer(*text, "/textElements");
  if (elements == nullptr || !elements->is_array()) return out;
  bool last_has_bullet = false;
  for (const Json& element : *elements) {
    if (!element.is_object()) continue;
    if (element.contains("paragraphMarker")) {
      out.emplace_back();
      const Json& marker = element["paragraphMarker"];
      last_has_bullet = marker.is_object() && marker.contains("bullet");
      continue;
    }
    const Json* content = at_pointer(element, "/textRun/content");
    if (content == nullptr) content = at_pointer(element, "/autoText/content");
    if (content == nullptr || !content->is_string()) continue;
    if (out.empty()) {
      out.emplace_back();
      last_has_bullet = false;
    }
    out.back().text += content->get_ref<const std::string&>();
  }
  for (GslidesParagraph& p : out) {
    while (!p.text.empty() && p.text.back() == '\n') p.text.pop_back();
  }
  if (out.size() == 1 && out[0].text.empty() && !last_has_bullet) out.clear();
  return out;
}

bool gslides_shape_has_text(const Json& element) {
  if (!element.is_object()) return false;
  for (const GslidesParagraph& p : gslides_text_paragraphs(at_pointer(element, "/shape/text"))) {
    if (!base::trim(p.text).empty()) return true;
  }
  return false;
}

std::optional<std::string> gslides_blank_layout_id(const Json& layout) {
  if (!layout.is_object()) return std::nullopt;
  const Json* name = at_pointer(layout, "/layoutProperties/name");
  if (name == nullptr || !name->is_string()) return std::nullopt;
  const std::string& n = name->get_ref<const std::string&>();
  if (n.size() != 5 || base::ascii_lower(n) != "blank") return std::nullopt;
  auto id = layout.find("objectId");
  if (id == layout.end() || !id->is_string()) return std::nullopt;
  return id->get<std::string>();
}

}  // namespace pelnor::google
