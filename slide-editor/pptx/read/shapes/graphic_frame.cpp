// Graphic frames: tables, charts, diagrams drawn from their drawing part, and everything else
// kept as an object frame.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/num.h"
#include "base/text.h"
#include "slide-editor/pptx/dml_fill.h"
#include "slide-editor/pptx/dml_outline.h"
#include "slide-editor/pptx/kept_xml.h"
#include "slide-editor/pptx/media_intern.h"
#include "slide-editor/pptx/opc/relationships.h"
#include "slide-editor/pptx/read/chart/chart_reader.h"
#include "slide-editor/pptx/read/markup.h"
#include "slide-editor/pptx/read/shapes/diagram_data.h"
#include "slide-editor/pptx/read/shapes/shape_tree.h"
#include "slide-editor/pptx/read/shapes/table.h"
#include "slide-editor/pptx/read/smartart/smartart.h"
#include "slide-editor/pptx/read/smartart/text_frames.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

// The image index of a legacy drawing part: shape id -> image part, built once per read. An
// object's `spid` names the shape's `o:spid` where the shape has one (its `id` is then a name
// such as "Object_x0020_2"), and its `id` otherwise.
const std::unordered_map<std::string, std::string>& vml_index(ReadContext& ctx, const std::string& name) {
  const std::string key = opc_part_key(name);
  if (const auto it = ctx.vml_cache.find(key); it != ctx.vml_cache.end()) return it->second;
  std::unordered_map<std::string, std::string> index;
  if (auto root = opc_read_xml_part(*ctx.package, name)) {
    const std::vector<Relationship> rels = opc_read_part_rels(*ctx.package, name);
    std::vector<const PptxXmlElement*> shapes;
    pptx_xml_find_all(*root, "shape", 0, shapes);
    for (const PptxXmlElement* shape : shapes) {
      auto id = pptx_xml_attr(*shape, "o:spid");
      if (!id) id = pptx_xml_attr(*shape, "id");
      if (!id || index.contains(std::string(*id))) continue;
      const PptxXmlElement* image = pptx_xml_find_descendant(*shape, "imagedata");
      if (!image) continue;
      auto rid = pptx_xml_attr(*image, "o:relid");
      if (!rid) rid = pptx_xml_attr(*image, "r:id");
      if (!rid) continue;
      const Relationship* rel = relationship_by_id(rels, *rid);
      if (rel && !rel->external) index.emplace(std::string(*id), rel->resolved);
    }
  }
  return ctx.vml_cache.emplace(key, std::move(index)).first->second;
}

std::optional<uint32_t> vml_preview(ReadContext& ctx, const PartContext& part, const PptxXmlElement& data) {
  const PptxXmlElement* ole = pptx_xml_find_descendant(data, "oleObj");
  const auto spid = ole ? pptx_xml_attr(*ole, "spid") : std::nullopt;
  if (!spid || !ctx.package) return std::nullopt;
  for (const Relationship& rel : part.rels()) {
    if (rel.kind != "vmlDrawing" || rel.external) continue;
    const auto& index = vml_index(ctx, rel.resolved);
    const auto it = index.find(std::string(*spid));
    if (it == index.end()) continue;
    return media_intern(ctx, it->second);
  }
  return std::nullopt;
}

std::string frame_label(const PptxXmlElement* data, std::string_view uri) {
  if (data) {
    if (const PptxXmlElement* ole = pptx_xml_find_descendant(*data, "oleObj")) {
      if (const auto prog = pptx_xml_attr(*ole, "progId")) return std::string(*prog);
      if (const auto name = pptx_xml_attr(*ole, "name")) return std::string(*name);
      return "Object";
    }
  }
  if (uri.size() >= 8 && uri.ends_with("/diagram")) return "SmartArt";
  if (uri.find("chart") != std::string_view::npos) return "Chart";
  const size_t slash = uri.rfind('/');
  return std::string(slash == std::string_view::npos ? uri : uri.substr(slash + 1));
}

// The relationships the frame's XML names, each with the media item now holding its
// target; empty as soon as one of them cannot be kept.
std::vector<model::ObjectRelationship> frame_relationships(ReadContext& ctx, const PartContext& part,
                                                           const PptxXmlElement& frame) {
  std::vector<std::string> ids;
  pptx_xml_collect_rel_ids(frame, 0, ids);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::vector<model::ObjectRelationship> out;
  for (const std::string& id : ids) {
    const Relationship* rel = part.rel_by_id(id);
    if (!rel || rel->external || !ctx.package) return {};
    if (!opc_read_part_rels(*ctx.package, rel->resolved).empty()) return {};
    const auto media = rel->kind == "diagramData" ? media_intern_diagram_data(ctx, rel->resolved)
                                                  : media_intern(ctx, rel->resolved);
    if (!media) return {};
    out.push_back({id, rel->target, *media});
  }
  return out;
}

model::ObjectFrame object_frame(ReadContext& ctx, const PartContext& part, const PptxXmlElement& frame,
                                const PptxXmlElement* data, std::string_view uri) {
  model::ObjectFrame out;
  std::vector<const PptxXmlElement*> blips;
  pptx_xml_find_all(frame, "blip", 0, blips);
  for (const PptxXmlElement* blip : blips) {
    if ((out.fallback_picture = dml_resolve_blip_media(ctx, part, *blip))) break;
  }
  if (!out.fallback_picture && data) out.fallback_picture = vml_preview(ctx, part, *data);
  out.label = frame_label(data, uri);
  out.relationships = frame_relationships(ctx, part, frame);
  if (data) out.xml = pptx_xml_subtree_to_string(*data, part.root_ns);
  return out;
}

// A diagram: the group of its drawing's shapes, with the record of its data model. None when
// the data model, the drawing part or its shapes cannot be had.
std::optional<model::Shape> smartart_frame(ReadContext& ctx, const PartContext& part, const model::Shape& frame_shape,
                                           const PptxXmlElement& data, unsigned depth) {
  if (!ctx.package) return std::nullopt;
  const PptxXmlElement* rel_ids = pptx_xml_child(data, "relIds");
  const auto dm_id = rel_ids ? pptx_xml_attr(*rel_ids, "r:dm") : std::nullopt;
  const Relationship* dm_rel = dm_id ? part.rel_by_id(*dm_id) : nullptr;
  if (!dm_rel) return std::nullopt;
  const auto data_model = opc_read_xml_part(*ctx.package, dm_rel->resolved);
  if (!data_model) return std::nullopt;
  // The drawing is named by the data model but related to the part that holds the frame.
  const PptxXmlElement* ext = pptx_xml_find_descendant(*data_model, "dataModelExt");
  const auto drawing_id = ext ? pptx_xml_attr(*ext, "relId") : std::nullopt;
  const Relationship* drawing_rel = drawing_id ? part.rel_by_id(*drawing_id) : nullptr;
  if (!drawing_rel) return std::nullopt;
  auto drawing = pptx_read_part_resolved(*ctx.package, drawing_rel->resolved);
  if (!drawing) return std::nullopt;
  const PartContext drawing_part = part_context_build(*ctx.package, drawing_rel->resolved, *drawing);
  const PptxXmlElement* tree = pptx_xml_child(*drawing, "spTree");
  if (!tree) return std::nullopt;
  ShapeTreeState state;
  state.renumber_all = true;
  std::vector<model::Shape> shapes = pptx_read_shape_tree(ctx, drawing_part, state, *tree, depth + 1);
  if (shapes.empty()) return std::nullopt;
  shapes = smartart_apply_text_frames(ctx, state, *tree, std::move(shapes), depth + 1);

  model::Shape out = frame_shape;
  model::GroupShape group;
  group.children = std::move(shapes);
  group.child_frame = model::Xfrm{};
  if (out.frame) group.child_frame->cx = out.frame->cx, group.child_frame->cy = out.frame->cy;
  out.kind = std::move(group);
  out.smart_art = pptx_read_smartart(ctx, part, *rel_ids, *data_model);
  if (out.smart_art) {
    const std::vector<Relationship> data_rels = opc_read_part_rels(*ctx.package, dm_rel->resolved);
    for (const auto& [index, rid] : smartart_picture_refs(*data_model)) {
      if (index >= out.smart_art->nodes.size()) continue;
      const Relationship* rel = relationship_by_id(data_rels, rid);
      if (!rel || rel->external) continue;
      out.smart_art->nodes[index].picture = media_intern(ctx, rel->resolved);
    }
  }
  return out;
}

// A fraction of the chart frame from an anchor's `x` or `y` child: finite, clamped to 0..1.
double anchor_fraction(const PptxXmlElement* corner, std::string_view axis) {
  const PptxXmlElement* e = corner ? pptx_xml_child(*corner, axis) : nullptr;
  const auto v = e ? base::parse_decimal_f64(base::trim(pptx_xml_text(*e))) : std::nullopt;
  return v && std::isfinite(*v) ? std::clamp(*v, 0.0, 1.0) : 0.0;
}

// The shapes of the chart's drawing part (the chartUserShapes relationship), each with its
// anchor. Shapes get fresh ids: the drawing's own ids would meet the slide's. `depth` is the
// frame's, so that drawings naming charts whose drawings name charts end at the group limit.
std::vector<model::ChartUserShape> chart_user_shapes(ReadContext& ctx, const model::Chart& chart, unsigned depth) {
  std::vector<model::ChartUserShape> out;
  if (!ctx.package) return out;
  const auto rel = std::find_if(chart.parts.relationships.begin(), chart.parts.relationships.end(),
                                [](const model::RawRelationship& r) {
                                  return !r.external && r.rel_type.ends_with("/chartUserShapes");
                                });
  if (rel == chart.parts.relationships.end() || rel->resolved.empty()) return out;
  auto root = pptx_read_part_resolved(*ctx.package, rel->resolved);
  if (!root || pptx_xml_local_name(*root) != "userShapes") return out;
  const PartContext part = part_context_build(*ctx.package, rel->resolved, *root);
  ShapeTreeState state;
  state.renumber_all = true;
  for (const PptxXmlNode& n : root->children) {
    const PptxXmlElement* anchor = n.element();
    if (!anchor) continue;
    const std::string_view name = pptx_xml_local_name(*anchor);
    const bool relative = name == "relSizeAnchor";
    if (!relative && name != "absSizeAnchor") continue;
    std::vector<model::Shape> shapes = pptx_read_shape_tree(ctx, part, state, *anchor, depth + 1);
    if (shapes.empty()) continue;
    model::ChartUserShape user;
    const PptxXmlElement* from = pptx_xml_child(*anchor, "from");
    user.from_x = anchor_fraction(from, "x");
    user.from_y = anchor_fraction(from, "y");
    if (relative) {
      const PptxXmlElement* to = pptx_xml_child(*anchor, "to");
      user.to_x = anchor_fraction(to, "x");
      user.to_y = anchor_fraction(to, "y");
    } else {
      const PptxXmlElement* ext = pptx_xml_child(*anchor, "ext");
      auto points = [&](std::string_view attr) {
        const auto v = ext ? pptx_xml_attr_i64(*ext, attr) : std::nullopt;
        return v ? std::max<double>(0, static_cast<double>(*v) / 12'700) : 0.0;
      };
      user.size = std::pair(points("cx"), points("cy"));
    }
    user.shape = std::move(shapes.front());
    out.push_back(std::move(user));
  }
  return out;
}

}  // namespace

model::Shape pptx_read_graphic_frame(ReadContext& ctx, const PartContext& part, ShapeTreeState& state,
                                     const PptxXmlElement& frame, unsigned depth) {
  model::Shape shape = pptx_read_nv_props(ctx, part, state, pptx_xml_child(frame, "nvGraphicFramePr"));
  if (const PptxXmlElement* xfrm = pptx_xml_child(frame, "xfrm")) shape.frame = dml_read_xfrm(*xfrm).xfrm;
  const PptxXmlElement* graphic = pptx_xml_child(frame, "graphic");
  const PptxXmlElement* data = graphic ? pptx_xml_child(*graphic, "graphicData") : nullptr;
  const std::string_view uri = data ? pptx_xml_attr(*data, "uri").value_or("") : std::string_view();
  if (data) {
    if (const PptxXmlElement* tbl = pptx_xml_child(*data, "tbl")) {
      shape.kind = model::TableShape{pptx_read_table(ctx, part, *tbl)};
      return shape;
    }
    if (auto chart = pptx_read_chart_frame(ctx, part, *data)) {
      auto user_shapes = chart_user_shapes(ctx, *chart, depth);
      shape.kind = model::ChartShape{std::move(*chart), std::move(user_shapes)};
      return shape;
    }
  }
  // A diagram drawn inside another diagram's drawing is not expanded: drawings that name
  // diagrams (their own among them) would otherwise multiply the work at every level.
  if (data && uri.size() >= 8 && uri.ends_with("/diagram") && !state.renumber_all) {
    if (auto diagram = smartart_frame(ctx, part, shape, *data, depth)) return std::move(*diagram);
  }
  shape.kind = object_frame(ctx, part, frame, data, uri);
  return shape;
}

}  // namespace quarvelin::pptx
