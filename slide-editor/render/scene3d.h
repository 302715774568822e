#pragma once
// The 3-D settings of a shape (camera, light rig and material, extrusion, contour, top bevel),
// read at drawing time from the scene and shape-properties markup the model keeps as text.
//
// The readers are substring scanners, not an XML parser: they take the first occurrence of
// fixed patterns and read double-quoted attribute values. They never fail and never read past
// the text; whatever they cannot read counts as absent.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "slide-editor/model/color.h"

namespace quarvelin::render {

struct SceneCamera {
  double x_angle = 0;      // degrees about the x axis
  double y_angle = 0;      // degrees about the y axis
  double z_angle = 0;      // revolution about the viewing axis
  double perspective = 0;  // 0 parallel; else eye distance in multiples of the longer box side
  bool operator==(const SceneCamera&) const = default;
};

struct SceneLight {
  double x = 0, y = 0, z = 0;  // unit vector towards the light (y down, z to the viewer)
  double intensity = 0;
  bool operator==(const SceneLight&) const = default;
};

struct SceneLighting {
  std::vector<SceneLight> lights;
  double ambient = 0.453;
  double diffuse = 0.731;
  double offset = 14.7;
  double tint_r = 1, tint_g = 1, tint_b = 1;
  double specular = 0;
  double specular_exponent = 1;
  bool flat = false;
  bool operator==(const SceneLighting&) const = default;
};

// An extrusion (size = depth) or a contour (size = width), in points.
struct Sp3dDimension {
  std::optional<model::Color> color;
  double size = 0;
};

struct BevelTop {
  std::string prst = "circle";
  SceneLighting lighting;
  double width = 0;   // points; 0: no bevel element, relight flat
  double height = 0;
};

std::optional<SceneCamera> parse_camera_preset(std::string_view text);
SceneLighting parse_light_rig_material(std::string_view text);
std::optional<Sp3dDimension> parse_sp3d_extrusion(std::string_view text);
std::optional<Sp3dDimension> parse_sp3d_contour(std::string_view text);
std::optional<BevelTop> parse_bevel_top(std::string_view text);

// Scanning helpers.
// The value after ` name="` up to the next double quote.
std::optional<std::string_view> find_attr_value(std::string_view text, std::string_view name);
// The value after `pattern` (which ends with `="`) up to the next double quote.
std::optional<std::string_view> find_quoted_value(std::string_view text, std::string_view pattern);
std::optional<model::Color> parse_sp3d_color(std::string_view text, std::string_view element);
// (lat, lon, rev) in degrees from the `rot` start tag at `start`.
std::optional<std::array<double, 3>> parse_camera_rot(std::string_view text, std::size_t start);

struct RigLight {
  double azimuth, elevation, intensity;  // degrees, degrees, factor
};
std::vector<SceneLight> light_directions(const std::vector<RigLight>& lights, double direction_angle);

}  // namespace quarvelin::render
