/*
 * Finds layouts, masters and top-level shapes by linear search and returns raw pointers into the
 * presentation's shared objects, valid only while something still owns the slide or master
 * concerned.
 */
#include "slide-editor/model/presentation.h"

#include <algorithm>

namespace quarvelin::model {

const SlideLayout* presentation_find_layout(const Presentation& presentation, std::uint32_t layout_id,
                                            const SlideMaster** master) {
  for (const SlideMasterPtr& m : presentation.masters) {
    if (!m) continue;
    for (const SlideLayout& layout : m->layouts) {
      if (layout.id == layout_id) {
        // Written only on a match; when the result is null the caller's pointer keeps its old
        // value.
        if (master) *master = m.get();
        return &layout;
      }
    }
  }
  return nullptr;
}

const SlideMaster* slide_master_for(const Presentation& presentation, const Slide& slide) {
  const SlideMaster* master = nullptr;
  if (presentation_find_layout(presentation, slide.layout_id, &master)) return master;
  // The records say a presentation always has a master once read; one built by
  // hand may not, and then there is none to give.
  for (const SlideMasterPtr& m : presentation.masters) {
    // Empty slots are passed over: masters {null, A, B} give A.
    if (m) return m.get();
  }
  return nullptr;
}

const Shape* presentation_slide_shape(const Presentation& presentation, std::uint64_t index, std::uint32_t shape_id) {
  // The range test must come first, since it guards the slot read after it.
  if (index >= presentation.slides.size() || !presentation.slides[index]) return nullptr;
  const Slide& slide = *presentation.slides[index];
  // Group children are not searched, and the first of duplicate ids wins.
  const auto shape = std::find_if(slide.shapes.begin(), slide.shapes.end(), [&](const Shape& s) { return s.id == shape_id; });
  return shape == slide.shapes.end() ? nullptr : &*shape;
}

}  // namespace quarvelin::model
