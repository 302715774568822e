/*
 * Exercises text_out by building a PlayerState by hand, calling it and reading back the recorded
 * commands and the current position. The cases are tables of mappings, alignments and fonts, each
 * row played on a fresh state so that nothing leaks from one row to the next. Where a test keeps
 * one state instead, it clears the commands between calls, which ends the life of any text pointer
 * taken from them.
 */
#include <gtest/gtest.h>

#include "slide-editor/metafile/player.h"

namespace quarvelin::metafile {
namespace {

// Returns the last text in the commands, or null if there is none. The pointer refers into
// s.commands, so it must not be used after the commands change.
const MetafileText* only_text(const PlayerState& s) {
  const MetafileText* found = nullptr;
  for (const auto& c : s.commands) {
    if (const auto* t = std::get_if<draw::Text>(&c)) found = &t->text;
  }
  return found;
}

using Axes = std::array<double, 2>;
void expect_axes(const MetafileText& t, Axes x, Axes y, const char* what) {
  EXPECT_NEAR(t.x_axis[0], x[0], 1e-12) << what;
  EXPECT_NEAR(t.x_axis[1], x[1], 1e-12) << what;
  EXPECT_NEAR(t.y_axis[0], y[0], 1e-12) << what;
  EXPECT_NEAR(t.y_axis[1], y[1], 1e-12) << what;
}

TEST(TextOut, PlacementUnderMirrorsAndEscapement) {
  struct Case {
    const char* name;
    PointD viewport_ext;
    double escapement;
    Axes x, y;
  };
  // The sign of the mapping's determinant separates a turn from a mirror. Extents (-1, -1) give
  // det 1 and beta pi, so both axes flip; (-1, 1) gives det -1, the x direction is taken as |-1| =
  // 1, and the text stays readable. Escapement 900 is 90 degrees, so x_axis becomes (cos -90, sin
  // -90) = (0, -1).
  const std::vector<Case> cases = {
      {"plain", {1, 1}, 0, {1, 0}, {0, 1}},
      {"y up", {1, -1}, 0, {1, 0}, {0, 1}},
      {"half turn", {-1, -1}, 0, {-1, 0}, {0, -1}},
      {"x mirrored", {-1, 1}, 0, {1, 0}, {0, 1}},
      {"escapement 900", {1, 1}, 900, {0, -1}, {1, 0}},
  };
  for (const auto& c : cases) {
    PlayerState s;
    s.mapping.map_mode = kMmAnisotropic;
    s.mapping.viewport_ext = c.viewport_ext;
    auto font = std::make_shared<FontSpec>();
    font->escapement = c.escapement;
    font->face = "Serif";
    s.font = font;
    text_out(s, 10, 20, "ab", {}, 0, std::nullopt);
    const auto* t = only_text(s);
    ASSERT_NE(t, nullptr) << c.name;
    expect_axes(*t, c.x, c.y, c.name);
    EXPECT_EQ(t->face, "Serif") << c.name;
  }
  PlayerState s;
  text_out(s, 10, 20, "x", {}, 0, std::nullopt);
  const auto* t = only_text(s);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->origin, (std::array<double, 2>{10, 20}));
  EXPECT_EQ(t->weight, 0);
}

TEST(TextOut, OpaqueRectangleClipRectAndAlignment) {
  PlayerState s;
  s.bk_colour = {1, 2, 3, 255};
  // Empty text records nothing itself, so the single command is the background fill.
  text_out(s, 0, 0, "", {}, kEtoOpaque, ClipRect{0, 0, 100, 50});
  ASSERT_EQ(s.commands.size(), 1u);
  EXPECT_EQ(std::get<draw::Path>(s.commands[0]).fill, (Color{1, 2, 3, 255}));
  s.commands.clear();
  s.text_align = 6 | 24;
  // Corners in reverse order must come out sorted.
  text_out(s, 0, 0, "a", {}, kEtoClipped, ClipRect{100, 50, 0, 0});
  ASSERT_EQ(s.commands.size(), 1u);
  const auto* t = only_text(s);
  ASSERT_TRUE(t->rect);
  EXPECT_EQ((std::array<float, 4>{t->rect->min_x, t->rect->min_y, t->rect->max_x, t->rect->max_y}),
            (std::array<float, 4>{0, 0, 100, 50}));
  EXPECT_EQ(t->h_align, 1);
  EXPECT_EQ(t->v_align, 1);
  s.commands.clear();
  s.text_align = 2 | 8;
  text_out(s, 0, 0, "a", {}, 0, std::nullopt);
  EXPECT_EQ(only_text(s)->h_align, 2);
  EXPECT_EQ(only_text(s)->v_align, 2);
  EXPECT_FALSE(only_text(s)->rect);
  // A degenerate mapping records no text.
  s.commands.clear();
  s.mapping.map_mode = kMmAnisotropic;
  s.mapping.viewport_ext = {0, 1};
  text_out(s, 0, 0, "a", {}, 0, std::nullopt);
  EXPECT_TRUE(s.commands.empty());
}

TEST(TextOut, UpdateModeMovesCurrentPosition) {
  struct Case {
    const char* name;
    std::uint32_t align;
    bool font;
    std::vector<float> advances;
    PointD viewport_ext;
    double x_moved;
  };
  // Height -20 gives 10 units a character, and the string has 3 characters in 4 bytes, hence 30.
  // Without a font the step is 0.5, hence 1.5; given advances are summed instead, 1.5 + 2.5 + 3 =
  // 7.
  const std::vector<Case> cases = {
      {"left", kTaUpdateCp, true, {}, {1, 1}, 30},
      {"right", kTaUpdateCp | 2, true, {}, {1, 1}, -30},
      {"centre", kTaUpdateCp | 6, true, {}, {1, 1}, 0},
      {"no font", kTaUpdateCp, false, {}, {1, 1}, 1.5},
      {"advances", kTaUpdateCp, true, {1.5f, 2.5f, 3}, {1, 1}, 7},
      {"not recorded still moves", kTaUpdateCp, true, {}, {0, 1}, 30},
  };
  for (const auto& c : cases) {
    PlayerState s;
    s.mapping.map_mode = kMmAnisotropic;
    s.mapping.viewport_ext = c.viewport_ext;
    s.text_align = c.align;
    if (c.font) {
      auto f = std::make_shared<FontSpec>();
      f->height = -20;
      s.font = f;
    }
    s.current_position = {5, 5};
    // The point (100, 100) must be ignored, because update mode draws at the current position.
    text_out(s, 100, 100, "a\xC3\xA9z", c.advances, 0, std::nullopt);
    EXPECT_DOUBLE_EQ(s.current_position.x, 5 + c.x_moved) << c.name;
    EXPECT_DOUBLE_EQ(s.current_position.y, 5) << c.name;
    if (const auto* t = only_text(s)) {
      EXPECT_EQ(t->origin[0], 5 * c.viewport_ext.x) << c.name << ": drawn at the old position";
    }
  }
  // A rising baseline moves y; logical y up flips the sign.
  for (const double vy : {1.0, -1.0}) {
    PlayerState s;
    s.mapping.map_mode = kMmAnisotropic;
    s.mapping.viewport_ext = {1, vy};
    auto f = std::make_shared<FontSpec>();
    f->height = 20, f->escapement = 900;
    s.font = f;
    s.text_align = kTaUpdateCp;
    text_out(s, 0, 0, "abc", {}, 0, std::nullopt);
    EXPECT_NEAR(s.current_position.y, vy < 0 ? 30 : -30, 1e-12);
  }
}

}  // namespace
}  // namespace quarvelin::metafile
