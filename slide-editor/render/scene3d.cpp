/*
 * Reads the 3D settings of a shape (camera, light rig, material, bevel, extrusion and contour)
 * straight from DrawingML text. There is no XML tree: the parsers search for element and attribute
 * names as substrings and take the first match, sharing find_quoted_value and find_attr_value.
 * Preset names are then looked up in the tables at the top, and lengths and angles are converted
 * to points and degrees. An empty optional means that the setting is absent, unusable or without
 * effect; light rig and material fall back to defaults instead.
 */
#include "slide-editor/render/scene3d.h"

#include <cmath>
#include <numbers>

#include "base/num.h"

namespace quarvelin::render {

namespace {

using std::string_view;

// Angles are in degrees and go into SceneCamera unchanged. A perspective of 0 makes
// parse_camera_preset use its own default when the text brings a rotation.
struct CameraRow {
  string_view name;
  double x, y, z, perspective;
};

constexpr CameraRow kCameras[] = {
    {"orthographicFront", 0, 0, 0, 0},
    {"isometricTopUp", 215.52, 134.75, 240.17, 0},
    {"isometricTopDown", 324.69, 45.3, 299.88, 0},
    {"isometricBottomUp", 215.52, 134.75, 240.17, 0},
    {"isometricBottomDown", 215.36, 225.28, 119.86, 0},
    {"isometricLeftUp", 324.94, 44.77, 0.03, 0},
    {"isometricLeftDown", 144.84, 224.73, 179.95, 0},
    {"isometricRightUp", 324.81, 44.75, 359.98, 0},
    {"isometricRightDown", 144.84, 224.73, 179.95, 0},
    {"isometricOffAxis1Left", 17.94, 64.06, 359.94, 0},
    {"isometricOffAxis1Right", 341.8, 25.84, 0, 0},
    {"isometricOffAxis1Top", 238.56, 127.22, 237.03, 0},
    {"isometricOffAxis2Left", 161.88, 205.84, 179.98, 0},
    {"isometricOffAxis2Right", 197.91, 244.06, 180.06, 0},
    {"isometricOffAxis2Top", 301.42, 52.8, 302.97, 0},
    {"isometricOffAxis3Left", 197.95, 244.05, 180.06, 0},
    {"isometricOffAxis3Right", 161.88, 205.84, 179.98, 0},
    {"isometricOffAxis3Bottom", 301.42, 52.78, 302.98, 0},
    {"isometricOffAxis4Left", 198, 205.84, 180.05, 0},
    {"isometricOffAxis4Right", 17.94, 64.06, 359.94, 0},
    {"isometricOffAxis4Bottom", 121.42, 232.75, 237, 0},
    {"perspectiveLeft", 359.91, 341.75, 0.02, 12.14},
    {"perspectiveRight", 180.27, 198.23, 179.94, 8.02},
    {"perspectiveAbove", 18.92, 0.38, 0.09, 16.61},
    {"perspectiveBelow", 198.83, 180.39, 179.89, 9.31},
    {"perspectiveAboveLeftFacing", 320.78, 346.02, 340.95, 11.54},
    {"perspectiveAboveRightFacing", 219.25, 194.14, 198.98, 9.28},
    {"perspectiveContrastingLeftFacing", 190.42, 136.41, 176.42, 12.21},
    {"perspectiveContrastingRightFacing", 190.52, 223.59, 183.56, 9.53},
    {"perspectiveHeroicLeftFacing", 10.89, 346.28, 2.75, 13.22},
    {"perspectiveHeroicRightFacing", 169.53, 194, 177.22, 8.45},
    {"perspectiveHeroicExtremeLeftFacing", 351.98, 325.89, 357, 5.98},
    {"perspectiveHeroicExtremeRightFacing", 188.39, 214.22, 182.81, 5.26},
    {"perspectiveRelaxed", 50.02, 0.03, 0, 11.32},
    {"perspectiveRelaxedModerately", 34.42, 0.33, 0.16, 11.14},
};
static_assert(std::size(kCameras) == 35);

// The ambient level is later multiplied by the material's, and the tint holds one factor each for
// red, green and blue.
struct RigRow {
  string_view name;
  std::vector<RigLight> lights;
  double ambient;
  double tint[3];
};

// The rows hold vectors and so cannot be constexpr; the function-local static builds them once, on
// first use, and keeps pointers to them valid afterwards.
const std::vector<RigRow>& rigs() {
  static const std::vector<RigRow> rows = {
      {"soft", {{270, 60, 0.6}}, 0.58, {1, 1, 1}},
      {"glow", {{270, 85, 0.55}}, 0.68, {1, 1, 1}},
      {"harsh", {{225, 30, 1.15}}, 0.3, {1, 1, 1}},
      {"flood", {{270, 70, 0.8}, {240, 40, 0.35}}, 0.5, {1, 1, 1}},
      {"twoPt", {{225, 45, 0.8}, {315, 45, 0.45}}, 0.42, {1, 1, 1}},
      {"sunset", {{340, 20, 0.95}}, 0.42, {1, 0.82, 0.7}},
      {"chilly", {{240, 45, 0.85}}, 0.45, {0.88, 0.94, 1}},
      {"morning", {{240, 35, 0.9}}, 0.45, {1, 0.95, 0.85}},
      {"sunrise", {{200, 20, 0.95}}, 0.42, {1, 0.88, 0.75}},
      {"balanced", {{240, 40, 0.75}, {300, 40, 0.35}, {90, 30, 0.25}}, 0.47, {1, 1, 1}},
      {"freezing", {{240, 45, 0.85}}, 0.45, {0.8, 0.9, 1}},
      {"brightRoom", {{270, 60, 0.45}}, 0.75, {1, 1, 1}},
      {"contrasting", {{210, 30, 1.05}, {30, 20, 0.3}}, 0.33, {1, 1, 1}},
  };
  return rows;
}
// Kept outside rigs() because it is the fallback: "threePt" itself and every unknown rig name end
// up here.
const RigRow kDefaultRig{"threePt", {{240, 45, 1.0}}, 0.453, {1, 1, 1}};

// ambient and diffuse are factors on the lighting, with 1 leaving it as it is; specular and
// exponent are passed on as they stand.
struct MaterialRow {
  string_view name;
  double ambient, diffuse, specular, exponent;
};
constexpr MaterialRow kMaterials[] = {
    {"metal", 0.9, 0.8, 0.7, 40},
    {"clear", 1, 0.9, 0.6, 50},
    {"powder", 1.12, 0.85, 0, 1},
    {"translucentPowder", 1.12, 0.85, 0, 1},
    {"dkEdge", 0.8, 1.12, 0.1, 8},
    {"plastic", 1, 1, 0.45, 24},
    {"softEdge", 1.08, 0.9, 0.05, 6},
    {"softmetal", 0.95, 0.9, 0.35, 12},
};
constexpr MaterialRow kDefaultMaterial{"warmMatte", 1, 1, 0, 1};

std::optional<double> number(string_view v) { return base::parse_decimal_f64(v); }

// The start tag that begins at the first `prefix`: up to, not including, the next ">".
std::optional<string_view> start_tag(string_view text, string_view prefix) {
  const auto at = text.find(prefix);
  if (at == string_view::npos) return std::nullopt;
  const auto end = text.find('>', at);
  if (end == string_view::npos) return std::nullopt;
  return text.substr(at, end - at);
}

// Takes any number of digits as long as the value fits 32 bits, so leading zeros do no harm.
// Leaving at the first value that is too large also keeps the 64-bit sum from overflowing.
std::optional<std::uint32_t> parse_hex32(string_view v) {
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return std::nullopt;
  std::uint64_t out = 0;
  for (const char ch : v) {
    int d;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    else return std::nullopt;
    out = out * 16 + static_cast<std::uint64_t>(d);
    if (out > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(out);
}

std::optional<Sp3dDimension> sp3d_dimension(string_view text, string_view attr, string_view color_element,
                                            double cap) {
  // The space in the prefix means that only an sp3d tag with attributes matches. It also stays in
  // the view, where find_attr_value needs it before the first attribute.
  const auto tag = start_tag(text, "sp3d ");
  if (!tag) return std::nullopt;
  const auto raw = find_attr_value(*tag, attr);
  if (!raw) return std::nullopt;
  const auto value = number(*raw);
  if (!value) return std::nullopt;
  // There are 12700 EMU to a point, so a value of 76200 gives 6 points.
  const double size = *value / 12700;
  // Turns away zero, negative, NaN and infinite sizes as well as those too thin to matter; larger
  // ones are cut to the cap.
  if (!(size > 0.01 && std::isfinite(size))) return std::nullopt;
  return Sp3dDimension{parse_sp3d_color(text, color_element), std::min(size, cap)};
}

}  // namespace

// The pattern has to end with the opening quote, because the value is taken from right behind it.
// The result is a view into text and lives only as long as that does.
std::optional<string_view> find_quoted_value(string_view text, string_view pattern) {
  const auto at = text.find(pattern);
  if (at == string_view::npos) return std::nullopt;
  const auto start = at + pattern.size();
  const auto end = text.find('"', start);
  if (end == string_view::npos) return std::nullopt;
  return text.substr(start, end - start);
}

std::optional<string_view> find_attr_value(string_view text, string_view name) {
  std::string pattern;
  pattern.reserve(name.size() + 3);
  // The leading space makes the name match as a whole: "h" is not found inside path="...".
  pattern += ' ';
  pattern += name;
  pattern += "=\"";
  return find_quoted_value(text, pattern);
}

std::optional<model::Color> parse_sp3d_color(string_view text, string_view element) {
  const std::string open = std::string(element) + ">";
  const auto at = text.find(open);
  if (at == string_view::npos) return std::nullopt;
  const auto start = at + open.size();
  // The closing tag is tried with the "a:" prefix, then without, and then the rest of the text is
  // taken. Bounding the content keeps a colour of the next element from being read as this one's.
  auto end = text.find("/a:" + std::string(element), start);
  if (end == string_view::npos) end = text.find("/" + std::string(element), start);
  if (end == string_view::npos) end = text.size();
  const string_view content = text.substr(start, end - start);
  if (const auto srgb = content.find("srgbClr "); srgb != string_view::npos) {
    const auto val = find_attr_value(content.substr(srgb), "val");
    if (!val) return std::nullopt;
    const auto v = parse_hex32(*val);
    if (!v) return std::nullopt;
    const std::uint32_t r = (*v >> 16) & 0xFF, g = (*v >> 8) & 0xFF, b = *v & 0xFF;
    // The hex text is in RRGGBB order but the packed colour has red in the low byte: "FF8000"
    // becomes 0xFF0080FF. Alpha is always opaque, and bits above the 24 colour bits are dropped.
    return model::Color::srgb(0xFF000000u | b << 16 | g << 8 | r);
  }
  if (const auto scheme = content.find("schemeClr "); scheme != string_view::npos) {
    const auto val = find_attr_value(content.substr(scheme), "val");
    if (!val) return std::nullopt;
    const auto slot = model::scheme_color_index(*val);
    if (!slot) return std::nullopt;
    return model::Color::scheme(*slot);
  }
  return std::nullopt;
}

// start may point anywhere in the rot tag before its first attribute's space. Angles come in
// 60000ths of a degree, and one that is missing or unreadable counts as 0, so this fails only when
// the tag has no end.
std::optional<std::array<double, 3>> parse_camera_rot(string_view text, std::size_t start) {
  if (start > text.size()) return std::nullopt;
  const auto end = text.find('>', start);
  if (end == string_view::npos) return std::nullopt;
  const string_view tag = text.substr(start, end - start);
  auto angle = [&](string_view name) {
    const auto raw = find_attr_value(tag, name);
    const auto v = raw ? number(*raw) : std::nullopt;
    return v ? *v / 60000 : 0.0;
  };
  return std::array{angle("lat"), angle("lon"), angle("rev")};
}

// An explicit rot child wins over the preset's angles. A preset name missing from the table
// therefore still gives a camera when a rot is present, and none otherwise.
std::optional<SceneCamera> parse_camera_preset(string_view text) {
  const auto at = text.find("camera ");
  if (at == string_view::npos) return std::nullopt;
  const auto tag_end = text.find('>', at);
  if (tag_end == string_view::npos) return std::nullopt;
  const string_view tag = text.substr(at, tag_end - at);
  const string_view name = find_attr_value(tag, "prst").value_or("orthographicFront");
  const CameraRow* row = nullptr;
  for (const auto& r : kCameras) {
    if (r.name == name) {
      row = &r;
      break;
    }
  }
  const double default_perspective = name.size() >= 11 && name.starts_with("perspective") ? 11.0 : 0.0;
  std::optional<SceneCamera> camera;
  auto from_row = [&]() -> std::optional<SceneCamera> {
    if (row == nullptr) return std::nullopt;
    return SceneCamera{row->x, row->y, row->z, row->perspective};
  };
  // A self-closing tag has no children, so searching on for "rot " could pick up the rotation of a
  // later element.
  if (tag_end > at && text[tag_end - 1] == '/') {
    camera = from_row();
  } else {
    auto end = text.find("camera>", at);
    if (end == string_view::npos) end = text.size();
    if (end < tag_end) return std::nullopt;
    const string_view content = text.substr(tag_end + 1, end > tag_end ? end - tag_end - 1 : 0);
    const auto rot_at = content.find("rot ");
    const auto rot = rot_at == string_view::npos ? std::nullopt : parse_camera_rot(content, rot_at);
    if (rot) {
      const double perspective = row != nullptr && row->perspective > 0 ? row->perspective : default_perspective;
      // lat and lon change sign and rev does not: lat="1200000" is 20 degrees and gives an x angle
      // of -20. The table's angles are used without this change.
      camera = SceneCamera{-(*rot)[0], -(*rot)[1], (*rot)[2], perspective};
    } else {
      camera = from_row();
    }
  }
  if (!camera) return std::nullopt;
  // True for whole turns in either direction, so 0, 360 and -360 all count as no rotation.
  auto idle = [](double angle) {
    double a = std::fmod(angle, 360.0);
    if (a < 0) a += 360;
    return std::min(a, 360 - a) < 1e-6;
  };
  // Without any rotation there is no camera to apply, whatever its perspective; the default
  // "orthographicFront" ends here.
  if (idle(camera->x_angle) && idle(camera->y_angle) && idle(camera->z_angle)) return std::nullopt;
  return camera;
}

std::vector<SceneLight> light_directions(const std::vector<RigLight>& lights, double direction_angle) {
  std::vector<SceneLight> out;
  constexpr double kRad = std::numbers::pi / 180;
  for (const auto& l : lights) {
    // The rig's direction turns every light by the same azimuth and leaves its elevation alone.
    // Azimuth 270 at elevation 60 gives (0, -0.5, 0.87); turned by 90 it gives (0.5, 0, 0.87).
    // Elevation 90 points straight along z.
    const double az = (l.azimuth + direction_angle) * kRad, el = l.elevation * kRad;
    out.push_back({std::cos(az) * std::cos(el), std::sin(az) * std::cos(el), std::sin(el), l.intensity});
  }
  return out;
}

// Never fails: a missing attribute or an unknown name gets the default rig, direction or material.
SceneLighting parse_light_rig_material(string_view text) {
  const string_view rig = find_quoted_value(text, "rig=\"").value_or("threePt");
  const string_view dir = find_quoted_value(text, " dir=\"").value_or("t");
  const string_view material = find_quoted_value(text, "prstMaterial=\"").value_or("warmMatte");
  // The angle is the clockwise turn from "t", in steps of 45 degrees; "t" and unknown directions
  // stay at 0.
  double angle = 0;
  if (dir == "r") angle = 90;
  else if (dir == "b") angle = 180;
  else if (dir == "l") angle = 270;
  else if (dir == "tr") angle = 45;
  else if (dir == "br") angle = 135;
  else if (dir == "bl") angle = 225;
  else if (dir == "tl") angle = 315;
  const RigRow* rig_row = &kDefaultRig;
  for (const auto& r : rigs()) {
    if (r.name == rig) {
      rig_row = &r;
      break;
    }
  }
  const MaterialRow* mat = &kDefaultMaterial;
  for (const auto& m : kMaterials) {
    if (m.name == material) {
      mat = &m;
      break;
    }
  }
  SceneLighting out;
  out.lights = light_directions(rig_row->lights, angle);
  // Rig and material are combined by multiplying: the default rig with "metal" has ambient 0.453 *
  // 0.9 = 0.4077 and diffuse 0.731 * 0.8 = 0.5848.
  out.ambient = rig_row->ambient * mat->ambient;
  out.diffuse = 0.731 * mat->diffuse;
  out.offset = 14.7;
  out.tint_r = rig_row->tint[0], out.tint_g = rig_row->tint[1], out.tint_b = rig_row->tint[2];
  out.specular = mat->specular;
  out.specular_exponent = mat->exponent;
  // "flat" has no row in either table, so the other fields then hold default values and this flag
  // is what tells it apart.
  out.flat = rig == "flat" || material == "flat";
  return out;
}

// Depth needs a scene3d element in the text, a condition the contour does not have.
std::optional<Sp3dDimension> parse_sp3d_extrusion(string_view text) {
  if (text.find("scene3d") == string_view::npos) return std::nullopt;
  return sp3d_dimension(text, "extrusionH", "extrusionClr", 4000);
}

std::optional<Sp3dDimension> parse_sp3d_contour(string_view text) {
  return sp3d_dimension(text, "contourW", "contourClr", 2000);
}

std::optional<BevelTop> parse_bevel_top(string_view text) {
  if (text.find("scene3d") == string_view::npos || text.find("sp3d") == string_view::npos) return std::nullopt;
  const auto at = text.find("bevelT");
  // Without a bevelT element the result is still set, with zero width and height, so that the
  // lighting reaches the caller. A bevelT whose width is zero gives nothing at all.
  if (at == string_view::npos) return BevelTop{"circle", parse_light_rig_material(text), 0, 0};
  const auto end = text.find('>', at);
  if (end == string_view::npos) return std::nullopt;
  const string_view tag = text.substr(at, end - at);
  auto length = [&](string_view name) {
    const auto raw = find_attr_value(tag, name);
    const auto v = raw ? number(*raw) : std::nullopt;
    // A missing or unreadable length counts as 6 points, the same as 76200 EMU; others are held
    // between 0 and 2000.
    if (!v) return 6.0;
    double pt = *v / 12700;
    if (pt < 0) pt = 0;
    return std::isnan(pt) ? pt : std::min(pt, 2000.0);
  };
  const double w = length("w"), h = length("h");
  // Only the width decides whether there is a bevel; a height of 0 is passed on.
  if (!(w > 0)) return std::nullopt;
  return BevelTop{std::string(find_attr_value(tag, "prst").value_or("circle")), parse_light_rig_material(text), w, h};
}

}  // namespace quarvelin::render
