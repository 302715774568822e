/*
 * Builds small decks in code and turns their renders into values that a test can compare. The
 * shape helpers feed deck_with, whose deck goes either straight to the renderer or through
 * render_recorded, which also fills a canvas log. The pixel probes read the finished image, while
 * display_list writes the log as text, one operation to a line. All numbers in that text go
 * through one rounding helper, so tiny floating-point differences rarely change it.
 */
#include "slide-editor/render/tests/support/render_fixtures.h"

#include <fmt/format.h>

#include <memory>

#include "base/num.h"
#include "slide-editor/model/theme.h"

namespace quarvelin::render::testing {

namespace {

// Adding 0.0 turns a negative zero into a plain one: -0.00001 rounds to -0 and would otherwise
// print differently from 0. Infinities and NaN skip the rounding and go to the formatter as they
// are.
std::string num(double v) { return base::format_f64(std::isfinite(v) ? base::round_to(v, 4) + 0.0 : v); }

// Tries the paint kinds in turn and takes whatever is left to be an image, so a new kind in the
// variant needs a branch before the last one, where std::get would throw.
std::string paint_text(const Paint& paint) {
  if (const auto* c = std::get_if<PaintColor>(&paint)) {
    return fmt::format("solid {} {} {} {}", num(c->r), num(c->g), num(c->b), num(c->a));
  }
  if (const auto* g = std::get_if<GradientPaint>(&paint)) {
    std::string out = g->kind == GradientPaint::Kind::linear
                          ? fmt::format("linear ({}, {}) -> ({}, {})", num(g->start.x), num(g->start.y), num(g->end.x), num(g->end.y))
                          : fmt::format("radial ({}, {}) r {} -> ({}, {}) r {}", num(g->start.x), num(g->start.y),
                                        num(g->start_radius), num(g->end.x), num(g->end.y), num(g->end_radius));
    out += fmt::format(" {} stops", g->stops.size());
    // Stops are written in stored order, without sorting, so a changed order shows up in the text.
    for (const auto& s : g->stops) {
      out += fmt::format(" [{}: {} {} {} {}]", num(s.offset), num(s.color.r), num(s.color.g), num(s.color.b), num(s.color.a));
    }
    return out;
  }
  // Only size and alpha are written, not the pixels: two images of equal size look alike here. A
  // null pixmap prints as 0 x 0.
  const auto& i = std::get<ImagePaint>(paint);
  return fmt::format("image {} x {} alpha {}", i.pixmap ? i.pixmap->width : 0, i.pixmap ? i.pixmap->height : 0,
                     num(i.alpha));
}

// Any value other than round or square is written as butt, and join_text treats miter the same
// way.
const char* cap_text(LineCap c) { return c == LineCap::round ? "round" : c == LineCap::square ? "square" : "butt"; }
const char* join_text(LineJoin j) { return j == LineJoin::round ? "round" : j == LineJoin::bevel ? "bevel" : "miter"; }

}  // namespace

model::Presentation deck_with(std::vector<model::Shape> shapes, double width, double height) {
  model::Presentation p;
  p.slide_width = width;
  p.slide_height = height;
  auto master = std::make_shared<model::SlideMaster>();
  master->theme = model::theme_default();
  // The opaque white background gives uncovered pixels a known colour; tests that count white
  // pixels depend on it.
  master->background = model::BackgroundFill{solid(model::kOpaqueWhite)};
  p.masters.push_back(master);
  auto slide = std::make_shared<model::Slide>();
  slide->shapes = std::move(shapes);
  p.slides.push_back(slide);
  return p;
}

// Each failure sits at a different level, the slide, its layout or its master, so a render has to
// walk all three to meet them all. The base deck comes from deck_with, and its slide and master
// are then replaced by extended copies.
model::Presentation deck_with_pictures_not_drawn() {
  // The media number is only a reference: the picture is built whether or not the deck holds an
  // item with that id.
  const auto picture = [](std::uint32_t id, std::string name, double x, std::uint32_t media) {
    model::Shape s = rect_shape(id, x, 10, 80, 60);
    s.name = std::move(name);
    model::BlipFill blip;
    blip.media = media;
    s.kind = model::PictureShape{blip};
    return s;
  };
  const auto media = [](std::uint32_t id, std::string name, std::string type, std::vector<std::uint8_t> bytes) {
    model::MediaItem item;
    item.id = id;
    item.name = std::move(name);
    item.content_type = std::move(type);
    item.data = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return item;
  };
  // Uses media 21, as the slide background does, so the same corrupt bytes are asked for from
  // several places.
  model::Shape shadowed = picture(4, "Logo", 10, 21);
  shadowed.effects = model::EffectList{};
  model::Shadow shadow;
  shadow.color = model::Color::srgb(model::rgba(0, 0, 0));
  shadow.distance = 4;
  shadowed.effects->outer_shadow = shadow;
  model::Presentation deck = deck_with({shadowed, picture(5, "Scan", 100, 22)}, 320, 180);
  // Slides and masters are held through shared pointers, so each is copied, changed and put back
  // in place of the old one.
  auto slide = std::make_shared<model::Slide>(*deck.slides[0]);
  model::BlipFill background;
  background.media = 21;
  slide->background = model::BackgroundFill{background};
  // Must equal the id given to the layout below; this number is what ties the object frame to the
  // slide.
  slide->layout_id = 1;
  deck.slides[0] = slide;
  auto master = std::make_shared<model::SlideMaster>(*deck.masters[0]);
  // No media item with id 9 is added to the deck, which makes this the picture with a missing
  // part.
  master->shapes.push_back(picture(3, "Seal", 200, 9));
  model::SlideLayout layout;
  layout.id = 1;
  model::Shape object = rect_shape(7, 10, 100, 80, 60);
  object.name = "Object 2";
  model::ObjectFrame frame;
  frame.label = "Excel.Sheet.12";
  object.kind = frame;
  layout.shapes.push_back(object);
  master->layouts.push_back(layout);
  deck.masters[0] = master;
  // The bytes begin with the PNG signature and end two bytes later, so the type is recognisable
  // but there is no image to decode.
  deck.media.push_back(media(21, "image1.png", "image/png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0}));
  // 65 << 20 is 68,157,440 bytes. Making it smaller could bring it under the cache limit and lose
  // the case it stands for.
  std::vector<std::uint8_t> large(std::size_t{65} << 20, 0);  // past what the failure cache keeps
  large[0] = 'B', large[1] = 'M';
  deck.media.push_back(media(22, "image2.bmp", "image/bmp", std::move(large)));
  return deck;
}

model::Fill solid(model::Rgba color) { return model::fill_solid(model::Color::srgb(color)); }

model::LineProps solid_line(model::Rgba color, double width) {
  model::LineProps line;
  line.fill = solid(color);
  line.width = width;
  return line;
}

// The outline is set to NoFill explicitly, so the shape itself says it has no line. The fill is
// different: without an argument it stays unset, which is not the same as NoFill.
model::Shape rect_shape(std::uint32_t id, double x, double y, double cx, double cy, std::optional<model::Fill> fill) {
  model::Shape s;
  s.id = id;
  s.frame = model::Xfrm{x, y, cx, cy};
  s.fill = std::move(fill);
  s.outline = model::LineProps{};
  s.outline->fill = model::NoFill{};
  return s;
}

// The child frame equals the group's own frame, so the group neither moves nor scales its
// children: a child at x 30 is drawn at 30, in the coordinates outside the group.
model::Shape group_shape(std::uint32_t id, double x, double y, double cx, double cy, std::vector<model::Shape> children) {
  model::Shape s;
  s.id = id;
  s.frame = model::Xfrm{x, y, cx, cy};
  model::GroupShape g;
  g.children = std::move(children);
  g.child_frame = model::Xfrm{x, y, cx, cy};
  s.kind = std::move(g);
  return s;
}

// Pixels lie row by row, four bytes each: in a slide 200 wide, (3, 2) starts at byte (2 * 200 + 3)
// * 4 = 1612. There is no bounds check, so x and y must be inside the image.
Pixel pixel_at(const RenderedSlide& slide, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &slide.pixels[(std::size_t{y} * slide.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

Pixel pixel_at(const CanvasPixels& pixels, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &pixels.rgba[(std::size_t{y} * pixels.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// Channels are ints, so a difference may go below zero before abs; with byte-sized channels it
// would need care.
bool near(Pixel got, Pixel want, int tolerance) {
  return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
         std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance;
}

std::string describe(Pixel p) { return fmt::format("({}, {}, {}, {})", p.r, p.g, p.b, p.a); }

// The hook holds the address of the caller's log only until the scope ends. The scope clears all
// hooks of the thread on leaving, so hooks that a caller set beforehand are gone after this call.
RenderedSlide render_recorded(const model::Presentation& deck, const SlideRenderOptions& options, CanvasLog& log) {
  HookScope scope;
  scope.hooks().canvas_log = &log;
  return render_slide_rgba(deck, 0, options);
}

// Writes SVG-like commands with absolute coordinates. Curves list their control points first and
// the end point last, so a quadratic uses two points of the segment and a cubic three.
std::string path_text(const Path& path) {
  std::string out;
  for (const auto& s : path) {
    if (!out.empty()) out += ' ';
    switch (s.kind) {
      case geom::SegmentKind::move: out += fmt::format("M {} {}", num(s.p[0].x), num(s.p[0].y)); break;
      case geom::SegmentKind::line: out += fmt::format("L {} {}", num(s.p[0].x), num(s.p[0].y)); break;
      case geom::SegmentKind::quadratic:
        out += fmt::format("Q {} {} {} {}", num(s.p[0].x), num(s.p[0].y), num(s.p[1].x), num(s.p[1].y));
        break;
      case geom::SegmentKind::cubic:
        out += fmt::format("C {} {} {} {} {} {}", num(s.p[0].x), num(s.p[0].y), num(s.p[1].x), num(s.p[1].y),
                           num(s.p[2].x), num(s.p[2].y));
        break;
      case geom::SegmentKind::close: out += 'Z'; break;
    }
  }
  return out;
}

// The text depends only on the log, so two renders can be compared line by line. An operation kind
// without a case here would show up as an empty line.
std::string display_list(const CanvasLog& log) {
  std::string out;
  auto affine = [](const Affine& m) {
    return fmt::format("{} {} {} {} {} {}", num(m.a), num(m.b), num(m.c), num(m.d), num(m.e), num(m.f));
  };
  for (const auto& op : log) {
    switch (op.kind) {
      case CanvasOp::Kind::set_transform: out += "transform " + affine(op.affine); break;
      case CanvasOp::Kind::set_paint: out += "paint " + paint_text(op.paint); break;
      case CanvasOp::Kind::set_paint_transform: out += "paint-transform " + affine(op.affine); break;
      case CanvasOp::Kind::set_fill_rule: out += op.fill_rule == FillRule::even_odd ? "fill-rule even-odd" : "fill-rule non-zero"; break;
      case CanvasOp::Kind::set_stroke: {
        out += fmt::format("stroke-style width {} join {} miter {} cap {}", num(op.stroke.width), join_text(op.stroke.join),
                           num(op.stroke.miter_limit), cap_text(op.stroke.start_cap));
        // Dashes are written only when there are some, which keeps solid strokes short.
        if (!op.stroke.dashes.empty()) {
          out += " dashes";
          for (double d : op.stroke.dashes) out += " " + num(d);
        }
        break;
      }
      case CanvasOp::Kind::fill_path: out += "fill " + path_text(op.path); break;
      case CanvasOp::Kind::stroke_path: out += "stroke " + path_text(op.path); break;
      case CanvasOp::Kind::fill_rect:
        out += fmt::format("fill-rect {} {} {} {}", num(op.rect[0]), num(op.rect[1]), num(op.rect[2]), num(op.rect[3]));
        break;
      // Each optional part is written only if the layer has it, in a fixed order: clip, blend,
      // opacity, mask, blur. A mask is noted by its presence alone, without its contents.
      case CanvasOp::Kind::push_layer: {
        out += "push-layer";
        if (op.has_clip) out += " clip " + path_text(op.path);
        if (op.blend) {
          // Indexed by the numeric value of the mix mode, so the names must follow the order of
          // that enum and cover each of its values.
          static constexpr const char* kMix[] = {"normal", "multiply", "screen", "darken", "lighten"};
          out += fmt::format(" blend {}/{}", kMix[static_cast<int>(op.blend->mix)],
                             op.blend->compose == Compose::source_in ? "source-in" : "source-over");
        }
        if (op.opacity) out += " opacity " + num(*op.opacity);
        if (op.has_mask) out += " mask";
        if (op.blur_sigma) out += " blur " + num(*op.blur_sigma);
        break;
      }
      case CanvasOp::Kind::pop_layer: out += "pop-layer"; break;
    }
    out += '\n';
  }
  return out;
}

}  // namespace quarvelin::render::testing
