#pragma once
// The painters of the extended kinds that render_chartex_chart chooses between: flat and nested
// treemaps, single-ring and hierarchical sunbursts.
#include <cstddef>
#include <functional>
#include <vector>

#include "slide-editor/model/chart.h"
#include "slide-editor/model/chart_extended.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/fills.h"

namespace quarvelin::render {

// A node's colour by its position in its list.
using ChartColorOf = std::function<model::Rgba(std::size_t)>;

struct ChartexScene {
  RenderCanvas& canvas;
  const model::ColorContext& colors;
  const model::Chart& chart;
  const Affine& transform;
  double s;
  model::Rgba text;
};

struct SunburstGeometry {
  Point centre;
  double r0 = 0, rw = 0;  // hole radius, ring width
};

void render_treemap_flat(const ChartexScene& scene, const Box& plot, const std::vector<double>& values,
                         bool values_shown);
void render_treemap_nodes(const ChartexScene& scene, const std::vector<model::HierarchyNode>& nodes, const Box& rect,
                          const ChartColorOf& color_of, bool values_shown, std::size_t depth);
void render_sunburst_rings(const ChartexScene& scene, const Box& plot, const std::vector<double>& values);
void render_sunburst_levels(const ChartexScene& scene, const std::vector<model::HierarchyNode>& nodes, double start,
                            double sweep, std::size_t level, const SunburstGeometry& geometry,
                            const ChartColorOf& color_of);

}  // namespace quarvelin::render
