/*
 * Loads one slide part into an editable tree and supplies the helpers that read and change its
 * top-level shapes. Loading refuses a slide without a shape tree, which is what lets sp_tree
 * dereference its lookup unchecked. Shapes are addressed by position among all children of that
 * tree, so an insertion or removal shifts the positions behind it, and indices or element pointers
 * taken earlier must be fetched again. Changes stay in the EditedSlide; nothing here writes them
 * back to the package.
 */
#include "office/slide_context.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include <fmt/core.h>

#include "office/ooxml_names.h"

namespace pelnor::office {

namespace {

std::string qualified(std::string_view prefix, std::string_view local_name) {
  return prefix.empty() ? std::string(local_name) : fmt::format("{}:{}", prefix, local_name);
}

// The schema wants extLst last in the spTree, so new shapes go in ahead of it.
constexpr std::string_view kBeforeExtLst[] = {"extLst"};

}  // namespace

NsPrefixes pptx_ns_prefixes(EditorXmlElement& root) {
  NsPrefixes prefixes;
  prefixes.p = xml_ensure_ns_prefix(root, kPresentationNs, "p");
  prefixes.a = xml_ensure_ns_prefix(root, kDrawingNs, "a");
  prefixes.r = xml_ensure_ns_prefix(root, kRelationshipsNs, "r");
  return prefixes;
}

std::string dml_name(const NsPrefixes& prefixes, std::string_view local_name) {
  return qualified(prefixes.a, local_name);
}

std::string pml_name(const NsPrefixes& prefixes, std::string_view local_name) {
  return qualified(prefixes.p, local_name);
}

EditorXmlElement& EditedSlide::sp_tree() { return *xml_sp_tree(document.root); }

std::size_t EditedSlide::append_shape(EditorXmlElement shape) {
  sp_tree().child_insert(std::move(shape), kBeforeExtLst);
  // The new shape need not be the last child: appended to four children ending in extLst, it lands
  // at index 3 and extLst moves to 4. Hence the rescan instead of children.size() - 1.
  const auto shapes = pptx_top_level_shapes(*this);
  return shapes.empty() ? 0 : shapes.back().index;
}

void EditedSlide::insert_shape_at(std::size_t index, EditorXmlElement shape) {
  auto& children = sp_tree().children;
  const auto at = index < children.size() ? children.begin() + static_cast<std::ptrdiff_t>(index) : children.end();
  children.insert(at, EditorXmlNode{std::move(shape)});
}

EditorXmlElement EditedSlide::remove_shape_at(std::size_t index) {
  auto& children = sp_tree().children;
  // Moved out first, since erase destroys the node. Later children then move down by one, so
  // remove several shapes from the highest index to the lowest.
  EditorXmlElement removed = std::move(*children.at(index).element());
  children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
  return removed;
}

base::Result<EditedSlide> pptx_load_slide_for_edit(const PptxPackage& package, std::string_view part) {
  EditedSlide slide;
  slide.part = std::string(part);
  slide.document = BASE_TRY(pptx_read_xml_part(package, part));
  // This may add xmlns declarations to the root, so the tree can differ from the stored part
  // before any shape is edited.
  slide.prefixes = pptx_ns_prefixes(slide.document.root);
  if (!xml_sp_tree(slide.document.root)) return base::fail(fmt::format("{} has no shape tree (p:cSld/p:spTree).", part));
  return slide;
}

std::vector<TopLevelShape> pptx_top_level_shapes(EditedSlide& slide) {
  std::vector<TopLevelShape> shapes;
  auto& children = slide.sp_tree().children;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (xml_is_shape_tree_member(children[i])) shapes.push_back({i, children[i].element()});
  }
  return shapes;
}

std::uint32_t pptx_next_shape_id(const EditedSlide& slide) {
  std::optional<std::int64_t> largest;
  std::vector<std::uint32_t> ids;
  for (const auto* c_nv_pr : xml_collect_cnvpr(slide.document.root)) {
    const auto id = c_nv_pr->attr_int("id");
    if (!id) continue;
    ids.push_back(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*id)));
    largest = std::max(largest.value_or(*id), *id);
  }
  if (!largest) return 2;
  const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(*largest));
  // Gaps are not reused here: ids 2, 7 and 4 give 8.
  if (low < std::numeric_limits<std::uint32_t>::max()) return low + 1;
  // One more would wrap to 0: take the first gap instead.
  const std::unordered_set<std::uint32_t> used(ids.begin(), ids.end());
  // With ids 2, 3 and 4294967295 this stops at 4.
  std::uint32_t candidate = 2;
  while (used.contains(candidate)) ++candidate;
  return candidate;
}

std::vector<ParagraphSummary> pptx_paragraph_summaries(const EditorXmlElement& text_body) {
  std::vector<ParagraphSummary> summaries;
  for (const auto& node : text_body.children) {
    const auto* p = node.element();
    if (!p || xml_local_name(p->name) != "p") continue;
    ParagraphSummary summary;
    for (const auto& part : p->children) {
      const auto* e = part.element();
      if (!e) continue;
      const std::string_view local = xml_local_name(e->name);
      if (local == "br") {
        summary.text += '\n';
      } else if (local == "r" || local == "fld") {
        if (const auto* t = e->child("t")) summary.text += t->text();
        // The first readable sz wins, even if earlier runs lack one; sz is in hundredths of a
        // point, so 1800 gives 18.
        if (!summary.size) {
          if (const auto* r_pr = e->child("rPr")) {
            if (const auto sz = r_pr->attr_int("sz")) summary.size = static_cast<double>(*sz) / 100;
          }
        }
      }
    }
    if (const auto* p_pr = p->child("pPr")) {
      // A missing, zero or negative lvl leaves level 0.
      if (const auto lvl = p_pr->attr_int("lvl"); lvl && *lvl > 0) {
        summary.level = static_cast<std::uint32_t>(std::min<std::int64_t>(*lvl, std::numeric_limits<std::uint32_t>::max()));
      }
      // With none of these three elements, bullet stays unset, which differs from an explicit
      // "none".
      if (p_pr->child("buNone")) {
        summary.bullet = "none";
      } else if (const auto* bu_char = p_pr->child("buChar")) {
        summary.bullet = bu_char->attr("char");
      } else if (const auto* auto_num = p_pr->child("buAutoNum")) {
        summary.bullet = auto_num->attr("type");
      }
    }
    // Empty paragraphs are kept too, so summary positions match the order of the p elements.
    summaries.push_back(std::move(summary));
  }
  return summaries;
}

}  // namespace pelnor::office
