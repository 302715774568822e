/*
 * Checks which preset shapes count as lines and when a geometry is taken from an ancestor.
 */
#include "slide-editor/model/geometry.h"

#include <gtest/gtest.h>

namespace quarvelin::model {
namespace {

TEST(Geometry, PresetIsLineLike) {
  struct Case {
    std::string_view name;
    bool line_like;
  };
  // Connector names match from their start, with or without a number, so a prefix before
  // bentConnector3 rules it out. Other names must match in full and in case, which excludes
  // lineInv and straightConnector2.
  const Case cases[] = {
      {"arc", true},
      {"line", true},
      {"straightConnector1", true},
      {"bentConnector", true},
      {"bentConnector3", true},
      {"curvedConnector5", true},
      {"", false},
      {"rect", false},
      {"Line", false},
      {"line ", false},
      {"lineInv", false},
      {"straightConnector2", false},
      {"blockArc", false},
      {"xbentConnector3", false},
  };
  for (const auto& c : cases) EXPECT_EQ(preset_is_line_like(c.name), c.line_like) << c.name;
}

TEST(Geometry, DefaultIsRectAndEmptyCustomMeansInherit) {
  const Geometry def;
  ASSERT_TRUE(std::holds_alternative<PresetGeometry>(def));
  EXPECT_EQ(std::get<PresetGeometry>(def).preset, "rect");
  EXPECT_TRUE(std::get<PresetGeometry>(def).adjust_values.empty());
  EXPECT_FALSE(geometry_is_inherited(def));
  // A custom geometry without paths means inherit; a single path makes it the shape's own.
  EXPECT_TRUE(geometry_is_inherited(Geometry{CustomGeometry{}}));
  EXPECT_FALSE(geometry_is_inherited(Geometry{CustomGeometry{{CustomPath{"M 0 0 L 1 1", 1, 1}}}}));
}

}  // namespace
}  // namespace quarvelin::model
