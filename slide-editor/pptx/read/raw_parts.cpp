/*
 * Walks the package's own relationships and then the presentation part's, and copies the wanted
 * targets into one flat list of UTF-8 texts. Each selected part is followed by the targets of its
 * own relationships and then by its relationship part. The list itself serves as the record of
 * what was already taken.
 */
#include "slide-editor/pptx/read/raw_parts.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "base/text.h"
#include "slide-editor/pptx/opc/relationships.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

// A missing part and one that is not valid UTF-8 both give none, so binary parts are left out.
std::optional<std::string> utf8_text(const OpcPackage& package, std::string_view name) {
  const auto bytes = opc_part_bytes(package, name);
  if (!bytes) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!base::is_valid_utf8(text)) return std::nullopt;
  return std::string(text);
}

bool listed(const std::vector<model::RawPart>& out, std::string_view name) {
  return std::any_of(out.begin(), out.end(),
                     [&](const model::RawPart& r) { return base::equals_ignore_ascii_case(r.part_name, name); });
}

}  // namespace

// Lowercasing first makes the tests ignore ASCII case: "PPT/media/a.xml" is refused too. Two dots
// anywhere refuse the name, even inside a file name.
bool opc_is_kept_raw_part(std::string_view name) {
  const std::string lower = base::ascii_lower(name);
  return !lower.empty() && lower.find("..") == std::string::npos && !lower.starts_with("ppt/") &&
         lower != "docprops/app.xml" && lower != "docprops/core.xml" && !lower.starts_with("[content_types]");
}

std::vector<model::RawPart> pptx_collect_raw_parts(const OpcPackage& package, std::string_view presentation_part) {
  struct Source {
    std::string_view name;
    std::array<std::string_view, 2> types;
    bool package_level;
  };
  // The empty name stands for the package itself. The presentation row leaves its second type slot
  // empty, which is why an empty Type is rejected before the search below.
  const std::array<Source, 2> sources{{
      {"", {kRelTypeCustomProperties, kRelTypeClassificationLabels}, true},
      {presentation_part, {kRelTypeCustomXml, {}}, false},
  }};
  std::vector<model::RawPart> out;
  for (const Source& source : sources) {
    const auto rels = opc_read_xml_part(package, opc_rels_part_name(source.name));
    if (!rels) continue;
    const std::string folder = opc_part_folder(source.name);
    for (const PptxXmlNode& n : rels->children) {
      const PptxXmlElement* e = n.element();
      if (!e || !pptx_xml_is_named(*e, "Relationship")) continue;
      const auto type = pptx_xml_attr(*e, "Type");
      const auto target = pptx_xml_attr(*e, "Target");
      if (!type || !target) continue;
      if (const auto mode = pptx_xml_attr(*e, "TargetMode"); mode && base::equals_ignore_ascii_case(*mode, "External")) {
        continue;
      }
      if (type->empty() || std::find(source.types.begin(), source.types.end(), *type) == source.types.end()) continue;
      const std::string name = opc_resolve_target(folder, *target);
      // The cap looks at the whole list, dependents included. With 399 entries one more selected
      // part is accepted, and its dependents may then pass 400.
      if (!opc_is_kept_raw_part(name) || listed(out, name) || out.size() >= kMaxRawParts) continue;
      auto text = utf8_text(package, name);
      if (!text) continue;
      out.push_back({name, opc_content_type(package, name).value_or(""), std::move(*text), std::string(*type),
                     static_cast<uint8_t>(source.package_level ? 1 : 0)});
      // The kept part's own relationships: their targets, then the relationship part.
      const std::string rels_name = opc_rels_part_name(name);
      auto rels_text = utf8_text(package, rels_name);
      if (!rels_text) continue;
      for (const Relationship& r : opc_read_part_rels(package, name)) {
        // Only one level is followed: a dependent's own relationships are not read.
        if (r.external || !opc_is_kept_raw_part(r.resolved) || listed(out, r.resolved)) continue;
        auto dependent = utf8_text(package, r.resolved);
        if (!dependent) continue;
        out.push_back({r.resolved, opc_content_type(package, r.resolved).value_or(""), std::move(*dependent), "", 0});
      }
      out.push_back({rels_name, "", std::move(*rels_text), "", 0});
    }
  }
  return out;
}

}  // namespace quarvelin::pptx
