/*
 * Sizes a chart in pixels, opens it in a renderer window, and edits the package and JSON that the
 * caller passes in, keeping no state between calls. Taking back an inserted chart runs in a fixed
 * order: the picture is looked up, its shape leaves the slide, the slide's relationships whose Ids
 * the markup no longer names go next, and the part goes last, once nothing in the package targets
 * it. The pixel size found here also feeds the renderer, so canvas and render agree on it.
 */
#include "pptx_file/target/chart_helpers.h"

#include <algorithm>
#include <cmath>

#include "base/fs.h"
#include "base/json.h"
#include "base/num.h"
#include "office/package_edit.h"
#include "office/shape_read.h"
#include "office/slide_context.h"
#include "office/slide_lookup.h"
#include "pptx_file/chart_list.h"
#include "windows/chart_reports.h"
#include "windows/chart_windows.h"

namespace pelnor::pptx_file::target {
namespace {

// The floor of 1 keeps a zero or tiny side from becoming a zero divisor in the scaling below.
double px_at_least_one(double v) { return std::max(base::round_half_away(v), 1.0); }

// Whether any relationship of any part of the package targets `part`.
bool part_still_named(const PptxPackage& package, std::string_view part) {
  for (const PptxPart& source : package.parts) {
    if (source.name.ends_with(".rels")) continue;
    auto rels = pptx_part_rels(package, source.name);
    if (!rels) return true;  // unreadable: keep what it might name
    for (const EditorRelationship& rel : *rels) {
      // An external target lies outside the package, so equal text there does not keep the part.
      if (!rel.external && rel.target == part) return true;
    }
  }
  return false;
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> chart_placed_px_size(std::int64_t cx, std::int64_t cy) {
  double w = px_at_least_one(static_cast<double>(cx) / kEmuPerPx);
  double h = px_at_least_one(static_cast<double>(cy) / kEmuPerPx);
  if (const double small = std::min(w, h); small < 80.0) {
    const double k = 80.0 / small;
    w = px_at_least_one(w * k);
    h = px_at_least_one(h * k);
  }
  // The order matters: the upper limit wins over the lower one. A frame of 190500 by 9525000 EMU
  // is 20 by 1000 px, grows by 4 to 80 by 4000, then shrinks by 0.6 to 48 by 2400, so a very long
  // chart can end with a short side under 80.
  if (const double large = std::max(w, h); large > 2400.0) {
    const double k = 2400.0 / large;
    w = px_at_least_one(w * k);
    h = px_at_least_one(h * k);
  }
  return {base::saturating_cast<std::uint32_t>(w), base::saturating_cast<std::uint32_t>(h)};
}

void chart_canvas_size_json(base::json::Json& chart_data, const std::optional<EmuFrame>& frame) {
  if (!frame || frame->cx <= 0 || frame->cy <= 0 || !chart_data.is_object()) return;
  const auto [w, h] = chart_placed_px_size(frame->cx, frame->cy);
  base::json::Json& canvas = chart_data["canvas"];
  // Indexing a missing key adds it as null, so an absent canvas and a null one both become an
  // object here. Other keys of an existing canvas are kept.
  if (canvas.is_null()) canvas = base::json::Json::object();
  if (!canvas.is_object()) return;
  canvas["width"] = static_cast<double>(w);
  canvas["height"] = static_cast<double>(h);
}

// Takes over the chart data. The label it gives is what the render and check calls use to address
// the window.
api::ApiResult<std::string> chart_renderer_open(const platform::AppHandle& app, base::json::Json chart_data) {
  auto label = windows::chart_renderer_window_open(
      app, windows::chart_boot_payload_for_picture(std::move(chart_data), std::nullopt));
  if (!label) return api::api_failure(500, label.error());
  return *label;
}

api::ApiFailure pptx_file_no_chart_data_message(const PptxFileChartRef& ref, const ChartPictureData& picture,
                                                const std::optional<std::filesystem::path>& source_png) {
  std::string text = pptx_file_chart_ref_text(ref) + " (slide " + std::to_string(picture.picture.slide_number) +
                     ", \"" + picture.picture.name + "\") carries no Halvestrom chart data (payload: " +
                     std::string(chart_payload_state(picture)) + ").";
  if (source_png) {
    text += " " + base::path_text(*source_png) + " still has it: pass it as chart_data_path in update_presentation.";
  } else {
    text += " Rebuild it with update_presentation: pass chart_data, or chart_data_path (chartData JSON or a Halvestrom PNG).";
  }
  return api::ApiFailure{422, std::move(text)};
}

void pptx_remove_shape(PptxPackage& package, std::uint32_t slide_id, std::uint32_t shape_id) {
  auto slide = office::pptx_find_slide(package, std::nullopt, slide_id);
  if (!slide) return;
  auto edited = office::pptx_load_slide_for_edit(package, slide->part);
  if (!edited) return;
  for (const office::TopLevelShape& shape : office::pptx_top_level_shapes(*edited)) {
    // Ids are compared as 64-bit values, so an unsigned 32-bit id cannot turn negative.
    if (office::pptx_shape_id(*shape.element) != static_cast<std::int64_t>(shape_id)) continue;
    (void)edited->remove_shape_at(shape.index);
    // The removal was made in the loaded document, and this puts it into the package. The return
    // after it ends the walk, because the listed indexes no longer fit the changed slide.
    office::pptx_write_xml_part(package, slide->part, edited->document);
    return;
  }
}

// Call this after the shape is gone: while the slide's text still holds the Id, the relationship
// stays, and so does the part.
void pptx_release_unnamed_part(PptxPackage& package, std::string_view slide_part, std::string_view part) {
  auto rels = pptx_part_rels(package, slide_part);
  auto slide_text = pptx_package_text(package, slide_part);
  if (!rels || !slide_text) return;
  // The loop searches this copy while it removes relationships from the package. Searching with
  // the quotes keeps rId1 from matching inside "rId12".
  const std::string slide(*slide_text);
  for (const EditorRelationship& rel : *rels) {
    // An Id that another shape of the slide still names (in either quote) stays.
    const bool named = slide.find("\"" + rel.id + "\"") != std::string::npos ||
                       slide.find("'" + rel.id + "'") != std::string::npos;
    if (rel.external || rel.target != part || named) continue;
    (void)office::pptx_remove_relationship(package, slide_part, rel.id);
  }
  // A relationship kept above still targets the part, so this test keeps the part too.
  if (!part_still_named(package, part)) office::pptx_remove_part(package, part);
}

void pptx_remove_inserted_chart(PptxPackage& package, std::uint32_t slide_id, std::uint32_t shape_id) {
  // The lookup has to come before the removal, since the names of the media and tags parts are
  // reached through the shape.
  auto picture = pptx_find_picture(package, slide_id, shape_id);
  pptx_remove_shape(package, slide_id, shape_id);
  if (!picture) return;
  for (const std::optional<std::string>& part : {picture->picture.media, picture->picture.tags_part}) {
    if (part) pptx_release_unnamed_part(package, picture->picture.slide_part, *part);
  }
}

bool pptx_commit_result_written(const base::json::Json& result) {
  if (!result.is_object()) return false;
  auto it = result.find("status");
  return it != result.end() && it->is_string() && it->get_ref<const std::string&>() == "written";
}

std::vector<base::json::Json*> chart_ops_from_refs(std::vector<base::json::Json>& edits) {
  using base::json::Json;
  std::vector<Json*> out;
  for (Json& edit : edits) {
    if (!edit.is_object()) continue;
    auto ops = edit.find("ops");
    if (ops == edit.end() || !ops->is_array()) continue;
    for (Json& op : *ops) {
      if (!op.is_object()) continue;
      auto name = op.find("op");
      // A name that is not a string compares unequal and is skipped. A chart_data key counts as
      // present even when its value is null.
      if (name == op.end() || *name != "insert_chart" || op.contains("chart_data")) continue;
      auto from = op.find("from_chart_ref");
      if (from == op.end() || !from->is_string()) continue;
      // Points into the caller's own edits, so data filled in through it lands in the op itself.
      out.push_back(&op);
    }
  }
  return out;
}

}  // namespace pelnor::pptx_file::target
