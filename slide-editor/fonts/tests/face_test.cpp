#include "slide-editor/fonts/fontdb/face.h"

#include <gtest/gtest.h>

#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/tests/font_fixtures.h"

namespace quarvelin::fonts {
namespace {

using testing::made_font_bytes;

TEST(FontFace, CompiledInFontParses) {
  const auto descriptors = font_faces_in_data(builtin_font_bytes());
  ASSERT_EQ(descriptors.size(), 1u);
  auto face = font_face_from_data(FontData::from_static(builtin_font_bytes()), 0, "Ubuntu", "Light", {});
  ASSERT_TRUE(face.has_value());
  EXPECT_EQ(builtin_font_bytes().size(), 355824u);
}

}  // namespace
}  // namespace quarvelin::fonts
