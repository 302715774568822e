/*
 * Turns a document already read, with its chart data keyed by image object id, into the JSON an
 * assistant reads. gdocs_inspect_reply walks paragraphs and images in document order and leaves
 * each image to gdocs_image_entry, where the presence of chart data decides between picture and
 * chart. The editor profile lookup is independent of both.
 */
#include "google/targets/docs_outline.h"

#include "base/num.h"
#include "mcp/catalogue/schemas.h"
#include "pptx_file/chart_list.h"

namespace pelnor::google::targets {

using base::json::Json;

namespace {

// Halves go away from zero, so 280.5 gives 281; values too large for the integer saturate instead
// of overflowing.
std::int64_t whole_points(double points) { return base::saturating_cast<std::int64_t>(base::round_half_away(points)); }

}  // namespace

Json gdocs_image_entry(const GDocsDocument& document, const DocImage& image, const std::map<std::string, Json>& charts) {
  Json entry = Json::object();
  entry["object_id"] = image.object_id;
  entry["index"] = image.index;
  entry["size_pt"] = Json{{"width", whole_points(image.width)}, {"height", whole_points(image.height)}};
  entry["kind"] = "picture";
  if (!image.title.empty()) entry["title"] = image.title;
  auto chart = charts.find(image.object_id);
  // Without chart data the image is an ordinary picture, and its description is the only further
  // text there is to give.
  if (chart == charts.end()) {
    if (!image.description.empty()) entry["description"] = image.description;
    return entry;
  }
  entry["kind"] = "halvestrom_chart";
  entry["chart_ref"] = "gdocs:" + document.id + "/" + image.object_id;
  // Replaces the image's own title when the chart data has one; otherwise the title set above
  // stays.
  if (auto title = pptx_file::chart_data_title_text(chart->second)) entry["title"] = *title;
  entry["summary"] = pptx_file::chart_data_summary_text(chart->second);
  // The table is optional, so a chart without one is still described by its summary.
  if (auto table = pptx_file::chart_data_small_table(chart->second)) entry["data"] = std::move(*table);
  return entry;
}

Json gdocs_inspect_reply(const GDocsDocument& document, const std::map<std::string, Json>& charts) {
  Json paragraphs = Json::array();
  for (const DocParagraph& p : document.paragraphs) {
    Json entry{{"start_index", p.start_index}, {"end_index", p.end_index}, {"style", p.style}, {"text", p.text}};
    if (p.bullet) entry["bullet"] = true;
    if (p.in_table) entry["in_table"] = true;
    paragraphs.push_back(std::move(entry));
  }
  Json images = Json::array();
  for (const DocImage& image : document.images) images.push_back(gdocs_image_entry(document, image, charts));
  Json reply = Json::object();
  reply["document_url"] = gdocs_document_url(document.id);
  reply["preview_ref"] = "gdocs:" + document.id;
  reply["title"] = document.title;
  // The key is present even without a revision, as null, so readers need not test for it.
  reply["revision_id"] = document.revision_id ? Json(*document.revision_id) : Json(nullptr);
  reply["end_index"] = document.end_index;
  reply["content_width_pt"] = whole_points(document.content_width);
  reply["paragraphs"] = std::move(paragraphs);
  reply["images"] = std::move(images);
  return reply;
}

base::Result<Json> google_editor_profile(std::string_view kind) {
  if (kind == "gslides") return mcp::catalogue::gslides_editor_profile();
  return base::fail("No editor profile for " + std::string(kind) + ".");
}

}  // namespace pelnor::google::targets
