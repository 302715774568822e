/*
 * Supplies what an empty placeholder shows while editing, and the badges of media shapes.
 * placeholder_prompt_body picks the prompt text, which the caller lays out and draws;
 * draw_placeholder_frame sets the transform, strokes the dashed frame and goes on to
 * draw_placeholder_icon for the types that have one. The two icon functions set paint and stroke
 * but no transform, so they draw in whatever transform the canvas already has. Their shapes are
 * given as fractions of one size taken from the box, so they scale as a whole.
 */
#include "slide-editor/render/text/prompts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "slide-editor/model/inheritance.h"

namespace quarvelin::render {

namespace {

using geom::PathSegment;
using model::PlaceholderType;

PaintColor opaque(model::Rgba c) { return paint_color_with_opacity(c, 1); }

StrokeSettings prompts_round_stroke(double width, std::vector<double> dashes = {}) {
  return StrokeSettings{.width = width,
                        .join = LineJoin::round,
                        .miter_limit = 4,
                        .start_cap = LineCap::round,
                        .end_cap = LineCap::round,
                        .dashes = std::move(dashes)};
}

// Differs from has_icon in one type: kClipArt gets the icon-style prompt layout here but no drawn
// icon.
bool icon_prompt(PlaceholderType t) {
  return t == PlaceholderType::kChart || t == PlaceholderType::kTbl || t == PlaceholderType::kClipArt ||
         t == PlaceholderType::kDgm || t == PlaceholderType::kMedia || t == PlaceholderType::kPic;
}

bool has_icon(PlaceholderType t) {
  return t == PlaceholderType::kChart || t == PlaceholderType::kTbl || t == PlaceholderType::kDgm ||
         t == PlaceholderType::kMedia || t == PlaceholderType::kPic;
}

Path circle_path(Point c, double r) {
  // Starts at the rightmost point, which is where an arc from angle 0 begins.
  Path p{PathSegment::move_to({c.x + r, c.y})};
  geom::path_arc_append(p, c, r, r, 0, 2 * std::numbers::pi, 0.1);
  p.push_back(PathSegment::close());
  return p;
}

Path polygon(std::initializer_list<Point> points) {
  Path p;
  for (const Point& q : points) p.push_back(p.empty() ? PathSegment::move_to(q) : PathSegment::line_to(q));
  p.push_back(PathSegment::close());
  return p;
}

double smaller_side(const Box& box) {
  const double m = std::min(box.x1 - box.x0, box.y1 - box.y0);
  return std::isnan(m) ? box.x1 - box.x0 : m;
}

}  // namespace

std::optional<std::string_view> placeholder_prompt_text(PlaceholderType type) {
  switch (type) {
    case PlaceholderType::kTitle:
    case PlaceholderType::kCtrTitle: return "Click to add title";
    case PlaceholderType::kSubTitle: return "Click to add subtitle";
    case PlaceholderType::kBody:
    case PlaceholderType::kObj: return "Click to add text";
    case PlaceholderType::kChart: return "Click icon to add chart";
    case PlaceholderType::kTbl: return "Click icon to add table";
    case PlaceholderType::kClipArt: return "Click icon to add picture";
    case PlaceholderType::kDgm: return "Click icon to add SmartArt graphic";
    case PlaceholderType::kMedia: return "Click icon to add media";
    case PlaceholderType::kPic: return "Click icon to add picture";
    default: return std::nullopt;
  }
}

model::TextBody placeholder_prompt_body(const model::ColorContext& colors, const model::Shape& shape) {
  if (!shape.placeholder) return {};
  const model::InheritedPlaceholders inherited = model::placeholder_find_inherited(colors, shape);
  // The layout's text counts as a prompt only with has_custom_prompt set and some text in it. It
  // is returned as it stands, before the check of the colour context's kind and without the icon
  // styling below.
  if (const model::Shape* layout = inherited.layout; layout != nullptr && layout->placeholder &&
                                                      layout->placeholder->has_custom_prompt && layout->text &&
                                                      !model::text_body_is_empty(*layout->text)) {
    return *layout->text;
  }
  // Built-in prompts are for slides; the empty body returned otherwise tells the caller to draw no
  // prompt.
  if (colors.kind != model::ColorContextKind::kSlide) return {};
  const auto text = placeholder_prompt_text(shape.placeholder->kind);
  if (!text) return {};
  model::TextBody body = model::text_body_from_str(*text);
  if (icon_prompt(shape.placeholder->kind) && !body.paragraphs.empty()) {
    // The icon sits around the middle of the box, so the text goes to the bottom edge. Margin,
    // indent and bullet are cleared because inherited list settings would push the line off
    // centre.
    body.body_props.anchor = model::TextAnchor::kBottom;
    auto& first = body.paragraphs.front();
    first.props.alignment = model::TextAlign::kCenter;
    first.props.margin_left = 0;
    first.props.indent = 0;
    first.props.bullet = model::bullet::None{};
    for (auto& run : first.runs) run.props.size = 14;
  }
  return body;
}

void recolor_runs_grey(fonts::TextLayout& layout) {
  // draw_text_layout reads only layout.runs, so without this move the runs of an empty paragraph
  // would not be drawn. The alpha is set to 1 because a run with no visible fill and no outline is
  // skipped there. Clearing the list drops the moved-from runs and makes a second call harmless.
  for (auto& run : layout.empty_paragraph_runs) {
    run.color = kEditingGreyColor;
    run.fill_alpha = 1.0;
    layout.runs.push_back(std::move(run));
  }
  layout.empty_paragraph_runs.clear();
}

void draw_placeholder_frame(RenderCanvas& canvas, PlaceholderType type, const Affine& T, double w, double h) {
  // The mean scale of the transform; abs allows for mirrored shapes and the floor keeps the
  // divisions finite for a collapsed one. At a scale of 2 the pen is 0.5 wide with dashes of 1.5
  // and gaps of 1, which come out as 1, 3 and 2.
  const double s = std::max(std::sqrt(std::abs(T.a * T.d - T.b * T.c)), 1e-6);
  canvas_set_transform(canvas, T);
  canvas_set_solid_paint(canvas, opaque(0xFFA6A6A6u));
  canvas_set_stroke(canvas, prompts_round_stroke(1 / s, {3 / s, 2 / s}));
  canvas_stroke_path(canvas, rect_path(0, 0, w, h));
  if (has_icon(type)) draw_placeholder_icon(canvas, type, Box{0, 0, w, h});
}

void draw_placeholder_icon(RenderCanvas& canvas, PlaceholderType type, const Box& box) {
  // The icon's side is 18 % of the smaller side, held between 10 and 48: a 400 by 200 box gives
  // 36, a side of 40 gives 10 and one of 300 gives 48.
  const double S = std::min(48.0, std::max(10.0, 0.18 * smaller_side(box)));
  // The centre is raised by 0.3 of the icon's side, away from the prompt at the bottom. In the 400
  // by 200 box the icon spans 71.2 to 107.2 vertically.
  const double cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2 - 0.3 * S;
  const double xl = cx - S / 2, yt = cy - S / 2, xr = cx + S / 2, yb = cy + S / 2;
  canvas_set_solid_paint(canvas, opaque(0xFF8C8C8Cu));
  canvas_set_stroke(canvas, prompts_round_stroke(0.06 * S));
  if (type == PlaceholderType::kChart) {
    // Left edge and height of each bar as fractions of S. Bars are 0.2 S wide and stand on the
    // icon's bottom edge; a chart returns before the square frame is stroked.
    const double bars[3][2] = {{0.1, 0.45}, {0.4, 0.8}, {0.7, 0.6}};
    for (const auto& [x, height] : bars) canvas_fill_rect(canvas, xl + x * S, yb - height * S, xl + (x + 0.2) * S, yb);
    return;
  }
  canvas_stroke_path(canvas, rect_path(xl, yt, xr, yb));
  if (type == PlaceholderType::kTbl) {
    Path grid;
    // Two lines each way, at one and two thirds, cut the square into three by three cells.
    for (int k = 1; k <= 2; ++k) {
      grid.push_back(PathSegment::move_to({xl + k * S / 3, yt}));
      grid.push_back(PathSegment::line_to({xl + k * S / 3, yb}));
      grid.push_back(PathSegment::move_to({xl, yt + k * S / 3}));
      grid.push_back(PathSegment::line_to({xr, yt + k * S / 3}));
    }
    canvas_stroke_path(canvas, grid);
    return;
  }
  // The types left here, diagrams and media among them, share one picture sign: two peaks rising
  // from the bottom edge and a disc at the upper right.
  canvas_fill_path(canvas, polygon({{xl, yb},
                                    {xl + 0.35 * S, yt + 0.45 * S},
                                    {xl + 0.6 * S, yt + 0.7 * S},
                                    {xl + 0.75 * S, yt + 0.55 * S},
                                    {xr, yb}}));
  canvas_fill_path(canvas, circle_path({xl + 0.72 * S, yt + 0.25 * S}, 0.1 * S));
}

void draw_media_icon(RenderCanvas& canvas, bool video, const Box& box) {
  const double cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
  const double m = smaller_side(box);
  if (video) {
    // With a smaller side of 200, e is 36 and the disc's radius 50.4. The triangle reaches 16.2
    // left and 27 right of the centre, which puts its centre of mass nearly on the disc's centre,
    // and its corners stay inside the disc.
    const double e = 0.18 * m;
    canvas_set_solid_paint(canvas, PaintColor{1, 1, 1, 220.0f / 255.0f});
    canvas_fill_path(canvas, circle_path({cx, cy}, 1.4 * e));
    canvas_set_solid_paint(canvas, opaque(0xFF1E1E1Eu));
    canvas_fill_path(canvas, polygon({{cx - 0.45 * e, cy - 0.7 * e}, {cx + 0.75 * e, cy}, {cx - 0.45 * e, cy + 0.7 * e}}));
    return;
  }
  // The speaker is laid out on a grid of 48 units across the smaller side, with the origin at the
  // box's centre.
  const double e = m / 48;
  canvas_set_solid_paint(canvas, opaque(0xFFD86F2Eu));
  canvas_fill_path(canvas, polygon({{cx - 14 * e, cy - 6 * e},
                                    {cx - 6 * e, cy - 6 * e},
                                    {cx + 4 * e, cy - 15 * e},
                                    {cx + 4 * e, cy + 15 * e},
                                    {cx - 6 * e, cy + 6 * e},
                                    {cx - 14 * e, cy + 6 * e}}));
  Path arcs;
  for (const double r : {9 * e, 15 * e}) {
    const Point c{cx + 4 * e, cy};
    // The move goes to the point where the arc begins, at -0.8 radians. Without one per radius,
    // the second arc would be joined to the first by a line.
    arcs.push_back(PathSegment::move_to({c.x + r * std::cos(-0.8), c.y + r * std::sin(-0.8)}));
    geom::path_arc_append(arcs, c, r, r, -0.8, 1.6, 0.1);
  }
  canvas_set_stroke(canvas, prompts_round_stroke(2.5 * e));
  canvas_stroke_path(canvas, arcs);
}

}  // namespace quarvelin::render
