#pragma once
// 3-D impressions without a depth buffer: the camera turn of a shape's box, the lit side faces
// of an extrusion painted back to front, the contour band, and the one lighting formula.
#include <array>
#include <optional>
#include <vector>

#include "slide-editor/model/color.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/scene3d.h"

namespace quarvelin::render {

using Vec3 = std::array<double, 3>;

// A box-centred point rotated by the camera (y, then x, then z axis), then projected in
// perspective when the camera has one (reference size r: the longer box side).
Vec3 project_points_fold(const SceneCamera& camera, Vec3 p, double r);
std::vector<Point> project_points_3d(const std::vector<Point>& points, const SceneCamera& camera, double r);
// The camera's rotation of a vector, never projected.
Vec3 rotate_3d(const SceneCamera& camera, Vec3 v);

// The least-squares affine taking the box (0..w, 0..h) onto its turned corners, or none when
// the box is not positive and finite or the fit is not finite or collapses.
std::optional<Affine> project_box_3d(const SceneCamera& camera, double w, double h);

// The lit colour for a unit normal facing the viewer's frame; alpha kept.
model::Rgba shade_color(const SceneLighting& lighting, model::Rgba color, Vec3 normal);

// One side face of an extrusion.
struct ExtrusionFace {
  Path path;
  model::Rgba color = 0;
  double key = 0;  // depth: smaller is farther
};
// One insertion step of the stable ascending sort by key (total order): places faces[k - 1]
// among faces[0 .. k - 2]. 1 <= k <= n.
void extrusion_faces_sort_step(std::vector<ExtrusionFace>& faces, std::size_t n, std::size_t k);
// Stable ascending by key: insertion steps for 2..20 faces, a stable merge sort beyond.
void extrusion_faces_sort(std::vector<ExtrusionFace>& faces);

// The faces render_extrusion paints, in painting order (empty when it draws nothing).
std::vector<ExtrusionFace> extrusion_faces(const Path& path, double w, double h, const SceneCamera& camera,
                                           double depth, const Affine& device, const Affine& projection,
                                           model::Rgba color, const SceneLighting& lighting);

void render_extrusion(RenderCanvas& canvas, const Path& path, double w, double h, const SceneCamera& camera,
                      double depth, const Affine& device, const Affine& projection, model::Rgba color,
                      const SceneLighting& lighting);

void render_3d_contour(RenderCanvas& canvas, const Path& path, const Affine& transform, double width,
                       model::Rgba color, const SceneLighting& lighting);

}  // namespace quarvelin::render
