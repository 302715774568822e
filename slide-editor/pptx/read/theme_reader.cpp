/*
 * Builds a model::Theme by starting from the default theme and overwriting it with what the theme
 * XML states. theme_for_master finds and parses the theme part of a master and passes it to
 * theme_read, which fills in the name, colours, fonts and format styles and keeps leftover XML as
 * text. An untouched copy of the defaults supplies missing colour slots and pads short lists of
 * fill and line styles.
 */
#include "slide-editor/pptx/read/theme_reader.h"

#include <array>
#include <variant>

#include "slide-editor/model/color.h"
#include "slide-editor/pptx/dml_color.h"
#include "slide-editor/pptx/dml_run.h"
#include "slide-editor/pptx/kept_xml.h"
#include "slide-editor/pptx/opc/package.h"
#include "slide-editor/pptx/opc/relationships.h"
#include "slide-editor/pptx/shape_lists.h"
#include "slide-editor/pptx/theme_lists.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

// The position in this list is the slot index given to color_scheme_set, so hlink is slot 10;
// reordering the names would store colours in the wrong slots.
constexpr std::array<std::string_view, 12> kSlots = {"dk1",     "lt1",     "dk2",     "lt2",  "accent1", "accent2",
                                                     "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink"};

// The plain value of a colour's base; none for a scheme reference.
std::optional<model::Rgba> plain_rgba(const model::Color& color) {
  if (const auto* s = std::get_if<model::SrgbColor>(&color.base)) return s->value;
  if (const auto* p = std::get_if<model::PresetColor>(&color.base)) {
    // A preset name that is not known becomes opaque black, so it still replaces the slot's
    // default.
    return model::preset_color_rgba(p->name).value_or(model::kOpaqueBlack);
  }
  // A system colour counts as the last value recorded in the file; the running system is not
  // asked.
  if (const auto* s = std::get_if<model::SystemColor>(&color.base)) return s->last_color;
  return std::nullopt;
}

// Starts from a copy of the defaults, so a slot that is absent or has no usable colour keeps its
// default. The name is not inherited: without the attribute it becomes empty.
model::ColorScheme read_color_scheme(const PptxXmlElement& scheme, const model::ColorScheme& defaults) {
  model::ColorScheme out = defaults;
  out.name = std::string(pptx_xml_attr(scheme, "name").value_or(""));
  for (uint32_t i = 0; i < kSlots.size(); ++i) {
    const PptxXmlElement* slot = pptx_xml_child(scheme, kSlots[i]);
    if (!slot) continue;
    for (const PptxXmlNode& n : slot->children) {
      const PptxXmlElement* c = n.element();
      if (!c) continue;
      const auto color = dml_read_color(*c);
      if (!color) continue;
      if (const auto rgba = plain_rgba(*color)) model::color_scheme_set(out, i, *rgba);
      // Only the first child that reads as a colour counts. If it is a scheme reference,
      // plain_rgba gives nothing and the slot keeps its default, even if another colour follows.
      break;
    }
  }
  return out;
}

}  // namespace

// Each of latin, ea and cs is looked up on its own; a missing one gives an empty typeface and no
// hint.
model::FontCollection theme_read_font_collection(const PptxXmlElement* e) {
  model::FontCollection out;
  if (!e) return out;
  auto typeface = [&](std::string_view name) {
    const PptxXmlElement* c = pptx_xml_child(*e, name);
    return c ? std::string(pptx_xml_attr(*c, "typeface").value_or("")) : std::string();
  };
  const auto hint = [&](std::string_view name) -> std::optional<model::TypefaceHint> {
    const PptxXmlElement* c = pptx_xml_child(*e, name);
    return c ? dml_read_typeface_hint(*c) : std::nullopt;
  };
  out.latin = typeface("latin");
  out.latin_hint = hint("latin");
  out.east_asian = typeface("ea");
  out.east_asian_hint = hint("ea");
  out.complex_script = typeface("cs");
  out.complex_script_hint = hint("cs");
  out.script_fonts = theme_read_script_fonts(e->children);
  return out;
}

model::Theme theme_read(ReadContext& ctx, const PartContext& part, const PptxXmlElement& root) {
  model::Theme theme = model::theme_default();
  // Copied before anything is overwritten, because the colour reader and the padding of the format
  // styles below need the original values.
  const model::Theme defaults = theme;
  const auto name = pptx_xml_attr(root, "name");
  theme.name = name ? std::string(*name) : "Theme";
  const PptxXmlElement* elements = pptx_xml_child(root, "themeElements");
  // This early return leaves everything but the name at the default and skips the collection of
  // kept XML.
  if (!elements) return theme;
  if (const PptxXmlElement* scheme = pptx_xml_child(*elements, "clrScheme")) {
    theme.color_scheme = read_color_scheme(*scheme, defaults.color_scheme);
  }
  if (const PptxXmlElement* fonts = pptx_xml_child(*elements, "fontScheme")) {
    theme.font_scheme.name = std::string(pptx_xml_attr(*fonts, "name").value_or(""));
    theme.font_scheme.major = theme_read_font_collection(pptx_xml_child(*fonts, "majorFont"));
    theme.font_scheme.minor = theme_read_font_collection(pptx_xml_child(*fonts, "minorFont"));
  }
  if (const PptxXmlElement* fmt = pptx_xml_child(*elements, "fmtScheme")) {
    model::FormatScheme out;
    out.name = std::string(pptx_xml_attr(*fmt, "name").value_or(""));
    if (const PptxXmlElement* e = pptx_xml_child(*fmt, "fillStyleLst")) out.fill_styles = theme_read_fill_styles(e->children, ctx, part);
    if (const PptxXmlElement* e = pptx_xml_child(*fmt, "lnStyleLst")) out.line_styles = theme_read_line_styles(e->children, ctx, part);
    if (const PptxXmlElement* e = pptx_xml_child(*fmt, "effectStyleLst")) out.effect_styles = theme_read_effect_styles(e->children, part);
    if (const PptxXmlElement* e = pptx_xml_child(*fmt, "bgFillStyleLst")) {
      out.background_fill_styles = theme_read_fill_styles(e->children, ctx, part);
    }
    // Short lists are padded position by position: with one fill style read and three defaults,
    // the defaults at indexes 1 and 2 are appended, so a style's place in the list still means the
    // same thing. The smaller of 3 and the default's size keeps the index in range, and lists
    // already longer are not cut. Effect styles are padded with empty entries instead of defaults.
    const model::FormatScheme& d = defaults.format_scheme;
    while (out.fill_styles.size() < std::min<size_t>(3, d.fill_styles.size())) out.fill_styles.push_back(d.fill_styles[out.fill_styles.size()]);
    while (out.line_styles.size() < std::min<size_t>(3, d.line_styles.size())) out.line_styles.push_back(d.line_styles[out.line_styles.size()]);
    while (out.background_fill_styles.size() < std::min<size_t>(3, d.background_fill_styles.size())) {
      out.background_fill_styles.push_back(d.background_fill_styles[out.background_fill_styles.size()]);
    }
    while (out.effect_styles.size() < 3) out.effect_styles.emplace_back();
    theme.format_scheme = std::move(out);
  }
  std::string kept = theme_collect_kept_xml(root.children, part.root_ns);
  // Assigned only when something was collected, so an empty result does not overwrite the field.
  if (!kept.empty()) theme.extra_xml = std::move(kept);
  return theme;
}

// A missing relationship, a missing package and an unreadable part all end in the default theme,
// so the caller always gets a complete one.
model::Theme theme_for_master(ReadContext& ctx, const PartContext& master_part) {
  const Relationship* rel = relationship_by_kind(master_part.rels(), "theme");
  if (!rel || !ctx.package) return model::theme_default();
  const auto root = opc_read_xml_part(*ctx.package, rel->resolved);
  if (!root) return model::theme_default();
  // The theme needs a context of its own: relationship ids are local to a part, so ids inside the
  // theme must not be looked up among the master's relationships.
  const PartContext part = part_context_build(*ctx.package, rel->resolved, *root);
  return theme_read(ctx, part, *root);
}

}  // namespace quarvelin::pptx
