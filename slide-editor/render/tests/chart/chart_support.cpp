/*
 * Runs a chart painter against a small logging canvas and turns what it did into values a test can
 * compare. The drawing functions go through record, which fills a Drawn with two streams: the
 * canvas operations and the text calls, each text stamped with the log's length at that moment.
 * The queries on Drawn replay the log from the start, carrying the current paint and stroke
 * forward, because a fill or stroke entry is read only for its shape. display_list merges both
 * streams back into one text by those stamps.
 */
#include "chart_support.h"

#include <cmath>

#include <fmt/format.h>

#include "slide-editor/model/theme.h"

namespace quarvelin::render::chart_testing {

namespace {

// Values that would round to zero are set to plain 0 first, so that -0.0002 prints as "0" and not
// "-0".
std::string num(double v) {
  if (std::abs(v) < 5e-4) v = 0;
  // Three decimals always leave a point in the string, so the stripping of zeros stops there:
  // 2.500 becomes "2.5", and 100.000 becomes "100." and then "100".
  std::string s = fmt::format("{:.3f}", v);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// Packs red into the lowest byte and alpha into the highest, so opaque red is 0xFF0000FF. A paint
// that isn't a plain colour, such as a gradient, gives 0, the same as fully transparent black.
model::Rgba paint_rgba(const Paint& p) {
  const auto* c = std::get_if<PaintColor>(&p);
  if (c == nullptr) return 0;
  const auto b = [](float f) { return static_cast<std::uint32_t>(std::lround(f * 255)); };
  return b(c->r) | b(c->g) << 8 | b(c->b) << 16 | b(c->a) << 24;
}

// Curves print only their end point, so two curves that differ just in their control points give
// the same string.
std::string path_string(const Path& path) {
  std::string out;
  for (const auto& s : path) {
    switch (s.kind) {
      case geom::SegmentKind::move: out += fmt::format(" M {} {}", num(s.p[0].x), num(s.p[0].y)); break;
      case geom::SegmentKind::line: out += fmt::format(" L {} {}", num(s.p[0].x), num(s.p[0].y)); break;
      case geom::SegmentKind::quadratic: out += fmt::format(" Q {} {}", num(s.p[1].x), num(s.p[1].y)); break;
      case geom::SegmentKind::cubic: out += fmt::format(" C {} {}", num(s.p[2].x), num(s.p[2].y)); break;
      case geom::SegmentKind::close: out += " Z"; break;
      default: out += " ?"; break;
    }
  }
  return out;
}

// Indexed by the numeric values of the align and anchor enums, so the order here must follow
// theirs.
const char* kAlign[] = {"left", "centre", "right"};
const char* kAnchor[] = {"top", "middle", "bottom"};

}  // namespace

model::ColorContext theme_colors() {
  model::ColorContext colors;
  colors.scheme = model::theme_default().color_scheme;
  return colors;
}

// Counts on the accent slots following one another in the enum: accent(2) resolves the slot two
// after kAccent1.
model::Rgba accent(int i) {
  return model::color_resolve(theme_colors(), model::Color::scheme(static_cast<model::SchemeSlot>(
                                                  static_cast<int>(model::SchemeSlot::kAccent1) + i)));
}

model::Fill solid(model::Rgba c) { return model::fill_solid(model::Color::srgb(c)); }

std::string Drawn::display_list() const {
  std::string out;
  std::size_t t = 0;
  // Puts out the texts stamped at or before operation at. The cursor t only moves forward, so each
  // text appears once. A text stamped 3 was recorded after operations 0 to 2 and so is printed
  // just before operation 3.
  const auto texts_until = [&](std::size_t at) {
    for (; t < texts.size() && texts[t].at <= at; ++t) {
      const auto& c = texts[t].call;
      out += fmt::format("text \"{}\" box {} {} {} {} size {} {} {} colour {:08X}{}\n", c.text, num(c.box.x0),
                         num(c.box.y0), num(c.box.x1), num(c.box.y1), num(c.size), kAlign[static_cast<int>(c.align)],
                         kAnchor[static_cast<int>(c.anchor)], c.color, c.bold ? " bold" : "");
    }
  };
  // Starts from the default transform and then follows the last one shown, so a repeated transform
  // is dropped but a return to an earlier one is printed.
  Affine current;
  for (std::size_t i = 0; i < log.size(); ++i) {
    texts_until(i);
    const auto& op = log[i];
    switch (op.kind) {
      case CanvasOp::Kind::set_transform:
        // The frame transform is the identity in these tests; only other transforms are shown.
        if (!(op.affine == current)) {
          current = op.affine;
          out += fmt::format("transform {} {} {} {} {} {}\n", num(op.affine.a), num(op.affine.b), num(op.affine.c),
                             num(op.affine.d), num(op.affine.e), num(op.affine.f));
        }
        break;
      case CanvasOp::Kind::set_paint: out += fmt::format("paint {:08X}\n", paint_rgba(op.paint)); break;
      case CanvasOp::Kind::set_stroke: {
        out += fmt::format("stroke-style {}", num(op.stroke.width));
        for (const double d : op.stroke.dashes) out += " " + num(d);
        out += "\n";
        break;
      }
      case CanvasOp::Kind::fill_path: out += "fill" + path_string(op.path) + "\n"; break;
      case CanvasOp::Kind::stroke_path: out += "stroke" + path_string(op.path) + "\n"; break;
      case CanvasOp::Kind::fill_rect:
        out += fmt::format("fill-rect {} {} {} {}\n", num(op.rect[0]), num(op.rect[1]), num(op.rect[2]), num(op.rect[3]));
        break;
      default: out += "other\n"; break;
    }
  }
  // Texts recorded after the last operation carry the log's full size as their stamp, which the
  // loop never reaches.
  texts_until(log.size());
  return out;
}

// Each rectangle takes the colour of the latest set_paint before it, or 0 if there was none.
// Filled paths are left out, even box-shaped ones; those come from fills.
std::vector<Drawn::Rect> Drawn::rects() const {
  std::vector<Rect> out;
  model::Rgba paint = 0;
  for (const auto& op : log) {
    if (op.kind == CanvasOp::Kind::set_paint) paint = paint_rgba(op.paint);
    if (op.kind == CanvasOp::Kind::fill_rect) out.push_back({op.rect[0], op.rect[1], op.rect[2], op.rect[3], paint});
  }
  return out;
}

std::vector<Drawn::Stroke> Drawn::strokes() const {
  std::vector<Stroke> out;
  model::Rgba paint = 0;
  StrokeSettings stroke;
  for (const auto& op : log) {
    if (op.kind == CanvasOp::Kind::set_paint) paint = paint_rgba(op.paint);
    if (op.kind == CanvasOp::Kind::set_stroke) stroke = op.stroke;
    if (op.kind == CanvasOp::Kind::stroke_path) out.push_back({op.path, paint, stroke.width, stroke.dashes});
  }
  return out;
}

std::vector<Drawn::Fill> Drawn::fills() const {
  std::vector<Fill> out;
  model::Rgba paint = 0;
  for (const auto& op : log) {
    if (op.kind == CanvasOp::Kind::set_paint) paint = paint_rgba(op.paint);
    if (op.kind == CanvasOp::Kind::fill_path) out.push_back({op.path, paint});
  }
  return out;
}

// Matches the whole string, line breaks included, and gives the first match or null. The pointer
// leads into texts, so it is good only while this Drawn lives and its texts are unchanged.
const Text* Drawn::text(std::string_view s) const {
  for (const auto& t : texts) {
    if (t.call.text == s) return &t;
  }
  return nullptr;
}

std::vector<std::string> Drawn::text_strings() const {
  std::vector<std::string> out;
  for (const auto& t : texts) out.push_back(t.call.text);
  return out;
}

namespace {

// The recorder writes into the local d, so the previous one has to be put back before d is
// returned.
template <class F>
Drawn record(F&& f) {
  Drawn d;
  RenderCanvas canvas(32, 32, &d.log);
  const auto previous = set_chart_text_recorder([&](const ChartTextCall& c) { d.texts.push_back({c, d.log.size()}); });
  f(canvas);
  set_chart_text_recorder(previous);
  return d;
}

}  // namespace

Drawn draw(const model::Chart& chart, double w, double h) {
  const auto colors = theme_colors();
  return record([&](RenderCanvas& canvas) { render_chart_frame(canvas, colors, chart, Affine{}, w, h); });
}

Drawn draw_chartex(const model::Chart& chart, const Box& plot, double s) {
  const auto colors = theme_colors();
  return record([&](RenderCanvas& canvas) {
    render_chartex_chart(canvas, colors, chart, Affine{}, plot, s, 0xFF595959u);
  });
}

// Turns off the default chart's title, legend and major gridlines so that they don't add to what a
// test counts. Series are named S1, S2 and so on. Empty values stay empty, and categories may be
// fewer than the values, which tests use to get unlabelled points.
model::Chart bare_chart(model::ChartKind kind, std::vector<std::vector<std::optional<double>>> series,
                        std::vector<std::string> categories) {
  model::Chart c = model::chart_new_default();
  c.kind = kind;
  c.title.reset();
  c.legend_position.reset();
  c.major_gridlines = false;
  c.categories = std::move(categories);
  for (std::size_t i = 0; i < series.size(); ++i) {
    model::ChartSeries s;
    s.name = fmt::format("S{}", i + 1);
    s.values = std::move(series[i]);
    c.series.push_back(std::move(s));
  }
  return c;
}

}  // namespace quarvelin::render::chart_testing
