/*
 * Checks how a slide, layout or master gets its colour context and how colours are resolved
 * through it. A context is built from the presentation, then color_resolve follows its colour map
 * into the theme and applies the transforms. The fixture gives every stored theme colour its own
 * red value, so a single channel tells which master and slot a result came from. Contexts point
 * into the presentation, which must therefore outlive them.
 */
#include "slide-editor/model/color_context.h"

#include <gtest/gtest.h>

#include <memory>

#include "slide-editor/model/presentation.h"

namespace quarvelin::model {
namespace {

// Two masters whose themes differ in every stored colour: the first uses
// red channel 0..11, the second red channel 100..111.
ColorScheme numbered_scheme(std::uint8_t first) {
  ColorScheme s{"Numbered", {}};
  // The position in the scheme is the red offset: dk1 is 0, lt1 1, dk2 2, lt2 3, and the accents
  // run from 4 to 9.
  for (std::uint8_t i = 0; i < 12; ++i) s.colors[i] = rgba(static_cast<std::uint8_t>(first + i), 0, 0);
  return s;
}

SlideLayout layout_with_id(std::uint32_t id) {
  SlideLayout l;
  l.id = id;
  return l;
}

struct Fixture {
  Presentation presentation;
  // Layout ids are distinct across both masters, since a slide names only its layout and the
  // master is found from that. The second master swaps light and dark, so a lookup in the wrong
  // master or an unused map gives a different number.
  Fixture() {
    auto first = std::make_shared<SlideMaster>();
    first->theme.color_scheme = numbered_scheme(0);
    first->color_map = ColorMap{{{"bg1", "lt1"}, {"tx1", "dk1"}}};
    first->layouts = {layout_with_id(10), layout_with_id(11)};
    first->layouts[1].color_map_override = ColorMap{{{"bg1", "accent6"}}};
    auto second = std::make_shared<SlideMaster>();
    second->theme.color_scheme = numbered_scheme(100);
    second->color_map = ColorMap{{{"bg1", "dk1"}, {"tx1", "lt1"}}};
    second->layouts = {layout_with_id(20)};
    presentation.masters = {first, second};
  }
  const SlideMaster& master(std::size_t i) const { return *presentation.masters[i]; }
};

Slide slide_on(std::uint32_t layout_id) {
  Slide s;
  s.layout_id = layout_id;
  return s;
}

// Resolving the slot, rather than reading the scheme, makes the map take part in the result.
int red_of(const ColorContext& c, SchemeSlot slot) { return rgba_red(color_resolve(c, Color::scheme(slot))); }

TEST(ColorContextForSlide, FindsMasterLayoutAndMap) {
  const Fixture f;
  Slide with_override = slide_on(11);
  with_override.color_map_override = ColorMap{{{"bg1", "accent2"}}};
  struct Case {
    const char* what;
    Slide slide;
    const SlideMaster* master;
    const SlideLayout* layout;
    int bg1;  // red channel of bg1 in the context
  };
  // The nearest map wins: slide, then layout, then master. On layout 11 bg1 is accent6, red 9,
  // until the slide's own map makes it accent2, red 5.
  const Case cases[] = {
      {"layout of the first master", slide_on(10), &f.master(0), &f.master(0).layouts[0], 1},
      {"layout override applies", slide_on(11), &f.master(0), &f.master(0).layouts[1], 9},
      {"slide override wins", with_override, &f.master(0), &f.master(0).layouts[1], 5},
      {"layout of the second master", slide_on(20), &f.master(1), &f.master(1).layouts[0], 100},
      {"unknown layout: first master, first layout", slide_on(99), &f.master(0),
       &f.master(0).layouts[0], 1},
  };
  for (const Case& c : cases) {
    const auto ctx = color_context_for_slide(f.presentation, c.slide);
    ASSERT_TRUE(ctx) << c.what;
    EXPECT_EQ(ctx->kind, ColorContextKind::kSlide);
    EXPECT_EQ(ctx->master, c.master) << c.what;
    EXPECT_EQ(ctx->layout, c.layout) << c.what;
    EXPECT_EQ(ctx->presentation, &f.presentation);
    EXPECT_EQ(red_of(*ctx, SchemeSlot::kBg1), c.bg1) << c.what;
    // The context's scheme already has the map applied, so its lt1 place holds the colour of bg1.
    // On the second master that is 100, although the theme itself stores 101 there.
    EXPECT_EQ(rgba_red(ctx->scheme.at(SchemeSlot::kLt1)), c.bg1) << c.what;
  }
}

TEST(ColorContextForSlide, NoMastersOrNoLayouts) {
  Presentation empty;
  EXPECT_FALSE(color_context_for_slide(empty, slide_on(1)));

  Presentation bare;
  auto master = std::make_shared<SlideMaster>();
  // A null master is skipped rather than ending the search. A master without layouts still gives a
  // context, so callers must expect a null layout.
  bare.masters = {nullptr, master};
  const auto ctx = color_context_for_slide(bare, slide_on(1));
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ctx->master, master.get());
  EXPECT_EQ(ctx->layout, nullptr);
}

TEST(ColorContextForLayoutAndMaster, UseTheirOwnMaps) {
  const Fixture f;
  // The layout is passed in directly, so no search by id takes place, and its override applies
  // just as it does for a slide.
  const ColorContext plain = color_context_for_layout(f.presentation, f.master(0), f.master(0).layouts[0]);
  EXPECT_EQ(plain.kind, ColorContextKind::kLayout);
  EXPECT_EQ(plain.layout, &f.master(0).layouts[0]);
  EXPECT_EQ(red_of(plain, SchemeSlot::kBg1), 1);
  const ColorContext overridden =
      color_context_for_layout(f.presentation, f.master(0), f.master(0).layouts[1]);
  EXPECT_EQ(red_of(overridden, SchemeSlot::kBg1), 9);

  const ColorContext master = color_context_for_master(f.presentation, f.master(1));
  EXPECT_EQ(master.kind, ColorContextKind::kMaster);
  EXPECT_EQ(master.layout, nullptr);
  EXPECT_EQ(master.color_map, f.master(1).color_map);
}

TEST(ColorResolve, SchemeSlotsThroughTheMap) {
  const Fixture f;
  // Second master: bg1 -> dk1 and tx1 -> lt1.
  const ColorContext ctx = color_context_for_master(f.presentation, f.master(1));
  Color unknown_preset = Color::preset("notAColour");
  // Inverting makes the fallback visible: black turns into white, which shows that the transforms
  // run even when the preset name is unknown.
  unknown_preset.transforms = {{ColorTransformKind::kInv, 0}};
  Color ph_alpha = Color::scheme(SchemeSlot::kPhClr);
  // An alpha of 0 checks that transforms also run on the colour put in for the placeholder, giving
  // (7, 8, 9) fully transparent.
  ph_alpha.transforms = {{ColorTransformKind::kAlpha, 0}};

  struct Case {
    const char* what;
    Color color;
    std::optional<Rgba> placeholder;
    Rgba expected;
  };
  // Only the bg and tx slots go through the map; dk1 and lt1 named directly read the theme, even
  // though this master swaps them. The system colour uses the value stored with it.
  const Case cases[] = {
      {"bg1 mapped to dk1", Color::scheme(SchemeSlot::kBg1), {}, rgba(100, 0, 0)},
      {"tx1 mapped to lt1", Color::scheme(SchemeSlot::kTx1), {}, rgba(101, 0, 0)},
      {"dk1 itself is not remapped", Color::scheme(SchemeSlot::kDk1), {}, rgba(100, 0, 0)},
      {"lt1 itself is not remapped", Color::scheme(SchemeSlot::kLt1), {}, rgba(101, 0, 0)},
      {"bg2 without entry defaults to lt2", Color::scheme(SchemeSlot::kBg2), {}, rgba(103, 0, 0)},
      {"tx2 without entry defaults to dk2", Color::scheme(SchemeSlot::kTx2), {}, rgba(102, 0, 0)},
      {"phClr without placeholder is accent1", Color::scheme(SchemeSlot::kPhClr), {}, rgba(104, 0, 0)},
      {"phClr with placeholder", ph_alpha, rgba(7, 8, 9), rgba(7, 8, 9, 0)},
      {"placeholder ignored for other slots", Color::scheme(SchemeSlot::kAccent6), rgba(7, 8, 9),
       rgba(109, 0, 0)},
      {"unknown preset is black, transforms apply", unknown_preset, {}, kOpaqueWhite},
      {"system colour", Color{SystemColor{"windowText", rgba(1, 1, 1)}, {}}, {}, rgba(1, 1, 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(color_resolve(ctx, c.color, c.placeholder), c.expected) << c.what;

  // Map values that are not scheme names keep the default; a value naming an
  // indirect slot or phClr goes through that slot's default.
  struct MapCase {
    const char* what;
    ColorMap map;
    Rgba bg1;
  };
  // Mapping goes one step only: bg1 to tx2 ends at tx2's default dk2, red 102, so maps that name
  // each other cannot loop. With duplicate entries the first counts, here accent3, red 106.
  const MapCase map_cases[] = {
      {"not a scheme name", {{{"bg1", "black"}}}, rgba(101, 0, 0)},
      {"first entry counts", {{{"bg1", "accent3"}, {"bg1", "dk1"}}}, rgba(106, 0, 0)},
      {"indirect name", {{{"bg1", "tx2"}}}, rgba(102, 0, 0)},
      {"phClr", {{{"bg1", "phClr"}}}, rgba(104, 0, 0)},
  };
  for (const MapCase& c : map_cases) {
    ColorContext mapped = ctx;
    // Changing the map alone changes the result, so resolution reads it from the context each time
    // and does not rely on the premapped scheme.
    mapped.color_map = c.map;
    EXPECT_EQ(color_resolve(mapped, Color::scheme(SchemeSlot::kBg1)), c.bg1) << c.what;
  }
  ColorContext mapped = ctx;
  mapped.color_map = ColorMap{{{"bg1", "phClr"}}};
  // A slot mapped to phClr also takes the caller's placeholder colour; accent1 is just the
  // fallback when none is given.
  EXPECT_EQ(color_resolve(mapped, Color::scheme(SchemeSlot::kBg1), rgba(5, 5, 5)), rgba(5, 5, 5));
}

}  // namespace
}  // namespace quarvelin::model
