/*
 * Builds a model::TableStyle from a table style element and translates the id text a table carries
 * into a model style id. table_styles_read takes the id, the name, the source XML and the
 * background, then hands each child element with a known part index to read_part, which gathers
 * text, fill and border settings through the small readers above it. A setting the XML does not
 * state stays empty. Ids are upper-cased before they are stored or compared, so letter case in the
 * input does not affect a match.
 */
#include "slide-editor/pptx/read/table_styles.h"

#include <array>
#include <utility>

#include "base/text.h"
#include "slide-editor/model/table.h"
#include "slide-editor/pptx/dml_color.h"
#include "slide-editor/pptx/dml_fill.h"
#include "slide-editor/pptx/dml_outline.h"
#include "slide-editor/pptx/kept_xml.h"
#include "slide-editor/pptx/presentation_lists.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

// The GUIDs must be written in upper case with their braces: table_style_id_normalize compares
// them with upper-cased input, so a lower-case letter here would never match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kWellKnown{{
    {"{2D5ABB26-0587-4C30-8999-92F81FD0307C}", "none"},
    {"{5940675A-B579-460E-94D1-54222C63F5DA}", "grid"},
    {"{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}", "medium2-accent1"},
    {"{073A0DAA-6AF3-43AB-8588-CEC1D06C72B9}", "medium2-tx1"},
    {"{21E4AEA4-8DFA-4A89-87EB-49C32662AFE8}", "medium2-accent2"},
    {"{F5AB1C69-6EDB-4FF4-983F-18BD219EF322}", "medium2-accent3"},
    {"{00A15C55-8517-42AA-B614-E9B94910E393}", "medium2-accent4"},
    {"{7DF18680-E054-41AD-8BC1-D1AEF772440D}", "medium2-accent5"},
    {"{93296810-A885-4BE3-A3E7-6D5BEEA58F35}", "medium2-accent6"},
}};

// Works on bytes and ignores the locale: 'a' (97) becomes 65, 'A', while digits, braces, dashes
// and bytes above 127 pass through unchanged.
std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

// The first element child that reads as a colour.
std::optional<model::Color> first_color(const PptxXmlElement& e) {
  for (const PptxXmlNode& n : e.children) {
    if (const PptxXmlElement* c = n.element()) {
      if (auto color = dml_read_color(*c)) return color;
    }
  }
  return std::nullopt;
}

// A missing idx counts as 0, and the colour keeps its default when no child reads as one.
model::TableStyleRef read_ref(const PptxXmlElement& e) {
  model::TableStyleRef ref;
  ref.index = clamp_u32(pptx_xml_attr_i64(e, "idx").value_or(0));
  if (auto color = first_color(e)) ref.color = std::move(*color);
  return ref;
}

// The first element child of the first `fill` child, as a fill.
std::optional<model::Fill> read_fill(ReadContext& ctx, const PartContext& part, const PptxXmlElement& holder) {
  const PptxXmlElement* fill = pptx_xml_child(holder, "fill");
  if (!fill) return std::nullopt;
  for (const PptxXmlNode& n : fill->children) {
    // The first element decides alone, whatever it reads as; unlike first_color, this does not go
    // on to later siblings.
    if (const PptxXmlElement* c = n.element()) return dml_read_fill_choice(ctx, part, *c);
  }
  return std::nullopt;
}

// A written-out ln wins over an lnRef beside it. Null is accepted so that read_part can pass its
// lookups straight in, and a side that is missing or empty stays unset.
std::optional<model::TableBorder> read_border(ReadContext& ctx, const PartContext& part, const PptxXmlElement* e) {
  if (!e) return std::nullopt;
  if (const PptxXmlElement* ln = pptx_xml_child(*e, "ln")) return model::TableBorder(dml_read_line(ctx, part, *ln));
  if (const PptxXmlElement* ref = pptx_xml_child(*e, "lnRef")) return model::TableBorder(read_ref(*ref));
  return std::nullopt;
}

// Three outcomes: no attribute gives none, exactly "on" gives true, and any other text gives
// false.
std::optional<bool> on_flag(const PptxXmlElement& e, std::string_view name) {
  const auto v = pptx_xml_attr(e, name);
  if (!v) return std::nullopt;
  return *v == "on";
}

model::TableStylePart read_part(ReadContext& ctx, const PartContext& part, const PptxXmlElement& e) {
  model::TableStylePart out;
  if (const PptxXmlElement* tx = pptx_xml_child(e, "tcTxStyle")) {
    out.text_color = first_color(*tx);
    out.bold = on_flag(*tx, "b");
    out.italic = on_flag(*tx, "i");
  }
  if (const PptxXmlElement* tc = pptx_xml_child(e, "tcStyle")) {
    out.fill = read_fill(ctx, part, *tc);
    // The direct fill and the reference are read independently, so both can be set on one part; no
    // precedence is applied here.
    if (const PptxXmlElement* ref = pptx_xml_child(*tc, "fillRef")) out.fill_ref = read_ref(*ref);
    if (const PptxXmlElement* bdr = pptx_xml_child(*tc, "tcBdr")) {
      model::TableStyleBorders& b = out.borders;
      b.left = read_border(ctx, part, pptx_xml_child(*bdr, "left"));
      b.right = read_border(ctx, part, pptx_xml_child(*bdr, "right"));
      b.top = read_border(ctx, part, pptx_xml_child(*bdr, "top"));
      b.bottom = read_border(ctx, part, pptx_xml_child(*bdr, "bottom"));
      b.inside_h = read_border(ctx, part, pptx_xml_child(*bdr, "insideH"));
      b.inside_v = read_border(ctx, part, pptx_xml_child(*bdr, "insideV"));
    }
  }
  return out;
}

}  // namespace

std::optional<model::TableStyle> table_styles_read(const PptxXmlElement& tbl_style, ReadContext& ctx,
                                                   const PartContext& part) {
  const auto id = pptx_xml_attr(tbl_style, "styleId");
  if (!id) return std::nullopt;
  model::TableStyle style;
  style.id = ascii_upper(*id);
  style.name = std::string(pptx_xml_attr(tbl_style, "styleName").value_or(""));
  // The root's namespaces go along because prefixes used inside the subtree may be declared only
  // on the part's root element.
  style.source_xml = pptx_xml_subtree_to_string(tbl_style, part.root_ns);
  if (const PptxXmlElement* bg = pptx_xml_child(tbl_style, "tblBg")) {
    model::TableStylePart background;
    background.fill = read_fill(ctx, part, *bg);
    if (const PptxXmlElement* ref = pptx_xml_child(*bg, "fillRef")) background.fill_ref = read_ref(*ref);
    // Set whenever tblBg exists, even if neither a fill nor a reference was found in it.
    style.background = std::move(background);
  }
  for (const PptxXmlNode& n : tbl_style.children) {
    const PptxXmlElement* c = n.element();
    if (!c) continue;
    const uint8_t index = model::table_style_part_index(pptx_xml_local_name(*c));
    if (index == model::kTableStylePartNone) continue;
    // Parts keep document order, and a part element that occurs twice gives two entries.
    style.parts.push_back({index, read_part(ctx, part, *c)});
  }
  return style;
}

// Tests only the GUIDs derived from the built-in catalogue; kWellKnown is not consulted.
bool table_style_id_match(std::string_view id) {
  const std::string upper = ascii_upper(id);
  for (const model::TableStyleCatalogEntry& entry : model::table_styles_builtin()) {
    if (model::table_style_builtin_guid(entry.id) == upper) return true;
  }
  return false;
}

std::string table_style_id_normalize(std::string_view id) {
  if (id.empty()) return "none";
  const std::string upper = ascii_upper(id);
  // A braced GUID has 38 characters: 32 digits, 4 dashes and 2 braces. No other length can equal a
  // key of kWellKnown, so the scan is skipped. For example,
  // "{5c22544a-7ee6-4342-b048-85bdc9fd1c3a}" is upper-cased and gives "medium2-accent1".
  if (upper.size() == 38) {
    for (const auto& [guid, model_id] : kWellKnown) {
      if (guid == upper) return std::string(model_id);
    }
  }
  for (const model::TableStyleCatalogEntry& entry : model::table_styles_builtin()) {
    if (model::table_style_builtin_guid(entry.id) == upper) return entry.id;
  }
  // An unknown id goes back in its original letter case, not as the upper-cased copy.
  return std::string(id);
}

}  // namespace quarvelin::pptx
