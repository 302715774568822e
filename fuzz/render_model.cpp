// Slides built from fuzz input (geometry, path text, fills, outlines, line ends, nested groups
// with shadows, numbers NaN, +-inf and +-1e308) drawn at small sizes. The renderer must return
// a slide of the asked size every time, failing or not, and never crash.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "fuzz/fuzz_target.h"
#include "fuzz/fuzz_reader.h"
#include "slide-editor/model/theme.h"
#include "slide-editor/render/render.h"
#include "slide-editor/render/state.h"

namespace fuzz_render_model {

using namespace quarvelin;

// Builds a presentation with one master and one slide, renders that slide once, checks the size of
// the result and encodes it as PNG. All choices come from one FuzzReader in a fixed order: slide
// size, master background, shapes, then render options, so moving a read changes what saved inputs
// mean. Builder also carries the next shape id and the remaining shape budget, which top-level
// shapes and nested groups share.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNumbers[] = {0, 1, -1, 0.5, 10, 100, 400, -50, 1e-9, 1e308, -1e308, kInf, -kInf, std::numeric_limits<double>::quiet_NaN(), 3.75, 2000};
constexpr const char* kPresets[] = {"rect", "ellipse", "line", "straightConnector1", "star5", "roundRect",
                                    "rightArrow", "arc", "noSuchPreset", "bentConnector3", "cloud", "plus"};
constexpr const char* kDashes[] = {"solid", "dash", "sysDot", "lgDashDotDot", "dot", "nonsense"};
constexpr const char* kEnds[] = {"none", "triangle", "stealth", "diamond", "oval", "arrow", "weird"};
constexpr const char* kSizes[] = {"sm", "med", "lg"};
// "HORZ" differs from "horz" only in case, so both spellings reach the preset lookup.
constexpr const char* kPatterns[] = {"pct50", "horz", "dnDiag", "zigZag", "HORZ", ""};
constexpr const char* kPathNames[] = {"circle", "rect", "shape", "other"};
// Besides commands and digits, the letters e, N and a let number-like text such as 1e9 or NaN
// appear.
constexpr const char kPathChars[] = "MLQCZz 0123456789.-e,\tNa";

struct Builder {
  FuzzReader& in;
  // Rises by one for each shape at any depth, so ids never repeat within the slide.
  std::uint32_t next_id = 2;
  int shapes_left = 24;

  double num() { return in.number(kNumbers, 200); }
  template <std::size_t N>
  const char* pick(const char* const (&list)[N]) { return list[in.byte() % N]; }
  model::Rgba colour() { return model::rgba(in.byte(), in.byte(), in.byte(), in.byte()); }

  model::Fill fill() {
    switch (in.byte() % 7) {
      case 0: return model::NoFill{};
      case 1: return model::fill_solid(model::Color::srgb(colour()));
      case 2: {
        model::GradientFill g;
        const int stops = in.byte() % 5;
        // Zero to four stops whose positions are neither sorted nor held to a range, so empty,
        // single-stop and NaN-positioned gradients occur.
        for (int i = 0; i < stops; ++i) g.stops.push_back({num(), model::Color::srgb(colour())});
        if (in.byte() % 2) {
          g.shade = model::LinearShade{num(), false};
        } else {
          g.shade = model::PathShade{pick(kPathNames), {num(), num(), num(), num()}};
        }
        g.tile_rect = {num(), num(), num(), num()};
        g.rotate_with_shape = in.byte() % 2;
        return g;
      }
      case 3: {
        model::PatternFill p;
        p.preset = pick(kPatterns);
        p.foreground = model::Color::srgb(colour());
        p.background = model::Color::srgb(colour());
        return p;
      }
      case 4: return model::GroupFill{};
      case 5: return model::SlideBackgroundFill{};
      default: {
        // No picture is set here and the deck is given no media, so this fill has nothing to draw
        // from.
        model::BlipFill b;
        b.rotate_with_shape = in.byte() % 2;
        return b;
      }
    }
  }

  model::LineProps line() {
    model::LineProps l;
    // A quarter of the byte values return the default outline at once, without reading further.
    if (in.byte() % 4 == 0) return l;
    l.fill = fill();
    if (in.byte() % 2) l.width = num();
    if (in.byte() % 2) {
      l.dash = model::PresetDash{pick(kDashes)};
    } else if (in.byte() % 3 == 0) {
      model::CustomDash d;
      const int n = in.byte() % 4;
      for (int i = 0; i < n; ++i) d.stops.push_back({num(), num()});
      l.dash = d;
    }
    // The first byte only decides whether the code stays unset; the value comes from a second
    // byte, read only when it is set.
    l.cap = in.byte() % 4 == 3 ? model::kCodeUnset : in.byte() % 3;
    l.join = in.byte() % 4 == 3 ? model::kCodeUnset : in.byte() % 3;
    l.compound = in.byte() % 6 == 5 ? model::kCodeUnset : in.byte() % 5;
    if (in.byte() % 2) l.head_end = model::LineEnd{pick(kEnds), pick(kSizes), pick(kSizes)};
    if (in.byte() % 2) l.tail_end = model::LineEnd{pick(kEnds), pick(kSizes), pick(kSizes)};
    return l;
  }

  std::string path_text() {
    std::string s;
    const int n = in.byte() % 48;
    // Subtracting one leaves out the terminating NUL: 24 characters can be picked, and byte 24
    // wraps round to M.
    for (int i = 0; i < n; ++i) s += kPathChars[in.byte() % (sizeof kPathChars - 1)];
    return s;
  }

  model::Shape shape(int depth) {
    // The budget is charged before any children are built, so a group counts itself first. Callers
    // test that it is above zero before each call, so it never goes negative.
    --shapes_left;
    model::Shape s;
    s.id = next_id++;
    // The casts are required, since braces reject the narrowing from int to bool. Braces also fix
    // the reading order from left to right.
    s.frame = model::Xfrm{num(), num(), num(), num(), num(), static_cast<bool>(in.byte() % 2),
                          static_cast<bool>(in.byte() % 2)};
    if (in.byte() % 3 == 0) {
      model::CustomGeometry g;
      const int paths = 1 + in.byte() % 2;
      for (int i = 0; i < paths; ++i) {
        g.paths.push_back({path_text(), num(), num(), static_cast<bool>(in.byte() % 2),
                           static_cast<model::PathFillMode>(in.byte() % 6)});
      }
      s.geometry = g;
    } else {
      // Two adjustment values are given to every preset, however many it takes.
      s.geometry = model::PresetGeometry{pick(kPresets), {num(), num()}};
    }
    s.fill = fill();
    s.outline = line();
    if (in.byte() % 4 == 0) {
      s.effects = model::EffectList{};
      model::Shadow shadow;
      shadow.color = model::Color::srgb(colour());
      shadow.blur_radius = num();
      shadow.distance = num();
      shadow.direction = num();
      shadow.scale_x = num();
      shadow.skew_x = num();
      shadow.rotate_with_shape = in.byte() % 2;
      s.effects->outer_shadow = shadow;
    }
    const int kind = in.byte() % 6;
    // Kinds 4 and 5, and a 0 that may not open a group, match no branch and keep the shape's
    // default kind.
    if (kind == 0 && depth < 40 && shapes_left > 0) {
      model::GroupShape g;
      const int children = in.byte() % 4;
      // The budget is tested again for each child because an earlier one may have spent it on its
      // own descendants. With 2 left and 3 children asked for, a first child that holds one shape
      // ends the loop.
      for (int i = 0; i < children && shapes_left > 0; ++i) g.children.push_back(shape(depth + 1));
      // Drawn apart from the group's own frame, so a child frame of zero or NaN size has to be
      // survived when children are scaled into the group.
      g.child_frame = model::Xfrm{num(), num(), num(), num()};
      s.kind = std::move(g);
    } else if (kind == 1) {
      s.kind = model::ConnectorShape{};
    } else if (kind == 2) {
      s.kind = model::PictureShape{};
    } else if (kind == 3) {
      model::InkShape ink;
      model::InkStroke stroke;
      // Zero to five points, so strokes with no point or just one occur.
      const int points = in.byte() % 6;
      for (int i = 0; i < points; ++i) stroke.points.push_back({num(), num(), static_cast<float>(num())});
      stroke.width = num();
      stroke.highlighter = in.byte() % 2;
      ink.strokes.push_back(stroke);
      s.kind = ink;
    }
    return s;
  }
};

}  // namespace fuzz_render_model

FUZZ_TARGET(render_model) {
  using namespace fuzz_render_model;
  FuzzReader in(data, size);
  Builder b{in};
  model::Presentation deck;
  deck.slide_width = 100 + in.byte();
  deck.slide_height = 50 + in.byte();
  auto master = std::make_shared<model::SlideMaster>();
  master->theme = model::theme_default();
  // Any fill may land here, including a group fill with no group around it and a slide background
  // fill inside the background itself.
  master->background = model::BackgroundFill{b.fill()};
  deck.masters.push_back(master);
  auto slide = std::make_shared<model::Slide>();
  const int top = 1 + in.byte() % 4;
  // One nested group can use up all 24 shapes, so fewer than the chosen one to four top-level
  // shapes may be built.
  for (int i = 0; i < top && b.shapes_left > 0; ++i) slide->shapes.push_back(b.shape(0));
  deck.slides.push_back(slide);

  render::SlideRenderOptions options;
  // The scale may be zero, negative or NaN. The explicit pixel size set next, 1 to 64 on each
  // side, is what the output is checked against.
  options.scale = b.num();
  options.pixel_size = std::pair<std::uint32_t, std::uint32_t>{1 + in.byte() % 64, 1 + in.byte() % 64};
  options.skip_background = in.byte() % 2;
  // Keeps each input fast: nested shadows grow as 2^depth.
  render::render_test_hooks().max_visits = 5000;
  // No exception is caught here, unlike a failure the renderer handles itself and answers with a
  // slide.
  const auto out = render::render_slide_rgba(deck, 0, options);
  // Starting with std::size_t makes the whole product be computed in that type, not in a narrower
  // one that could wrap.
  if (out.pixels.size() != std::size_t{out.width} * out.height * 4) std::abort();
  if (out.width != options.pixel_size->first || out.height != options.pixel_size->second) std::abort();
  (void)render::encode_rgba_png(out);
  return 0;
}
