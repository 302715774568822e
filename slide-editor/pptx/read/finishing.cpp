/*
 * Completes shapes in place once the deck's masters, layouts and slides are in memory, in three
 * passes. Lookups go through the presentation and writes through the building parts; both hold the
 * same master and slide objects, so what one step writes is seen by the lookups of the next. The
 * geometry pass works down the chain of inheritance, masters, then layouts, then slides, and falls
 * back on a default rectangle. The anchor pass settles text anchors from each master's theme, and
 * the last pass gathers date, footer and slide number settings from the slides' placeholders.
 */
#include "slide-editor/pptx/read/finishing.h"

#include <tuple>
#include <vector>

#include "slide-editor/model/color_context.h"
#include "slide-editor/model/inheritance.h"
#include "slide-editor/model/vocabulary.h"

namespace quarvelin::pptx {
namespace {

bool has_no_geometry(const model::Shape& shape) { return model::geometry_is_inherited(shape.geometry); }

template <class F>
void shape_list_visit(std::vector<model::Shape>& shapes, F&& f, unsigned depth = 0) {
  // Top-level shapes are at depth 0, so shapes up to 64 groups deep are visited and deeper ones
  // stay as read.
  if (depth > 64) return;
  for (model::Shape& s : shapes) {
    f(s);
    if (auto* g = std::get_if<model::GroupShape>(&s.kind)) shape_list_visit(g->children, f, depth + 1);
  }
}

void fill_default_geometry(model::Shape& shape) {
  if (has_no_geometry(shape)) shape.geometry = model::geometry_default_rect();
}


// Null stands both for no shape and for a shape that itself inherits, so a caller can move on to
// the next source with one test.
const model::Geometry* usable(const model::Shape* s) {
  return s && !has_no_geometry(*s) ? &s->geometry : nullptr;
}

void geometry_pass(model::Presentation& p, const BuildingParts& b) {
  // Masters end the chain, so they are filled first; a layout that looks up a master shape then
  // finds a geometry there.
  for (const auto& m : b.masters) shape_list_visit(m->shapes, fill_default_geometry);

  // New geometries are collected as copies and written after the lookups, since the loops walk the
  // very objects that the writes change.
  std::vector<std::tuple<size_t, uint32_t, model::Geometry>> layout_entries;
  for (const auto& m : p.masters) {
    for (const model::SlideLayout& layout : m->layouts) {
      const model::ColorContext ctx = model::color_context_for_layout(p, *m, layout);
      for (size_t i = 0; i < layout.shapes.size(); ++i) {
        if (!has_no_geometry(layout.shapes[i])) continue;
        const auto inherited = model::placeholder_find_inherited(ctx, layout.shapes[i]);
        const model::Geometry* g = usable(inherited.master);
        layout_entries.emplace_back(i, layout.id, g ? *g : model::geometry_default_rect());
      }
    }
  }
  for (const auto& [i, id, g] : layout_entries) {
    for (const auto& m : b.masters) {
      for (model::SlideLayout& layout : m->layouts) {
        if (layout.id == id && i < layout.shapes.size()) layout.shapes[i].geometry = g;
      }
    }
  }

  // Slides come after the layout writes, so a slide placeholder can take from its layout a
  // geometry that the layout took from its master.
  std::vector<std::tuple<size_t, size_t, model::Geometry>> slide_entries;
  for (size_t s = 0; s < p.slides.size(); ++s) {
    const model::Slide& slide = *p.slides[s];
    if (slide.shapes.empty()) continue;
    const auto ctx = model::color_context_for_slide(p, slide);
    if (!ctx) continue;
    for (size_t i = 0; i < slide.shapes.size(); ++i) {
      if (!has_no_geometry(slide.shapes[i])) continue;
      const auto inherited = model::placeholder_find_inherited(*ctx, slide.shapes[i]);
      const model::Geometry* g = usable(inherited.layout);
      if (!g) g = usable(inherited.master);
      slide_entries.emplace_back(s, i, g ? *g : model::geometry_default_rect());
    }
  }
  for (const auto& [s, i, g] : slide_entries) {
    if (s < b.slides.size() && i < b.slides[s]->shapes.size()) b.slides[s]->shapes[i].geometry = g;
  }

  // The lookups above cover top-level shapes; this gives the rectangle to shapes inside groups and
  // to the shapes of slides without a context.
  for (const auto& s : b.slides) shape_list_visit(s->shapes, fill_default_geometry);
  for (const auto& m : b.masters) {
    for (model::SlideLayout& layout : m->layouts) shape_list_visit(layout.shapes, fill_default_geometry);
  }
}

void anchor_pass(const model::Presentation& p, const BuildingParts& b) {
  std::vector<model::TextAnchor> anchors;
  for (const auto& m : b.masters) {
    const model::TextAnchor anchor = theme_defaults_text_anchor(m->theme).value_or(model::TextAnchor::kTop);
    // anchors[i] belongs to b.masters[i]; the slide loop below relies on the two staying in step.
    anchors.push_back(anchor);
    auto apply = [&](model::Shape& s) { shape_apply_theme_anchor(anchor, s); };
    shape_list_visit(m->shapes, apply);
    for (model::SlideLayout& layout : m->layouts) shape_list_visit(layout.shapes, apply);
  }
  for (const auto& s : b.slides) {
    if (s->shapes.empty()) continue;
    model::TextAnchor anchor = model::TextAnchor::kTop;
    const model::SlideMaster* master = model::slide_master_for(p, *s);
    for (size_t i = 0; i < b.masters.size(); ++i) {
      // Matched by object identity, which works because the presentation and the building parts
      // share their masters. With no match the anchor stays at top.
      if (b.masters[i].get() == master) anchor = anchors[i];
    }
    shape_list_visit(s->shapes, [&](model::Shape& shape) { shape_apply_theme_anchor(anchor, shape); });
  }
}

bool has_field(const model::TextBody& body) {
  for (const model::Paragraph& para : body.paragraphs) {
    for (const model::TextRun& run : para.runs) {
      if (std::holds_alternative<model::run::Field>(run.kind)) return true;
    }
  }
  return false;
}

void header_footer_pass(model::Presentation& p) {
  model::HeaderFooterInfo info;
  for (const auto& s : p.slides) {
    for (const model::Shape& shape : s->shapes) {
      if (!shape.placeholder) continue;
      switch (shape.placeholder->kind) {
        case model::PlaceholderType::kDt:
          info.date_shown = true;
          // A date placeholder that holds a field counts as shown but gives no fixed text. Of the
          // others, the first with non-empty text wins, in slide order.
          if (shape.text && !has_field(*shape.text) && info.date_text.empty()) {
            info.date_text = model::text_join_lines(*shape.text);
          }
          break;
        case model::PlaceholderType::kFtr:
          info.footer_shown = true;
          if (shape.text && info.footer_text.empty()) info.footer_text = model::text_join_lines(*shape.text);
          break;
        case model::PlaceholderType::kSldNum: info.slide_number_shown = true; break;
        default: break;
      }
    }
  }
  p.header_footer = std::move(info);
}

}  // namespace

std::optional<model::TextAnchor> theme_defaults_text_anchor(const model::Theme& theme) {
  if (!theme.extra_xml) return std::nullopt;
  const std::string_view text = *theme.extra_xml;
  const size_t start = text.find("spDef");
  if (start == std::string_view::npos) return std::nullopt;
  size_t end = text.find("/a:spDef", start);
  // Without that closing tag the region ends at the next txDef, or failing that at the end of the
  // text.
  if (end == std::string_view::npos) end = text.find("txDef", start);
  if (end == std::string_view::npos) end = text.size();
  const std::string_view region = text.substr(start, end - start);
  const size_t body = region.find("bodyPr");
  if (body == std::string_view::npos) return std::nullopt;
  const size_t close = region.find('>', body);
  // The attribute is looked for only up to the end of this tag, so an anchor on a later element is
  // not taken.
  const std::string_view tag = region.substr(body, close == std::string_view::npos ? std::string_view::npos : close - body);
  const size_t at = tag.find("anchor=\"");
  if (at == std::string_view::npos) return std::nullopt;
  // The name, equals sign and opening quote are 8 characters. For anchor="ctr" the value runs from
  // there to the next quote and gives kCenter.
  const size_t from = at + 8;
  const size_t quote = tag.find('"', from);
  if (quote == std::string_view::npos || quote == from) return std::nullopt;
  const std::string_view v = tag.substr(from, quote - from);
  if (v == "t") return model::TextAnchor::kTop;
  if (v == "ctr") return model::TextAnchor::kCenter;
  if (v == "b") return model::TextAnchor::kBottom;
  if (v == "just") return model::TextAnchor::kJustified;
  if (v == "dist") return model::TextAnchor::kDistributed;
  return std::nullopt;
}

// Meant to run once per shape: with a theme anchor of top, a shape's own ctr is stored as unset,
// and a second run would read that as no anchor and store top. An own b stays b whatever the theme
// says.
void shape_apply_theme_anchor(model::TextAnchor anchor, model::Shape& shape) {
  if (shape.placeholder || shape.text_box || !shape.text || std::holds_alternative<model::TableShape>(shape.kind)) return;
  const model::TextAnchor chosen = shape.text->body_props.anchor.value_or(anchor);
  if (chosen == model::TextAnchor::kCenter) {
    shape.text->body_props.anchor.reset();
  } else {
    shape.text->body_props.anchor = chosen;
  }
}

void pptx_finish_presentation(model::Presentation& presentation, const BuildingParts& building) {
  geometry_pass(presentation, building);
  anchor_pass(presentation, building);
  header_footer_pass(presentation);
}

}  // namespace quarvelin::pptx
