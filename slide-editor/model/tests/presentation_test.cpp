/*
 * Checks how a presentation resolves a slide's layout to its master, and what copying does at two
 * levels. Copying a presentation copies shared pointers, so slides, masters, media bytes and the
 * notes master stay common to both copies. Copying a shape duplicates its whole subtree, so
 * editing the copy leaves the source alone.
 */
#include "slide-editor/model/presentation.h"

#include <gtest/gtest.h>

#include <memory>

namespace quarvelin::model {
namespace {

// Builds a master that carries nothing but ids, which is all the lookups compare. The layouts keep
// the order given.
std::shared_ptr<SlideMaster> master_with_layouts(std::uint32_t id, std::vector<std::uint32_t> layout_ids) {
  auto master = std::make_shared<SlideMaster>();
  master->id = id;
  for (std::uint32_t layout_id : layout_ids) {
    SlideLayout layout;
    layout.id = layout_id;
    master->layouts.push_back(layout);
  }
  return master;
}

TEST(Presentation, SlideMasterFor) {
  Presentation p;
  // Layout 11 sits in both masters on purpose, so the result depends on the order of the masters.
  p.masters = {master_with_layouts(1, {10, 11}), master_with_layouts(2, {20, 11})};
  struct Case {
    std::uint32_t layout_id;
    std::uint32_t master_id;
  };
  const Case cases[] = {
      {10, 1},
      {20, 2},
      {11, 1},  // the first master holding the layout
      {99, 1},  // no match: the first master
  };
  for (const auto& c : cases) {
    Slide slide;
    slide.layout_id = c.layout_id;
    const SlideMaster* master = slide_master_for(p, slide);
    // A null result has to end the test here, since the next line reads through the pointer.
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->id, c.master_id) << c.layout_id;
  }
  // The optional third argument receives the master that owns the layout found. Unlike
  // slide_master_for, this lookup has no fallback: an unknown id gives null.
  const SlideMaster* found = nullptr;
  const SlideLayout* layout = presentation_find_layout(p, 20, &found);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->id, 20u);
  EXPECT_EQ(found->id, 2u);
  EXPECT_EQ(presentation_find_layout(p, 99), nullptr);

  // Without masters there is none to give, rather than a read past the list.
  const Presentation empty;
  EXPECT_EQ(slide_master_for(empty, Slide{}), nullptr);
}

// The group with a chart inside makes the shape copy recurse; a flat shape would not show whether
// children are duplicated.
TEST(Presentation, CopySharesRecordsAndDeepCopiesShapes) {
  Shape chart_shape;
  chart_shape.id = 5;
  // A default chart shape already comes with a chart object, as the null check on the copy below
  // relies on.
  chart_shape.kind = ChartShape{};
  Shape group;
  group.id = 4;
  group.kind = GroupShape{{chart_shape}, Xfrm{0, 0, 10, 10}};

  Presentation p;
  auto slide = std::make_shared<Slide>();
  slide->shapes.push_back(group);
  p.slides.push_back(slide);
  p.masters.push_back(master_with_layouts(1, {2}));
  // The parenthesised arguments make three bytes of value 7, not a list holding 3 and 7.
  p.media.push_back(MediaItem{"a.png", "image/png", std::nullopt,
                              std::make_shared<const std::vector<std::uint8_t>>(3, 7), 9});
  p.notes_master = std::make_shared<SlideMaster>();

  const Presentation copy = p;
  EXPECT_EQ(copy.slides[0].get(), p.slides[0].get());
  EXPECT_EQ(copy.masters[0].get(), p.masters[0].get());
  EXPECT_EQ(copy.media[0].data.get(), p.media[0].data.get());
  EXPECT_EQ(copy.notes_master.get(), p.notes_master.get());

  // A copied shape owns its own subtree, the chart handle included.
  const Shape tree_copy = slide->shapes[0];
  const auto& original_child = std::get<GroupShape>(slide->shapes[0].kind).children[0];
  const auto& copied_child = std::get<GroupShape>(tree_copy.kind).children[0];
  // The copies are equal although their chart pointers differ, so equality looks at the chart's
  // contents and not at its address.
  EXPECT_EQ(tree_copy, slide->shapes[0]);
  EXPECT_NE(&copied_child, &original_child);
  EXPECT_NE(std::get<ChartShape>(copied_child.kind).chart.get(),
            std::get<ChartShape>(original_child.kind).chart.get());
  EXPECT_NE(std::get<ChartShape>(copied_child.kind).chart.get(), nullptr);

  // A second copy is edited, so tree_copy can serve as the untouched reference: a change one level
  // down must make the shapes unequal and must not reach back into it.
  Shape changed = tree_copy;
  std::get<GroupShape>(changed.kind).children[0].id = 6;
  EXPECT_NE(changed, tree_copy);
  EXPECT_EQ(std::get<GroupShape>(tree_copy.kind).children[0].id, 5u);
}

}  // namespace
}  // namespace quarvelin::model
