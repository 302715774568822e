// The parts a chart depends on, kept unparsed beside it, and the chart branch
// of a graphic frame. Kept parts share the package's own buffers, and each
// chart part is read and closed once per read.
#include <algorithm>

#include "base/log.h"
#include "slide-editor/pptx/dml_fill.h"
#include "slide-editor/pptx/opc/relationships.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/read/chart/chart_reader.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

// Turns a graphicData element into a chart and gathers the package parts that chart leans on.
// pptx_read_chart_frame follows the frame's relationship id to a part, checks ctx.chart_cache,
// runs the classic or extended reader, and then attaches either a full closure or a bare
// relationship list. The closure is a depth-first walk over relationships: one visited map and one
// parts list pass through every level, and the map is seeded with the chart part so that links
// back to it end there. Each collected target answers true or false, which decides whether the
// chart's own relationship to it is listed.
constexpr std::string_view kOpcLogTag = "quarvelin_pptx::opc";
constexpr std::string_view kRelsContentType = "application/vnd.openxmlformats-package.relationships+xml";

// 1 to 4,096 bytes, no control character, no quotation mark, apostrophe or angle bracket.
bool rel_text_ok(std::string_view text) {
  if (text.empty() || text.size() > kChartRelTextMaxBytes) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // Compared as unsigned, since UTF-8 bytes from 0x80 up would be negative in a signed char and
    // fail the test against 0x20.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>') return false;
    // U+0080..U+009F are C2 80..C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return false;
    }
  }
  return true;
}

// At least one digit must follow "chart": "chart12.xml" and "chart12.xml.rels" match, while
// "chart.xml" and "chart1.xlsx" do not.
bool is_chart_part_segment(std::string_view segment) {
  if (!segment.starts_with("chart")) return false;
  std::string_view rest = segment.substr(5);
  size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  if (digits == 0) return false;
  rest.remove_prefix(digits);
  return rest == ".xml" || rest == ".xml.rels";
}

// Prefers the name under which the package holds the part and falls back to the target as given.
// Leading slashes are dropped, and a name of nothing but slashes becomes empty.
std::string stored_name(const OpcPackage& package, std::string_view target) {
  std::string name(opc_part_find(package, target).value_or(target));
  const size_t start = name.find_first_not_of('/');
  return start == std::string::npos ? std::string() : name.substr(start);
}

}  // namespace

ClosureVisitMap part_closure_new(std::string_view chart_part) {
  ClosureVisitMap map;
  map.emplace(opc_part_key(chart_part), true);
  return map;
}

bool chart_closure_keeps_part(std::string_view name) {
  const std::string key = opc_part_key(name);
  std::vector<std::string_view> segments;
  size_t start = 0;
  while (true) {
    const size_t slash = key.find('/', start);
    // The segments are views into key, so key has to stay alive and unchanged until the last check
    // below.
    segments.push_back(std::string_view(key).substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (segments.size() < 2 || segments[0] != "ppt") return false;
  // Checked over the whole path, because the folder test looks at the second segment alone and
  // would accept a key such as "ppt/media/../slides/slide1.xml".
  if (std::any_of(segments.begin(), segments.end(), [](std::string_view s) { return s == "." || s == ".."; })) {
    return false;
  }
  static constexpr std::string_view kFolders[] = {"charts", "embeddings", "drawings", "media"};
  if (std::find(std::begin(kFolders), std::end(kFolders), segments[1]) == std::end(kFolders)) return false;
  return !is_chart_part_segment(segments.back());
}

// Returns whether the target counts as part of the closure. A refusal by name or for missing bytes
// is remembered in visited, so a repeated target gets the same answer without a second warning.
bool chart_collect_part_closure(const OpcPackage& package, std::string_view target,
                                std::vector<model::ClosurePart>& parts, ClosureVisitMap& visited, unsigned depth) {
  // A stop at a limit is not recorded in visited, so a part that was too deep on one path can
  // still be collected through a shorter one.
  if (depth > kChartClosureMaxDepth || parts.size() >= kChartClosureMaxParts) {
    base::logf(kChartLogTag, "pptx: chart part closure stopped at {}", target);
    return false;
  }
  const std::string key = opc_part_key(target);
  if (const auto it = visited.find(key); it != visited.end()) return it->second;
  if (!chart_closure_keeps_part(target)) {
    base::logf(kChartLogTag, "pptx: chart relationship target {} is not kept", target);
    visited.emplace(key, false);
    return false;
  }
  const OpcPart* part = package.find(target);
  if (!part || !part->bytes) {
    base::logf(kChartLogTag, "pptx: chart relationship target {} is missing", target);
    visited.emplace(key, false);
    return false;
  }
  const std::string name = stored_name(package, target);
  // The package may hold the part under a different spelling from the target, so the name that
  // will be stored has to pass the same test.
  if (!chart_closure_keeps_part(name)) {
    base::logf(kChartLogTag, "pptx: chart part name {} is not kept", name);
    visited.emplace(key, false);
    return false;
  }
  parts.push_back({name, opc_content_type(package, target).value_or(""), part->bytes, std::nullopt});
  // Marked before its relationships are followed. With A linking to B and B back to A, the second
  // visit to A finds true here and the recursion ends.
  visited.emplace(key, true);

  const std::string rels_name = opc_rels_part_name(target);
  const std::string rels_key = opc_part_key(rels_name);
  const OpcPart* rels_part = package.find(rels_name);
  // A part without a usable relationships part is still kept; there is just nothing further to
  // follow from it.
  if (!chart_closure_keeps_part(rels_name) || visited.contains(rels_key) || !rels_part || !rels_part->bytes) {
    return true;
  }
  // Marks the relationships part as well, so a relationship that targets it directly does not
  // store it twice.
  visited.emplace(rels_key, true);
  parts.push_back({stored_name(package, rels_name), std::string(kRelsContentType), rels_part->bytes, std::nullopt});
  for (const Relationship& rel : opc_read_part_rels(package, target)) {
    if (rel.external) continue;
    // The result is ignored: this part and its relationships bytes are already stored whole, so a
    // refused target further down does not undo them.
    chart_collect_part_closure(package, rel.resolved, parts, visited, depth + 1);
  }
  return true;
}

model::PartClosure chart_build_part_closure(const OpcPackage& package, std::string_view chart_part) {
  model::PartClosure closure;
  ClosureVisitMap visited = part_closure_new(chart_part);
  for (const Relationship& rel : opc_read_part_rels(package, chart_part)) {
    // A relationship that fails the text check is skipped before its target is followed, so it
    // adds no parts either.
    if (!rel_text_ok(rel.id) || !rel_text_ok(rel.rel_type) || !rel_text_ok(rel.target)) {
      base::logf(kChartLogTag, "pptx: skipping chart relationship {}", rel.id);
      continue;
    }
    if (rel.external) {
      closure.relationships.push_back({rel.id, rel.rel_type, rel.target, std::string(), true});
      continue;
    }
    // An internal relationship is listed when its target was collected, now or earlier, or is the
    // chart part itself. Refused targets therefore leave no entry behind.
    if (chart_collect_part_closure(package, rel.resolved, closure.parts, visited, 0)) {
      closure.relationships.push_back({rel.id, rel.rel_type, rel.target, rel.resolved, false});
    }
  }
  return closure;
}

std::optional<model::Chart> pptx_read_chart_frame(ReadContext& ctx, const PartContext& part,
                                                  const PptxXmlElement& graphic_data) {
  const PptxXmlElement* chart_ref = pptx_xml_child(graphic_data, "chart");
  if (!chart_ref || !ctx.package) return std::nullopt;
  const auto rid = pptx_xml_attr(*chart_ref, "r:id");
  if (!rid) return std::nullopt;
  const auto& rels = part.rels();
  const auto rel = std::find_if(rels.begin(), rels.end(), [&](const Relationship& r) { return r.id == *rid; });
  if (rel == rels.end()) return std::nullopt;
  const std::string_view uri = pptx_xml_attr(graphic_data, "uri").value_or("");
  const bool extended = uri.size() >= 8 && uri.ends_with("/chartex");

  // The prefix keeps the two readers apart, so one part reached under both kinds of uri gets two
  // entries.
  std::string cache_key = (extended ? "x:" : "c:") + opc_part_key(rel->resolved);
  // The cached value may be an empty optional, so a part that failed to read is not tried again
  // for later frames.
  if (const auto it = ctx.chart_cache.find(cache_key); it != ctx.chart_cache.end()) return it->second;
  std::optional<model::Chart> chart;
  if (const OpcPart* chart_part = ctx.package->find(rel->resolved); chart_part && chart_part->bytes) {
    const std::vector<uint8_t>& bytes = *chart_part->bytes;
    // An oversized part leaves chart empty and still reaches the cache below, so the warning comes
    // once per key.
    if (bytes.size() > kChartPartMaxBytes) {
      base::logf(kOpcLogTag, "pptx: XML part {} too large", rel->resolved);
    } else {
      // The chart part's relationships, read only when a picture fill needs them.
      std::optional<PartContext> chart_context;
      const auto picture_fill = [&](const PptxXmlElement& blip_fill) -> std::optional<model::Fill> {
        if (!chart_context) chart_context.emplace(rel->resolved, opc_read_part_rels(*ctx.package, rel->resolved));
        if (auto fill = dml_read_blip_fill(ctx, *chart_context, blip_fill)) return model::Fill(std::move(*fill));
        return std::nullopt;
      };
      chart = extended ? chartex_read_part_bytes(bytes) : chart_read_part_bytes(bytes, picture_fill);
      if (chart && ctx.keep_chart_parts) {
        chart->parts = chart_build_part_closure(*ctx.package, rel->resolved);
      } else if (chart) {
        // Without kept parts, the relationships are still listed, unfiltered, with their resolved
        // targets; the parts list stays as the reader left it.
        for (const Relationship& r : opc_read_part_rels(*ctx.package, rel->resolved)) {
          chart->parts.relationships.push_back({r.id, r.rel_type, r.target, r.external ? std::string() : r.resolved,
                                                r.external});
        }
      }
    }
  }
  return ctx.chart_cache.emplace(std::move(cache_key), std::move(chart)).first->second;
}

}  // namespace quarvelin::pptx
