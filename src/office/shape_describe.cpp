/*
 * Gathers facts about a slide's shapes and turns them into JSON. The facts from
 * pptx_collect_shape_facts can go straight into pptx_describe_slide_shapes, which describes the
 * shapes in order and lays chart notes over those found in the index. Optional facts that are
 * absent leave no key, apart from a placeholder's idx, which is written as null.
 */
#include "office/shape_describe.h"

#include "slides/slide_ops_geometry.h"

namespace pelnor::office {

using base::json::Json;

Json pptx_describe_paragraphs(const std::vector<ParagraphSummary>& paragraphs, std::optional<double> default_size_pt) {
  Json out = Json::array();
  for (const auto& paragraph : paragraphs) {
    Json p = Json::object();
    p["text"] = paragraph.text;
    if (paragraph.level > 0) p["level"] = paragraph.level;
    if (paragraph.bullet) p["bullet"] = *paragraph.bullet;
    // A paragraph's own size wins over the shape's default. With no own size and a default of 18,
    // size_pt is 18; with neither, the key is left out.
    if (const auto size = paragraph.size ? paragraph.size : default_size_pt) p["size_pt"] = *size;
    out.push_back(std::move(p));
  }
  return out;
}

Json pptx_describe_shape(const ShapeFacts& facts) {
  Json shape = Json::object();
  shape["shape_id"] = facts.shape_id;
  shape["name"] = facts.name;
  shape["kind"] = facts.kind;
  if (facts.geometry) shape["geometry"] = *facts.geometry;
  if (facts.frame) {
    shape["frame_px"] = slides::shape_frame_px_json(*facts.frame);
    if (facts.frame_from_layout) shape["frame_from_layout"] = true;
  }
  if (facts.placeholder) {
    Json placeholder = Json::object();
    placeholder["type"] = facts.placeholder->type;
    placeholder["idx"] = facts.placeholder->idx ? Json(*facts.placeholder->idx) : Json(nullptr);
    shape["placeholder"] = std::move(placeholder);
  }
  if (!facts.paragraphs.empty()) shape["paragraphs"] = pptx_describe_paragraphs(facts.paragraphs, facts.default_size_pt);
  if (!facts.description.empty()) shape["description"] = facts.description;
  if (facts.rotation != 0) shape["rotation"] = facts.rotation;
  // Groups carry this key whatever its value; other kinds do not have it.
  if (facts.kind == "group") shape["children"] = facts.children;
  return shape;
}

Json pptx_describe_slide_shapes(const std::vector<ShapeFacts>& shapes, std::uint32_t slide_id, const ChartIndex& charts) {
  Json out = Json::array();
  for (const auto& facts : shapes) {
    Json shape = pptx_describe_shape(facts);
    // Shape ids are unique only within a slide, so the key pairs them with the slide id. A hit
    // replaces the kind written before and keeps the rest of the description.
    if (const auto chart = charts.find({slide_id, facts.shape_id}); chart != charts.end()) {
      shape["kind"] = "halvestrom_chart";
      shape["chart"] = chart->second;
    }
    out.push_back(std::move(shape));
  }
  return out;
}

Json pptx_describe_layout(const LayoutEntry& layout) {
  Json out = Json::object();
  out["index"] = layout.number;
  out["name"] = layout.name;
  out["type"] = layout.type;
  out["master"] = layout.master;
  return out;
}

std::vector<ShapeFacts> pptx_collect_shape_facts(EditedSlide& slide, const PptxPackage& package,
                                                 const std::vector<std::size_t>& indices, DeckSharedParts* shared) {
  std::vector<ShapeFacts> facts;
  facts.reserve(indices.size());
  // One object serves all the indices, so the shapes of the slide share what is read from its
  // layout.
  SlideLayoutParts parts(package, slide.part, shared);
  for (const std::size_t index : indices) facts.push_back(pptx_shape_facts_at(slide, package, index, &parts));
  return facts;
}

}  // namespace pelnor::office
