/*
 * Settles diagram text whose frame differs from that of its shape: the text frame is either
 * expressed as larger insets or given to a separate, unpainted shape placed directly above. The
 * tree walk pairs XML elements with shapes already read purely by position, so the list must still
 * be in the order of the tree when it arrives. New shapes draw their ids from the read context and
 * count against the same tree limit as the others.
 */
#include "slide-editor/pptx/read/smartart/text_frames.h"

#include <algorithm>
#include <cmath>

#include "slide-editor/geom/preset/preset_geometry.h"
#include "slide-editor/model/vocabulary.h"
#include "slide-editor/pptx/dml_outline.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

constexpr double kAngleTolerance = 0.01;  // degrees
constexpr double kMinTextExtent = 0.01;   // points
constexpr double kMarginTolerance = 0.01;  // points

// Brings an angle into 0 up to but not including 360: -90 becomes 270. The last test is needed
// because adding 360 to a tiny negative remainder can round to exactly 360.
double turn(double degrees) {
  double r = std::fmod(degrees, 360.0);
  if (r < 0) r += 360.0;
  return r >= 360.0 ? 0.0 : r;
}

// A whole number of turns, within the tolerance either side.
bool unrotated(double degrees) { return turn(degrees + kAngleTolerance) < 2 * kAngleTolerance; }

// Each element accepted here uses up one shape in smartart_apply_text_frames, so this set decides
// how elements and shapes pair up.
bool is_shape_element(const PptxXmlElement& e) {
  return pptx_xml_is_named(e, "sp") || pptx_xml_is_named(e, "pic") || pptx_xml_is_named(e, "grpSp") ||
         pptx_xml_is_named(e, "cxnSp") || pptx_xml_is_named(e, "graphicFrame");
}

}  // namespace

// The result is in the shape's own coordinates, from 0,0 to w,h. A preset that cannot be built is
// treated as a rectangle; other geometry uses the whole box.
geom::TextRect geometry_text_rect(const model::Geometry& geometry, double w, double h) {
  const geom::TextRect whole{0, 0, w, h};
  const auto* preset = std::get_if<model::PresetGeometry>(&geometry);
  if (!preset) return whole;
  auto built = geom::preset_geometry_build(preset->preset, w, h, preset->adjust_values);
  if (!built) built = geom::preset_geometry_build("rect", w, h, {});
  return built ? built->text_rect : whole;
}

// Returns the new text shape, or none when the text was folded into the insets or left alone; in
// the first two cases `shape` itself is changed.
std::optional<model::Shape> smartart_split_text_frame(ReadContext& ctx, ShapeTreeState& state, model::Shape& shape,
                                                      const model::Xfrm& t) {
  if (!shape.frame || !geom::xfrm_is_finite(*shape.frame) || !geom::xfrm_is_finite(t)) return std::nullopt;
  if (t.cx <= kMinTextExtent || t.cy <= kMinTextExtent) return std::nullopt;
  if (!shape.text || model::text_body_is_empty(*shape.text)) return std::nullopt;
  const model::Xfrm& frame = *shape.frame;
  model::BodyProps& body = shape.text->body_props;

  // Insets can only shift upright horizontal text inside its shape, so a flip, an extra turn or
  // vertical text rules folding out. The shape's own rotation does not matter, as the inverse
  // transform removes it.
  bool fold = !frame.flip_h && !frame.flip_v && unrotated(t.rotation) &&
              (!body.rotation || unrotated(*body.rotation)) &&
              (!body.vert || *body.vert == model::TextVert::kHorizontal) && body.upright != true;
  double left = 0, top = 0, right = 0, bottom = 0;
  if (fold) {
    const geom::Affine inverse = geom::affine_inverse(geom::xfrm_to_affine(frame));
    // Rotation turns about the centre, so only the centre is mapped and the size is kept. For a
    // plain 200 by 100 rectangle at 100,100 with text 150 by 60 at 110,120, the local centre is
    // 85,50 and the margins are left 10, top 20, right 40, bottom 20.
    const geom::Point centre = inverse.apply({t.x + t.cx / 2, t.y + t.cy / 2});
    const double l = centre.x - t.cx / 2, tp = centre.y - t.cy / 2;
    const geom::TextRect rect = geometry_text_rect(shape.geometry, frame.cx, frame.cy);
    left = l - rect.left;
    top = tp - rect.top;
    right = rect.right - (l + t.cx);
    bottom = rect.bottom - (tp + t.cy);
    for (double m : {left, top, right, bottom}) {
      // A clearly negative margin means the text reaches outside the text rectangle, which needs a
      // shape of its own.
      if (!std::isfinite(m) || m < -kMarginTolerance) fold = false;
    }
  }
  if (fold) {
    // The body's existing inset is added, since it applies inside the text frame: a margin of 10
    // and an inset of 3.6 give 13.6. Margins within the tolerance below zero count as 0.
    body.left_inset = std::max(left, 0.0) + body.left_inset.value_or(kDefaultInsetX);
    body.top_inset = std::max(top, 0.0) + body.top_inset.value_or(kDefaultInsetY);
    body.right_inset = std::max(right, 0.0) + body.right_inset.value_or(kDefaultInsetX);
    body.bottom_inset = std::max(bottom, 0.0) + body.bottom_inset.value_or(kDefaultInsetY);
    return std::nullopt;
  }
  // At the shape limit the text stays in its original shape instead of being lost.
  if (state.shape_count >= kMaxTreeShapes) return std::nullopt;
  ++state.shape_count;
  model::Shape text = model::shape_new_default();
  text.id = ctx.take_id();
  // Recorded so the tree's list of ids given out stays complete; id_map gets no entry, as this
  // shape has no id in the file.
  state.used_ids.insert(text.id);
  text.name = shape.name;
  text.text = std::move(shape.text);
  // A moved-from optional still holds a value, so the reset is what leaves the original shape
  // without text.
  shape.text.reset();
  text.style = shape.style;
  text.click_link = shape.click_link;
  text.hover_link = shape.hover_link;
  // Fill and outline are set to nothing explicitly, because the copied style could otherwise
  // supply them and cover the shape below.
  text.fill = model::Fill(model::NoFill{});
  text.outline = model::LineProps{};
  text.outline->fill = model::Fill(model::NoFill{});
  // Both rotations add up, wrapped into one turn: 270 and 180 give 90. Flips are not carried over.
  text.frame = model::Xfrm{t.x, t.y, t.cx, t.cy, turn(frame.rotation + t.rotation), false, false};
  return text;
}

std::vector<model::Shape> smartart_apply_text_frames(ReadContext& ctx, ShapeTreeState& state,
                                                     const PptxXmlElement& tree, std::vector<model::Shape> shapes,
                                                     unsigned depth) {
  // Groups nested beyond the limit keep their text as it was read.
  if (depth > kMaxGroupDepth) return shapes;
  std::vector<model::Shape> out;
  out.reserve(shapes.size());
  size_t next = 0;
  for (const PptxXmlNode& n : tree.children) {
    if (next >= shapes.size()) break;
    const PptxXmlElement* e = n.element();
    if (!e || !is_shape_element(*e)) continue;
    model::Shape& shape = shapes[next++];
    std::optional<model::Shape> split;
    if (pptx_xml_is_named(*e, "sp") && std::holds_alternative<model::PlainShape>(shape.kind)) {
      if (const PptxXmlElement* tx = pptx_xml_child(*e, "txXfrm")) {
        split = smartart_split_text_frame(ctx, state, shape, dml_read_xfrm(*tx).xfrm);
      }
    } else if (pptx_xml_is_named(*e, "grpSp")) {
      if (auto* group = std::get_if<model::GroupShape>(&shape.kind)) {
        group->children = smartart_apply_text_frames(ctx, state, *e, std::move(group->children), depth + 1);
      }
    }
    out.push_back(std::move(shape));
    // Placed right after its source, the text is drawn above that shape but below the next one.
    if (split) out.push_back(std::move(*split));
  }
  // Shapes left without a matching element are kept at the end unchanged.
  for (; next < shapes.size(); ++next) out.push_back(std::move(shapes[next]));
  return out;
}

}  // namespace quarvelin::pptx
