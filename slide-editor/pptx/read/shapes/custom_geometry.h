#pragma once
// Custom geometry: guide formulas evaluated and paths written as absolute path data
// ("M 0 0 L 21600 0 ... Z") in each path's own coordinate space.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "slide-editor/model/geometry.h"
#include "slide-editor/pptx/shape_lists.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

// Path text one geometry may produce, and one read in all. Arcs turn a few bytes of XML into
// up to four curves, so uncapped a single part could yield a gigabyte of path text.
inline constexpr uint64_t kMaxGeometryPathText = 16ull << 20;
inline constexpr uint64_t kMaxReadPathText = 256ull << 20;

struct PathTextBudget {
  uint64_t read_left = kMaxReadPathText;  // shared by every geometry of one read
  bool cut = false;                       // set when a geometry was cut short
};

// Evaluates the gd children of an avLst or gdLst (null: nothing) into the table.
void geometry_guides_evaluate(GeometryGuideTable& guides, const PptxXmlElement* list);
// The paths of a custGeom for a shape of width x height EMU. Path text stops at the last
// whole command that fits the budgets; later commands and paths are dropped.
std::vector<model::CustomPath> dml_read_custom_geometry(const PptxXmlElement& cust_geom, double width, double height,
                                                        PathTextBudget& budget);

}  // namespace quarvelin::pptx
