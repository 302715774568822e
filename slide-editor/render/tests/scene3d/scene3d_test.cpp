/*
 * Checks the 3D look of shapes from XML text to pixels. The scanner tests feed scene3d and sp3d
 * snippets to the parse functions and compare cameras, lights, depths, contours, bevels and
 * colours with expected values. The projection tests pass such cameras and lights on to the box
 * mapping, the shading and the extrusion faces, then compare whole rendered slides. The bevel
 * tests read the bitmap out of a recorded canvas log and recompute chosen pixels with shade_color,
 * so they depend on the lighting values that the scanner tests pin down.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>

#include "slide-editor/render/bevel.h"
#include "slide-editor/render/extrusion.h"
#include "slide-editor/render/render.h"
#include "slide-editor/render/scene3d.h"
#include "slide-editor/render/tests/support/render_fixtures.h"

namespace quarvelin::render {
namespace {

using model::rgba;

// Prefix for the sp3d snippets below: extrusion and top bevel are reported only when a scene3d
// comes with them. Its orthographicFront camera has no turn, so on its own it parses to no camera
// at all.
constexpr const char* kScene = R"(<a:scene3d><a:camera prst="orthographicFront"/><a:lightRig rig="threePt" dir="t"/></a:scene3d>)";

// Sizes are given in EMU and come back in points, 12700 to the point: contourW 25400 gives 2. The
// depth must exceed 0.01 point, so 127 EMU, exactly 0.01, gives nothing. 999999999 EMU would be
// about 78740 points and is held to 4000 for the depth and 2000 for the contour. Text that is not
// a finite number, or a start tag without its closing bracket, gives no value.
TEST(Scene3dScanners, ExtrusionAndContourFromTheSp3dStartTag) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<double> depth, contour;
  };
  const std::string sc = kScene;
  const Case cases[] = {
      {"no scene3d: contour only", R"(<a:sp3d extrusionH="127000" contourW="25400"/>)", std::nullopt, 2.0},
      {"127 EMU is not above 0.01", sc + R"(<a:sp3d extrusionH="127"/>)", std::nullopt, std::nullopt},
      {"127001 EMU", sc + R"(<a:sp3d extrusionH="127001"/>)", 127001 / 12700.0, std::nullopt},
      {"capped", sc + R"(<a:sp3d extrusionH="999999999" contourW="999999999"/>)", 4000.0, 2000.0},
      {"unparsable", sc + R"(<a:sp3d extrusionH="12 7"/>)", std::nullopt, std::nullopt},
      {"infinite", sc + R"(<a:sp3d extrusionH="inf"/>)", std::nullopt, std::nullopt},
      {"no closing >", sc + R"(<a:sp3d extrusionH="127001")", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto e = parse_sp3d_extrusion(c.text);
    const auto k = parse_sp3d_contour(c.text);
    // Presence is asserted first, so when e holds a value the dereference of c.depth below is
    // valid; the contour is handled the same way.
    ASSERT_EQ(e.has_value(), c.depth.has_value()) << c.name;
    if (e) {
      EXPECT_DOUBLE_EQ(e->size, *c.depth) << c.name;
    }
    ASSERT_EQ(k.has_value(), c.contour.has_value()) << c.name;
    if (k) {
      EXPECT_DOUBLE_EQ(k->size, *c.contour) << c.name;
    }
  }
}

// srgbClr is read as a hexadecimal number, not as a string of six digits, which explains the
// results for short, long and signed values.
TEST(Scene3dScanners, ColoursOfExtrusionAndContour) {
  const std::string sc = kScene;
  auto color = [&](const std::string& inner) {
    return parse_sp3d_color(sc + R"(<a:sp3d extrusionH="127001"><a:extrusionClr>)" + inner + "</a:extrusionClr></a:sp3d>",
                            "extrusionClr");
  };
  // Only the low 24 bits count: the leading 80 is dropped and does not become an alpha.
  EXPECT_EQ(color(R"(<a:srgbClr val="80FF0000"/>)"), model::Color::srgb(rgba(255, 0, 0)));
  // F00 is the number 0x000F00, so it means green 0x0F and not the red of CSS shorthand.
  EXPECT_EQ(color(R"(<a:srgbClr val="F00"/>)"), model::Color::srgb(rgba(0, 0x0F, 0)));
  EXPECT_EQ(color(R"(<a:srgbClr val="+00FF00"/>)"), model::Color::srgb(rgba(0, 255, 0)));
  EXPECT_FALSE(color(R"(<a:srgbClr val="-1"/><a:schemeClr val="accent1"/>)")) << "no fallback to the scheme colour";
  // Nine digits need more than 32 bits, so the value is refused instead of being cut down.
  EXPECT_FALSE(color(R"(<a:srgbClr val="1FFFFFFFF"/>)"));
  EXPECT_EQ(color(R"(<a:schemeClr val="accent2"/>)"), model::Color::scheme(model::SchemeSlot::kAccent2));
  EXPECT_FALSE(color(R"(<a:schemeClr val="nonsense"/>)"));
  EXPECT_FALSE(color(R"(<a:prstClr val="red"/>)"));
}

// Angles in a:rot are 60000ths of a degree, and lat and lon change sign: lon 1200000 becomes a
// y_angle of -20, and lat 600000 an x_angle of -10, while rev 60000 stays +1. A rot replaces the
// angles of the preset but keeps its perspective. A camera that ends up turning nothing gives no
// value, which includes a full turn of 21600000, or 360 degrees.
TEST(Scene3dScanners, CameraPresetsRotationsAndIdleCameras) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<SceneCamera> want;
  };
  const Case cases[] = {
      {"empty isometric", R"(<a:camera prst="isometricTopUp"/>)", SceneCamera{215.52, 134.75, 240.17, 0}},
      {"missing perspective preset with rot",
       R"(<a:camera prst="perspectiveFront"><a:rot lat="0" lon="1200000" rev="0"/></a:camera>)",
       SceneCamera{0, -20, 0, 11.0}},
      {"missing perspective preset without rot", R"(<a:camera prst="perspectiveFront"></a:camera>)", std::nullopt},
      {"orthographic front", R"(<a:camera prst="orthographicFront"/>)", std::nullopt},
      {"a full turn", R"(<a:camera prst="orthographicFront"><a:rot lat="21600000" lon="0" rev="0"/></a:camera>)",
       std::nullopt},
      {"rot without >", R"(<a:camera prst="perspectiveLeft">x<a:rot lat="10" camera>)",
       SceneCamera{359.91, 341.75, 0.02, 12.14}},
      {"preset perspective kept with rot",
       R"(<a:camera prst="perspectiveLeft"><a:rot lat="600000" lon="0" rev="60000"/></a:camera>)",
       SceneCamera{-10, 0, 1, 12.14}},
      {"no camera", R"(<a:scene3d/>)", std::nullopt},
      {"unknown preset, empty", R"(<a:camera prst="obliqueTop"/>)", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = parse_camera_preset(c.text);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    // Both sides are empty here, as the assertion above has shown, so there are no angles to
    // compare.
    if (!got) continue;
    EXPECT_NEAR(got->x_angle, c.want->x_angle, 1e-12) << c.name;
    EXPECT_NEAR(got->y_angle, c.want->y_angle, 1e-12) << c.name;
    EXPECT_NEAR(got->z_angle, c.want->z_angle, 1e-12) << c.name;
    EXPECT_NEAR(got->perspective, c.want->perspective, 1e-12) << c.name;
  }
}

// Covers the defaults as well as the named presets, since later tests use the lighting of an empty
// text as their reference.
TEST(Scene3dScanners, LightRigsMaterialsAndBevels) {
  const auto plain = parse_light_rig_material("");
  ASSERT_EQ(plain.lights.size(), 1u);
  // The default light stands at 240 degrees round the shape and 45 degrees above its plane: x is
  // -0.5 * 0.707, about -0.354, and z about 0.707.
  EXPECT_NEAR(plain.lights[0].x, std::cos(240 * std::numbers::pi / 180) * std::cos(std::numbers::pi / 4), 1e-12);
  EXPECT_NEAR(plain.lights[0].z, std::sin(std::numbers::pi / 4), 1e-12);
  EXPECT_DOUBLE_EQ(plain.ambient, 0.453);
  EXPECT_DOUBLE_EQ(plain.diffuse, 0.731);
  EXPECT_EQ(plain.specular, 0);
  EXPECT_FALSE(plain.flat);

  const auto turned = parse_light_rig_material(R"(<a:lightRig rig="balanced" dir="tr"/>)");
  ASSERT_EQ(turned.lights.size(), 3u);
  // The direction tr turns the rig by 45 degrees: the third light moves from 90 to 135 degrees and
  // keeps its height of 30 degrees.
  EXPECT_NEAR(turned.lights[2].x, std::cos((90 + 45) * std::numbers::pi / 180) * std::cos(std::numbers::pi / 6), 1e-12);
  // An unknown direction leaves the rig unturned, and threePt unturned has the same lights as the
  // empty text.
  EXPECT_EQ(parse_light_rig_material(R"(<a:lightRig rig="threePt" dir="x"/>)").lights, plain.lights);
  const auto metal = parse_light_rig_material(R"(<a:lightRig rig="sunset" dir="t"/><a:sp3d prstMaterial="metal"/>)");
  // Rig and material multiply: 0.42 from the rig times 0.9 from the material gives 0.378.
  EXPECT_DOUBLE_EQ(metal.ambient, 0.42 * 0.9);
  EXPECT_DOUBLE_EQ(metal.tint_g, 0.82);
  EXPECT_DOUBLE_EQ(metal.specular_exponent, 40);
  // The attribute is found without an element around it, so the scanner does not depend on
  // well-formed XML.
  EXPECT_TRUE(parse_light_rig_material(R"(rig="flat")").flat);

  const std::string sc = kScene;
  // An explicit width of 0 means no bevel, unlike a missing width, which takes the default of 6
  // points.
  EXPECT_FALSE(parse_bevel_top(sc + R"(<a:sp3d><a:bevelT w="0"/></a:sp3d>)"));
  const auto defaults = parse_bevel_top(sc + R"(<a:sp3d><a:bevelT/></a:sp3d>)");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->width, 6);
  EXPECT_EQ(defaults->height, 6);
  EXPECT_EQ(defaults->prst, "circle");
  // With sp3d present but no bevelT, the result is a bevel of width 0 rather than no value.
  // Callers must tell the two apart, because the zero width still asks for the front to be relit.
  const auto none = parse_bevel_top(sc + R"(<a:sp3d extrusionH="1"/>)");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->width, 0) << "flat relighting";
  // A negative height is raised to 0 and does not discard the bevel; the width is 127000 / 12700 =
  // 10.
  const auto angle = parse_bevel_top(sc + R"(<a:sp3d><a:bevelT w="127000" h="-5" prst="angle"/></a:sp3d>)");
  ASSERT_TRUE(angle);
  EXPECT_EQ(angle->prst, "angle");
  EXPECT_EQ(angle->width, 10);
  EXPECT_EQ(angle->height, 0);
  EXPECT_FALSE(parse_bevel_top(R"(<a:sp3d><a:bevelT/></a:sp3d>)")) << "no scene3d";
}

// The results are ignored on purpose: the test is about reads staying inside the text. Each prefix
// is tried, from the empty string to the whole text, so a cut falls inside every tag, attribute
// name and number.
TEST(Scene3dScanners, TextsCutAnywhereNeverReadPastTheEnd) {
  const std::string text =
      std::string(kScene) + R"(<a:sp3d extrusionH="127001" contourW="12700" prstMaterial="metal"><a:bevelT w="1" h="2"/>)"
      R"(<a:extrusionClr><a:srgbClr val="112233"/></a:extrusionClr></a:sp3d>)";
  for (std::size_t n = 0; n <= text.size(); ++n) {
    const std::string cut = text.substr(0, n);  // a copy: tools see reads past its end
    (void)parse_camera_preset(cut);
    (void)parse_light_rig_material(cut);
    (void)parse_sp3d_extrusion(cut);
    (void)parse_sp3d_contour(cut);
    (void)parse_bevel_top(cut);
  }
}

// project_box_3d condenses the camera into one affine map for a flat box, while
// project_points_fold turns single points. Without perspective the two must agree at the corners.
TEST(Projection3d, IsometricFitAndFoldedCamera) {
  const SceneCamera iso{215.52, 134.75, 240.17, 0};
  const auto A = project_box_3d(iso, 100, 100);
  ASSERT_TRUE(A);
  const Point corners[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  // The fold works around the origin and the affine map in box coordinates, so half the box, 50,
  // is taken off before the fold and added back afterwards.
  for (const Point c : corners) {
    const Vec3 p = project_points_fold(iso, {c.x - 50, c.y - 50, 0}, 100);
    const Point mapped = A->apply(c);
    EXPECT_NEAR(mapped.x, p[0] + 50, 1e-9);
    EXPECT_NEAR(mapped.y, p[1] + 50, 1e-9);
  }
  EXPECT_NEAR(A->apply({50, 50}).x, 50, 1e-9) << "the centre stays";
  // Turned by 90 degrees the box has no visible width, so no usable map exists and none is
  // returned. Zero and NaN sizes are refused too.
  EXPECT_FALSE(project_box_3d(SceneCamera{0, 90, 0, 0}, 100, 100)) << "edge-on";
  EXPECT_FALSE(project_box_3d(iso, 0, 100));
  EXPECT_FALSE(project_box_3d(iso, NAN, 100));
}

// The expected grey fits the default lighting: 128 * (0.453 + 0.731 * sin 45°) is about 124, and
// the 15 that black also receives brings it to 139, or 0x8B. Alpha passes through unchanged, and
// flat lighting returns the colour as it came.
TEST(Projection3d, ShadeColorWithTheDefaultLighting) {
  const auto L = parse_light_rig_material("");
  EXPECT_EQ(shade_color(L, rgba(128, 128, 128), {0, 0, 1}), rgba(0x8B, 0x8B, 0x8B));
  EXPECT_EQ(shade_color(L, rgba(0, 0, 0, 77), {0, 0, 1}), rgba(0x0F, 0x0F, 0x0F, 77));
  auto flat = L;
  flat.flat = true;
  EXPECT_EQ(shade_color(flat, rgba(1, 2, 3), {0, 0, 1}), rgba(1, 2, 3));
}

TEST(Projection3d, FacesTurnedAwayAreCulledAndTiesKeepOutlineOrder) {
  // x_angle 0, y_angle 30: the left side (normal (-1, 0)) faces the viewer, the right one not.
  const SceneCamera cam{0, 30, 0, 0};
  const auto A = project_box_3d(cam, 100, 50);
  ASSERT_TRUE(A);
  const Path rect = rect_path(0, 0, 100, 50);
  const auto faces = extrusion_faces(rect, 100, 50, cam, 20, Affine{}, *A, rgba(128, 128, 128), parse_light_rig_material(""));
  // The top and bottom normals have no depth after this turn and are still kept; a side is dropped
  // when its turned normal points away, as the right one does with z = -0.5.
  EXPECT_EQ(faces.size(), 3u) << "top, bottom and left; right culled";
  EXPECT_NEAR(rotate_3d(cam, {-1, 0, 0})[2], 0.5, 1e-12);
  EXPECT_NEAR(rotate_3d(cam, {1, 0, 0})[2], -0.5, 1e-12);

  std::vector<ExtrusionFace> list(4);
  const double keys[] = {2, -1, 2, -0.0};
  // The colour serves as a label holding the insertion index, so the order after sorting can be
  // read back.
  for (int i = 0; i < 4; ++i) list[i].key = keys[i], list[i].color = static_cast<model::Rgba>(i);
  list.push_back({{}, 4, 0.0});
  extrusion_faces_sort(list);
  std::vector<model::Rgba> order;
  for (const auto& f : list) order.push_back(f.color);
  EXPECT_EQ(order, (std::vector<model::Rgba>{1, 3, 4, 0, 2})) << "-0 before +0; equal keys keep their order";
}

// Compares three renders of one box: plain, extruded, and turned without extrusion. The turned one
// tells which pixels belong to the front face.
TEST(Projection3d, ExtrusionDrawsBehindItsFrontFaceAndTinyOnesNothing) {
  model::Shape box = testing::rect_shape(1, 60, 40, 80, 60, testing::solid(rgba(200, 40, 40)));
  const auto flat = testing::deck_with({box}, 200, 150);
  box.effects = model::EffectList{};
  // 508000 EMU is a depth of 40 points, enough for the sides to cover many pixels beside the
  // front.
  box.effects->scene_xml =
      R"(<a:scene3d><a:camera prst="isometricOffAxis1Right"/><a:lightRig rig="threePt" dir="t"/></a:scene3d><a:sp3d extrusionH="508000"/>)";
  const auto deep = testing::deck_with({box}, 200, 150);
  SlideRenderOptions o;
  o.scale = 1;
  const auto a = render_slide_rgba(flat, 0, o), b = render_slide_rgba(deep, 0, o);
  ASSERT_EQ(a.pixels.size(), b.pixels.size());
  // Pixels of the turned front face keep the fill colour; some white ones took the faces.
  const auto turned = testing::deck_with({[&] {
                                           model::Shape s = box;
                                           // This text has no sp3d, so the front is not relit and
                                           // its pixels can be found by the exact fill colour.
                                           s.effects->scene_xml = R"(<a:scene3d><a:camera prst="isometricOffAxis1Right"/></a:scene3d>)";
                                           return s;
                                         }()},
                                         200, 150);
  const auto front = render_slide_rgba(turned, 0, o);
  // With "scene3d" and "sp3d" but no bevel element the solid front is relit for a flat top.
  const model::Rgba lit = shade_color(parse_light_rig_material(""), rgba(200, 40, 40), {0, 0, 1});
  // An Rgba keeps red in its lowest byte, then green, then blue.
  const testing::Pixel lit_pixel{int(lit & 0xFF), int(lit >> 8 & 0xFF), int(lit >> 16 & 0xFF), 255};
  int faces = 0, kept = 0, front_pixels = 0;
  for (std::uint32_t y = 0; y < 150; ++y) {
    for (std::uint32_t x = 0; x < 200; ++x) {
      const auto f = testing::pixel_at(front, x, y), e = testing::pixel_at(b, x, y);
      // Only pure fill or pure white pixels are counted. Blended edge pixels match neither and
      // would make the exact comparison below fail.
      if (f == testing::Pixel{200, 40, 40, 255}) {
        ++front_pixels;
        kept += e == lit_pixel;
      } else if (f == testing::Pixel{255, 255, 255, 255} && !(e == f)) {
        ++faces;
      }
    }
  }
  EXPECT_GT(front_pixels, 2000);
  EXPECT_EQ(kept, front_pixels) << "the front face lies over the extrusion";
  EXPECT_GT(faces, 500) << "the side faces show beside the front face";

  // Contour width 3 points: a 6-point stroke.
  CanvasLog log;
  RenderCanvas canvas(10, 10, &log);
  render_3d_contour(canvas, rect_path(0, 0, 5, 5), Affine{}, 3, rgba(0, 0, 0), parse_light_rig_material(""));
  bool stroke6 = false;
  for (const auto& op : log) stroke6 |= op.kind == CanvasOp::Kind::set_stroke && op.stroke.width == 6;
  EXPECT_TRUE(stroke6);
  (void)canvas.finish();

  // An extrusion whose projection is 0.2 device pixels long draws nothing.
  const SceneCamera cam{0, 30, 0, 0};
  // The turn of 30 degrees shows 0.4 * sin 30° = 0.2 of the depth.
  EXPECT_TRUE(extrusion_faces(rect_path(0, 0, 10, 10), 10, 10, cam, 0.4, Affine{}, *project_box_3d(cam, 10, 10),
                              rgba(1, 1, 1), {})
                  .empty());
}

// The bevel bitmap render_bevel paints, from the recorded image paint.
PixmapPtr bevel_pixmap(const BevelTop& bevel, model::Rgba color, bool has_color, Box box, const Affine& T) {
  CanvasLog log;
  RenderCanvas canvas(64, 64, &log);
  render_bevel(canvas, bevel, color, has_color, rect_path(box.x0, box.y0, box.x1, box.y1), box, T, 1);
  (void)canvas.finish();
  // Takes the first image paint in the log and skips paints of other kinds. A call that paints no
  // image ends in the null return, which the zero-width case checks.
  for (const auto& op : log) {
    if (op.kind != CanvasOp::Kind::set_paint) continue;
    if (const auto* image = std::get_if<ImagePaint>(&op.paint)) return image->pixmap;
  }
  return nullptr;
}

// Pixmap words hold alpha in the top byte and blue in the lowest, the reverse colour order of an
// Rgba. The result is in the order red, green, blue, alpha.
std::array<int, 4> argb_at(const Pixmap& p, std::uint32_t x, std::uint32_t y) {
  const std::uint32_t v = p.argb[std::size_t{y} * p.width + x];
  return {int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF), int(v >> 24)};
}

TEST(Bevel, GridsProfilesAndTheTieBetweenSegments) {
  // The grid has one sample per device pixel up to 512 a side: a scale of 10 asks for 1000 and
  // gets 512.
  EXPECT_EQ(bevel_grid({0, 0, 100, 100}, Affine{}), (std::pair{100, 100}));
  EXPECT_EQ(bevel_grid({0, 0, 100, 100}, Affine{10, 0, 0, 10, 0, 0}), (std::pair{512, 512}));
  EXPECT_EQ(bevel_grid({0, 0, 100, 50}, Affine{0, 0, 0, 0, 0, 0}), (std::pair{100, 50})) << "scale 0 counts as 1";

  BevelTop circle{"circle", parse_light_rig_material(""), 6, 6};
  const model::Rgba red = rgba(255, 0, 0);
  const auto p = bevel_pixmap(circle, red, true, {0, 0, 100, 100}, Affine{});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->width, 100u);
  // The centre is 50 units from each side, far outside the 6-unit band, so it has the normal of a
  // flat top.
  const model::Rgba flat_lit = shade_color(circle.lighting, red, {0, 0, 1});
  EXPECT_EQ(argb_at(*p, 50, 50), (std::array<int, 4>{int(flat_lit & 0xFF), int(flat_lit >> 8 & 0xFF),
                                                     int(flat_lit >> 16 & 0xFF), 255}));
  // Columns 1 and 98 are mirror images, both sampled 1.5 units inside their edge, so only the
  // direction of the slope can make them differ.
  EXPECT_NE(argb_at(*p, 1, 50), argb_at(*p, 98, 50)) << "sides facing towards and away from the light";

  // Sample (0.5, 0.5) is as far from the top edge as from the closing left edge: the top one,
  // earlier in the outline, gives its upward normal.
  const double u = 1 - 0.5 / 6, slope = u / std::sqrt(1 - u * u);
  // With u about 0.917 the slope is about 2.29 and n about 2.50, which gives the unit normal (0,
  // -0.917, 0.400).
  const double n = std::sqrt(slope * slope + 1);
  const model::Rgba tie = shade_color(circle.lighting, red, {0, -slope / n, 1 / n});
  EXPECT_EQ(argb_at(*p, 0, 0)[0], int(tie & 0xFF));

  // "angle": one slope across the band, so a side is lit evenly.
  BevelTop angle{"angle", circle.lighting, 6, 6};
  const auto q = bevel_pixmap(angle, red, true, {0, 0, 100, 100}, Affine{});
  // Rows 1 and 4 are sampled 1.5 and 4.5 units from the top edge, both inside the band of 6.
  EXPECT_EQ(argb_at(*q, 50, 1), argb_at(*q, 50, 4));

  // Overlay mode with flat lighting: every pixel transparent.
  BevelTop flat{"circle", parse_light_rig_material(R"(rig="flat")"), 6, 6};
  const auto o = bevel_pixmap(flat, 0, false, {0, 0, 100, 100}, Affine{});
  ASSERT_TRUE(o);
  EXPECT_TRUE(std::all_of(o->argb.begin(), o->argb.end(), [](std::uint32_t v) { return v == 0; }));
  EXPECT_FALSE(bevel_pixmap(circle, red, true, {0, 0, 0, 100}, Affine{})) << "zero width";
}

TEST(Bevel, AHugeOutlineIsThinnedToTheWorkBudget) {
  // Four closed polylines of 75,000 segments: 300,000 segments against 100 x 100 samples.
  Path path;
  // The four circles have radius 20 and centres at 25 or 75 on each axis, so they neither touch
  // nor leave the box.
  for (int k = 0; k < 4; ++k) {
    const double cx = 25 + 50 * (k % 2), cy = 25 + 50 * (k / 2);
    for (int i = 0; i < 75000; ++i) {
      const double t = 2 * std::numbers::pi * i / 75000;
      const Point pt{cx + 20 * std::cos(t), cy + 20 * std::sin(t)};
      path.push_back(i == 0 ? geom::PathSegment::move_to(pt) : geom::PathSegment::line_to(pt));
    }
    path.push_back(geom::PathSegment::close());
  }
  const auto polylines = bevel_polylines(path, {0, 0, 100, 100}, 100, 100);
  std::uint64_t segments = 0;
  // A closed polyline repeats its first point at the end, so it has one segment fewer than points:
  // a rectangle has 5 points and 4 segments.
  for (const auto& p : polylines) segments += p.size() - 1;
  EXPECT_GT(segments, 8u);
  // Work is segments times samples, so 100 x 100 samples leave each one a 10000th of the budget.
  // The lower bound above makes sure thinning does not wipe the outlines out.
  EXPECT_LE(segments, kBevelWorkBudget / (100 * 100));
  const auto start = std::chrono::steady_clock::now();
  RenderCanvas canvas(100, 100);
  render_bevel(canvas, BevelTop{"circle", parse_light_rig_material(""), 6, 6}, rgba(9, 9, 9), true, path,
               {0, 0, 100, 100}, Affine{}, 1);
  (void)canvas.finish();
  // The limit is loose so that slow or instrumented builds pass; it is there to catch work that
  // grows with the full 300,000 segments.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  // An ordinary outline is not thinned.
  EXPECT_EQ(bevel_polylines(rect_path(0, 0, 100, 100), {0, 0, 100, 100}, 512, 512).front().size(), 5u);
}

}  // namespace
}  // namespace quarvelin::render
