/*
 * Turns the children of a PPTX shape tree into model::Shape records. pptx_read_shape_tree picks a
 * reader by element name; the readers take id, name, locks and placeholder data from
 * pptx_read_nv_props, then add frame, geometry, fill, style, text or media, and groups recurse
 * back into the tree reader. ShapeTreeState runs through every step and holds the ids in use, the
 * map from written to final ids and the shape count. Connector ends keep the written ids until the
 * outermost call has read the whole tree, and pptx_remap_connector_links then translates them in
 * one pass.
 */
#include "slide-editor/pptx/read/shapes/shape_tree.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/log.h"
#include "base/num.h"
#include "base/text.h"
#include "slide-editor/geom/preset/catalogue.h"
#include "slide-editor/model/vocabulary.h"
#include "slide-editor/pptx/kept_xml.h"
#include "slide-editor/pptx/media_intern.h"
#include "slide-editor/pptx/read/markup.h"
#include "slide-editor/pptx/dml_color.h"
#include "slide-editor/pptx/dml_fill.h"
#include "slide-editor/pptx/dml_outline.h"
#include "slide-editor/pptx/dml_run.h"
#include "slide-editor/pptx/dml_text.h"
#include "slide-editor/pptx/read/shapes/custom_geometry.h"
#include "slide-editor/pptx/shape_lists.h"
#include "slide-editor/pptx/read/tags.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

constexpr std::string_view kShapeTreeTag = "quarvelin_pptx::read::shapes";
// Exclusive upper bound for ids taken over from the file. A written id of 1,073,741,824 or more is
// replaced by a fresh one in pptx_read_nv_props.
constexpr uint32_t kShapeTreeKeepBelow = 1u << 30;
// Serves twice: as the number of gd elements looked at and as the highest n accepted in "adj<n>",
// so the value vector can't be grown past 16 entries by a large guide number.
constexpr unsigned kMaxAdjustGuides = 16;
constexpr uint32_t kMaxStyleIndex = 1'003;

// The children of a shape tree that the tree reader below turns into shapes.
bool is_tree_shape_name(std::string_view name) {
  // Just sizes the vector in pptx_read_shape_tree. A name missing here costs a reallocation there,
  // not a shape, since the branches of the reading loop decide what is imported. Keep the two
  // lists in step.
  return name == "sp" || name == "pic" || name == "cxnSp" || name == "grpSp" || name == "graphicFrame" ||
         name == "contentPart" || name == "AlternateContent";
}

// A fresh id: the next value of the package counter that this tree does not use yet (the
// saturated counter is accepted as it is).
uint32_t fresh_id(ReadContext& ctx, ShapeTreeState& state) {
  for (;;) {
    const uint32_t id = ctx.take_id();
    // Accepting UINT32_MAX even when it is in use ends the loop once the counter can't advance;
    // otherwise a saturated counter would spin here forever. From that point on several shapes may
    // share this id.
    if (id == UINT32_MAX || !state.used_ids.contains(id)) {
      state.used_ids.insert(id);
      return id;
    }
  }
}


// Any result other than kTrue counts as false, so callers need no separate case for an attribute
// that gives no clear yes.
bool attr_true(const PptxXmlElement& e, std::string_view name) { return pptx_xml_attr_bool(e, name) == kTrue; }

// Locked only when every attribute of the element's lock list reads as true.
bool locks_all(const PptxXmlElement& locks) {
  for (std::string_view name : model::lock_attributes_for(pptx_xml_local_name(locks))) {
    if (!attr_true(locks, name)) return false;
  }
  return true;
}

// Depth-first search in document order that tests the descendants of e but not e itself. The depth
// limit bounds the recursion on deeply nested input; a match below it is treated as absent.
const PptxXmlElement* find_descendant(const PptxXmlElement& e, std::string_view name, unsigned depth) {
  if (depth > 256) return nullptr;
  for (const PptxXmlNode& n : e.children) {
    const PptxXmlElement* c = n.element();
    if (!c) continue;
    if (pptx_xml_is_named(*c, name)) return c;
    if (const PptxXmlElement* found = find_descendant(*c, name, depth + 1)) return found;
  }
  return nullptr;
}

model::Placeholder read_placeholder(const PptxXmlElement& ph) {
  model::Placeholder p;
  const auto type = pptx_xml_attr(ph, "type");
  // A ph element without a type attribute is an object placeholder, while a type that is present
  // goes through the parser whatever its text.
  p.kind = type ? model::placeholder_type_parse(*type) : model::PlaceholderType::kObj;
  if (const auto idx = pptx_xml_attr_i64(ph, "idx")) p.idx = clamp_u32(*idx);
  if (const auto sz = pptx_xml_attr(ph, "sz")) p.size = std::string(*sz);
  p.vertical = pptx_xml_attr(ph, "orient") == "vert";
  p.has_custom_prompt = attr_true(ph, "hasCustomPrompt");
  return p;
}

// Reads one end of a connector. Without a numeric id there is no link at all, whereas a missing
// idx means site 0. The id is still the one written in the file, clamped the same way as in
// pptx_read_nv_props so that it matches the keys of id_map.
std::optional<model::ConnectionRef> read_link(const PptxXmlElement* e) {
  if (!e) return std::nullopt;
  const auto id = pptx_xml_attr_i64(*e, "id");
  if (!id) return std::nullopt;
  model::ConnectionRef ref;
  ref.shape_id = clamp_u32(*id);
  ref.site = clamp_u32(pptx_xml_attr_i64(*e, "idx").value_or(0));
  return ref;
}

// The adjust values of a prstGeom: the catalogue defaults with the avLst's valid
// "adj<n>" = "val <number>" entries in place (at most 16 looked at); empty when
// none is valid, so that the defaults apply later.
std::vector<double> read_adjust_overrides(const PptxXmlElement& prst, std::string_view preset) {
  const PptxXmlElement* av = pptx_xml_child(prst, "avLst");
  if (!av) return {};
  std::vector<double> values;
  // Starting from the defaults keeps the guides that the file doesn't mention. With defaults {a,
  // b} and one entry "adj2" = "val 30000" the result is {a, 30000}. A preset the catalogue doesn't
  // know starts empty, and the same entry gives {0, 30000}.
  if (const geom::PresetShapeInfo* row = geom::preset_catalogue_find(preset)) {
    const auto defaults = row->defaults.span();
    values.assign(defaults.begin(), defaults.end());
  }
  bool any = false;
  unsigned looked = 0;
  for (const PptxXmlNode& n : av->children) {
    const PptxXmlElement* gd = n.element();
    if (!gd || !pptx_xml_is_named(*gd, "gd")) continue;
    // Counts every gd, including those rejected further down, so the 17th ends the loop even if
    // none before it was valid.
    if (++looked > kMaxAdjustGuides) break;
    std::string_view name = pptx_xml_attr(*gd, "name").value_or("");
    if (!name.starts_with("adj")) continue;
    name.remove_prefix(3);
    // A bare "adj" keeps index 0 and so names the same slot as "adj1"; if both occur, the later
    // one wins.
    size_t index = 0;
    if (!name.empty()) {
      // One leading plus is tolerated: "adj+3" gives index 2. The digit test then rejects a second
      // sign or other characters, and the range check rejects 0 and anything above 16 before 1 is
      // subtracted.
      if (name.starts_with('+')) name.remove_prefix(1);
      const bool digits = !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
      const auto number = digits ? base::parse_u64(name) : std::nullopt;
      if (!number || *number < 1 || *number > kMaxAdjustGuides) continue;
      index = static_cast<size_t>(*number - 1);
    }
    std::string_view fmla = base::trim(pptx_xml_attr(*gd, "fmla").value_or(""));
    // Only constant guides are taken: "val 25000" yields 25000, while a formula with another
    // operator is skipped and leaves the value in that slot unchanged.
    if (!fmla.starts_with("val")) continue;
    const auto v = base::parse_decimal_f64(base::trim(fmla.substr(3)));
    if (!v || !std::isfinite(*v)) continue;
    if (values.size() <= index) values.resize(index + 1, 0.0);
    values[index] = *v;
    any = true;
  }
  if (!any) values.clear();
  return values;
}

model::Shape read_plain(ReadContext& ctx, const PartContext& part, ShapeTreeState& state, const PptxXmlElement& sp) {
  model::Shape shape = pptx_read_nv_props(ctx, part, state, pptx_xml_child(sp, "nvSpPr"));
  const PptxXmlElement* sp_pr = pptx_xml_child(sp, "spPr");
  if (sp_pr) pptx_read_shape_props(ctx, part, shape, *sp_pr);
  // A placeholder that states no geometry of its own gets an empty CustomGeometry in place of the
  // one from shape_new_default. This marks the difference from a placeholder that does name a
  // shape, so a later step must not read the empty path list as a drawn outline.
  if (shape.placeholder && (!sp_pr || (!pptx_xml_child(*sp_pr, "prstGeom") && !pptx_xml_child(*sp_pr, "custGeom")))) {
    shape.geometry = model::CustomGeometry{};
  }
  // Has to follow pptx_read_shape_props: useBgFill replaces a fill read from spPr, and in the
  // other order the spPr fill would win.
  if (attr_true(sp, "useBgFill")) shape.fill = model::Fill(model::SlideBackgroundFill{});
  if (const PptxXmlElement* style = pptx_xml_child(sp, "style")) shape.style = pptx_read_shape_style(*style);
  if (const PptxXmlElement* tx = pptx_xml_child(sp, "txBody")) shape.text = dml_read_text_body(ctx, part, *tx);
  return shape;
}

// Reads the group's own id before its children, so on a clash between the two the group keeps the
// written id and the child is renumbered. The depth passed on grows by one per group, which is
// what the nesting limit in pptx_read_shape_tree checks.
model::Shape read_group(ReadContext& ctx, const PartContext& part, ShapeTreeState& state, const PptxXmlElement& grp,
                        unsigned depth) {
  model::Shape shape = pptx_read_nv_props(ctx, part, state, pptx_xml_child(grp, "nvGrpSpPr"));
  model::GroupShape group;
  std::optional<model::Xfrm> child;
  if (const PptxXmlElement* pr = pptx_xml_child(grp, "grpSpPr")) {
    if (const PptxXmlElement* xfrm = pptx_xml_child(*pr, "xfrm")) {
      DmlFrame frame = dml_read_xfrm(*xfrm);
      shape.frame = frame.xfrm;
      child = frame.child_frame;
    }
    // Assigned without a test, unlike the fill in pptx_read_shape_props: a group with no fill
    // result drops whatever fill the default shape came with.
    shape.fill = dml_read_fill_in(ctx, part, *pr);
    if (const PptxXmlElement* fx = pptx_xml_child(*pr, "effectLst")) shape.effects = dml_read_effects(*fx);
  }
  group.children = pptx_read_shape_tree(ctx, part, state, grp, depth + 1);
  // The child frame is the coordinate space the children are placed in. When the file gives none,
  // the group's own frame is used, so children are neither shifted nor scaled; with no frame at
  // all it is a default Xfrm. Rotation and flips are zeroed here because they belong to the
  // group's outer frame.
  if (child) {
    group.child_frame = model::Xfrm{child->x, child->y, child->cx, child->cy, 0, false, false};
  } else if (shape.frame) {
    group.child_frame = model::Xfrm{shape.frame->x, shape.frame->y, shape.frame->cx, shape.frame->cy, 0, false, false};
  } else {
    group.child_frame = model::Xfrm{};
  }
  shape.kind = std::move(group);
  return shape;
}

}  // namespace

// Common first step of the shape readers here: settles the id, then copies the non-visual
// properties. It claims an id even when nv is null, so call it once per shape and only when the
// shape will be kept.
model::Shape pptx_read_nv_props(ReadContext& ctx, const PartContext& part, ShapeTreeState& state,
                                const PptxXmlElement* nv) {
  const PptxXmlElement* c_nv_pr = nv ? pptx_xml_child(*nv, "cNvPr") : nullptr;
  const std::optional<int64_t> written = c_nv_pr ? pptx_xml_attr_i64(*c_nv_pr, "id") : std::nullopt;
  uint32_t id = 0;
  if (!written) {
    id = fresh_id(ctx, state);
  } else {
    const uint32_t old = clamp_u32(*written);
    // A written id survives if it lies from 2 up to the limit and no earlier shape holds it. Two
    // shapes written as 7: the first keeps 7 and maps 7 to 7, the second gets a fresh id, say 42.
    // A fresh id may also have taken a number that a later shape has written; that shape is then
    // renumbered and its map entry records the move.
    if (!state.renumber_all && old >= 2 && old < kShapeTreeKeepBelow && !state.used_ids.contains(old)) {
      state.used_ids.insert(old);
      state.id_map[old] = old;
      id = old;
    } else {
      id = fresh_id(ctx, state);
      // try_emplace leaves an existing entry alone, so with duplicate written ids a connector
      // stays attached to the first shape that used the id. Plain assignment would move it to the
      // last one.
      state.id_map.try_emplace(old, id);
    }
  }
  model::Shape shape = model::shape_new_default();
  shape.id = id;
  if (!nv) return shape;
  if (c_nv_pr) {
    shape.name = std::string(pptx_xml_attr(*c_nv_pr, "name").value_or(""));
    shape.description = std::string(pptx_xml_attr(*c_nv_pr, "descr").value_or(""));
    shape.title = std::string(pptx_xml_attr(*c_nv_pr, "title").value_or(""));
    shape.hidden = attr_true(*c_nv_pr, "hidden");
    if (const PptxXmlElement* h = pptx_xml_child(*c_nv_pr, "hlinkClick")) shape.click_link = dml_read_hyperlink(ctx, part, *h);
    if (const PptxXmlElement* h = pptx_xml_child(*c_nv_pr, "hlinkHover")) shape.hover_link = dml_read_hyperlink(ctx, part, *h);
    // Searched at any level because the flag sits inside nested extension elements, not directly
    // below cNvPr.
    if (const PptxXmlElement* d = find_descendant(*c_nv_pr, "decorative", 0)) shape.decorative = attr_true(*d, "val");
  }
  for (const PptxXmlNode& n : nv->children) {
    const PptxXmlElement* c = n.element();
    if (!c) continue;
    const std::string_view name = pptx_xml_local_name(*c);
    if (name == "nvPr") {
      if (const PptxXmlElement* ph = pptx_xml_child(*c, "ph")) shape.placeholder = read_placeholder(*ph);
      shape.tags = pptx_read_cust_data_tags(ctx, part, *c);
    } else if (name == "cNvSpPr") {
      shape.text_box = attr_true(*c, "txBox");
      const PptxXmlElement* locks = pptx_xml_child(*c, "spLocks");
      shape.locked = locks && locks_all(*locks);
    } else if (name == "cNvPicPr" || name == "cNvGrpSpPr" || name == "cNvCxnSpPr" || name == "cNvGraphicFramePr") {
      const PptxXmlElement* locks = nullptr;
      // The lock element has a different name for each kind of shape, so the first child whose
      // name ends in "Locks" is taken. locks_all then asks for the attribute list that belongs to
      // that name.
      for (const PptxXmlNode& ln : c->children) {
        const PptxXmlElement* l = ln.element();
        if (l && pptx_xml_local_name(*l).ends_with("Locks")) {
          locks = l;
          break;
        }
      }
      shape.locked = locks && locks_all(*locks);
    }
  }
  return shape;
}

void pptx_read_shape_props(ReadContext& ctx, const PartContext& part, model::Shape& shape,
                           const PptxXmlElement& sp_pr) {
  // The frame must be read before the geometry, since a custom geometry below takes its size from
  // it.
  if (const PptxXmlElement* xfrm = pptx_xml_child(sp_pr, "xfrm")) shape.frame = dml_read_xfrm(*xfrm).xfrm;
  if (const PptxXmlElement* prst = pptx_xml_child(sp_pr, "prstGeom")) {
    model::PresetGeometry g;
    g.preset = std::string(pptx_xml_attr(*prst, "prst").value_or("rect"));
    g.adjust_values = read_adjust_overrides(*prst, g.preset);
    shape.geometry = std::move(g);
  } else if (const PptxXmlElement* cust = pptx_xml_child(sp_pr, "custGeom")) {
    // Size handed to the path reader. With a frame it is the frame size times 12,700, rounded: a
    // width of 10 gives 127,000. Without one both sides are 21,600.
    double w = 21'600, h = 21'600;
    if (shape.frame) {
      w = std::round(shape.frame->cx * 12'700);
      h = std::round(shape.frame->cy * 12'700);
    }
    // The allowance for path text is shared by all custom geometries read with this context. It is
    // lent to the reader and the remainder is written back, so dropping the write-back would give
    // each shape the full amount again.
    PathTextBudget budget{ctx.path_text_budget, false};
    auto paths = dml_read_custom_geometry(*cust, w, h, budget);
    ctx.path_text_budget = budget.read_left;
    if (budget.cut) base::logf(kShapeTreeTag, "pptx: path data of a custom geometry in {} cut at its size limit", part.path);
    // No usable path leaves the shape's previous geometry in place instead of swapping in an empty
    // one.
    if (!paths.empty()) shape.geometry = model::CustomGeometry{std::move(paths)};
  }
  if (auto fill = dml_read_fill_in(ctx, part, sp_pr)) shape.fill = std::move(fill);
  if (const PptxXmlElement* ln = pptx_xml_child(sp_pr, "ln")) shape.outline = dml_read_line(ctx, part, *ln);
  if (const PptxXmlElement* fx = pptx_xml_child(sp_pr, "effectLst")) shape.effects = dml_read_effects(*fx);
  // 3-D settings, kept as written.
  std::string scene;
  const PptxXmlElement* sp3d = nullptr;
  for (const PptxXmlNode& n : sp_pr.children) {
    const PptxXmlElement* c = n.element();
    if (!c) continue;
    const std::string_view name = pptx_xml_local_name(*c);
    if (name != "scene3d" && name != "sp3d") continue;
    // The first sp3d supplies the bevel, but every scene3d and sp3d element is appended to the
    // text in document order.
    if (name == "sp3d" && !sp3d) sp3d = c;
    scene += pptx_xml_subtree_to_string(*c, part.root_ns);
  }
  if (scene.empty()) return;
  // Runs after the effectLst step, which assigns shape.effects as a whole and would wipe these
  // fields. The list is created when the shape has 3-D settings but no effects.
  if (!shape.effects) shape.effects = model::EffectList{};
  const PptxXmlElement* bevel = sp3d ? pptx_xml_child(*sp3d, "bevelT") : nullptr;
  // A bevelT without a prst counts as "circle"; no bevelT, or no sp3d at all, leaves the bevel
  // unset.
  shape.effects->top_bevel =
      bevel ? std::optional<std::string>(pptx_xml_attr(*bevel, "prst").value_or("circle")) : std::nullopt;
  shape.effects->scene_xml = std::move(scene);
}

model::ShapeStyle pptx_read_shape_style(const PptxXmlElement& style) {
  model::ShapeStyle out;
  // Handles the three references with a numeric index. A missing element leaves the default
  // StyleRef untouched, a missing idx means 0, and a large one is capped: 5000 becomes 1003. The
  // color is taken from the first child that reads as one.
  auto style_ref = [&](std::string_view name, model::StyleRef& ref) {
    const PptxXmlElement* e = pptx_xml_child(style, name);
    if (!e) return;
    ref.index = std::min<uint32_t>(clamp_u32(pptx_xml_attr_i64(*e, "idx").value_or(0)), kMaxStyleIndex);
    for (const PptxXmlNode& n : e->children) {
      if (const PptxXmlElement* c = n.element()) {
        if (auto color = dml_read_color(*c)) {
          ref.color = std::move(*color);
          break;
        }
      }
    }
  };
  style_ref("lnRef", out.line_ref);
  style_ref("fillRef", out.fill_ref);
  style_ref("effectRef", out.effect_ref);
  // Kept apart from the lambda because the font index is a word, "minor" if absent, not a number.
  if (const PptxXmlElement* font = pptx_xml_child(style, "fontRef")) {
    out.font_ref.index = std::string(pptx_xml_attr(*font, "idx").value_or("minor"));
    for (const PptxXmlNode& n : font->children) {
      if (const PptxXmlElement* c = n.element()) {
        if (auto color = dml_read_color(*c)) {
          out.font_ref.color = std::move(*color);
          break;
        }
      }
    }
  }
  return out;
}

// The link ends stored here are not yet valid shape ids. They hold until
// pptx_remap_connector_links has run over the finished list, so a caller outside
// pptx_read_shape_tree has to see to that itself.
model::Shape pptx_read_connector(ReadContext& ctx, const PartContext& part, ShapeTreeState& state,
                                 const PptxXmlElement& cxn_sp) {
  const PptxXmlElement* nv = pptx_xml_child(cxn_sp, "nvCxnSpPr");
  model::Shape shape = pptx_read_nv_props(ctx, part, state, nv);
  if (const PptxXmlElement* sp_pr = pptx_xml_child(cxn_sp, "spPr")) pptx_read_shape_props(ctx, part, shape, *sp_pr);
  if (const PptxXmlElement* style = pptx_xml_child(cxn_sp, "style")) shape.style = pptx_read_shape_style(*style);
  model::ConnectorShape connector;
  if (const PptxXmlElement* c = nv ? pptx_xml_child(*nv, "cNvCxnSpPr") : nullptr) {
    connector.start = read_link(pptx_xml_child(*c, "stCxn"));
    connector.end = read_link(pptx_xml_child(*c, "endCxn"));
  }
  shape.kind = connector;
  return shape;
}

// Yields a media shape if a clip resolves, otherwise a picture. With neither clip nor image the
// shape is still returned, with its default kind and a log line, so its id and place in the order
// are kept.
model::Shape pptx_read_picture(ReadContext& ctx, const PartContext& part, ShapeTreeState& state,
                               const PptxXmlElement& pic) {
  const PptxXmlElement* nv = pptx_xml_child(pic, "nvPicPr");
  model::Shape shape = pptx_read_nv_props(ctx, part, state, nv);
  if (const PptxXmlElement* sp_pr = pptx_xml_child(pic, "spPr")) pptx_read_shape_props(ctx, part, shape, *sp_pr);
  if (const PptxXmlElement* style = pptx_xml_child(pic, "style")) shape.style = pptx_read_shape_style(*style);
  std::optional<model::BlipFill> blip;
  if (const PptxXmlElement* blip_fill = pptx_xml_child(pic, "blipFill")) blip = dml_read_blip_fill(ctx, part, *blip_fill);

  // A video or audio clip, when the picture names one that resolves.
  const PptxXmlElement* nv_pr = nv ? pptx_xml_child(*nv, "nvPr") : nullptr;
  if (nv_pr) {
    const PptxXmlElement* video = pptx_xml_child(*nv_pr, "videoFile");
    const PptxXmlElement* audio = pptx_xml_child(*nv_pr, "audioFile");
    const PptxXmlElement* ext = pptx_xml_child(*nv_pr, "extLst");
    const PptxXmlElement* media = ext ? pptx_xml_find_descendant(*ext, "media") : nullptr;
    std::optional<uint32_t> id;
    // Sources are tried in order: the media element of the extension list, then videoFile, then
    // audioFile. The audio file is passed over whenever a videoFile element exists, even one that
    // didn't resolve, so a broken video never turns into a sound clip.
    if (media) id = dml_resolve_blip_media(ctx, part, *media);
    if (!id && video) id = dml_resolve_blip_media(ctx, part, *video);
    if (!id && !video && audio) id = dml_resolve_blip_media(ctx, part, *audio);
    if (id) {
      model::MediaShape clip;
      clip.media_id = *id;
      // Decided by the elements present, not by the source that resolved: audioFile alone gives
      // audio, while videoFile, both together, or a media element with neither gives video.
      clip.is_video = video || !audio;
      // For a clip the picture's own image becomes the poster frame; the clip returns below before
      // blip would be used as a PictureShape.
      if (blip) {
        clip.has_poster = true;
        clip.poster_id = blip->media;
      }
      if (media) {
        // Drops the fraction and clamps to the uint32_t range before the cast, as converting an
        // out-of-range double is undefined: 1500.7 gives 1500 and -5 gives 0. A missing element or
        // attribute gives 0.
        auto ms = [](const PptxXmlElement* e, std::string_view attr) -> uint32_t {
          const auto v = e ? pptx_xml_attr_f64(*e, attr) : std::nullopt;
          return v ? static_cast<uint32_t>(std::clamp(std::trunc(*v), 0.0, 4'294'967'295.0)) : 0;
        };
        const PptxXmlElement* trim = pptx_xml_child(*media, "trim");
        const PptxXmlElement* fade = pptx_xml_child(*media, "fade");
        clip.trim_start = ms(trim, "st");
        clip.trim_end = ms(trim, "end");
        clip.fade_in = ms(fade, "in");
        clip.fade_out = ms(fade, "out");
        if (const PptxXmlElement* marks = pptx_xml_child(*media, "bmkLst")) clip.bookmarks = media_read_bookmarks(marks->children);
      }
      shape.kind = std::move(clip);
      return shape;
    }
  }
  if (blip) {
    shape.kind = model::PictureShape{std::move(*blip)};
  } else {
    base::logf(kShapeTreeTag, "pptx: picture {} in {} has no readable image", shape.name, part.path);
  }
  return shape;
}

std::optional<model::Shape> pptx_read_content_part(ReadContext& ctx, const PartContext& part, ShapeTreeState& state,
                                                   const PptxXmlElement& content_part) {
  const auto rid = pptx_xml_attr(content_part, "r:id");
  if (!rid || rid->empty()) return std::nullopt;
  const Relationship* rel = part.rel_by_id(*rid);
  if (!rel || !rel_is_model3d(*rel)) return std::nullopt;
  // Everything that can fail is checked before pptx_read_nv_props claims an id. Claiming it first
  // would make a fallback picture with the same written id look like a duplicate and get
  // renumbered.
  const auto media = media_intern(ctx, rel->resolved);
  if (!media) {
    base::logf(kShapeTreeTag, "pptx: 3-D model part missing in {}", part.path);
    return std::nullopt;
  }
  model::Shape shape = pptx_read_nv_props(ctx, part, state, pptx_xml_child(content_part, "nvContentPartPr"));
  if (const PptxXmlElement* xfrm = pptx_xml_child(content_part, "xfrm")) shape.frame = dml_read_xfrm(*xfrm).xfrm;
  shape.kind = model::Model3DShape{*media, std::nullopt};
  return shape;
}

// Tests e itself and then its descendants in document order. Depths 0 to 16 are visited, which
// bounds the recursion.
const PptxXmlElement* find_content_part(const PptxXmlElement& e, unsigned depth) {
  if (depth >= 17) return nullptr;
  if (pptx_xml_is_named(e, "contentPart")) return &e;
  for (const PptxXmlNode& n : e.children) {
    if (const PptxXmlElement* c = n.element()) {
      if (const PptxXmlElement* found = find_content_part(*c, depth + 1)) return found;
    }
  }
  return nullptr;
}

// Prefers a 3-D model from a Choice and otherwise reads the pic directly below Fallback. Choices
// without a content part are skipped, so other kinds of alternate content come in through their
// fallback picture or not at all.
std::optional<model::Shape> pptx_read_alternate_content(ReadContext& ctx, const PartContext& part,
                                                        ShapeTreeState& state, const PptxXmlElement& block) {
  const PptxXmlElement* fallback = pptx_xml_child(block, "Fallback");
  for (const PptxXmlNode& n : block.children) {
    const PptxXmlElement* choice = n.element();
    if (!choice || !pptx_xml_is_named(*choice, "Choice")) continue;
    const PptxXmlElement* content = find_content_part(*choice, 0);
    if (!content) continue;
    auto shape = pptx_read_content_part(ctx, part, state, *content);
    // The first content part found settles the matter: if it can't be read, later Choices are not
    // tried and the fallback picture is used.
    if (!shape) break;
    if (fallback) {
      std::vector<const PptxXmlElement*> blips;
      pptx_xml_find_all(*fallback, "blip", 0, blips);
      for (const PptxXmlElement* blip : blips) {
        if (const auto poster = dml_resolve_blip_media(ctx, part, *blip)) {
          std::get<model::Model3DShape>(shape->kind).fallback_picture = *poster;
          break;
        }
      }
    }
    return shape;
  }
  const PptxXmlElement* pic = fallback ? pptx_xml_child(*fallback, "pic") : nullptr;
  if (!pic) return std::nullopt;
  return pptx_read_picture(ctx, part, state, *pic);
}

std::vector<model::Shape> pptx_read_shape_tree(ReadContext& ctx, const PartContext& part, ShapeTreeState& state,
                                               const PptxXmlElement& tree, unsigned depth) {
  std::vector<model::Shape> shapes;
  // A group beyond the limit is still returned by read_group, just without children.
  if (depth > kMaxGroupDepth) {
    base::logf(kShapeTreeTag, "pptx: group nesting too deep in {}", part.path);
    return shapes;
  }
  // Shapes are large records: room for the tree's shape elements at once, within the shape budget.
  size_t expected = 0;
  for (const PptxXmlNode& n : tree.children) {
    const PptxXmlElement* c = n.element();
    if (c && is_tree_shape_name(pptx_xml_local_name(*c))) ++expected;
  }
  // The inner min keeps the unsigned subtraction from wrapping. A group is counted after its
  // children, so shape_count can pass the limit: with one place left, a child fills it and the
  // enclosing group is then added on top.
  shapes.reserve(std::min<size_t>(expected, kMaxTreeShapes - std::min(state.shape_count, kMaxTreeShapes)));
  for (const PptxXmlNode& n : tree.children) {
    const PptxXmlElement* c = n.element();
    if (!c) continue;
    if (state.shape_count >= kMaxTreeShapes) {
      base::logf(kShapeTreeTag, "pptx: too many shapes in {}", part.path);
      break;
    }
    const std::string_view name = pptx_xml_local_name(*c);
    std::optional<model::Shape> shape;
    if (name == "sp") {
      shape = read_plain(ctx, part, state, *c);
    } else if (name == "pic") {
      shape = pptx_read_picture(ctx, part, state, *c);
    } else if (name == "cxnSp") {
      shape = pptx_read_connector(ctx, part, state, *c);
    } else if (name == "grpSp") {
      shape = read_group(ctx, part, state, *c, depth);
    } else if (name == "graphicFrame") {
      shape = pptx_read_graphic_frame(ctx, part, state, *c, depth);
    } else if (name == "contentPart") {
      shape = pptx_read_content_part(ctx, part, state, *c);
      if (!shape) base::logf(kShapeTreeTag, "pptx: content part in {} not imported", part.path);
    } else if (name == "AlternateContent") {
      shape = pptx_read_alternate_content(ctx, part, state, *c);
    }
    // Elements with no branch above, such as the group's own property elements, and shapes that
    // failed to read end up here and use nothing of the shape budget.
    if (!shape) continue;
    shapes.push_back(std::move(*shape));
    ++state.shape_count;
  }
  // Waits for the outermost call because a connector may point to a shape that comes later or sits
  // in another group. It must also run just once: a final id can equal some other shape's written
  // id, and a second pass would translate it again.
  if (depth == 0) pptx_remap_connector_links(shapes, state, 0);
  return shapes;
}

// Takes the picture that stands for each control; a control without a pic is dropped. Passing the
// state used for the slide's tree keeps ids distinct across both lists and counts the controls
// against the same limit. No link remapping is needed, as pptx_read_picture makes no connectors.
std::vector<model::Shape> pptx_read_controls(ReadContext& ctx, const PartContext& part, ShapeTreeState& state,
                                             const PptxXmlElement& controls) {
  std::vector<model::Shape> shapes;
  for (const PptxXmlNode& n : controls.children) {
    const PptxXmlElement* c = n.element();
    if (!c || !pptx_xml_is_named(*c, "control")) continue;
    if (state.shape_count >= kMaxTreeShapes) break;
    const PptxXmlElement* pic = pptx_xml_child(*c, "pic");
    if (!pic) continue;
    ++state.shape_count;
    shapes.push_back(pptx_read_picture(ctx, part, state, *pic));
  }
  return shapes;
}

void pptx_remap_connector_links(std::vector<model::Shape>& shapes, const ShapeTreeState& state, unsigned depth) {
  if (depth > kMaxGroupDepth || shapes.empty()) return;
  auto remap = [&](std::optional<model::ConnectionRef>& link) {
    if (!link) return;
    const auto it = state.id_map.find(link->shape_id);
    // A target that was never read as a shape has no map entry, so the end is detached instead of
    // being left on an id that may now belong to a different shape.
    if (it == state.id_map.end()) {
      link.reset();
    } else {
      link->shape_id = it->second;
    }
  };
  for (model::Shape& shape : shapes) {
    if (auto* group = std::get_if<model::GroupShape>(&shape.kind)) {
      pptx_remap_connector_links(group->children, state, depth + 1);
    } else if (auto* connector = std::get_if<model::ConnectorShape>(&shape.kind)) {
      remap(connector->start);
      remap(connector->end);
    }
  }
}

}  // namespace quarvelin::pptx
