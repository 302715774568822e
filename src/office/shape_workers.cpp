/*
 * Finds, describes and changes a single top-level shape of an open slide. A shape is addressed by
 * its index among the children of the shape tree: pptx_find_shape turns a reference into that
 * index and the changing functions take it, so an index must be looked up again once shapes have
 * been added, removed or reordered. Descriptions combine the shape's own markup with what it
 * inherits from layout, master and presentation, which are read on first use and cached. Errors
 * come back as messages, sometimes after part of a change is made, so the caller has to discard
 * the edit on failure.
 */
#include "office/shape_workers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>

#include <fmt/core.h>

#include "base/json.h"
#include "base/num.h"
#include "base/text.h"
#include "mcp/shape_role.h"
#include "office/shape_markup.h"
#include "office/slide_lookup.h"
#include "office/text_body.h"

namespace pelnor::office {

namespace {

// The schema fixes the order of children, so each list names the siblings that belong after the
// element being added. A new fill, for instance, has to stand ahead of ln and effectLst.
constexpr std::array<std::string_view, 14> kAfterXfrm = {"custGeom", "prstGeom", "noFill",   "solidFill", "gradFill",
                                                         "blipFill", "pattFill", "grpFill",  "ln",        "effectLst",
                                                         "effectDag", "scene3d", "sp3d",     "extLst"};
constexpr std::array<std::string_view, 6> kAfterFill = {"ln", "effectLst", "effectDag", "scene3d", "sp3d", "extLst"};
constexpr std::array<std::string_view, 5> kAfterLine = {"effectLst", "effectDag", "scene3d", "sp3d", "extLst"};
constexpr std::array<std::string_view, 3> kAfterOff = {"ext", "chOff", "chExt"};
constexpr std::array<std::string_view, 2> kAfterExt = {"chOff", "chExt"};
constexpr std::array<std::string_view, 1> kShapeBeforeExtLst = {"extLst"};

// `index` counts every child node of the tree, not just shapes, and must name an element in the
// tree's present state. An index past the end throws from at().
EditorXmlElement& child_element(EditedSlide& slide, std::size_t index) {
  return *slide.sp_tree().children.at(index).element();
}

const EditorXmlElement* shape_c_nv_pr(const EditorXmlElement& element) {
  const auto* nv = pptx_shape_nv(element);
  return nv ? nv->child("cNvPr") : nullptr;
}

std::optional<std::string> master_of_layout(const PptxPackage& package, std::string_view layout_part) {
  const auto rels = pptx_file::pptx_part_rels(package, layout_part);
  if (!rels) return std::nullopt;
  // A layout names its master through its relationships. The first internal slideMaster
  // relationship is taken, and its target later serves as the part name to read.
  for (const auto& rel : *rels) {
    if (!rel.external && rel_short_type(rel.rel_type) == "slideMaster") return rel.target;
  }
  return std::nullopt;
}

// How the slide renderer sorts placeholder types when it looks up the text a placeholder
// inherits: titles, the body-like types (every unknown name counts as a body), and the rest,
// each of which stands for itself.
enum class TextCategory { title, body, other };

TextCategory text_category(std::string_view type) {
  if (type == "title" || type == "ctrTitle") return TextCategory::title;
  if (type == "dt" || type == "ftr" || type == "sldNum" || type == "hdr" || type == "sldImg") return TextCategory::other;
  return TextCategory::body;
}

// The type the renderer reads a placeholder as: unknown names are bodies.
std::string_view drawn_type(std::string_view type) {
  static constexpr std::array<std::string_view, 16> kKnown = {
      "title", "ctrTitle", "subTitle", "body", "obj", "chart", "tbl", "clipArt",
      "dgm",   "media",    "pic",      "dt",   "ftr", "sldNum", "hdr", "sldImg"};
  return std::find(kKnown.begin(), kKnown.end(), type) != kKnown.end() ? type : std::string_view("body");
}

// Whether a layout placeholder of type `candidate` may stand for a slide placeholder of type `type`.
bool same_category(std::string_view type, std::string_view candidate) {
  const TextCategory category = text_category(type);
  if (category == TextCategory::title) return text_category(candidate) == TextCategory::title;
  // sldImg is classed as other, yet is accepted as a candidate for a body. The reverse does not
  // hold: a slide's sldImg matches only another sldImg.
  if (category == TextCategory::body) return text_category(candidate) == TextCategory::body || candidate == "sldImg";
  return candidate == type;
}

using PlaceholderList = std::vector<std::pair<const EditorXmlElement*, ShapePlaceholder>>;

// Tree order decides between several matches, and a missing idx is passed to `pred` as 0. The
// result points into `listed`, so the list has to outlive it.
template <typename Pred>
const std::pair<const EditorXmlElement*, ShapePlaceholder>* first_listed(const PlaceholderList& listed, Pred pred) {
  for (const auto& entry : listed) {
    if (pred(drawn_type(entry.second.type), entry.second.idx.value_or(0))) return &entry;
  }
  return nullptr;
}

PlaceholderList placeholders_of(const EditorXmlDocument* doc) {
  // A missing document gives an empty list, so the lookups on it find nothing and need no null
  // check of their own.
  const auto* tree = doc ? xml_sp_tree(doc->root) : nullptr;
  return tree ? layout_placeholders(*tree) : PlaceholderList{};
}

// The layout placeholder a slide placeholder takes its text from, found as the renderer finds
// it: by idx within the same category, else by type (and idx), else by category.
const std::pair<const EditorXmlElement*, ShapePlaceholder>* inherited_layout_placeholder(const PlaceholderList& listed,
                                                                                         const ShapePlaceholder& ph) {
  const std::string_view t = drawn_type(ph.type);
  const std::uint32_t i = ph.idx.value_or(0);
  const std::pair<const EditorXmlElement*, ShapePlaceholder>* found = nullptr;
  // Idx 0 means the same as no idx here and skips to the search by type. A chart with idx 13 takes
  // a layout body with idx 13, since both count as bodies, even if a chart with another idx is
  // listed earlier.
  if (i != 0) found = first_listed(listed, [&](std::string_view c, std::uint32_t idx) { return idx == i && same_category(t, c); });
  if (!found && i != 0 && text_category(t) != TextCategory::title)
    found = first_listed(listed, [&](std::string_view c, std::uint32_t idx) { return c == t && idx == i; });
  if (!found) found = first_listed(listed, [&](std::string_view c, std::uint32_t) { return c == t; });
  // Last resort: a ctrTitle takes the layout's title, or a subTitle its body.
  if (!found) found = first_listed(listed, [&](std::string_view c, std::uint32_t) { return same_category(t, c); });
  return found;
}

// The master placeholder of the type the renderer asks the master for.
const EditorXmlElement* inherited_master_placeholder(const PlaceholderList& listed, std::string_view type) {
  const std::string_view t = drawn_type(type);
  const TextCategory category = text_category(t);
  // Every body-like type asks for "body" and both titles ask for "title": a chart looks for the
  // master's body, while a dt looks for a dt.
  const std::string_view wanted =
      category == TextCategory::title ? "title" : (category == TextCategory::body || t == "sldImg") ? "body" : t;
  const auto* found = first_listed(listed, [&](std::string_view c, std::uint32_t) { return c == wanted; });
  return found ? found->first : nullptr;
}

std::optional<double> size_of_run_props(const EditorXmlElement* r_pr) {
  const auto sz = r_pr ? r_pr->attr_int("sz") : std::nullopt;
  if (!sz) return std::nullopt;
  return static_cast<double>(*sz) / 100;
}

// defRPr sz of outline level `level` (0-based) of a list style: lstStyle, a master text style
// or the presentation's default text style.
std::optional<double> list_style_size(const EditorXmlElement* list_style, std::uint32_t level) {
  if (!list_style) return std::nullopt;
  // The elements are named from 1 to 9, so level 0 reads lvl1pPr, level 8 reads lvl9pPr, and
  // anything deeper also reads lvl9pPr.
  const auto* lvl = list_style->child(fmt::format("lvl{}pPr", std::min<std::uint32_t>(level, 8) + 1));
  return size_of_run_props(lvl ? lvl->child("defRPr") : nullptr);
}

// Null at any missing step. The size chain stores such nulls as they are, and list_style_size
// passes over them.
const EditorXmlElement* shape_list_style(const EditorXmlElement* element) {
  const auto* shape = element ? pptx_unwrap_alternate_content(*element) : nullptr;
  const auto* tx_body = shape ? shape->child("txBody") : nullptr;
  return tx_body ? tx_body->child("lstStyle") : nullptr;
}

// Where the text of one shape inherits its size from, nearest first, as the renderer walks it:
// the shape's own list style, its layout and master placeholders', the master's text style of
// the placeholder's kind (title, body or other; the presentation's default text style for a
// shape that is no placeholder), then the presentation's default text style.
struct SizeChain {
  // These point into the shape's text body and the cached documents, so a chain must not be kept
  // after either changes or goes away.
  std::vector<const EditorXmlElement*> styles;

  // The same level is asked of each style in turn, so a near style that sizes only level 0 does
  // not hide a farther one that sizes level 1.
  std::optional<double> at(std::uint32_t level) const {
    for (const auto* style : styles) {
      if (const auto size = list_style_size(style, level)) return size;
    }
    return std::nullopt;
  }
};

// Drawn when nothing in the chain gives a size.
constexpr double kBuiltInSizePt = 18;

// If the shape's lstStyle has no size, the layout placeholder gives 2000 and the master's
// bodyStyle 2800, the text is 20 pt, because the layout comes first. A shape that is no
// placeholder goes straight from its own list style to the presentation's default.
SizeChain size_chain(const EditorXmlElement* tx_body, const std::optional<ShapePlaceholder>& placeholder,
                     SlideLayoutParts& parts) {
  SizeChain chain;
  chain.styles.push_back(tx_body ? tx_body->child("lstStyle") : nullptr);
  const auto* master = parts.master();
  if (placeholder) {
    // `own` may come to view a string held in `layout_listed`, so that list must stay alive until
    // the master lookup is done.
    std::string_view own = placeholder->type;
    const PlaceholderList layout_listed = placeholders_of(parts.layout());
    if (const auto* layout = inherited_layout_placeholder(layout_listed, *placeholder)) {
      chain.styles.push_back(shape_list_style(layout->first));
      own = layout->second.type;
    }
    const PlaceholderList master_listed = placeholders_of(master);
    chain.styles.push_back(shape_list_style(inherited_master_placeholder(master_listed, own)));
    const auto* styles = master ? master->root.child("txStyles") : nullptr;
    if (styles) {
      // The master's text style follows the slide placeholder's own type, not the type of the
      // layout placeholder it matched.
      const TextCategory category = text_category(drawn_type(placeholder->type));
      chain.styles.push_back(styles->child(category == TextCategory::title  ? "titleStyle"
                                           : category == TextCategory::body ? "bodyStyle"
                                                                            : "otherStyle"));
    }
  }
  if (const auto* presentation = parts.presentation()) chain.styles.push_back(presentation->root.child("defaultTextStyle"));
  return chain;
}

// The shape's spPr xfrm, made when missing.
EditorXmlElement& ensure_xfrm(EditorXmlElement& properties, const NsPrefixes& prefixes) {
  return properties.child_ensure(dml_name(prefixes, "xfrm"), kAfterXfrm);
}

}  // namespace

std::string pptx_shape_name(const EditorXmlElement& element) {
  const auto* c_nv_pr = shape_c_nv_pr(element);
  return c_nv_pr ? c_nv_pr->attr("name").value_or("") : "";
}

// The return after the switch serves a value outside the enumerators.
std::string_view z_order_word(slides::ZOrderTarget to) {
  switch (to) {
    case slides::ZOrderTarget::front: return "front";
    case slides::ZOrderTarget::back: return "back";
    case slides::ZOrderTarget::forward: return "forward";
    case slides::ZOrderTarget::backward: return "backward";
  }
  return "front";
}

// The result is a position among the tree's children, as child_element expects, not a position in
// the list of shapes. A numeric reference is compared with ids only and never falls back to names.
base::Result<std::size_t> pptx_find_shape(EditedSlide& slide, const ShapeRef& ref) {
  const auto shapes = pptx_top_level_shapes(slide);
  if (const auto* id = std::get_if<std::uint32_t>(&ref)) {
    for (const auto& shape : shapes) {
      const auto own = pptx_shape_id(*shape.element);
      // Cut to 32 bits the same way as in pptx_shape_facts, so an id reported there finds its
      // shape again.
      if (own && static_cast<std::uint32_t>(static_cast<std::uint64_t>(*own)) == *id) return shape.index;
    }
    return base::fail(fmt::format("this slide has no top-level shape with id {}; inspect_presentation lists them.", *id));
  }
  const std::string& text = std::get<std::string>(ref);
  // Exact names go through the whole slide before case is ignored: with shapes named "title" and
  // "Title" in that order, "Title" finds the second. Names also come before roles, so a shape
  // whose name equals a role word hides the placeholder with that role.
  for (const auto& shape : shapes) {
    if (pptx_shape_name(*shape.element) == text) return shape.index;
  }
  for (const auto& shape : shapes) {
    if (base::equals_ignore_ascii_case(pptx_shape_name(*shape.element), text)) return shape.index;
  }
  const auto types = mcp::placeholder_types_for_role(ref);
  if (!types.empty()) {
    // The first shape in tree order with any of the role's types wins; the order of `types` gives
    // no preference.
    for (const auto& shape : shapes) {
      const auto ph = pptx_shape_placeholder(*shape.element);
      if (!ph) continue;
      for (const auto type : types) {
        if (ph->type == type) return shape.index;
      }
    }
  }
  return base::fail(
      fmt::format("this slide has no top-level shape with name \"{}\"; inspect_presentation lists them.", text));
}

const EditorXmlDocument* DeckSharedParts::presentation() {
  // The flag is set before the read, so a presentation part that can't be read is tried once and
  // gives null from then on.
  if (!std::exchange(presentation_read_, true)) {
    if (auto doc = pptx_read_xml_part(package_, "ppt/presentation.xml")) presentation_ = std::move(*doc);
  }
  return presentation_ ? &*presentation_ : nullptr;
}

const EditorXmlDocument* DeckSharedParts::part(const std::string& name) {
  // The entry is made before the read and stays empty if that fails, so a failure is remembered
  // too. A part changed after its first read would still be served in its old state, which is why
  // the cache must not outlive edits to these parts.
  auto [at, added] = parts_.try_emplace(name);
  if (added) {
    if (auto doc = pptx_read_xml_part(package_, name)) at->second = std::move(*doc);
  }
  return at->second ? &*at->second : nullptr;
}

const std::optional<std::string>& DeckSharedParts::layout_master(const std::string& layout_part) {
  // A layout without a master is cached as well, as an empty value.
  auto [at, added] = masters_.try_emplace(layout_part);
  if (added) at->second = master_of_layout(package_, layout_part);
  return at->second;
}

SlideLayoutParts::SlideLayoutParts(const PptxPackage& package, std::string_view slide_part, DeckSharedParts* shared)
    : shared_(shared), slide_part_(slide_part) {
  // Without a shared cache, the object makes its own and shared_ points inside the object itself,
  // so it has to stay where it was constructed.
  if (!shared_) shared_ = &own_.emplace(package);
}

// The master is reachable only through the layout, so a slide without a layout has neither. The
// flag is set first so that a fruitless search is not repeated.
void SlideLayoutParts::find_parts() {
  if (found_) return;
  found_ = true;
  layout_part_ = pptx_slide_layout(shared_->package(), slide_part_);
  if (layout_part_) master_part_ = shared_->layout_master(*layout_part_);
}

const EditorXmlDocument* SlideLayoutParts::layout() {
  find_parts();
  return layout_part_ ? shared_->part(*layout_part_) : nullptr;
}

const EditorXmlDocument* SlideLayoutParts::presentation() { return shared_->presentation(); }

const EditorXmlDocument* SlideLayoutParts::master() {
  find_parts();
  return master_part_ ? shared_->part(*master_part_) : nullptr;
}

// Pass the same `parts` when describing several shapes of one slide; with null, a temporary one is
// made and the layout, master and presentation are read anew for each call that needs them.
ShapeFacts pptx_shape_facts(const EditedSlide& slide, const PptxPackage& package, const EditorXmlElement& element,
                            SlideLayoutParts* parts) {
  std::optional<SlideLayoutParts> own;
  if (!parts) parts = &own.emplace(package, slide.part);
  ShapeFacts facts;
  auto kind = pptx_shape_kind(element);
  facts.kind = std::move(kind.kind);
  facts.geometry = std::move(kind.geometry);
  facts.placeholder = pptx_shape_placeholder(element);
  if (const auto id = pptx_shape_id(element)) facts.shape_id = static_cast<std::uint32_t>(static_cast<std::uint64_t>(*id));
  if (const auto* c_nv_pr = shape_c_nv_pr(element)) {
    facts.name = c_nv_pr->attr("name").value_or("");
    facts.description = c_nv_pr->attr("descr").value_or("");
  }
  const auto* xfrm = pptx_shape_xfrm(element);
  if (xfrm) facts.frame = pptx_read_xfrm_frame(*xfrm);

  // Only placeholders inherit a frame. Any other shape without a readable xfrm is left without
  // one.
  if (!facts.frame && facts.placeholder) {
    // The frame the renderer places the shape in: its layout placeholder's, else its master
    // placeholder's, each found as for the text.
    const auto frame_of = [](const EditorXmlElement* holder) -> std::optional<ShapeFrame> {
      const auto* holder_xfrm = holder ? pptx_shape_xfrm(*holder) : nullptr;
      return holder_xfrm ? pptx_read_xfrm_frame(*holder_xfrm) : std::nullopt;
    };
    std::string_view own = facts.placeholder->type;
    const PlaceholderList layout_listed = placeholders_of(parts->layout());
    if (const auto* layout = inherited_layout_placeholder(layout_listed, *facts.placeholder)) {
      facts.frame = frame_of(layout->first);
      own = layout->second.type;
    }
    // Also reached when a layout placeholder was found but carries no frame. The temporary list
    // may die after this statement, because the pointer handed to frame_of leads to an element of
    // the document, not into the list.
    if (!facts.frame) facts.frame = frame_of(inherited_master_placeholder(placeholders_of(parts->master()), own));
    // Also true when the frame came from the master.
    facts.frame_from_layout = facts.frame.has_value();
  }

  const auto* shape = pptx_unwrap_alternate_content(element);
  const auto* tx_body = shape ? shape->child("txBody") : nullptr;
  if (tx_body) facts.paragraphs = pptx_paragraph_summaries(*tx_body);
  // A placeholder without a text body still gets a default size, the one its text would have if it
  // were filled. Other shapes without a text body leave the field unset.
  if (tx_body || facts.placeholder) {
    const SizeChain chain = size_chain(tx_body, facts.placeholder, *parts);
    facts.default_size_pt = chain.at(0).value_or(kBuiltInSizePt);
    // Each paragraph's size as drawn: the largest of its runs holding more than blanks, each at
    // its own size, else the paragraph's default run size, else what its outline level inherits
    // (a paragraph without such runs has the size it would give its text).
    std::span<const EditorXmlNode> nodes;
    if (tx_body) nodes = tx_body->children;
    std::size_t i = 0;
    for (const auto& node : nodes) {
      const auto* p = node.element();
      // `i` moves only on p elements, so bodyPr and lstStyle use up no summary and the two
      // sequences stay in step. The bound guards against more paragraphs than summaries.
      if (!p || xml_local_name(p->name) != "p" || i >= facts.paragraphs.size()) continue;
      ParagraphSummary& summary = facts.paragraphs[i++];
      const auto* p_pr = p->child("pPr");
      const double inherited = size_of_run_props(p_pr ? p_pr->child("defRPr") : nullptr)
                                   .value_or(chain.at(summary.level).value_or(kBuiltInSizePt));
      std::optional<double> largest;
      for (const auto& part : p->children) {
        const auto* run = part.element();
        if (!run) continue;
        const std::string_view local = xml_local_name(run->name);
        const auto* t = local == "r" || local == "fld" ? run->child("t") : nullptr;
        // Suppose the inherited size is 18: a run "Hi" at 1200, a blank run at 2400 and a word
        // without sz give 18. The blank run is ignored, and the unsized word at 18 beats the 12 of
        // "Hi".
        if (!t || base::trim(t->text()).empty()) continue;
        const double size = size_of_run_props(run->child("rPr")).value_or(inherited);
        if (!largest || size > *largest) largest = size;
      }
      summary.size = largest.value_or(inherited);
    }
  }
  if (xfrm) {
    // rot is in 60000ths of a degree: 5400000 is 90.
    if (const auto rot = xfrm->attr_int("rot")) facts.rotation = static_cast<double>(*rot) / 60000.0;
  }
  // Only direct members count, so a nested group adds one. The element's own name is tested, so a
  // group inside AlternateContent keeps the count at its default.
  if (xml_local_name(element.name) == "grpSp") {
    for (const auto& node : element.children) {
      if (xml_is_shape_tree_member(node)) ++facts.children;
    }
  }
  return facts;
}

ShapeFacts pptx_shape_facts_at(EditedSlide& slide, const PptxPackage& package, std::size_t index,
                               SlideLayoutParts* parts) {
  return pptx_shape_facts(slide, package, child_element(slide, index), parts);
}

base::Status pptx_rotate_shape(EditedSlide& slide, std::size_t index, double degrees) {
  EditorXmlElement& element = child_element(slide, index);
  const std::string_view local = xml_local_name(element.name);
  // Tests the element's own name, so groups, graphic frames and anything wrapped in
  // AlternateContent are refused.
  if (local != "sp" && local != "pic" && local != "cxnSp") {
    return base::fail("only shapes, pictures and connectors can be rotated.");
  }
  EditorXmlElement* sp_pr = element.child("spPr");
  if (!sp_pr) return base::fail("no p:spPr");
  // A placeholder that inherits its frame may gain an xfrm holding nothing but rot.
  // pptx_read_xfrm_frame finds no ext in it, so pptx_shape_facts goes on using the inherited
  // frame.
  EditorXmlElement& xfrm = ensure_xfrm(*sp_pr, slide.prefixes);
  // fmod keeps the sign, so negative angles are lifted by a full turn: -90 becomes 270 and is
  // stored as 16200000, while 450 becomes 90. An infinite angle gives NaN, which the last test
  // turns into 0.
  double d = std::fmod(degrees, 360.0);
  if (d < 0) d += 360.0;
  if (std::isnan(d)) d = 0;
  const auto rot = base::saturating_cast<std::int64_t>(std::round(d * 60000.0));
  // An absent rot already means no rotation, so the attribute is dropped instead of written as 0.
  if (rot == 0) {
    xfrm.remove_attr("rot");
  } else {
    xfrm.set_attr("rot", base::format_i64(rot));
  }
  return {};
}

// Later shapes in the tree are drawn over earlier ones, so front is the last place. `i` and `t`
// are places among the shapes, while `index` and `at` are positions among all children; the two
// must not be mixed.
base::Status pptx_z_order_shape(EditedSlide& slide, std::size_t index, slides::ZOrderTarget to) {
  const auto shapes = pptx_top_level_shapes(slide);
  std::size_t i = shapes.size();
  for (std::size_t k = 0; k < shapes.size(); ++k) {
    if (shapes[k].index == index) i = k;
  }
  if (i == shapes.size()) return base::fail("not a shape");
  const std::size_t n = shapes.size();
  std::size_t t = i;
  switch (to) {
    case slides::ZOrderTarget::front: t = n - 1; break;
    case slides::ZOrderTarget::back: t = 0; break;
    case slides::ZOrderTarget::forward: t = std::min(i + 1, n - 1); break;
    case slides::ZOrderTarget::backward: t = i == 0 ? 0 : i - 1; break;
  }
  // A shape already where it should be is a success without any change. Past this point there are
  // at least two shapes, so `remaining` is never empty.
  if (t == i) return {};
  EditorXmlElement moved = slide.remove_shape_at(index);
  const auto remaining = pptx_top_level_shapes(slide);
  std::size_t at = 0;
  if (t < n - 1) {
    // Taking the shape out shifts everything behind it down by one. With A, B, C, D at children 2
    // to 5, B forward has i = 1 and t = 2; C is now remaining[1] at child 3, so B goes in at 4,
    // giving A, C, B, D. Moving C backward has t = 1; B is remaining[1] at child 3, and C goes in
    // at 3, ahead of it.
    at = i < t ? remaining[t - 1].index + 1 : remaining[t].index;
  } else {
    // Goes right after the last shape, not at the end of the children, since an extLst may close
    // the tree and has to stay last.
    at = remaining.back().index + 1;
  }
  slide.insert_shape_at(at, std::move(moved));
  return {};
}

// A null `fill` or `line` leaves that side as it is. Groups and graphic frames have no spPr and
// are refused.
base::Status pptx_set_fill(EditedSlide& slide, std::size_t index, const base::json::Json* fill,
                           const base::json::Json* line) {
  EditorXmlElement& element = child_element(slide, index);
  EditorXmlElement* sp_pr = element.child("spPr");
  if (!sp_pr) return base::fail("this shape has no fill (no p:spPr).");
  const std::string& a = slide.prefixes.a;
  if (fill) {
    auto fill_element = pptx_fill_from_color(*fill, a, "fill");
    if (!fill_element) return base::fail(std::move(fill_element.error()));
    // The schema allows one fill, of any kind, so all six are cleared before the new one goes in.
    // The colour was parsed before this, so a bad one leaves the old fill standing. A picture's
    // image is not touched: its blipFill is a child of pic, outside spPr.
    for (std::string_view old : {"noFill", "solidFill", "gradFill", "blipFill", "pattFill", "grpFill"}) {
      sp_pr->remove_children_named(old);
    }
    sp_pr->child_insert(std::move(*fill_element), kAfterFill);
  }
  if (line) {
    // Built from nothing, so it holds only what `line` gives: a width alone produces an ln without
    // a fill child.
    EditorXmlElement ln(dml_name(slide.prefixes, "ln"));
    if (line->is_object()) {
      if (const auto width = line->find("width"); width != line->end()) {
        if (!width->is_number()) return base::fail("line.width must be points");
        // Points become EMU at 12700 each: 1.5 pt is written as 19050.
        ln.set_attr("w", base::format_i64(base::saturating_cast<std::int64_t>(std::round(width->get<double>() * 12700.0))));
      }
      if (const auto color = line->find("color"); color != line->end()) {
        auto color_fill = pptx_fill_from_color(*color, a, "line.color");
        if (!color_fill) return base::fail(std::move(color_fill.error()));
        ln.children.push_back(EditorXmlNode{std::move(*color_fill)});
      }
    } else {
      // Anything but an object is taken as the colour itself, with no width set.
      auto color_fill = pptx_fill_from_color(*line, a, "line");
      if (!color_fill) return base::fail(std::move(color_fill.error()));
      ln.children.push_back(EditorXmlNode{std::move(*color_fill)});
    }
    sp_pr->child_set(std::move(ln), kAfterLine);
  }
  return {};
}

base::Status pptx_rename_shape(EditedSlide& slide, std::size_t index, const std::optional<std::string>& name,
                               const std::optional<std::string>& description) {
  EditorXmlElement& element = child_element(slide, index);
  EditorXmlElement* nv = nullptr;
  // Looks at the element itself without unwrapping. For a shape in AlternateContent the first
  // child is a Choice, which fails the prefix test, so the rename is refused.
  for (auto& node : element.children) {
    if (auto* e = node.element()) {
      nv = e;
      break;
    }
  }
  if (!nv || !xml_local_name(nv->name).starts_with("nv")) return base::fail("the shape has no properties");
  EditorXmlElement* c_nv_pr = nv->child("cNvPr");
  if (!c_nv_pr) return base::fail("the shape has no p:cNvPr");
  // A missing optional keeps the present value, while an empty string is written as given.
  if (name) c_nv_pr->set_attr("name", *name);
  if (description) c_nv_pr->set_attr("descr", *description);
  return {};
}

base::Status pptx_set_shape_text(EditedSlide& slide, std::size_t index, const mcp::TextArgs& text) {
  EditorXmlElement& element = child_element(slide, index);
  if (xml_local_name(element.name) != "sp") {
    return base::fail(fmt::format("only text boxes, shapes and placeholders hold text; this is a {}.",
                                  pptx_shape_kind(element).kind));
  }
  const bool is_placeholder = pptx_shape_placeholder(element).has_value();
  EditorXmlElement* body = element.child("txBody");
  // In an sp only extLst may follow txBody, so that is the one sibling the new body must precede.
  if (!body) body = &element.child_insert(EditorXmlElement(pml_name(slide.prefixes, "txBody")), kShapeBeforeExtLst);
  return pptx_write_text_body(*body, text, is_placeholder, slide.prefixes);
}

base::Status pptx_move_shape(EditedSlide& slide, std::size_t index, const ShapeFrame& frame) {
  EditorXmlElement& element = child_element(slide, index);
  const std::string_view local = xml_local_name(element.name);
  EditorXmlElement* xfrm = nullptr;
  // pptx_shape_facts can report a frame for such a shape, because reading unwraps it; changing it
  // is refused here.
  if (local == "AlternateContent") {
    return base::fail(
        "this shape is wrapped in mc:AlternateContent (an add-in or newer object); moving it is not supported.");
  }
  if (local == "sp" || local == "pic" || local == "cxnSp") {
    EditorXmlElement* sp_pr = element.child("spPr");
    if (!sp_pr) return base::fail("the shape has no p:spPr");
    // For a placeholder that had no xfrm, this ends the inheritance: from now on the slide holds
    // its frame, and changes to the layout's frame no longer reach it.
    xfrm = &ensure_xfrm(*sp_pr, slide.prefixes);
  } else if (local == "grpSp") {
    EditorXmlElement* grp_sp_pr = element.child("grpSpPr");
    if (!grp_sp_pr) return base::fail("the group has no p:grpSpPr");
    // Only off and ext are written below; chOff and chExt keep their values, so the members scale
    // with the group. An ext twice as wide as chExt draws them at double width.
    xfrm = &ensure_xfrm(*grp_sp_pr, slide.prefixes);
  } else if (local == "graphicFrame") {
    // Unlike the other kinds, a graphicFrame keeps its xfrm as a direct child, and a missing one
    // is an error here, not created.
    xfrm = element.child("xfrm");
    if (!xfrm) return base::fail("the frame has no p:xfrm");
  } else {
    return base::fail(fmt::format("a {} cannot be moved.", local));
  }
  // off has to stand before ext, and both before a group's chOff and chExt; the two lists keep
  // that order when either is new.
  EditorXmlElement& off = xfrm->child_ensure(dml_name(slide.prefixes, "off"), kAfterOff);
  off.set_attr("x", base::format_i64(frame.x));
  off.set_attr("y", base::format_i64(frame.y));
  EditorXmlElement& ext = xfrm->child_ensure(dml_name(slide.prefixes, "ext"), kAfterExt);
  // Extents can't be negative in the schema, so a width of -5 is stored as 0. Offsets are left
  // alone, since a shape may start left of or above the slide.
  ext.set_attr("cx", base::format_i64(std::max<std::int64_t>(frame.cx, 0)));
  ext.set_attr("cy", base::format_i64(std::max<std::int64_t>(frame.cy, 0)));
  return {};
}

}  // namespace pelnor::office
