/*
 * Reads small repeated XML records (paragraph builds, media bookmarks, table columns, path points,
 * script fonts) into vectors. Most readers hand xml_read_list an element name and a function that
 * turns one element into a record, or into none to leave it out. Path points and formula operands
 * share geometry_guide_lookup, which resolves a token as a guide name first and as a number
 * second.
 */
#include "slide-editor/pptx/shape_lists.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "base/text.h"
#include "slide-editor/pptx/list_walk.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {

std::vector<ParaBuild> timing_read_para_builds(std::span<const PptxXmlNode> bld_lst_children) {
  return xml_read_list<ParaBuild>(bld_lst_children, {.name = "bldP"},
                                  [](const PptxXmlElement& e) -> std::optional<ParaBuild> {
                                    const auto build = pptx_xml_attr(e, "build");
                                    // Builds other than "p" give no record, and neither does an
                                    // entry without a build or without a numeric spid.
                                    if (!build || *build != "p") return std::nullopt;
                                    const auto spid = pptx_xml_attr_i64(e, "spid");
                                    if (!spid) return std::nullopt;
                                    // The shape id is kept twice, as a number passed through
                                    // clamp_u32 and as the text written in the file. The last
                                    // dereference relies on the numeric read of the same attribute
                                    // having succeeded.
                                    return ParaBuild{clamp_u32(*spid),
                                                     std::string(pptx_xml_attr(e, "grpId").value_or("0")),
                                                     std::string(*pptx_xml_attr(e, "spid"))};
                                  });
}

model::MediaBookmark media_read_bookmark(const PptxXmlElement& bmk) {
  model::MediaBookmark out;
  out.name = std::string(pptx_xml_attr(bmk, "name").value_or(std::string_view()));
  if (const auto time = pptx_xml_attr(bmk, "time")) {
    const auto v = base::parse_decimal_f64(base::trim(*time));
    // The clamp keeps the cast within 32 bits: "-3" gives 0 and "12.9" gives 12. Unreadable or
    // non-finite text leaves the model's initial time.
    if (v && std::isfinite(*v)) out.time = static_cast<uint32_t>(std::clamp(*v, 0.0, 4'294'967'295.0));
  }
  return out;
}

std::vector<model::MediaBookmark> media_read_bookmarks(std::span<const PptxXmlNode> bmk_lst_children) {
  return xml_read_list<model::MediaBookmark>(bmk_lst_children, {.name = "bmk", .limit = 1'000},
                                             [](const PptxXmlElement& e) { return std::optional(media_read_bookmark(e)); });
}

std::vector<double> table_read_grid_widths(std::span<const PptxXmlNode> tbl_grid_children) {
  return xml_read_list<double>(tbl_grid_children, {.name = "gridCol", .limit = 1'000},
                               [](const PptxXmlElement& e) -> std::optional<double> {
                                 const auto w = pptx_xml_attr_i64(e, "w");
                                 // Widths are in EMU, 12700 to the point, so 914400 gives 72
                                 // points, the same as a column without a readable width. Every
                                 // gridCol yields a value, so a bad width does not shift the
                                 // columns after it.
                                 const double pt = w ? static_cast<double>(*w) / 12'700.0 : 72.0;
                                 return std::clamp(pt, 0.0, 20'000.0);
                               });
}

double geometry_guide_lookup(const GeometryGuideTable& guides, std::string_view token) {
  const std::string_view t = base::trim(token);
  // Guides come first, so a guide whose name looks like a number hides that number. A guide's
  // value is returned as stored; the clamp below applies to literals only.
  if (const auto it = guides.find(t); it != guides.end()) return it->second;
  const auto v = base::parse_decimal_f64(t);
  // An unknown name counts as 0 rather than failing, which lets callers keep their points and
  // operands in position.
  if (!v || !std::isfinite(*v)) return 0.0;
  return std::clamp(*v, -1e15, 1e15);
}

std::vector<std::pair<double, double>> custgeom_read_points(std::span<const PptxXmlNode> command_children,
                                                            const GeometryGuideTable& guides) {
  return xml_read_list<std::pair<double, double>>(
      command_children, {.name = "pt"}, [&](const PptxXmlElement& e) -> std::optional<std::pair<double, double>> {
        // A missing coordinate is looked up as "0", so each pt element still gives a point.
        return std::pair(geometry_guide_lookup(guides, pptx_xml_attr(e, "x").value_or("0")),
                         geometry_guide_lookup(guides, pptx_xml_attr(e, "y").value_or("0")));
      });
}

// Returns at most three operands and ignores the rest. With a guide w of 100, "w 1 2" gives 100,
// 1, 2; an unknown name takes its place as 0.
std::vector<double> custgeom_formula_operands(std::string_view rest, const GeometryGuideTable& guides) {
  std::vector<double> out;
  size_t i = 0;
  while (i < rest.size() && out.size() < 3) {
    // Skip white space, then take the token up to the next white space.
    size_t start = i;
    while (start < rest.size()) {
      // Steps by whole decoded characters, so white space longer than one byte also separates
      // tokens.
      const auto d = base::decode_utf8_at(rest, start);
      if (!base::is_white_space(d.scalar)) break;
      start += d.length;
    }
    size_t end = start;
    while (end < rest.size()) {
      const auto d = base::decode_utf8_at(rest, end);
      if (base::is_white_space(d.scalar)) break;
      end += d.length;
    }
    // Trailing white space leaves an empty token, which is not an operand.
    if (end > start) out.push_back(geometry_guide_lookup(guides, rest.substr(start, end - start)));
    i = end;
  }
  return out;
}

std::optional<model::ScriptFont> theme_read_script_font(const PptxXmlElement& font) {
  const auto script = pptx_xml_attr(font, "script");
  // The script is required, while a missing typeface is kept as an empty one.
  if (!script) return std::nullopt;
  return model::ScriptFont{std::string(*script),
                           std::string(pptx_xml_attr(font, "typeface").value_or(std::string_view()))};
}

std::vector<model::ScriptFont> theme_read_script_fonts(std::span<const PptxXmlNode> font_collection_children) {
  return xml_read_list<model::ScriptFont>(font_collection_children,
                                          {.name = "font", .limit = 256, .counts = ListLimit::Records},
                                          theme_read_script_font);
}

}  // namespace quarvelin::pptx
