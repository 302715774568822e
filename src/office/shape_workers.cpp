#include "office/shape_workers.h"

#include <algorithm>
#include <array>
#include <cmath>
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

constexpr std::array<std::string_view, 14> kAfterXfrm = {"custGeom", "prstGeom", "noFill",   "solidFill", "gradFill",
                                                         "blipFill", "pattFill", "grpFill",  "ln",        "effectLst",
                                                         "effectDag", "scene3d", "sp3d",     "extLst"};
constexpr std::array<std::string_view, 6> kAfterFill = {"ln", "effectLst", "effectDag", "scene3d", "sp3d", "extLst"};
constexpr std::array<std::string_view, 5> kAfterLine = {"effectLst", "effectDag", "scene3d", "sp3d", "extLst"};
constexpr std::array<std::string_view, 3> kAfterOff = {"ext", "chOff", "chExt"};
constexpr std::array<std::string_view, 2> kAfterExt = {"chOff", "chExt"};
constexpr std::array<std::string_view, 1> kShapeBeforeExtLst = {"extLst"};

EditorXmlElement& child_element(EditedSlide& slide, std::size_t index) {
  return *slide.sp_tree().children.at(index).element();
}

const EditorXmlElement* shape_c_nv_pr(const EditorXmlElement& element) {
  const auto* nv = pptx_shape_nv(element);
  return nv ? nv->child("cNvPr") : nullptr;
}

std::optional<std::string> layout_master(const PptxPackage& package, std::string_view layout_part) {
  const auto rels = pptx_file::pptx_part_rels(package, layout_part);
  if (!rels) return std::nullopt;
  for (const auto& rel : *rels) {
    if (!rel.external && rel_short_type(rel.rel_type) == "slideMaster") return rel.target;
  }
  return std::nullopt;
}

std::string master_type(std::string_view type) {
  if (type == "obj" || type == "subTitle") return "body";
  if (type == "ctrTitle") return "title";
  return std::string(type);
}

std::optional<double> master_text_style_size(const EditorXmlDocument& doc, bool title) {
  const auto* styles = doc.root.child("txStyles");
  const auto* style = styles ? styles->child(title ? "titleStyle" : "bodyStyle") : nullptr;
  const auto* lvl1 = style ? style->child("lvl1pPr") : nullptr;
  const auto* def_r_pr = lvl1 ? lvl1->child("defRPr") : nullptr;
  const auto sz = def_r_pr ? def_r_pr->attr_int("sz") : std::nullopt;
  if (!sz) return std::nullopt;
  return static_cast<double>(*sz) / 100;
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

std::string_view z_order_word(slides::ZOrderTarget to) {
  switch (to) {
    case slides::ZOrderTarget::front: return "front";
    case slides::ZOrderTarget::back: return "back";
    case slides::ZOrderTarget::forward: return "forward";
    case slides::ZOrderTarget::backward: return "backward";
  }
  return "front";
}

base::Result<std::size_t> pptx_find_shape(EditedSlide& slide, const ShapeRef& ref) {
  const auto shapes = pptx_top_level_shapes(slide);
  if (const auto* id = std::get_if<std::uint32_t>(&ref)) {
    for (const auto& shape : shapes) {
      const auto own = pptx_shape_id(*shape.element);
      if (own && static_cast<std::uint32_t>(static_cast<std::uint64_t>(*own)) == *id) return shape.index;
    }
    return base::fail(fmt::format("this slide has no top-level shape with id {}; inspect_presentation lists them.", *id));
  }
  const std::string& text = std::get<std::string>(ref);
  for (const auto& shape : shapes) {
    if (pptx_shape_name(*shape.element) == text) return shape.index;
  }
  for (const auto& shape : shapes) {
    if (base::equals_ignore_ascii_case(pptx_shape_name(*shape.element), text)) return shape.index;
  }
  const auto types = mcp::placeholder_types_for_role(ref);
  if (!types.empty()) {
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

SlideLayoutParts::SlideLayoutParts(const PptxPackage& package, std::string_view slide_part)
    : package_(package), slide_part_(slide_part) {}

void SlideLayoutParts::find_parts() {
  if (found_) return;
  found_ = true;
  layout_part_ = pptx_slide_layout(package_, slide_part_);
  if (layout_part_) master_part_ = layout_master(package_, *layout_part_);
}

const EditorXmlDocument* SlideLayoutParts::layout() {
  find_parts();
  if (!std::exchange(layout_read_, true) && layout_part_) {
    if (auto doc = pptx_read_xml_part(package_, *layout_part_)) layout_ = std::move(*doc);
  }
  return layout_ ? &*layout_ : nullptr;
}

const EditorXmlDocument* SlideLayoutParts::master() {
  find_parts();
  if (!std::exchange(master_read_, true) && master_part_) {
    if (auto doc = pptx_read_xml_part(package_, *master_part_)) master_ = std::move(*doc);
  }
  return master_ ? &*master_ : nullptr;
}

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

  if (!facts.frame && facts.placeholder) {
    if (const auto* layout = parts->layout())
      facts.frame = pptx_layout_frame(*layout, facts.placeholder->type, facts.placeholder->idx, true);
    if (!facts.frame && parts->master())
      facts.frame = pptx_layout_frame(*parts->master(), master_type(facts.placeholder->type), std::nullopt, false);
    facts.frame_from_layout = facts.frame.has_value();
  }

  const auto* shape = pptx_unwrap_alternate_content(element);
  const auto* tx_body = shape ? shape->child("txBody") : nullptr;
  if (tx_body) {
    facts.paragraphs = pptx_paragraph_summaries(*tx_body);
    facts.default_size_pt = txbody_level1_size_pt(*tx_body);
  }
  if (!facts.default_size_pt && facts.placeholder) {
    const std::string& type = facts.placeholder->type;
    const bool title = type == "title" || type == "ctrTitle";
    if (const auto* layout = parts->layout())
      facts.default_size_pt = placeholder_default_size(*layout, type, facts.placeholder->idx, true);
    if (!facts.default_size_pt && parts->master())
      facts.default_size_pt = placeholder_default_size(*parts->master(), title ? "title" : "body", std::nullopt, false);
    if (!facts.default_size_pt && parts->master())
      facts.default_size_pt = master_text_style_size(*parts->master(), title);
  }
  if (xfrm) {
    if (const auto rot = xfrm->attr_int("rot")) facts.rotation = static_cast<double>(*rot) / 60000.0;
  }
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
  if (local != "sp" && local != "pic" && local != "cxnSp") {
    return base::fail("only shapes, pictures and connectors can be rotated.");
  }
  EditorXmlElement* sp_pr = element.child("spPr");
  if (!sp_pr) return base::fail("no p:spPr");
  EditorXmlElement& xfrm = ensure_xfrm(*sp_pr, slide.prefixes);
  double d = std::fmod(degrees, 360.0);
  if (d < 0) d += 360.0;
  if (std::isnan(d)) d = 0;
  const auto rot = base::saturating_cast<std::int64_t>(std::round(d * 60000.0));
  if (rot == 0) {
    xfrm.remove_attr("rot");
  } else {
    xfrm.set_attr("rot", base::format_i64(rot));
  }
  return {};
}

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
  if (t == i) return {};
  EditorXmlElement moved = slide.remove_shape_at(index);
  const auto remaining = pptx_top_level_shapes(slide);
  std::size_t at = 0;
  if (t < n - 1) {
    at = i < t ? remaining[t - 1].index + 1 : remaining[t].index;
  } else {
    at = remaining.back().index + 1;
  }
  slide.insert_shape_at(at, std::move(moved));
  return {};
}

base::Status pptx_set_fill(EditedSlide& slide, std::size_t index, const base::json::Json* fill,
                           const base::json::Json* line) {
  EditorXmlElement& element = child_element(slide, index);
  EditorXmlElement* sp_pr = element.child("spPr");
  if (!sp_pr) return base::fail("this shape has no fill (no p:spPr).");
  const std::string& a = slide.prefixes.a;
  if (fill) {
    auto fill_element = pptx_fill_from_color(*fill, a, "fill");
    if (!fill_element) return base::fail(std::move(fill_element.error()));
    for (std::string_view old : {"noFill", "solidFill", "gradFill", "blipFill", "pattFill", "grpFill"}) {
      sp_pr->remove_children_named(old);
    }
    sp_pr->child_insert(std::move(*fill_element), kAfterFill);
  }
  if (line) {
    EditorXmlElement ln(dml_name(slide.prefixes, "ln"));
    if (line->is_object()) {
      if (const auto width = line->find("width"); width != line->end()) {
        if (!width->is_number()) return base::fail("line.width must be points");
        ln.set_attr("w", base::format_i64(base::saturating_cast<std::int64_t>(std::round(width->get<double>() * 12700.0))));
      }
      if (const auto color = line->find("color"); color != line->end()) {
        auto color_fill = pptx_fill_from_color(*color, a, "line.color");
        if (!color_fill) return base::fail(std::move(color_fill.error()));
        ln.children.push_back(EditorXmlNode{std::move(*color_fill)});
      }
    } else {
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
  for (auto& node : element.children) {
    if (auto* e = node.element()) {
      nv = e;
      break;
    }
  }
  if (!nv || !xml_local_name(nv->name).starts_with("nv")) return base::fail("the shape has no properties");
  EditorXmlElement* c_nv_pr = nv->child("cNvPr");
  if (!c_nv_pr) return base::fail("the shape has no p:cNvPr");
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
  if (!body) body = &element.child_insert(EditorXmlElement(pml_name(slide.prefixes, "txBody")), kShapeBeforeExtLst);
  return pptx_write_text_body(*body, text, is_placeholder, slide.prefixes);
}

base::Status pptx_move_shape(EditedSlide& slide, std::size_t index, const ShapeFrame& frame) {
  EditorXmlElement& element = child_element(slide, index);
  const std::string_view local = xml_local_name(element.name);
  EditorXmlElement* xfrm = nullptr;
  if (local == "AlternateContent") {
    return base::fail(
        "this shape is wrapped in mc:AlternateContent (an add-in or newer object); moving it is not supported.");
  }
  if (local == "sp" || local == "pic" || local == "cxnSp") {
    EditorXmlElement* sp_pr = element.child("spPr");
    if (!sp_pr) return base::fail("the shape has no p:spPr");
    xfrm = &ensure_xfrm(*sp_pr, slide.prefixes);
  } else if (local == "grpSp") {
    EditorXmlElement* grp_sp_pr = element.child("grpSpPr");
    if (!grp_sp_pr) return base::fail("the group has no p:grpSpPr");
    xfrm = &ensure_xfrm(*grp_sp_pr, slide.prefixes);
  } else if (local == "graphicFrame") {
    xfrm = element.child("xfrm");
    if (!xfrm) return base::fail("the frame has no p:xfrm");
  } else {
    return base::fail(fmt::format("a {} cannot be moved.", local));
  }
  EditorXmlElement& off = xfrm->child_ensure(dml_name(slide.prefixes, "off"), kAfterOff);
  off.set_attr("x", base::format_i64(frame.x));
  off.set_attr("y", base::format_i64(frame.y));
  EditorXmlElement& ext = xfrm->child_ensure(dml_name(slide.prefixes, "ext"), kAfterExt);
  ext.set_attr("cx", base::format_i64(std::max<std::int64_t>(frame.cx, 0)));
  ext.set_attr("cy", base::format_i64(std::max<std::int64_t>(frame.cy, 0)));
  return {};
}

}  // namespace pelnor::office
