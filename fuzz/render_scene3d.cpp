// Text through the readers of a shape's kept 3-D markup. They must never fail, never read past
// the text, and give finite values where the text gave finite ones.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "slide-editor/render/extrusion.h"
#include "slide-editor/render/scene3d.h"

FUZZ_TARGET(render_scene3d) {
  using namespace quarvelin::render;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto camera = parse_camera_preset(text);
  const auto lighting = parse_light_rig_material(text);
  (void)parse_sp3d_extrusion(text);
  (void)parse_sp3d_contour(text);
  (void)parse_bevel_top(text);
  (void)parse_sp3d_color(text, "extrusionClr");
  if (camera) (void)project_box_3d(*camera, 100, 50);
  (void)shade_color(lighting, 0xFF808080u, {0, 0, 1});
  return 0;
}
