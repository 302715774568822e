/*
 * Turns what an edit says about slides and layouts into entries read from the package, reading it
 * afresh on each call and keeping no state. Layouts come from a two-step walk: the presentation's
 * id list gives the masters, and each master's id list gives its layouts, both through the same
 * join of id list and relationships. Choosing a layout searches that numbered list, so a layout
 * number holds only for the package as it was listed.
 */
#include "office/slide_lookup.h"

#include <fmt/core.h>

#include "base/json.h"
#include "base/text.h"
#include "mcp/shape_ref.h"

namespace pelnor::office {

base::Result<SlideEntry> pptx_find_slide(const PptxPackage& package, std::optional<std::uint64_t> number,
                                         std::optional<std::uint32_t> id) {
  const auto slides = BASE_TRY(pptx_file::pptx_slide_id_list(package));
  // An id settles the matter: when no slide has it, the call fails even if a number was given too.
  if (id) {
    for (const auto& s : slides) {
      if (s.id == *id) return s;
    }
    return base::fail(fmt::format("the presentation has no slide with id {}.", *id));
  }
  if (number) {
    for (const auto& s : slides) {
      if (s.number == *number) return s;
    }
    return base::fail(fmt::format("the presentation has {} slides; there is no slide {}.", slides.size(), *number));
  }
  return base::fail("name the slide: slide (its number) or slide_id.");
}

std::vector<std::string> pptx_id_list_targets(const PptxPackage& package, std::string_view part,
                                              std::string_view list_name, std::string_view short_type) {
  std::vector<pptx_file::EditorRelationship> kept;
  if (auto rels = pptx_file::pptx_part_rels(package, part)) {
    for (auto& rel : *rels) {
      if (!rel.external && rel_short_type(rel.rel_type) == short_type) kept.push_back(std::move(rel));
    }
  }
  std::vector<std::string> targets;
  if (const auto doc = pptx_read_xml_part(package, part)) {
    if (const auto* list = doc->root.child(list_name)) {
      for (const auto& node : list->children) {
        const auto* e = node.element();
        const auto r_id = e ? e->attr("r:id") : std::nullopt;
        if (!r_id) continue;
        // The list entry holds just an r:id, and the relationship with that Id supplies the
        // target. Entries rId3, rId2 give rId3's target first, whatever the order of the
        // relationships. An r:id without a match is skipped.
        for (const auto& rel : kept) {
          if (rel.id == *r_id) {
            targets.push_back(rel.target);
            break;
          }
        }
      }
      // One resolved entry is enough to trust the list, so relationships it leaves out stay out.
      if (!targets.empty()) return targets;
    }
  }
  for (const auto& rel : kept) targets.push_back(rel.target);
  return targets;
}

std::vector<LayoutEntry> pptx_list_layouts(const PptxPackage& package) {
  std::vector<LayoutEntry> layouts;
  const auto masters = pptx_id_list_targets(package, "ppt/presentation.xml", "sldMasterIdLst", "slideMaster");
  for (std::size_t m = 0; m < masters.size(); ++m) {
    for (auto& part : pptx_id_list_targets(package, masters[m], "sldLayoutIdLst", "slideLayout")) {
      LayoutEntry entry;
      // Set before the part is read, so a layout that cannot be read still takes its place and
      // number.
      entry.type = "cust";
      if (const auto text = pptx_file::pptx_package_text(package, part)) {
        if (const auto doc = xml_parse_tree(*text)) {
          if (const auto* c_sld = doc->root.child("cSld")) entry.name = c_sld->attr("name").value_or("");
          if (auto type = doc->root.attr("type")) entry.type = std::move(*type);
        }
      }
      entry.part = std::move(part);
      // Numbers run on across masters: after a first master with 11 layouts, the second one's
      // first layout is number 12, master 2.
      entry.number = layouts.size() + 1;
      entry.master = m + 1;
      layouts.push_back(std::move(entry));
    }
  }
  return layouts;
}

base::Result<LayoutEntry> pptx_choose_layout(const PptxPackage& package, const base::json::Json& layout) {
  auto layouts = pptx_list_layouts(package);
  if (layout.is_string()) {
    const std::string& wanted = layout.get_ref<const std::string&>();
    // Separate passes let an exact name late in the list win over a case-insensitive match early
    // in it, and a name win over a type. Among equal names the first listed wins.
    for (const auto& l : layouts) {
      if (l.name == wanted) return l;
    }
    for (const auto& l : layouts) {
      if (base::equals_ignore_ascii_case(l.name, wanted)) return l;
    }
    for (const auto& l : layouts) {
      if (base::equals_ignore_ascii_case(l.type, wanted)) return l;
    }
  } else if (const auto number = mcp::json_whole_number(layout)) {
    for (const auto& l : layouts) {
      if (l.number == *number) return l;
    }
  }
  std::string names;
  for (const auto& l : layouts) {
    if (!names.empty()) names += ", ";
    names += fmt::format("\"{}\"", l.name);
  }
  return base::fail(fmt::format("no layout {}; this deck has {}.", base::json::write(layout), names));
}

std::optional<std::string> pptx_slide_layout(const PptxPackage& package, std::string_view slide_part) {
  const auto rels = pptx_file::pptx_part_rels(package, slide_part);
  if (!rels) return std::nullopt;
  for (const auto& rel : *rels) {
    if (!rel.external && rel_short_type(rel.rel_type) == "slideLayout") return rel.target;
  }
  return std::nullopt;
}

}  // namespace pelnor::office
