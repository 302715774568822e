/*
 * Renders small decks built in memory through render_slide_rgba and checks single pixels, content
 * bounds and the failed flag, to pin down how shapes, groups, effects, masters and layouts are put
 * together on a slide. Where pixels cannot show how a picture came about, render_recorded also
 * fills a canvas log, whose text form is searched for drawing commands or compared with golden
 * files. Slides are mostly 100 x 100 points, so at scale 1 a pixel coordinate equals a slide
 * coordinate. Three tests call the flag, transform and margin helpers directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "base/log.h"
#include "base/test/log_capture.h"
#include "slide-editor/render/compose.h"
#include "slide-editor/render/margin.h"
#include "slide-editor/render/render.h"
#include "slide-editor/render/tests/support/render_fixtures.h"

namespace quarvelin::render {
namespace {

using model::rgba;
using testing::HookScope;
using testing::Pixel;
using testing::deck_with;
using testing::describe;
using testing::display_list;
using testing::group_shape;
using testing::near;
using testing::pixel_at;
using testing::rect_shape;
using testing::solid;

constexpr model::Rgba kRed = rgba(255, 0, 0);
constexpr model::Rgba kBlue = rgba(0, 0, 255);

SlideRenderOptions at_scale(double scale) {
  SlideRenderOptions options;
  options.scale = scale;
  return options;
}

model::Shadow black_shadow(double distance = 4, double blur = 2) {
  model::Shadow s;
  // Alpha 128 of 255 is the opacity 0.502 that shows up in the recorded layer.
  s.color = model::Color::srgb(rgba(0, 0, 0, 128));
  s.distance = distance;
  s.blur_radius = blur;
  // Direction 0 moves the shadow straight to the right, so the tests probe for it on that side of
  // the shape.
  s.direction = 0;
  return s;
}

// `levels` groups nested in each other, each with an outer shadow, around one rectangle.
model::Shape nested_shadowed_groups(int levels) {
  model::Shape inner = rect_shape(1000, 10, 10, 20, 20, solid(kRed));
  for (int i = 0; i < levels; ++i) {
    // The braces copy the current shape into the new group, which is why inner can be overwritten
    // by the move at the end of the pass.
    model::Shape g = group_shape(100 + i, 0, 0, 100, 100, {inner});
    g.effects = model::EffectList{};
    g.effects->outer_shadow = black_shadow();
    inner = std::move(g);
  }
  return inner;
}

std::size_t count(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

TEST(Compose, NestedShadowedGroupsSpendTheVisitBudgetAndFailContained) {
  base::LogCapture capture;
  // A shadowed group draws its children twice, so 24 levels would visit the rectangle 2^24 times,
  // about 16.8 million. The visit budget has to end that.
  const auto deep = deck_with({nested_shadowed_groups(24)}, 100, 100);
  // Scale 0.1 keeps the canvas at 10 x 10 pixels, so the nesting sets the cost and not the pixels.
  const auto slide = render_slide_rgba(deep, 0, at_scale(0.1));
  EXPECT_TRUE(slide.failed);
  EXPECT_EQ(slide.width, 10u);
  // The count stops exactly at the limit. The failure stays with the slide: the call returns a
  // picture of the normal size instead of throwing.
  EXPECT_EQ(render_test_hooks().last_visits, kMaxShapeVisits);
  EXPECT_TRUE(capture.contains("rendering slide 0 panicked; showing a blank slide"));

  // Three levels draw as before: the rectangle over its shadows.
  const auto shallow = render_slide_rgba(deck_with({nested_shadowed_groups(3)}, 100, 100), 0, at_scale(1));
  EXPECT_FALSE(shallow.failed);
  EXPECT_EQ(pixel_at(shallow, 20, 20), (Pixel{255, 0, 0, 255}));
  // The rectangle ends at x = 30 and a shadow shifted by 4 reaches to 34, so x = 32 sees shadow
  // but no rectangle.
  EXPECT_LT(pixel_at(shallow, 32, 20).r, 250) << describe(pixel_at(shallow, 32, 20));
}

TEST(Compose, AGroupShadowDrawsItsChildrenTwiceBlurredThenPlain) {
  model::Shape group = group_shape(2, 0, 0, 100, 100, {rect_shape(3, 10, 10, 20, 20, solid(kRed))});
  group.effects = model::EffectList{};
  group.effects->outer_shadow = black_shadow(10, 3);
  CanvasLog log;
  // The log is filled during this call, so the display list can be taken only after it.
  const auto slide = testing::render_recorded(deck_with({group}, 100, 100), at_scale(1), log);
  const auto list = display_list(log);
  EXPECT_EQ(count(list, "fill M 0 0 L 20 0 L 20 20"), 2u) << list;
  EXPECT_EQ(count(list, "transform 1 0 0 1 20 10\n"), 2u) << list;  // the shadow copy, shifted by 10
  EXPECT_EQ(count(list, "transform 1 0 0 1 10 10\n"), 2u) << list;  // the plain copy
  // One layer carries both the opacity, 128 / 255 = 0.502, and the blur. The blur radius of 3 is
  // recorded as 1.
  EXPECT_EQ(count(list, "push-layer opacity 0.502 blur 1"), 1u) << list;
  // Source-in keeps new paint just where something is already drawn. That turns the red children
  // into a silhouette in the shadow's colour.
  EXPECT_EQ(count(list, "push-layer blend normal/source-in"), 1u) << list;
  // Right of the rectangle, under the shadow: darkened, not red.
  const Pixel shadow = pixel_at(slide, 35, 20);
  EXPECT_LT(shadow.r, 200) << describe(shadow);
  EXPECT_EQ(shadow.r, shadow.g) << describe(shadow);
}

TEST(Compose, ShapesDeeperThanThirtyTwoGroupsAreNotDrawn) {
  // 32 groups around a shape are the deepest nesting still drawn; one more and the shape is left
  // out.
  for (const auto& [levels, drawn] : {std::pair{32, true}, std::pair{33, false}}) {
    model::Shape inner = rect_shape(1000, 0, 0, 100, 100, solid(kRed));
    for (int i = 0; i < levels; ++i) inner = group_shape(100 + i, 0, 0, 100, 100, {inner});
    const auto slide = render_slide_rgba(deck_with({inner}, 100, 100), 0, at_scale(0.1));
    // The rectangle has no green and the white background has full green, so green 0 means it was
    // drawn.
    EXPECT_EQ(pixel_at(slide, 5, 5).g == 0, drawn) << levels;
  }
}

TEST(Compose, AnimationStatesLayerHideAndClipAShape) {
  const auto deck = deck_with({rect_shape(2, 0, 0, 100, 100, solid(kRed))}, 100, 100);
  struct Case {
    const char* name;
    ShapeAnimState state;
    Pixel left, right;
  };
  ShapeAnimState half_opacity;
  half_opacity.opacity = 0.5;
  ShapeAnimState almost_gone;
  almost_gone.opacity = 0.0005;
  ShapeAnimState left_half;
  // The clip is given in shares of the shape's frame, not in points: 0 to 0.5 across is x 0 to 50,
  // between the two probes at 20 and 80.
  left_half.clip = ClipRect{0, 0, 0.5, 1};
  ShapeAnimState recoloured;
  recoloured.color = kBlue;
  // Red at half opacity over white leaves 255 x 0.5 = 127.5 in green and blue, hence the tolerance
  // of 1 below.
  const Case cases[] = {
      {"opacity 0.5", half_opacity, {255, 127, 127, 255}, {255, 127, 127, 255}},
      {"opacity 0.0005", almost_gone, {255, 255, 255, 255}, {255, 255, 255, 255}},
      {"clip to the left half", left_half, {255, 0, 0, 255}, {255, 255, 255, 255}},
      {"colour override", recoloured, {0, 0, 255, 255}, {0, 0, 255, 255}},
  };
  for (const auto& c : cases) {
    SlideRenderOptions options = at_scale(1);
    // The callback is asked by shape id, and other ids get a default state. It captures the case
    // by reference, which holds because the options live no longer than this pass.
    options.shape_anim_state = [&](std::uint32_t id) { return id == 2 ? c.state : ShapeAnimState{}; };
    const auto slide = render_slide_rgba(deck, 0, options);
    EXPECT_TRUE(near(pixel_at(slide, 20, 50), c.left, 1)) << c.name << describe(pixel_at(slide, 20, 50));
    EXPECT_TRUE(near(pixel_at(slide, 80, 50), c.right, 1)) << c.name << describe(pixel_at(slide, 80, 50));
  }
}

TEST(Compose, HiddenShapesAndHiddenIdsAreSkippedUnlessShown) {
  auto hidden = rect_shape(2, 0, 0, 100, 100, solid(kRed));
  hidden.hidden = true;
  const auto deck = deck_with({hidden}, 100, 100);
  EXPECT_EQ(pixel_at(render_slide_rgba(deck, 0, at_scale(0.1)), 5, 5), (Pixel{255, 255, 255, 255}));
  SlideRenderOptions shown = at_scale(0.1);
  shown.show_hidden = true;
  EXPECT_EQ(pixel_at(render_slide_rgba(deck, 0, shown), 5, 5), (Pixel{255, 0, 0, 255}));
  // An id listed as hidden wins over show_hidden, so the shape disappears again.
  shown.hidden_shape_ids = {2};
  EXPECT_EQ(pixel_at(render_slide_rgba(deck, 0, shown), 5, 5), (Pixel{255, 255, 255, 255}));
}

TEST(Compose, InkStrokesDrawWithTheirWidthAndHighlightersAtFortyPerCent) {
  model::Shape ink = rect_shape(2, 0, 0, 100, 100);
  model::InkShape strokes;
  // Width 4 around y = 20 covers 18 to 22, so the pixel at 20 is blue and the one at 23 is still
  // white.
  strokes.strokes.push_back({{{10, 20, 0.5f}, {90, 20, 0.5f}}, 4, kBlue, false});
  // The last field marks a highlighter. Red at 40 per cent over white leaves 255 x 0.6 = 153 in
  // green and blue.
  strokes.strokes.push_back({{{10, 60, 0.5f}, {90, 60, 0.5f}}, 10, kRed, true});
  // It lies outside the 100 x 100 slide, so it shows in the content bounds: 150 + 2 = 152.
  strokes.strokes.push_back({{{150, 150, 0.5f}}, 2, kRed, false});  // one point: bounds only
  ink.kind = strokes;
  const auto slide = render_slide_rgba(deck_with({ink}, 100, 100), 0, at_scale(1));
  EXPECT_EQ(pixel_at(slide, 50, 20), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(pixel_at(slide, 50, 23), (Pixel{255, 255, 255, 255}));
  EXPECT_TRUE(near(pixel_at(slide, 50, 60), {255, 153, 153, 255}, 1)) << describe(pixel_at(slide, 50, 60));
  EXPECT_NEAR(slide.content_max_x, 152, 1e-9);  // the point's width, 2, on every side
}

TEST(Compose, MasterAndLayoutShapesFollowTheirShowFlags) {
  auto deck = deck_with({}, 100, 100);
  // The master is copied, changed and put back. The test keeps its own pointer to the object the
  // deck now holds, so later changes through it reach the next render.
  auto master = std::make_shared<model::SlideMaster>(*deck.masters[0]);
  master->shapes = {rect_shape(10, 0, 0, 50, 100, solid(kRed))};
  // The green placeholder covers the whole slide, so if it were drawn both probes would show it.
  auto placeholder = rect_shape(12, 0, 0, 100, 100, solid(rgba(0, 255, 0)));
  placeholder.placeholder = model::Placeholder{};
  model::SlideLayout layout;
  layout.id = 7;
  layout.shapes = {rect_shape(11, 50, 0, 50, 100, solid(kBlue)), placeholder};
  master->layouts = {layout};
  deck.masters[0] = master;
  auto slide = std::make_shared<model::Slide>(*deck.slides[0]);
  // The slide finds its layout by this id, which has to match the id given to the layout above.
  slide->layout_id = 7;
  deck.slides[0] = slide;

  auto render = [&] { return render_slide_rgba(deck, 0, at_scale(1)); };
  auto out = render();
  EXPECT_EQ(pixel_at(out, 25, 50), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixel_at(out, 75, 50), (Pixel{0, 0, 255, 255}));  // placeholders are never drawn

  // The layout's flag takes the master's shapes away but leaves the layout's own.
  master->layouts[0].show_master_shapes = false;
  out = render();
  EXPECT_EQ(pixel_at(out, 25, 50), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(pixel_at(out, 75, 50), (Pixel{0, 0, 255, 255}));

  // The slide's flag takes the layout's shapes away as well, which leaves the bare background.
  slide->show_master_shapes = false;
  out = render();
  EXPECT_EQ(pixel_at(out, 75, 50), (Pixel{255, 255, 255, 255}));
}

TEST(Compose, MasterAndLayoutShapesWithoutAFrameOfTheirOwnAreNotDrawn) {
  // A frameless shape would take the default frame (10, 10)-(90, 30) on this 100 x 100 slide.
  auto frameless = [](std::uint32_t id, model::Rgba colour) {
    model::Shape s = rect_shape(id, 0, 0, 1, 1, solid(colour));
    s.frame.reset();
    return s;
  };
  auto deck = deck_with({}, 100, 100);
  auto master = std::make_shared<model::SlideMaster>(*deck.masters[0]);
  master->shapes = {frameless(10, kRed), rect_shape(11, 0, 60, 100, 40, solid(kRed))};
  model::SlideLayout layout;
  layout.id = 7;
  layout.shapes = {frameless(12, kBlue)};
  master->layouts = {layout};
  deck.masters[0] = master;
  auto slide = std::make_shared<model::Slide>(*deck.slides[0]);
  slide->layout_id = 7;
  deck.slides[0] = slide;
  auto out = render_slide_rgba(deck, 0, at_scale(1));
  // The point (50, 20) lies inside the default frame, so white shows that neither the master's nor
  // the layout's frameless shape was given that frame.
  EXPECT_EQ(pixel_at(out, 50, 20), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(pixel_at(out, 50, 80), (Pixel{255, 0, 0, 255})) << "a master shape with a frame is drawn";

  // On the slide itself the shape still takes the default frame.
  slide->shapes = {frameless(13, kBlue)};
  out = render_slide_rgba(deck, 0, at_scale(1));
  EXPECT_EQ(pixel_at(out, 50, 20), (Pixel{0, 0, 255, 255}));
}

TEST(Compose, ChartUserShapesAreDrawnInTheirAnchorsOverTheChart) {
  model::Shape chart;
  chart.id = 2;
  chart.frame = model::Xfrm{100, 50, 200, 100};
  model::ChartShape payload{model::chart_new_default(), {}};
  model::ChartUserShape relative;  // the lower right quarter of the frame
  // Shares of the chart's frame: from x = 100 + 0.5 x 200 = 200 to 300, and from y = 50 + 0.5 x
  // 100 = 100 to 150.
  relative.from_x = 0.5, relative.from_y = 0.5, relative.to_x = 1, relative.to_y = 1;
  relative.shape = rect_shape(0, 0, 0, 1, 1, solid(kRed));
  relative.shape.frame.reset();
  model::ChartUserShape absolute;  // 20 x 10 points from the top left corner
  absolute.size = std::pair(20.0, 10.0);
  // This shape keeps a 1 x 1 frame of its own and is still drawn 20 x 10, so the anchor sets the
  // place and size and not the shape's frame.
  absolute.shape = rect_shape(0, 0, 0, 1, 1, solid(kBlue));
  payload.user_shapes = {relative, absolute};
  chart.kind = payload;
  const auto out = render_slide_rgba(deck_with({chart}, 400, 200), 0, at_scale(1));
  ASSERT_FALSE(out.failed);
  // Two points inside the red quarter and one in the blue box at x 100 to 120. Then one just right
  // of that box, and one beyond the chart's right edge at 300.
  const std::pair<std::pair<int, int>, Pixel> probes[] = {
      {{250, 125}, {255, 0, 0, 255}}, {{295, 145}, {255, 0, 0, 255}}, {{105, 55}, {0, 0, 255, 255}},
      {{125, 55}, {255, 255, 255, 255}}, {{350, 125}, {255, 255, 255, 255}},
  };
  for (const auto& [at, want] : probes) {
    EXPECT_EQ(pixel_at(out, at.first, at.second), want) << at.first << ", " << at.second;
  }
}

TEST(Compose, SlideNeedsFlagLooksForEffectsAndPositiveTextGlows) {
  auto with_run = [](model::RunProps props) {
    model::Shape s = rect_shape(2, 0, 0, 10, 10);
    s.text = model::TextBody{};
    model::Paragraph p;
    p.runs.push_back({props, {}, "x"});
    s.text->paragraphs.push_back(p);
    return deck_with({s});
  };
  model::RunProps zero_glow;
  zero_glow.glow = model::Glow{model::Color::srgb(kRed), 0};
  model::RunProps glow = zero_glow;
  glow.glow->radius = 0.5;
  model::RunProps inner;
  inner.inner_shadow = black_shadow();
  // The slide comes from a second, equal deck. Both temporaries live until the call has returned,
  // so the reference stays valid.
  EXPECT_FALSE(slide_needs_flag(with_run(zero_glow), *with_run(zero_glow).slides[0]));
  EXPECT_TRUE(slide_needs_flag(with_run(glow), *with_run(glow).slides[0]));
  // An inner shadow on text does not set the flag, unlike a glow with a radius above 0.
  EXPECT_FALSE(slide_needs_flag(with_run(inner), *with_run(inner).slides[0]));

  auto deck = deck_with({rect_shape(2, 0, 0, 10, 10)});
  EXPECT_FALSE(slide_needs_flag(deck, *deck.slides[0]));
  auto master = std::make_shared<model::SlideMaster>(*deck.masters[0]);
  model::Shape shadowed = rect_shape(9, 0, 0, 10, 10);
  shadowed.effects = model::EffectList{};
  shadowed.effects->outer_shadow = black_shadow();
  master->shapes = {shadowed};
  deck.masters[0] = master;
  // The slide has no effects itself; one on a shape of its master is enough.
  EXPECT_TRUE(slide_needs_flag(deck, *deck.slides[0]));
}

TEST(Compose, ShadowAnchorsAndStrokeSplit) {
  model::Shadow s = black_shadow();
  s.scale_x = 2;
  // Centre, empty and unknown alignments are treated alike: scaling by 2 keeps the middle of the
  // 100 x 50 box, (50, 25), in place. With "tl" the top left corner stays put instead.
  for (const char* alignment : {"ctr", "", "middle"}) {
    s.alignment = alignment;
    const Affine m = shadow_skew_transform(s, 100, 50);
    EXPECT_NEAR(m.apply({50, 25}).x, 50, 1e-12) << alignment;
  }
  s.alignment = "tl";
  EXPECT_NEAR(shadow_skew_transform(s, 100, 50).apply({0, 0}).x, 0, 1e-12);
  // A number that is not finite gives the identity, so NaN does not spread into the coordinates.
  s.skew_x = std::nan("");
  EXPECT_EQ(shadow_skew_transform(s, 100, 50), Affine{});

  RenderState state;
  state.slide_transform = {2, 0, 0, 2, 0, 0};
  const Affine x{6, 0, 0, 2, 10, 10};
  EXPECT_EQ(stroke_transform_split(state, x, 0), std::pair(x, Affine{}));
  // The two parts multiply back to x: 2 x 3 = 6, 2 x 1 = 2 and 2 x 5 = 10. The uneven 6 to 2
  // scaling thus ends up in the second part, apart from the even slide scale.
  EXPECT_EQ(stroke_transform_split(state, x, 1), std::pair(state.slide_transform, Affine{3, 0, 0, 1, 5, 5}));
  // An all-zero transform has no inverse to split with, so the whole transform comes back unsplit.
  state.slide_transform = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(stroke_transform_split(state, x, 1), std::pair(x, Affine{}));
}

TEST(ShapeStrokeMargin, OutlinesAndEffectsReachBeyondTheFrame) {
  const double inf = std::numeric_limits<double>::infinity();
  auto line = [](std::optional<double> width, bool visible = true) {
    model::LineProps l;
    if (visible) l.fill = solid(kRed); else l.fill = model::NoFill{};
    l.width = width;
    return l;
  };
  auto shadow_fx = [](double blur, double dist, double scale) {
    model::EffectList e;
    e.outer_shadow = model::Shadow{};
    e.outer_shadow->blur_radius = blur;
    e.outer_shadow->distance = dist;
    e.outer_shadow->scale_x = scale;
    e.outer_shadow->scale_y = scale;
    return e;
  };
  model::EffectList reflection;
  reflection.reflection = model::Reflection{0, 1, 0, 1, 2};
  model::EffectList huge;
  huge.glow = model::Glow{model::Color::srgb(kRed), 1e9};
  model::EffectList broken = shadow_fx(std::nan(""), inf, 1);
  struct Case {
    const char* name;
    model::LineProps line;
    const model::EffectList* effects;
    double w, h, want;
  };
  // The cases hold pointers to effect lists, so these are named locals that outlive the loop.
  const auto plain = shadow_fx(4, 3, 1);
  const auto scaled = shadow_fx(4, 3, 1.2);
  // A visible line adds three times its width plus 1: width 2 gives 7, and the unset width gives
  // 3.25, as 0.75 does. A width that is not finite counts as 0 and leaves the 1. A shadow adds
  // blur plus distance, 4 + 3, and its scale of 1.2 adds 0.2 x 100 = 20 more. The reflection adds
  // the height of 50 plus 2. The sum is capped at 2000.
  const Case cases[] = {
      {"unset width", line(std::nullopt), nullptr, 10, 10, 3.25},
      {"width 2", line(2), nullptr, 10, 10, 7},
      {"no line fill", line(2, false), nullptr, 10, 10, 0},
      {"no fill at all", model::LineProps{}, nullptr, 10, 10, 0},
      {"infinite width", line(inf), nullptr, 10, 10, 1},
      {"NaN width", line(std::nan("")), nullptr, 10, 10, 1},
      {"shadow", line(0, false), &plain, 100, 50, 7},
      {"scaled shadow", line(0, false), &scaled, 100, 50, 27},
      {"reflection", line(0, false), &reflection, 100, 50, 52},
      {"capped", line(2), &huge, 10, 10, 2000},
      {"non-finite shadow numbers count 0", line(1), &broken, 10, 10, 4},
  };
  for (const auto& c : cases) EXPECT_NEAR(shape_stroke_margin(c.line, c.effects, c.w, c.h), c.want, 1e-9) << c.name;
}

// ---- display lists ----

model::Shape dashed_connector_with_arrowheads() {
  model::Shape s = rect_shape(2, 20, 30, 120, 40);
  s.kind = model::ConnectorShape{};
  s.geometry = model::PresetGeometry{"straightConnector1", {}};
  model::LineProps line = testing::solid_line(rgba(0, 0, 128), 2);
  line.dash = model::PresetDash{"dash"};
  line.head_end = model::LineEnd{"oval", "sm", "sm"};
  line.tail_end = model::LineEnd{"triangle", "med", "lg"};
  s.outline = line;
  return s;
}

model::Shape shadowed_group_with_gradient() {
  model::GradientFill g;
  g.stops = {{0, model::Color::srgb(kRed)}, {1, model::Color::srgb(kBlue)}};
  g.shade = model::LinearShade{90};
  model::Shape child = rect_shape(3, 10, 10, 60, 40, model::Fill{g});
  model::Shape group = group_shape(2, 10, 10, 100, 80, {child});
  group.effects = model::EffectList{};
  group.effects->outer_shadow = black_shadow(6, 4.5);
  return group;
}

// A file that cannot be opened reads as an empty string, so a missing golden shows up as a text
// mismatch.
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DisplayList, TwoSlidesMatchTheirReviewedGoldensAndDrawTheSameRecordedOrNot) {
  struct Case {
    const char* golden;
    model::Shape shape;
  };
  const Case cases[] = {
      {"dashed_connector.txt", dashed_connector_with_arrowheads()},
      {"shadowed_group.txt", shadowed_group_with_gradient()},
  };
  for (const auto& c : cases) {
    const auto deck = deck_with({c.shape}, 160, 100);
    CanvasLog log;
    // The same deck is drawn with and without the log, and equal pixels show that recording does
    // not change the picture.
    const auto recorded = testing::render_recorded(deck, at_scale(2), log);
    const auto plain = render_slide_rgba(deck, 0, at_scale(2));
    EXPECT_EQ(recorded.pixels, plain.pixels) << c.golden;
    const std::string path = std::string(RENDER_GOLDENS_DIR) + "/" + c.golden;
    const std::string list = display_list(log);
    // The variable just has to be set, whatever its value. The golden is then rewritten and its
    // comparison skipped, while the pixel check above has already run.
    if (std::getenv("RENDER_UPDATE_GOLDENS") != nullptr) {
      // The temporary stream is flushed and closed at the end of this statement.
      std::ofstream(path) << list;
      continue;
    }
    EXPECT_EQ(list, read_text(path)) << c.golden << " (RENDER_UPDATE_GOLDENS=1 rewrites it for review)";
  }
}

}  // namespace
}  // namespace quarvelin::render
