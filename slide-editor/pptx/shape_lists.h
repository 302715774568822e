#pragma once
// Short lists of the shape, picture, table, custom-geometry and timing readers.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "slide-editor/model/shape.h"
#include "slide-editor/model/theme.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

// A paragraph build of a slide's `bldLst`.
struct ParaBuild {
  uint32_t spid = 0;
  std::string grp_id;
  std::string spid_text;  // the spid as written, which builds are matched by
  bool operator==(const ParaBuild&) const = default;
};

// The `bldP` children with `build` "p" and a readable `spid`; `grpId` "0" when absent.
std::vector<ParaBuild> timing_read_para_builds(std::span<const PptxXmlNode> bld_lst_children);

// One `bmk`: `name` (empty when absent) and `time` trimmed, read as a number,
// clamped to u32 and truncated (0 when absent, unreadable or not finite).
model::MediaBookmark media_read_bookmark(const PptxXmlElement& bmk);
// The `bmk` children of `bmkLst`; at most 1,000.
std::vector<model::MediaBookmark> media_read_bookmarks(std::span<const PptxXmlNode> bmk_lst_children);

// The `gridCol` widths in points (`w` in EMU; 72 pt when unreadable; clamped
// to [0, 20,000]); at most 1,000.
std::vector<double> table_read_grid_widths(std::span<const PptxXmlNode> tbl_grid_children);

// Guide values of a custom geometry by name (exact, case-sensitive).
struct GuideNameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
using GeometryGuideTable = std::unordered_map<std::string, double, GuideNameHash, std::equal_to<>>;

// A coordinate or operand: the trimmed token's guide value, else the token as
// a finite decimal number clamped to [-1e15, 1e15], else 0.
double geometry_guide_lookup(const GeometryGuideTable& guides, std::string_view token);
// The (x, y) of each `pt` child, each through geometry_guide_lookup ("0" when absent).
std::vector<std::pair<double, double>> custgeom_read_points(std::span<const PptxXmlNode> command_children,
                                                            const GeometryGuideTable& guides);
// The first three white-space separated tokens of the text after a formula's
// operator, each through geometry_guide_lookup.
std::vector<double> custgeom_formula_operands(std::string_view rest, const GeometryGuideTable& guides);

// One `font` of a font collection: none without `script`; `typeface` empty when absent.
std::optional<model::ScriptFont> theme_read_script_font(const PptxXmlElement& font);
// The `font` children of `majorFont` or `minorFont`; at most 256 pairs, fonts
// without `script` not counted.
std::vector<model::ScriptFont> theme_read_script_fonts(std::span<const PptxXmlNode> font_collection_children);

}  // namespace quarvelin::pptx
