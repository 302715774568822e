/*
 * Builds the context in which a slide, layout or master resolves its colours, and resolves colours
 * against it. The three builders choose a colour map and hand it to make_context, which stores it
 * beside the theme scheme already mapped through it. color_resolve uses the map for scheme colours
 * and the mapped scheme for other kinds. The context refers to the presentation, master and layout
 * by address, so they must outlive it and stay in place.
 */
#include "slide-editor/model/color_context.h"

#include <string_view>
#include <variant>

#include "slide-editor/model/presentation.h"

namespace quarvelin::model {
namespace {

ColorContext make_context(const Presentation& presentation, const SlideMaster& master,
                          const SlideLayout* layout, const ColorMap& map, ColorContextKind kind) {
  ColorContext c;
  c.scheme = color_scheme_apply_map(master.theme.color_scheme, map);
  c.color_map = map;
  c.presentation = &presentation;
  c.master = &master;
  c.layout = layout;
  c.kind = kind;
  return c;
}

// The stored slot a scheme colour names in this context.
SchemeSlot mapped_slot(const ColorMap& map, SchemeSlot slot) {
  // An empty name is never searched for, since the other slots return at once. A missing entry or
  // unknown value returns the slot unchanged, and ColorScheme::at then applies its default target.
  std::string_view name;
  switch (slot) {
    case SchemeSlot::kBg1: name = "bg1"; break;
    case SchemeSlot::kTx1: name = "tx1"; break;
    case SchemeSlot::kBg2: name = "bg2"; break;
    case SchemeSlot::kTx2: name = "tx2"; break;
    default: return slot;
  }
  for (const ColorMapEntry& entry : map.entries) {
    if (entry.name != name) continue;
    if (auto target = scheme_color_index(entry.value)) return *target;
    break;
  }
  return slot;
}

}  // namespace

Rgba color_resolve(const ColorContext& context, const Color& color, std::optional<Rgba> placeholder) {
  if (const auto* s = std::get_if<SchemeColor>(&color.base)) {
    // The map renames the slot; the colour itself comes from the master's own
    // theme scheme, not the mapped copy, so a mapped name is not mapped twice.
    const SchemeSlot slot = mapped_slot(context.color_map, s->slot);
    Rgba base;
    // Without a placeholder, phClr falls through to theme.at, which gives accent1.
    if (slot == SchemeSlot::kPhClr && placeholder) {
      base = *placeholder;
    } else {
      // With bg1 mapped to dk1 and tx1 to lt1, bg1 must show the theme's dk1. The mapped copy
      // holds lt1 in that slot, which would undo the swap.
      const ColorScheme& theme = context.master != nullptr ? context.master->theme.color_scheme
                                                           : context.scheme;
      base = theme.at(slot);
    }
    return color_apply_transforms(base, color.transforms);
  }
  return color_resolve_in_scheme(color, context.scheme, placeholder);
}

std::optional<ColorContext> color_context_for_slide(const Presentation& presentation,
                                                    const Slide& slide) {
  const SlideMaster* master = nullptr;
  const SlideLayout* layout = nullptr;
  for (const SlideMasterPtr& m : presentation.masters) {
    if (!m) continue;
    for (const SlideLayout& l : m->layouts) {
      if (l.id == slide.layout_id) {
        master = m.get();
        layout = &l;
        break;
      }
    }
    // The inner break leaves only the layout loop; this one stops a later master with the same
    // layout id from replacing the match.
    if (layout != nullptr) break;
  }
  // When no layout matches, the first non-null master stands in with its first layout, or with
  // none if it has no layouts.
  if (master == nullptr) {
    for (const SlideMasterPtr& m : presentation.masters) {
      if (!m) continue;
      master = m.get();
      if (!m->layouts.empty()) layout = &m->layouts.front();
      break;
    }
  }
  if (master == nullptr) return std::nullopt;

  const ColorMap* map = &master->color_map;
  // The slide's override wins over the layout's, and that over the master's map. The chosen map
  // replaces the others whole; names it lacks are not looked up in them.
  if (slide.color_map_override) {
    map = &*slide.color_map_override;
  } else if (layout != nullptr && layout->color_map_override) {
    map = &*layout->color_map_override;
  }
  return make_context(presentation, *master, layout, *map, ColorContextKind::kSlide);
}

ColorContext color_context_for_layout(const Presentation& presentation, const SlideMaster& master,
                                      const SlideLayout& layout) {
  const ColorMap& map = layout.color_map_override ? *layout.color_map_override : master.color_map;
  return make_context(presentation, master, &layout, map, ColorContextKind::kLayout);
}

ColorContext color_context_for_master(const Presentation& presentation, const SlideMaster& master) {
  return make_context(presentation, master, nullptr, master.color_map, ColorContextKind::kMaster);
}

}  // namespace quarvelin::model
