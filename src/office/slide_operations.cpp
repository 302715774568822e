/*
 * Adds, duplicates, deletes and moves slides by editing the package's XML parts and relationships
 * in place. A new or copied slide is first written as a part with its own relationships and then
 * registered, which gives it a relationship from the presentation, a content type, an id, a place
 * in the slide list and one in a section. The slide list decides the deck order, and the section
 * lists are brought into line after it changes. A step that fails returns at once without undoing
 * the earlier ones, so a caller that needs all or nothing must keep the old part list.
 */
#include "office/slide_operations.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include <fmt/core.h>

#include "base/crypto.h"
#include "base/text.h"
#include "office/ooxml_names.h"
#include "office/shape_read.h"
#include "pptx_file/chart_picture.h"
#include "pptx_file/chart_read.h"

namespace pelnor::office {

namespace {

constexpr std::string_view kPresentationPart = "ppt/presentation.xml";
// Both bounds are inclusive: a slide id may be neither below 256 nor above 2147483647.
constexpr std::uint32_t kFirstSlideId = 256;
constexpr std::uint32_t kLastSlideId = 2147483647;

// What follows sldIdLst among the presentation's children.
constexpr std::string_view kSldIdLstSuccessors[] = {"sldSz",       "notesSz",  "smartTags",        "embeddedFontLst",
                                                    "custShowLst", "photoAlbum", "custDataLst",    "kinsoku",
                                                    "defaultTextStyle", "modifyVerifier", "extLst"};
// Keeps a section's extLst last when its id list has to be created.
constexpr std::string_view kOperationsBeforeExtLst[] = {"extLst"};

// Placeholders that a new slide does not take over from its layout.
constexpr std::string_view kSkippedPlaceholders[] = {"sldNum", "ftr", "hdr", "dt"};
// Placeholders that get an empty text body.
constexpr std::string_view kTextPlaceholders[] = {"body", "ctrTitle", "subTitle", "title", "obj"};

// Parts a duplicate gets its own copies of, and the parts inside them copied along.
constexpr std::string_view kCopiedWithSlide[] = {"tags",          "chart",           "diagramData",      "diagramLayout",
                                                 "diagramColors", "diagramDrawing", "diagramQuickStyle"};
constexpr std::string_view kCopiedWithPart[] = {"chartUserShapes", "oleObject", "package"};
// Parts a deleted slide takes along when nothing else uses them.
constexpr std::string_view kDeletedWithSlide[] = {"tags", "chart", "comments", "notesSlide"};

template <std::size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

std::string new_slide_text() {
  // The shape tree's own group takes id 1, so shapes added later must start at 2. The root
  // declares the a, r and p prefixes, and the names of the added shapes are built from them.
  return fmt::format(
      "{}<p:sld xmlns:a=\"{}\" xmlns:r=\"{}\" xmlns:p=\"{}\"><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" "
      "name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" "
      "cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr></p:spTree></p:cSld>"
      "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>",
      kXmlDeclaration, kDrawingNs, kRelationshipsNs, kPresentationNs);
}

// Before the element child at `index` among the element children; else right after the last
// element child, or at the end when there is none.
void insert_at_element_index(EditorXmlElement& list, std::size_t index, EditorXmlElement element) {
  // Text nodes between elements do not count towards the index. With children blank, A, blank, B,
  // blank, index 1 inserts right before B, and index 2 or more inserts right after B, ahead of the
  // trailing blank.
  auto& children = list.children;
  std::size_t seen = 0;
  std::optional<std::size_t> after_last;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (!children[i].element()) continue;
    if (seen == index) {
      children.insert(children.begin() + static_cast<std::ptrdiff_t>(i), EditorXmlNode{std::move(element)});
      return;
    }
    ++seen;
    after_last = i + 1;
  }
  const std::size_t at = after_last.value_or(children.size());
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), EditorXmlNode{std::move(element)});
}

bool id_reads_as(const EditorXmlElement& e, std::uint32_t id) {
  // Ids are compared as numbers, and an element without a readable id matches nothing.
  const auto v = e.attr_int("id");
  return v && *v == static_cast<std::int64_t>(id);
}

std::vector<std::uint32_t> deck_order(const EditorXmlElement& root) {
  std::vector<std::uint32_t> order;
  if (const auto* list = root.child("sldIdLst")) {
    for (const auto& node : list->children) {
      const auto* e = node.element();
      if (!e) continue;
      if (const auto id = e->attr_int("id")) order.push_back(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*id)));
    }
  }
  return order;
}

std::string_view prefix_of(std::string_view qualified_name) {
  // "p14:sldIdLst" gives "p14". A name without a colon gives an empty prefix, which with_prefix
  // turns back into a bare name.
  const std::size_t colon = qualified_name.rfind(':');
  return colon == std::string_view::npos ? std::string_view() : qualified_name.substr(0, colon);
}

std::string with_prefix(std::string_view prefix, std::string_view local_name) {
  return prefix.empty() ? std::string(local_name) : fmt::format("{}:{}", prefix, local_name);
}

EditorXmlElement element_with(std::string name, std::initializer_list<std::pair<std::string_view, std::string>> attrs) {
  EditorXmlElement e{std::move(name)};
  for (const auto& [key, value] : attrs) e.set_attr(key, value);
  return e;
}

EditorXmlElement& append_child(EditorXmlElement& parent, EditorXmlElement child) {
  // The reference points into the parent's children, and the next child appended may move them.
  // Fill a child completely before appending its sibling, as placeholder_shape does.
  parent.children.push_back(EditorXmlNode{std::move(child)});
  return *parent.children.back().element();
}

// The placeholder shape a new slide gets for one placeholder of its layout.
EditorXmlElement placeholder_shape(const NsPrefixes& ns, const EditorXmlElement& layout_shape,
                                   const ShapePlaceholder& ph, std::uint32_t id) {
  // Each level of the layout shape may be absent; what is missing then falls back to a default
  // name or to no attribute.
  const auto* layout_nv = layout_shape.child("nvSpPr");
  const auto* layout_c_nv_pr = layout_nv ? layout_nv->child("cNvPr") : nullptr;
  const auto layout_name = layout_c_nv_pr ? layout_c_nv_pr->attr("name") : std::nullopt;
  const auto* layout_nv_pr = layout_nv ? layout_nv->child("nvPr") : nullptr;
  const auto* layout_ph = layout_nv_pr ? layout_nv_pr->child("ph") : nullptr;

  EditorXmlElement sp{pml_name(ns, "sp")};
  auto& nv = append_child(sp, EditorXmlElement{pml_name(ns, "nvSpPr")});
  append_child(nv, element_with(pml_name(ns, "cNvPr"),
                                {{"id", std::to_string(id)}, {"name", layout_name.value_or(fmt::format("Placeholder {}", id))}}));
  auto& c_nv_sp_pr = append_child(nv, EditorXmlElement{pml_name(ns, "cNvSpPr")});
  append_child(c_nv_sp_pr, element_with(dml_name(ns, "spLocks"), {{"noGrp", "1"}}));
  auto& nv_pr = append_child(nv, EditorXmlElement{pml_name(ns, "nvPr")});
  auto& new_ph = append_child(nv_pr, EditorXmlElement{pml_name(ns, "ph")});
  // "obj" is the default type of a placeholder, so it is left unwritten.
  if (ph.type != "obj") new_ph.set_attr("type", ph.type);
  for (const std::string_view copied : {"orient", "sz"}) {
    if (const auto value = layout_ph ? layout_ph->attr(copied) : std::nullopt) new_ph.set_attr(copied, *value);
  }
  // The idx ties the shape to its counterpart on the layout, so it must be carried over unchanged.
  if (ph.idx) new_ph.set_attr("idx", std::to_string(*ph.idx));
  // Left empty on purpose: with no geometry of its own, the shape takes position and size from the
  // layout's placeholder.
  append_child(sp, EditorXmlElement{pml_name(ns, "spPr")});
  // A text body needs at least one paragraph, hence the empty one. Other types, such as pictures,
  // get no body here.
  if (listed(kTextPlaceholders, ph.type)) {
    auto& body = append_child(sp, EditorXmlElement{pml_name(ns, "txBody")});
    append_child(body, EditorXmlElement{dml_name(ns, "bodyPr")});
    append_child(body, EditorXmlElement{dml_name(ns, "lstStyle")});
    append_child(body, EditorXmlElement{dml_name(ns, "p")});
  }
  return sp;
}

// Gives every HALVESTROMID tag of a copied tags part a new value, so the copy's charts are
// charts of their own.
void refresh_chart_ids(PptxPackage& package, std::string_view tags_part) {
  const auto bytes = pptx_file::pptx_package_bytes(package, tags_part);
  // A tags part that is missing or not valid UTF-8 stays as copied, and the duplication goes on.
  if (!bytes || !base::is_valid_utf8(*bytes)) return;
  auto tags = pptx_file::pptx_read_tags(*bytes);
  bool changed = false;
  for (auto& tag : tags) {
    if (base::equals_ignore_ascii_case(tag.name, "HALVESTROMID")) {
      tag.val = base::uuid_v4();
      changed = true;
    }
  }
  // Written back only after a change, so a tags part without such a tag keeps its exact bytes.
  if (changed) pptx_file::pptx_package_put(package, tags_part, pptx_file::pptx_tags_part_xml(tags));
}

base::Result<std::size_t> slide_count(const PptxPackage& package) {
  return BASE_TRY(pptx_file::pptx_slide_id_list(package)).size();
}

}  // namespace

std::uint32_t pptx_new_slide_id(const EditorXmlElement* sld_id_lst) {
  std::vector<std::uint32_t> ids;
  if (sld_id_lst) {
    for (const auto& node : sld_id_lst->children) {
      const auto* e = node.element();
      const auto id = e ? e->attr_int("id") : std::nullopt;
      if (id) ids.push_back(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*id)));
    }
  }
  // The next id is one above the highest, not the first gap: 256 and 300 give 301, and an empty or
  // missing list gives 256.
  if (ids.empty()) return kFirstSlideId;
  // Added in 64 bits, as the highest 32-bit id plus one would otherwise wrap to 0 and look like a
  // low id.
  const std::uint64_t next = static_cast<std::uint64_t>(*std::max_element(ids.begin(), ids.end())) + 1;
  if (next <= kFirstSlideId) return kFirstSlideId;
  if (next <= kLastSlideId) return static_cast<std::uint32_t>(next);
  // Past the range office suites accept: the first gap from 256 up.
  const std::unordered_set<std::uint32_t> used(ids.begin(), ids.end());
  std::uint32_t candidate = kFirstSlideId;
  while (used.contains(candidate)) ++candidate;
  return candidate;
}

EditorXmlElement& pptx_presentation_sld_id_lst(EditorXmlElement& root, const NsPrefixes& prefixes) {
  // The successor names fix where a missing list is created, because the order of the
  // presentation's children matters. The returned reference points into root and must not outlive
  // it.
  return root.child_ensure(pml_name(prefixes, "sldIdLst"), kSldIdLstSuccessors);
}

void pptx_place_slide_in_section(EditorXmlElement& root, std::uint32_t slide_id) {
  // The slide must already stand at its final place in the slide list, since this order decides
  // its section and its rank. Take deck order 256, 300, 257 with section A holding 256 and B
  // holding 257: placing 300 finds predecessor 256 and puts it in A.
  const std::vector<std::uint32_t> order = deck_order(root);
  auto* section_list = xml_find_section_list(root);
  if (!section_list) return;
  std::optional<std::string> entry_name;
  for (auto& node : section_list->children) {
    auto* section = node.element();
    auto* ids = section ? section->child("sldIdLst") : nullptr;
    if (!ids) continue;
    // The entry name is taken from an existing entry before anything is removed, because the
    // removal below can empty the very list that shows it.
    if (!entry_name) {
      for (const auto& child : ids->children) {
        if (const auto* e = child.element()) {
          entry_name = e->name;
          break;
        }
      }
    }
    // Removed from every section first, so a moved slide cannot end up listed in two. For a newly
    // registered slide there is normally nothing to remove.
    ids->remove_children_by_num_id(slide_id);
  }
  std::optional<std::uint32_t> predecessor;
  // The first slide of the deck has no predecessor, and neither does an id missing from the list.
  if (const auto at = std::find(order.begin(), order.end(), slide_id); at != order.end() && at != order.begin()) {
    predecessor = *(at - 1);
  }
  // The section list belongs to an extension with a namespace of its own, so new names take the
  // prefix found on the list, not the presentation's.
  const std::string_view list_prefix = prefix_of(section_list->name);
  const std::string name = entry_name.value_or(with_prefix(list_prefix, "sldId"));

  EditorXmlElement* target = nullptr;
  if (predecessor) {
    for (auto& node : section_list->children) {
      auto* section = node.element();
      const auto* ids = section ? section->child("sldIdLst") : nullptr;
      if (!ids) continue;
      const bool holds = std::any_of(ids->children.begin(), ids->children.end(), [&](const EditorXmlNode& n) {
        return n.element() && id_reads_as(*n.element(), *predecessor);
      });
      if (holds) {
        target = section;
        break;
      }
    }
  }
  // Without a predecessor, or with one that no section holds, the slide goes to the first section.
  if (!target) {
    for (auto& node : section_list->children) {
      if ((target = node.element())) break;
    }
  }
  if (!target) return;
  auto& list = target->child_ensure(with_prefix(list_prefix, "sldIdLst"), kOperationsBeforeExtLst);
  append_child(list, element_with(name, {{"id", std::to_string(slide_id)}}));

  // Appending put the entry last, so the section is sorted by deck position. With deck order 256,
  // 300, 257 and entries 256, 257, 300 the ranks are 0, 2, 1, which sorts to 256, 300, 257.
  std::unordered_map<std::uint32_t, std::size_t> place;
  for (std::size_t i = 0; i < order.size(); ++i) place.emplace(order[i], i);
  auto rank = [&](const EditorXmlNode& node) -> std::size_t {
    const auto* e = node.element();
    const auto id = e ? e->attr_int("id") : std::nullopt;
    // Checked before the cast, so an id outside 32 bits cannot pass for another slide. Nodes
    // without a known id rank past the end, and the stable sort keeps them in their relative
    // order.
    if (!id || *id < 0 || *id > 0xFFFFFFFFll) return order.size();
    const auto it = place.find(static_cast<std::uint32_t>(*id));
    return it == place.end() ? order.size() : it->second;
  };
  std::stable_sort(list.children.begin(), list.children.end(),
                   [&](const EditorXmlNode& a, const EditorXmlNode& b) { return rank(a) < rank(b); });
}

std::optional<pptx_file::EditorRelationship> pptx_presentation_slide_rel(
    const std::vector<pptx_file::EditorRelationship>& rels, std::string_view slide_part) {
  for (const auto& rel : rels) {
    if (rel_short_type(rel.rel_type) == "slide" && rel.target == slide_part) return rel;
  }
  return std::nullopt;
}

std::optional<std::string> rels_part_source(std::string_view rels_part) {
  // "ppt/slides/_rels/slide1.xml.rels" gives "ppt/slides/slide1.xml", and the package's own
  // "_rels/.rels" gives an empty source. The 6 and 5 below are the lengths of "_rels/" and
  // ".rels".
  const std::size_t at = rels_part.find("_rels/");
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = rels_part.substr(at + 6);
  if (!rest.ends_with(".rels")) return std::nullopt;
  return fmt::format("{}{}", rels_part.substr(0, at), rest.substr(0, rest.size() - 5));
}

std::size_t pptx_part_reference_count(const PptxPackage& package, std::string_view part) {
  std::size_t count = 0;
  for (const auto& p : package.parts) {
    if (!p.name.ends_with(".rels")) continue;
    const auto source = rels_part_source(p.name);
    if (!source) continue;
    const auto rels = pptx_file::pptx_part_rels(package, *source);
    if (!rels) continue;
    // Counts relationships, not the parts that hold them: two from one slide to the same part
    // count twice. External targets are ignored even when their text equals the part name.
    count += static_cast<std::size_t>(std::count_if(rels->begin(), rels->end(), [&](const auto& rel) {
      return !rel.external && rel.target == part;
    }));
  }
  return count;
}

base::Status pptx_retarget_relationship(PptxPackage& package, std::string_view source, std::string_view id,
                                        std::string_view new_target) {
  const std::string rels_part = pptx_file::pptx_rels_part_name(source);
  auto doc = BASE_TRY(pptx_read_xml_part(package, rels_part));
  // Targets are stored relative to the source part: from ppt/slides/slide2.xml,
  // ppt/charts/chart3.xml becomes ../charts/chart3.xml.
  const std::string target = pptx_file::pptx_relative_target(source, new_target);
  for (auto& node : doc.root.children) {
    // Just the target changes. The Id stays, so the r:id references in the source part's XML keep
    // working without an edit. An id that matches nothing is no error.
    if (auto* e = node.element(); e && e->attr("Id") == id) e->set_attr("Target", target);
  }
  pptx_write_xml_part(package, rels_part, doc);
  return {};
}

base::Result<std::uint32_t> pptx_register_slide(PptxPackage& package, std::string_view part, std::size_t index) {
  // The slide part should be in the package by now. The relationship comes first because the list
  // entry needs its id. The index is zero-based, and one past the end appends.
  const std::string rel_id = BASE_TRY(pptx_add_relationship(package, kPresentationPart, "slide", part));
  BASE_TRY_VOID(pptx_file::content_types_add_override(package, part, kSlideContentType));
  auto doc = BASE_TRY(pptx_read_xml_part(package, kPresentationPart));
  const NsPrefixes prefixes = pptx_ns_prefixes(doc.root);
  const std::uint32_t id = pptx_new_slide_id(doc.root.child("sldIdLst"));
  EditorXmlElement entry{pml_name(prefixes, "sldId")};
  entry.set_attr("id", std::to_string(id));
  entry.set_attr(with_prefix(prefixes.r, "id"), rel_id);
  // The entry goes into the slide list before the section step, which reads the deck order from
  // that list.
  insert_at_element_index(pptx_presentation_sld_id_lst(doc.root, prefixes), index, std::move(entry));
  pptx_place_slide_in_section(doc.root, id);
  pptx_write_xml_part(package, kPresentationPart, doc);
  return id;
}

base::Result<SlideEntry> pptx_add_slide(PptxPackage& package, const LayoutEntry& layout,
                                        std::optional<std::uint64_t> position) {
  const std::size_t n = BASE_TRY(slide_count(package));
  std::size_t index = n;
  if (position) {
    // Refused rather than clamped: 0 - 1 would wrap to a huge number and quietly append the slide.
    if (*position == 0) return base::fail("position is a slide number, starting at 1.");
    // Position 1 becomes index 0. Position 9 in a deck of 4 becomes 4, so the slide is appended.
    index = static_cast<std::size_t>(std::min<std::uint64_t>(n, *position - 1));
  }
  const std::string part = pptx_file::pptx_unique_part_name(package, "ppt/slides/slide", ".xml");
  auto slide = BASE_MUST(xml_parse_tree(new_slide_text()));
  const NsPrefixes ns = pptx_ns_prefixes(slide.root);
  const auto layout_doc = BASE_TRY(pptx_read_xml_part(package, layout.part));
  if (const auto* layout_tree = xml_sp_tree(layout_doc.root)) {
    // Dereferenced without a check because the fixed slide text above contains a shape tree.
    auto& tree = *xml_sp_tree(slide.root);
    std::uint32_t next_id = 2;
    for (const auto& node : layout_tree->children) {
      const auto* shape = node.element();
      if (!shape) continue;
      const auto ph = pptx_shape_placeholder(*shape);
      // Shapes that are no placeholders, such as a layout's decoration, are not copied; they stay
      // on the layout.
      if (!ph || listed(kSkippedPlaceholders, ph->type)) continue;
      append_child(tree, placeholder_shape(ns, *shape, *ph, next_id));
      ++next_id;
    }
  }
  pptx_write_xml_part(package, part, slide);
  BASE_TRY(pptx_add_relationship(package, part, "slideLayout", layout.part));
  const std::uint32_t id = BASE_TRY(pptx_register_slide(package, part, index));
  // Looked up again by id, so the entry carries the number the slide really got after clamping.
  return pptx_find_slide(package, std::nullopt, id);
}

base::Result<SlideEntry> pptx_duplicate_slide(PptxPackage& package, const SlideEntry& source,
                                              std::optional<std::uint64_t> position) {
  const std::size_t n = BASE_TRY(slide_count(package));
  // The one-based number of the source, used as a zero-based index, is the place right after it:
  // duplicating slide 3 of 5 inserts at index 3, making the copy slide 4.
  std::uint64_t wanted = source.number;
  if (position) {
    if (*position == 0) return base::fail("position is a slide number, starting at 1.");
    wanted = *position - 1;
  }
  const auto index = static_cast<std::size_t>(std::min<std::uint64_t>(n, wanted));
  const std::string copy = BASE_TRY(pptx_copy_part(package, source.part));
  auto rels = pptx_file::pptx_part_rels(package, copy);
  // The copy's relationships still point at the source's parts. Each is given a copied part,
  // dropped, or left shared, as with the layout and images. The loop walks a list read beforehand,
  // so rewriting the relationships part does not disturb it.
  for (const auto& rel : rels ? *rels : std::vector<pptx_file::EditorRelationship>{}) {
    const std::string_view type = rel_short_type(rel.rel_type);
    if (listed(kCopiedWithSlide, type)) {
      // A target that is not a part of the package stays as it is.
      if (!pptx_file::pptx_package_part(package, rel.target)) continue;
      const std::string copied = BASE_TRY(pptx_copy_part(package, rel.target));
      auto inner = pptx_file::pptx_part_rels(package, copied);
      for (const auto& inner_rel : inner ? *inner : std::vector<pptx_file::EditorRelationship>{}) {
        if (!listed(kCopiedWithPart, rel_short_type(inner_rel.rel_type))) continue;
        if (!pptx_file::pptx_package_part(package, inner_rel.target)) continue;
        // A chart's embedded workbook is copied with it, so that changing the duplicate's data
        // leaves the source's alone. The retargeting works on the copied part, not on the slide.
        const std::string inner_copy = BASE_TRY(pptx_copy_part(package, inner_rel.target));
        BASE_TRY_VOID(pptx_retarget_relationship(package, copied, inner_rel.id, inner_copy));
      }
      if (copied.starts_with("ppt/tags/")) refresh_chart_ids(package, copied);
      BASE_TRY_VOID(pptx_retarget_relationship(package, copy, rel.id, copied));
    } else if (type == "comments" || type == "notesSlide") {
      // Comments and speaker notes stay with the source slide; the duplicate starts without them.
      BASE_TRY_VOID(pptx_remove_relationship(package, copy, rel.id));
    }
  }
  const std::uint32_t id = BASE_TRY(pptx_register_slide(package, copy, index));
  return pptx_find_slide(package, std::nullopt, id);
}

base::Status pptx_delete_slide(PptxPackage& package, const SlideEntry& slide) {
  if (BASE_TRY(slide_count(package)) <= 1)
    return base::fail("a presentation keeps at least one slide; add another before deleting this one.");
  const auto presentation_rels = pptx_file::pptx_part_rels(package, kPresentationPart);
  const auto rel = pptx_presentation_slide_rel(
      presentation_rels ? *presentation_rels : std::vector<pptx_file::EditorRelationship>{}, slide.part);
  // Checked before the first change, because the relationship's id is needed below both for the
  // custom shows and for the removal.
  if (!rel) return base::fail("the slide's relationship from presentation.xml is missing");

  auto doc = BASE_TRY(pptx_read_xml_part(package, kPresentationPart));
  const NsPrefixes prefixes = pptx_ns_prefixes(doc.root);
  auto& list = pptx_presentation_sld_id_lst(doc.root, prefixes);
  for (auto it = list.children.begin(); it != list.children.end(); ++it) {
    if (const auto* e = it->element(); e && id_reads_as(*e, slide.id)) {
      // Erasing invalidates the iterator, so the loop must stop here.
      list.children.erase(it);
      break;
    }
  }
  if (auto* sections = xml_find_section_list(doc.root)) {
    for (auto& node : sections->children) {
      auto* section = node.element();
      if (auto* ids = section ? section->child("sldIdLst") : nullptr) ids->remove_children_by_num_id(slide.id);
    }
  }
  // Custom shows name a slide by relationship id, whereas the slide list and the sections use the
  // slide id.
  if (auto* shows = doc.root.child("custShowLst")) {
    for (auto& node : shows->children) {
      auto* show = node.element();
      if (auto* slides = show ? show->child("sldLst") : nullptr) slides->remove_children_by_r_id(rel->id);
    }
  }
  pptx_write_xml_part(package, kPresentationPart, doc);
  BASE_TRY_VOID(pptx_remove_relationship(package, kPresentationPart, rel->id));

  // Collected before the slide part goes, since its relationships are needed to find these parts.
  std::vector<std::string> taken_along;
  if (const auto own = pptx_file::pptx_part_rels(package, slide.part)) {
    for (const auto& r : *own) {
      if (listed(kDeletedWithSlide, rel_short_type(r.rel_type))) taken_along.push_back(r.target);
    }
  }
  pptx_remove_part(package, slide.part);
  for (const auto& part : taken_along) {
    // Counted after the slide is removed, so its own references no longer weigh in: a chart used
    // by this slide alone counts 0 and goes, one shared with another slide counts 1 and stays.
    if (pptx_part_reference_count(package, part) == 0) pptx_remove_part(package, part);
  }
  return {};
}

base::Status pptx_move_slide(PptxPackage& package, const SlideEntry& slide, std::uint64_t position) {
  const std::size_t n = BASE_TRY(slide_count(package));
  // Unlike adding, moving refuses a position past the end. The test for 0 must come first, or the
  // subtraction would wrap.
  if (position == 0 || position - 1 >= n) return base::fail(fmt::format("position must be between 1 and {}.", n));
  auto doc = BASE_TRY(pptx_read_xml_part(package, kPresentationPart));
  const NsPrefixes prefixes = pptx_ns_prefixes(doc.root);
  auto& list = pptx_presentation_sld_id_lst(doc.root, prefixes);
  auto it = std::find_if(list.children.begin(), list.children.end(), [&](const EditorXmlNode& node) {
    return node.element() && id_reads_as(*node.element(), slide.id);
  });
  if (it == list.children.end()) return base::fail("the slide is not in the slide list");
  // Moved out before the erase destroys the node. The target index is then counted without the
  // slide, which makes it the final place: in A B C D, moving B to 3 leaves A C D and inserts at
  // index 2, giving A C B D.
  EditorXmlElement entry = std::move(*it->element());
  list.children.erase(it);
  insert_at_element_index(list, static_cast<std::size_t>(position - 1), std::move(entry));
  // The slide joins the section of its new predecessor, so a move can carry it from one section to
  // another.
  pptx_place_slide_in_section(doc.root, slide.id);
  pptx_write_xml_part(package, kPresentationPart, doc);
  return {};
}

}  // namespace pelnor::office
