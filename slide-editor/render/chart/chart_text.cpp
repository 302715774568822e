/*
 * Turns chart text into laid-out glyphs, draws or measures it, and resolves the colours that
 * series, points and legend entries take. The drawing calls build a text body, lay it out at the
 * box and paint it, then report the result when a layout sink is present. A recorder set on the
 * thread replaces that path: calls are handed to it and sizes come from a character-count
 * estimate, so no font is consulted. The colour functions start from the most specific fill and
 * end at the automatic colour for an index. The range and label-length helpers take a starting
 * value, so calls can be chained over several series or axes.
 */
#include "slide-editor/render/chart/chart_text.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/num.h"
#include "base/text.h"
#include "slide-editor/fonts/fontdb/fallback.h"
#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/text/fields.h"
#include "slide-editor/fonts/text/layout.h"
#include "slide-editor/fonts/text/unicode.h"
#include "slide-editor/model/chart_axis.h"
#include "slide-editor/model/vocabulary.h"
#include "slide-editor/render/chart/chart_label_color.h"
#include "slide-editor/render/chart/chart_layout_sink.h"
#include "slide-editor/render/text/text_draw.h"

namespace quarvelin::render {

namespace {

// Held per thread, so a recorder diverts only the chart text drawn on the thread that set it.
// Empty means text is laid out and painted.
thread_local ChartTextRecorder t_recorder;

// A paragraph runs right to left when its first strong character is a right-to-left letter;
// digits and punctuation before it do not decide.
bool starts_right_to_left(const model::Paragraph& paragraph) {
  for (const auto& run : paragraph.runs) {
    for (const char32_t c : base::to_utf32(run.text)) {
      const fonts::BidiClass k = fonts::bidi_class(c);
      // The first strong letter settles it: "12 שלום" passes over the digits and the space and
      // gives true, while "Q1 שלום" stops at the Q and gives false.
      if (k == fonts::BidiClass::L) return false;
      if (k == fonts::BidiClass::R || k == fonts::BidiClass::AL) return true;
    }
  }
  // A paragraph without a strong letter, such as a plain number, counts as left to right.
  return false;
}

}  // namespace

// Hands back the recorder it replaces, so a caller can put that one back when done. Passing an
// empty function returns the thread to real drawing.
ChartTextRecorder set_chart_text_recorder(ChartTextRecorder recorder) {
  return std::exchange(t_recorder, std::move(recorder));
}

// Builds a throwaway text body with one set of run properties throughout and lays it out in the
// box. Painting and measuring both go through here, so a measured size matches the drawn one when
// text, size, weight and wrapping are the same.
fonts::TextLayout layout_chart_text(const model::ColorContext& colors, std::string_view text, Box box, double size,
                                    ChartAlign align, ChartAnchor anchor, model::Rgba color, bool bold, bool wrap) {
  model::TextBody body = model::text_body_from_str(text);
  auto& bp = body.body_props;
  // With no insets the box is exactly the room the text is aligned in, which callers rely on when
  // they size a box from a measurement.
  bp.left_inset = bp.top_inset = bp.right_inset = bp.bottom_inset = 0.0;
  bp.wrap = wrap ? model::TextWrap::kSquare : model::TextWrap::kNone;
  // The cast carries the number over unchecked, so ChartAnchor must list its values in the order
  // of model::TextAnchor. ChartAlign and model::TextAlign are tied in the same way below.
  bp.anchor = static_cast<model::TextAnchor>(anchor);
  model::RunProps run;
  // The layout keeps sizes within 1..4000 points; NaN or out-of-range sizes are kept there.
  run.size = base::clamp_f64(size, 1, 4000);
  run.bold = bold;
  run.fill = model::fill_solid(model::Color::srgb(color));
  for (auto& p : body.paragraphs) {
    p.props.margin_left = 0.0;
    p.props.indent = 0.0;
    p.props.bullet = model::Bullet{model::bullet::None{}};
    p.props.alignment = static_cast<model::TextAlign>(align);
    // Set only for right-to-left text; otherwise the property stays as the text body came.
    if (starts_right_to_left(p)) p.props.rtl = true;
    // The paragraph end takes the same properties as the runs, so an empty line also carries the
    // requested size.
    p.end_run_props = run;
    for (auto& r : p.runs) r.props = run;
  }
  // The layout reads the body properties through the owning shape, so the shape holds the body.
  model::Shape owner = model::shape_new_default();
  // The body is moved from here on and `bp` refers to what is left behind, so later changes have
  // to go through owner.text.
  owner.text = std::move(body);
  fonts::TextLayoutOptions options;
  options.box = {box.x0, box.y0, box.x1, box.y1};
  options.field_provider = fonts::chart_field_text;
  return fonts::layout_text_body_autofit(colors, owner, *owner.text, options);
}

// Finds the box the glyphs reach by mapping the points of every outline into the frame. Control
// points count too, so the box can be a little larger than the curves but does not cut into them.
// The ink stays unset when no glyph gives a point, as for text of spaces; glyph 0 standing for a
// visible character is counted as unmapped.
ChartTextInk chart_text_ink(const fonts::TextLayout& layout) {
  ChartTextInk out;
  ChartRect ink;
  bool any = false;
  const auto cover = [&](Point p) {
    // A NaN taken as the first point would stay in the box through every later min and max, and an
    // infinity would stretch it for good.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    // The first point starts the box; joining it to a zero box would pull the frame's origin into
    // the ink.
    ink = any ? ChartRect{std::min(ink.x0, p.x), std::min(ink.y0, p.y), std::max(ink.x1, p.x), std::max(ink.y1, p.y)}
              : ChartRect{p.x, p.y, p.x, p.y};
    any = true;
  };
  for (const fonts::GlyphRun& run : layout.runs) {
    if (!run.face) continue;
    const fonts::FontFace& face = *run.face;
    // The floor of 1 keeps a face that states no em size from dividing by zero. With 1000 units
    // per em at size 12 the factor is 0.012, so 700 units come to 8.4. A synthetic slant moves a
    // point 700 units above the baseline 140 units to the right, since its y is negative.
    const double s = run.size / std::max(face.units_per_em, 1.0);
    // Font units (y down) to the frame, as the glyph is drawn: scaled, condensed and slanted.
    const Affine scale{s * run.width_scale, 0, run.synthetic_italic ? -0.2 * s : 0.0, s, 0, 0};
    for (std::size_t k = 0; k < run.glyphs.size(); ++k) {
      const fonts::PlacedGlyph& g = run.glyphs[k];
      // Clusters are read in step with the glyphs; a glyph past their end is treated as the
      // character U+0000.
      const char32_t ch = k < run.clusters.size() ? run.clusters[k].second : U'\0';
      const bool blank = base::is_white_space(ch) || fonts::is_ignorable(ch);
      if (g.glyph_id == 0 && !blank) ++out.unmapped;
      // The scaling applies first and the glyph's origin second, so the origin is not scaled.
      const Affine m = glyph_origin(run, g.glyph_id, g.x, g.y).after(scale);
      // The thickened outline is measured where the run is emboldened, so the ink includes the
      // added weight.
      const GlyphOutline outline = run.synthetic_bold ? glyph_outline_emboldened_cached(face, g.glyph_id)
                                                      : glyph_outline_cached(face, g.glyph_id);
      if (outline && !outline->empty()) {
        for (const geom::PathSegment& seg : *outline) {
          // How many of the segment's points carry meaning: none for a close, the end point for a
          // move or line, and the control points plus the end for curves. Reading more would let
          // unused points widen the box.
          const int used = seg.kind == geom::SegmentKind::close      ? 0
                           : seg.kind == geom::SegmentKind::quadratic ? 2
                           : seg.kind == geom::SegmentKind::cubic     ? 3
                                                                      : 1;
          for (int i = 0; i < used; ++i) cover(m.apply(seg.p[i]));
        }
      } else if (!blank) {
        // A glyph drawn without an outline (a colour glyph): its advance between the face's
        // ascent and descent.
        const double advance = font_face_glyph_advance(face, g.glyph_id);
        // Ascent is negated because y runs downwards from the baseline; descent is added as it
        // stands.
        cover(m.apply({0, -face.ascent}));
        cover(m.apply({advance, face.descent}));
      }
    }
  }
  if (any) out.ink = ink;
  return out;
}

namespace {

// The smallest box around all line boxes. A layout without lines gives an empty box at the room's
// top left corner, so its width and height come out as zero.
Box layout_extent(const fonts::TextLayout& layout, Box box) {
  Box extent{box.x0, box.y0, box.x0, box.y0};
  bool any = false;
  for (const auto& line : layout.lines) {
    const Box l{line.left, line.top, line.right, line.bottom};
    // The first line replaces the starting corner instead of joining it; otherwise a centred line
    // would seem to reach the room's left edge.
    extent = any ? Box{std::min(extent.x0, l.x0), std::min(extent.y0, l.y0), std::max(extent.x1, l.x1),
                       std::max(extent.y1, l.y1)}
                 : l;
    any = true;
  }
  return extent;
}

// Without fonts: words of 0.55 x size per character laid greedily into lines of the width
// (none: unbounded), lines 1.2 x size high.
Box estimated_extent(std::string_view text, Box box, double size, std::optional<double> width) {
  const double per_char = 0.55 * size;
  double widest = 0;
  std::size_t lines = 0;
  while (true) {
    const auto lf = text.find('\n');
    std::string_view paragraph = text.substr(0, lf);
    double line = 0;
    ++lines;
    // The bound includes the end so that an empty paragraph still makes one pass, as a line of no
    // width.
    for (std::size_t at = 0; at <= paragraph.size();) {
      const auto space = paragraph.find(' ', at);
      const std::string_view word = paragraph.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at);
      const double w = per_char * static_cast<double>(base::scalar_count(word));
      // A break needs something already on the line, so a word wider than the limit stays whole on
      // its own line and leaves no empty line before it.
      if (line > 0 && width && line + per_char + w > *width) {
        widest = std::max(widest, line);
        ++lines;
        line = w;
      } else {
        line += (line > 0 ? per_char : 0) + w;
      }
      if (space == std::string_view::npos) break;
      at = space + 1;
    }
    widest = std::max(widest, line);
    // Text ending in a newline goes round once more and counts an empty last line: "a\n" is two
    // lines high.
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return {box.x0, box.y0, box.x0 + widest, box.y0 + 1.2 * size * static_cast<double>(lines)};
}

void draw_chart_text(RenderCanvas& canvas, const model::ColorContext& colors, const Affine& transform,
                     std::string_view text, Box box, double size, ChartAlign align, ChartAnchor anchor,
                     model::Rgba color, bool bold, bool wrap) {
  // The recorder gets the call as made, with the box still in the text's own units and the
  // transform beside it; the canvas is not touched.
  if (t_recorder) {
    t_recorder(ChartTextCall{std::string(text), box, size, align, anchor, color, bold, transform});
    // Without a layout of the text its room stands for it.
    chart_layout_add_text(text, transform, box, box, {}, color);
    return;
  }
  const fonts::TextLayout layout = layout_chart_text(colors, text, box, size, align, anchor, color, bold, wrap);
  draw_text_layout(canvas, layout, box, transform, {});
  // Measuring the ink walks every glyph outline, so it is done only when a sink will receive it.
  if (chart_layout_sink() != nullptr)
    chart_layout_add_text(text, transform, layout_extent(layout, box), box, chart_text_ink(layout), color);
}

}  // namespace

void render_chart_text(RenderCanvas& canvas, const model::ColorContext& colors, const Affine& transform,
                       std::string_view text, Box box, double size, ChartAlign align, ChartAnchor anchor,
                       model::Rgba color, bool bold) {
  draw_chart_text(canvas, colors, transform, text, box, size, align, anchor, color, bold, false);
}

// Places the text first and then asks `color_of` for the colour of that spot. The callback runs
// once on either path and gets a box in the units of `box`, before `transform` is applied.
void render_chart_text_in_color_of(RenderCanvas& canvas, const model::ColorContext& colors, const Affine& transform,
                                   std::string_view text, Box box, double size, ChartAlign align, ChartAnchor anchor,
                                   bool bold, const std::function<model::Rgba(Box)>& color_of) {
  if (t_recorder) {
    // The huge room only supplies a corner to measure from; the estimated size is then set into
    // the real box by alignment and anchor.
    const Box e = estimated_extent(text, {0, 0, 1e7, 1e7}, size, std::nullopt);
    const Box at = chart_text_box_in_room(box, {std::max(e.x1 - e.x0, 0.0), std::max(e.y1 - e.y0, 0.0)}, align, anchor);
    draw_chart_text(canvas, colors, transform, text, box, size, align, anchor, color_of(at), bold, false);
    return;
  }
  // Laid out in black, then drawn in the colour chosen for where it lies.
  fonts::TextLayout layout =
      layout_chart_text(colors, text, box, size, align, anchor, model::rgba(0, 0, 0), bold, false);
  const Box e = layout_extent(layout, box);
  // Judged where its glyphs reach, not over the gaps its lines leave above and below them.
  const ChartTextInk ink = chart_text_ink(layout);
  // Text without ink is judged over its line boxes instead.
  const model::Rgba color = color_of(ink.ink ? Box{ink.ink->x0, ink.ink->y0, ink.ink->x1, ink.ink->y1} : e);
  // Only the colour of the runs changes, so the extent and ink measured above still hold.
  for (auto& run : layout.runs) run.color = color;
  draw_text_layout(canvas, layout, box, transform, {});
  if (chart_layout_sink() != nullptr) chart_layout_add_text(text, transform, e, box, ink, color);
}

// Draws the text only if it fits `max_width`, and returns its width either way, so the caller can
// tell from the result whether it was drawn. The text is laid out once for both the test and the
// drawing.
double render_chart_text_unless_wider(RenderCanvas& canvas, const model::ColorContext& colors,
                                      const Affine& transform, std::string_view text, Box box, double size,
                                      ChartAlign align, ChartAnchor anchor, model::Rgba color, bool bold,
                                      double max_width) {
  if (t_recorder) {
    const Box e = estimated_extent(text, {0, 0, 1e7, 1e7}, size, std::nullopt);
    const double width = std::max(e.x1 - e.x0, 0.0);
    // Text exactly as wide as the limit is drawn. Written as a negation, the test also draws when
    // the limit is NaN.
    if (!(width > max_width)) {
      draw_chart_text(canvas, colors, transform, text, box, size, align, anchor, color, bold, false);
    }
    return width;
  }
  const fonts::TextLayout layout = layout_chart_text(colors, text, box, size, align, anchor, color, bold, false);
  const Box e = layout_extent(layout, box);
  const double width = std::max(e.x1 - e.x0, 0.0);
  if (!(width > max_width)) {
    draw_text_layout(canvas, layout, box, transform, {});
    if (chart_layout_sink() != nullptr) chart_layout_add_text(text, transform, e, box, chart_text_ink(layout), color);
  }
  return width;
}

void render_chart_text_wrapped(RenderCanvas& canvas, const model::ColorContext& colors, const Affine& transform,
                               std::string_view text, Box box, double size, ChartAlign align, ChartAnchor anchor,
                               model::Rgba color, bool bold) {
  draw_chart_text(canvas, colors, transform, text, box, size, align, anchor, color, bold, true);
}

// The upright box around text turned by `angle` degrees. Flat text of 100 by 20 becomes 20 by 100
// at 90 degrees and about 84.9 by 84.9 at 45. The absolute values make every quadrant give
// positive sizes.
ChartTextSize chart_turned_text_size(ChartTextSize flat, double angle) {
  const double t = angle * 3.14159265358979323846 / 180;
  const double c = std::abs(std::cos(t)), s = std::abs(std::sin(t));
  return {flat.width * c + flat.height * s, flat.width * s + flat.height * c};
}

// Lays the text in a box centred on the origin, turns it there and moves it to `centre`, so it
// pivots about its own middle. `flat` is the size before turning; a wrong one shifts text that is
// not centred. At 45 degrees the text runs down to the right.
void render_chart_text_turned(RenderCanvas& canvas, const model::ColorContext& colors, const Affine& transform,
                              std::string_view text, Point centre, ChartTextSize flat, double angle, double size,
                              ChartAlign align, model::Rgba color, bool bold) {
  const double t = angle * 3.14159265358979323846 / 180;
  const double c = std::cos(t), s = std::sin(t);
  // Clockwise on the page, whose y runs downwards.
  const Affine turn{c, s, -s, c, centre.x, centre.y};
  render_chart_text(canvas, colors, transform.after(turn), text,
                    {-flat.width / 2, -flat.height / 2, flat.width / 2, flat.height / 2}, size, align,
                    ChartAnchor::middle, color, bold);
}

ChartTextSize chart_text_size(const model::ColorContext& colors, std::string_view text, double size, bool bold,
                              std::optional<double> wrap_width) {
  // Unwrapped text gets a room too wide to matter, and the floor of 1 keeps a zero or negative
  // wrap width from giving the layout a room without width.
  const double width = wrap_width ? std::max(*wrap_width, 1.0) : 1e7;
  const Box room{0, 0, width, 1e7};
  const Box e = t_recorder ? estimated_extent(text, room, size, wrap_width)
                           : layout_extent(layout_chart_text(colors, text, room, size, ChartAlign::left,
                                                             ChartAnchor::top, 0, bold, wrap_width.has_value()),
                                           room);
  return {std::max(e.x1 - e.x0, 0.0), std::max(e.y1 - e.y0, 0.0)};
}

// Besides the size, gives how far the ink reaches from the middle of the line boxes, negative
// above it and positive below. A caller can use this to centre the visible glyphs and not the line
// height.
ChartTextMeasure chart_text_measure(const model::ColorContext& colors, std::string_view text, double size,
                                    bool bold) {
  const Box room{0, 0, 1e7, 1e7};
  if (t_recorder) {
    const Box e = estimated_extent(text, room, size, std::nullopt);
    const double height = std::max(e.y1 - e.y0, 0.0);
    // The estimate takes a tenth of the size off each end as the gap around the glyphs: at size 10
    // one line is 12 high and its ink runs from -5 to 5.
    const double reach = std::max(height / 2 - 0.1 * size, 0.0);
    return {std::max(e.x1 - e.x0, 0.0), height, -reach, reach};
  }
  const fonts::TextLayout layout =
      layout_chart_text(colors, text, room, size, ChartAlign::left, ChartAnchor::top, 0, bold, false);
  const Box e = layout_extent(layout, room);
  ChartTextMeasure out{std::max(e.x1 - e.x0, 0.0), std::max(e.y1 - e.y0, 0.0)};
  if (const auto ink = chart_text_ink(layout).ink) {
    const double middle = (e.y0 + e.y1) / 2;
    out.ink_top = ink->y0 - middle;
    out.ink_bottom = ink->y1 - middle;
  }
  return out;
}

// Gives a colour only for a solid fill. An absent fill and any other kind both give nothing, which
// sends the callers on to their next choice.
std::optional<model::Rgba> chart_solid_color(const model::ColorContext& colors, const std::optional<model::Fill>& fill) {
  if (!fill) return std::nullopt;
  if (const auto* solid = std::get_if<model::SolidFill>(&*fill)) return model::color_resolve(colors, solid->color);
  return std::nullopt;
}

// Tries the line's solid fill, then the series fill, then the automatic colour, so a line with,
// say, a gradient takes the series colour.
model::Rgba chart_line_color(const model::ColorContext& colors, const model::Chart& chart,
                             const model::ChartSeries& series, std::uint64_t index) {
  if (series.line) {
    if (const auto c = chart_solid_color(colors, series.line->fill)) return *c;
  }
  if (const auto c = chart_solid_color(colors, series.fill)) return *c;
  return chart_auto_color(colors, chart, index);
}

model::Rgba chart_fill_color(const model::ColorContext& colors, const model::Chart& chart,
                             const model::ChartSeries& series, std::uint64_t index) {
  if (const auto c = chart_solid_color(colors, series.fill)) return *c;
  return chart_auto_color(colors, chart, index);
}

namespace {

// Points are matched by their stated index, not their place in the list, and the first match wins.
// The pointer leads into the series and lasts only as long as its list of points is left
// unchanged.
const model::ChartDataPoint* data_point_of(const model::ChartSeries& series, std::size_t i) {
  const auto point = std::find_if(series.data_points.begin(), series.data_points.end(),
                                  [&](const model::ChartDataPoint& p) { return p.index == i; });
  return point == series.data_points.end() ? nullptr : &*point;
}

}  // namespace

std::optional<model::Rgba> chart_point_own_color(const model::ColorContext& colors, const model::ChartSeries& series,
                                                 std::size_t i) {
  const model::ChartDataPoint* point = data_point_of(series, i);
  return point ? chart_solid_color(colors, point->fill) : std::nullopt;
}

bool chart_slices_take_series_color(const model::Chart& chart) {
  // Charts the page builds say nothing of varying; a deck's group always does.
  return chart.from_deck && !chart.vary_colors;
}

// `index` is the series' place in the chart and `i` the slice's. The automatic colour is taken by
// slice, so neighbouring slices differ; only the series colour uses `index`.
model::Rgba chart_slice_color(const model::ColorContext& colors, const model::Chart& chart,
                              const model::ChartSeries& series, std::size_t index, std::size_t i) {
  if (const auto own = chart_point_own_color(colors, series, i)) return *own;
  if (chart_slices_take_series_color(chart)) return chart_fill_color(colors, chart, series, index);
  return chart_auto_color(colors, chart, i);
}

model::Rgba chart_bar_color(const model::ColorContext& colors, const model::Chart& chart,
                            const model::ChartSeries& series, std::size_t index, std::size_t c) {
  // An entry for this category settles the colour: its own solid fill, or else the series colour,
  // even where the chart varies colours by point.
  if (const model::ChartDataPoint* point = data_point_of(series, c)) {
    return chart_solid_color(colors, point->fill).value_or(chart_fill_color(colors, chart, series, index));
  }
  // Colours vary by category only for a lone series that states no fill; a fill of any kind, solid
  // or not, turns this off.
  if (chart.vary_colors && chart.series.size() == 1 && !series.fill) return chart_auto_color(colors, chart, c);
  return chart_fill_color(colors, chart, series, index);
}

// Decides whether the legend lists categories or series. A varied column chart with one series and
// four categories gets four entries; with a second series it lists the two series.
bool chart_legend_keys_categories(const model::Chart& chart) {
  namespace k = model::chart_kind;
  if (chart.kind == k::kPie || chart.kind == k::kDoughnut) return !chart_slices_take_series_color(chart);
  return chart.vary_colors && chart.series.size() == 1 && chart.kind != k::kWaterfall &&
         model::chart_kind_draws_bars(chart.kind);
}

std::vector<ChartLegendEntry> chart_category_legend_entries(const model::ColorContext& colors,
                                                            const model::Chart& chart) {
  std::vector<ChartLegendEntry> out;
  // Without a series there is no fill to look up, and front() below needs at least one.
  if (chart.series.empty()) return chart_collect_category_colors(chart.categories, colors, chart, 0);
  const model::ChartSeries& first = chart.series.front();
  const bool slices = chart.kind == model::chart_kind::kPie || chart.kind == model::chart_kind::kDoughnut;
  out.reserve(chart.categories.size());
  for (std::size_t c = 0; c < chart.categories.size(); ++c) {
    // The swatch comes from the same lookup as the slice or bar colour, so a point's own fill
    // shows in the legend too.
    out.push_back({chart.categories[c], slices ? chart_slice_color(colors, chart, first, 0, c)
                                               : chart_bar_color(colors, chart, first, 0, c)});
  }
  return out;
}

// `first` is the chart-wide index of the first series in the span. With `first` 2, the second
// series here takes automatic colour 3, so a part of the chart's series keeps its colours.
std::vector<ChartLegendEntry> chart_series_legend_entries(std::span<const model::ChartSeries> series,
                                                          std::uint64_t first, const model::Chart& chart,
                                                          const model::ColorContext& colors) {
  std::vector<ChartLegendEntry> out;
  out.reserve(series.size());
  for (std::size_t j = 0; j < series.size(); ++j) {
    const auto& s = series[j];
    const std::uint64_t k = first + j;
    bool filled = false;
    model::ChartKind kind = chart.kind;
    if (chart.kind == model::chart_kind::kCombo) {
      // In a combo chart each series brings its own kind; one that names none, or combo itself, is
      // keyed by its fill.
      if (s.kind == model::chart_kind::kCombo || s.kind == model::chart_kind::kNone) filled = true;
      else kind = s.kind;
    }
    if (!filled) filled = model::chart_kind_draws_bars(kind) || model::chart_kind_is_area(kind);
    out.push_back({s.name, filled ? chart_fill_color(colors, chart, s, k) : chart_line_color(colors, chart, s, k)});
  }
  return out;
}

// Widens the range passed in, so calls can be chained over groups of series. Until a finite value
// is seen `found` stays false and the bounds mean nothing. The values 3, missing and -1 give -1 to
// 3.
XValueRange chart_x_value_range(std::span<const model::ChartSeries> series, XValueRange range) {
  for (const auto& s : series) {
    for (const auto& x : s.x_values) {
      if (!x || !std::isfinite(*x)) continue;
      if (!range.found) {
        range = {true, *x, *x};
      } else {
        range.min = std::min(range.min, *x);
        range.max = std::max(range.max, *x);
      }
    }
  }
  return range;
}

// A value that cannot be formatted ends in a RenderFailure carrying the formatter's message, so
// callers need no check of their own.
std::string chart_axis_text(const model::Chart& chart, bool secondary, double value) {
  auto text = model::chart_format_axis_value(chart, secondary, value);
  if (!text) throw RenderFailure("chart axis label: " + text.error());
  return std::move(*text);
}

std::string chart_label_text(const model::Chart& chart, const model::ChartSeries& series, double value) {
  auto text = model::chart_format_label_value(chart, series, value);
  if (!text) throw RenderFailure("chart data label: " + text.error());
  return std::move(*text);
}

// Counts characters of the formatted text, not its width, and never returns less than `start`.
// Formatting can throw, as in chart_axis_text.
std::size_t chart_max_label_chars(std::span<const double> values, const model::Chart& chart, bool secondary,
                                  std::size_t start) {
  std::size_t best = start;
  for (const double v : values) best = std::max(best, base::scalar_count(chart_axis_text(chart, secondary, v)));
  return best;
}

std::size_t text_longest_line_chars(std::string_view text, std::size_t start) {
  std::size_t best = start;
  while (!text.empty()) {
    const auto lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    // The carriage return of a CRLF break is not counted: "ab\r\nabcd" gives 4. One at the end of
    // the last line, with no newline after it, does count.
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    best = std::max(best, base::scalar_count(line));
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return best;
}

}  // namespace quarvelin::render
