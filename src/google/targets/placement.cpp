#include "google/targets/placement.h"

#include <span>
#include <system_error>
#include <utility>

#include "api/chart_window_records.h"
#include "api/handlers/surfaces.h"
#include "app/chart_ref.h"
#include "base/fs.h"
#include "base/image.h"
#include "google/gslides_chart_ref.h"
#include "google/gslides_jpeg_to_png.h"
#include "google/targets/chart_discovery.h"
#include "google/targets/chart_sessions.h"
#include "pptx_file/target/chart_helpers.h"
#include "pptx_file/target/chart_render.h"
#include "pptx_file/target/file_charts.h"
#include "windows/chart_windows.h"

namespace pelnor::google::targets {
namespace {

using base::json::Json;

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Json failed_row(std::string chart_ref, std::string error) {
  return Json{{"chart_ref", std::move(chart_ref)}, {"status", "failed"}, {"error", std::move(error)}};
}

// The answer of a chart-data lookup, as the borrowing op receives it.
base::Task<api::ApiResult<Json>> lookup_chart_data(platform::AppHandle app, std::string from) {
  if (from.starts_with(kGSlidesRefPrefix)) {
    auto parsed = gslides_chart_ref_parse(from);
    if (!parsed) co_return api::api_failure(400, parsed.error());
    auto reading = gslides_get_chart_data(std::move(app), std::move(*parsed));
    co_return co_await std::move(reading);
  }
  if (from.starts_with("pptx-file:")) {
    auto parsed = pptx_file::pptx_file_chart_ref_parse(from);
    if (!parsed) co_return api::api_failure(400, parsed.error());
    auto reading = pptx_file::target::pptx_file_get_chart_data(std::move(app), std::move(*parsed));
    co_return co_await std::move(reading);
  }
  const app::ClassifiedChartRef classified = app::chart_ref_classify(from);
  if (classified.kind == app::ChartRefKind::ce || classified.kind == app::ChartRefKind::pptx) {
    api::OpBody body;
    body.window_label = from;
    body.op = "get_chart_data";
    body.args = Json::object();
    auto running = api::handlers::chart_surfaces().bridge->op(std::move(app), classified.kind, classified.rest,
                                                             std::move(body));
    auto reply = co_await std::move(running);
    if (!reply) co_return std::unexpected(reply.error());
    // The bridge answers with the op's report under "details".
    if (reply->is_object() && reply->contains("details")) co_return std::move((*reply)["details"]);
    co_return Json::object();
  }
  auto running = pptx_file::target::mcp_chart_op_run(std::move(app), from, "get_chart_data", Json::object());
  co_return co_await std::move(running);
}

// "the chart inserted as <id> has layout problems ..." for a check that found problems.
std::string layout_note(const std::string& object_id, const Json& check) {
  std::string found;
  if (auto it = check.find("found"); it != check.end() && it->is_string()) found = it->get<std::string>();
  std::string breaks;
  if (auto it = check.find("illegalBreaks"); it != check.end()) breaks = base::json::write(*it);
  return "the chart inserted as " + object_id + " has layout problems at its placed size (" + found + "): " + breaks +
         ". Fix it with an edit on that chart_ref, or give it a larger frame.";
}

// A chart rendered by a hidden renderer at its placed size; the renderer is closed on every path
// once it was opened. `check` receives the layout check's findings.
base::Task<api::ApiResult<std::string>> render_placed_chart(platform::AppHandle app,
                                                           const deck::GslidesPendingImage& placement,
                                                           std::optional<Json>& check) {
  Json chart = placement.chart_data;
  const std::optional<EmuFrame> frame = placement.frame;
  pptx_file::target::chart_canvas_size_json(chart, frame);
  auto held = co_await gslides_target_state().chart_render_lock.acquire();
  auto label = pptx_file::target::chart_renderer_open(app, std::move(chart));
  if (!label) co_return std::unexpected(label.error());
  api::ApiResult<std::string> png = api::api_failure(500, "the chart was not rendered");
  auto warming = pptx_file::target::chart_renderer_warm_up(app, *label);
  auto warmed = co_await std::move(warming);
  if (!warmed) {
    png = std::unexpected(warmed.error());
  } else {
    auto rendering = pptx_file::target::pptx_file_render_chart(app, *label, frame);
    auto rendered = co_await std::move(rendering);
    if (!rendered) {
      png = std::unexpected(rendered.error());
    } else {
      png = std::move(rendered->png);
      auto checking = pptx_file::target::chart_layout_check(app, *label);
      check = co_await std::move(checking);
    }
  }
  (void)windows::chart_window_force_close(app, *label);
  co_return png;
}

// The picture file of an add_picture op as a PNG.
api::ApiResult<std::string> read_placed_picture(const std::string& path) {
  auto read = base::read_file_bounded(path, kPlacedPictureLimit);
  if (!read) {
    const std::string why = read.error() == 0 ? "the file is larger than " + std::to_string(kPlacedPictureLimit) + " bytes"
                                              : base::file_read_error_text(read.error());
    return api::api_failure(400, "could not read " + path + ": " + why);
  }
  auto png = gslides_jpeg_to_png(std::vector<std::uint8_t>(read->begin(), read->end()));
  if (!png) return api::api_failure(400, png.error());
  return std::string(png->begin(), png->end());
}

// The size the window reported for its render, else the PNG header's.
std::pair<std::uint32_t, std::uint32_t> png_pixels(const pptx_file::target::RenderedChart& rendered) {
  if (rendered.width > 0 && rendered.height > 0) return {rendered.width, rendered.height};
  if (auto size = base::probe_image(bytes_of(rendered.png))) return {size->width, size->height};
  return {0, 0};
}

std::optional<EmuFrame> frame_in(const GslidesDeck& deck, const GSlidesChartRef& ref) {
  for (const GslidesSlide& slide : deck.slides) {
    if (slide.object_id != ref.slide_id) continue;
    for (const GslidesElement& element : slide.elements)
      if (element.object_id == ref.image_id) return element.frame;
    return std::nullopt;
  }
  return std::nullopt;
}

void set_session_frame(const GSlidesChartRef& ref, const EmuFrame& frame) {
  auto sessions = gslides_target_state().sessions.lock_ignoring_poison();
  auto it = sessions->find(gslides_chart_ref_text(ref));
  if (it != sessions->end()) it->second.frame = frame;
}

// The element that a reference names in the deck as read, for the unreadable-chart message.
GslidesElement element_in(const GslidesDeck& deck, const GSlidesChartRef& ref) {
  for (const GslidesSlide& slide : deck.slides)
    for (const GslidesElement& element : slide.elements)
      if (slide.object_id == ref.slide_id && element.object_id == ref.image_id) return element;
  GslidesElement none;
  none.object_id = ref.image_id;
  return none;
}

// One entry of chart_refs: its row, and its replacement when it could be rendered.
base::Task<void> prepare_replacement(SlidesCommitRun& run, std::string text) {
  auto parsed = gslides_chart_ref_parse(text);
  if (!parsed) {
    run.chart_rows.push_back(failed_row(text, parsed.error()));
    co_return;
  }
  const GSlidesChartRef ref = std::move(*parsed);
  if (ref.presentation_id != run.presentation_id) {
    run.chart_rows.push_back(failed_row(text, text + " belongs to a different presentation."));
    co_return;
  }
  if (auto open = run.extension_sessions.find(ref.slide_id); open != run.extension_sessions.end()) {
    run.chart_rows.push_back(failed_row(text, "this slide has a chart open in the Chrome extension (" + open->second +
                                                  "); save or close it there first, or edit it through " +
                                                  open->second + "."));
    co_return;
  }
  const std::optional<EmuFrame> frame = frame_in(run.working, ref);
  if (gslides_chart_session(run.app, ref)) {
    // The session's chart may hold edits not yet written; it is drawn at the picture's size
    // after this commit's edits.
    if (frame) set_session_frame(ref, *frame);
  } else {
    auto entry = run.charts.find(ref.image_id);
    if (entry == run.charts.end()) {
      run.chart_rows.push_back(failed_row(text, text + ": the presentation has no such image."));
      co_return;
    }
    const auto* data = std::get_if<ImageChartData>(&entry->second);
    if (data == nullptr) {
      auto unreadable = gslides_chart_unreadable_error(ref.presentation_id, ref.slide_id, ref.image_id,
                                                       element_in(run.unedited, ref), entry->second);
      run.chart_rows.push_back(failed_row(text, std::move(unreadable.second)));
      co_return;
    }
    api::ApiResult<std::string> opened;
    {
      auto held = co_await gslides_target_state().chart_render_lock.acquire();
      auto opening = gslides_open_chart_window(run.app, ref, frame, data->chart_data);
      opened = co_await std::move(opening);
    }
    if (!opened) {
      run.chart_rows.push_back(failed_row(text, opened.error().message));
      co_return;
    }
  }
  auto rendering = gslides_render_session_chart(run.app, ref);
  auto rendered = co_await std::move(rendering);
  if (!rendered) {
    run.chart_rows.push_back(failed_row(text, rendered.error().message));
    co_return;
  }
  const auto [width, height] = png_pixels(*rendered);
  Json row{{"chart_ref", text}, {"status", "rendered"}, {"png_px", Json{{"width", width}, {"height", height}}}};
  auto finding = gslides_open_chart(run.app, ref);
  if (auto label = co_await std::move(finding)) {
    auto checking = pptx_file::target::chart_layout_check(run.app, *label);
    if (auto check = co_await std::move(checking)) row["placed_check"] = std::move(*check);
  }
  run.chart_rows.push_back(std::move(row));
  ChartReplacement replacement;
  replacement.presentation_id = ref.presentation_id;
  replacement.slide_id = ref.slide_id;
  replacement.image_id = ref.image_id;
  replacement.png = std::move(rendered->png);
  replacement.request = Json{{"replaceImage", Json{{"imageObjectId", ref.image_id},
                                                   {"imageReplaceMethod", "CENTER_INSIDE"},
                                                   {"url", ""}}}};
  replacement.row = run.chart_rows.size() - 1;
  run.replacements.push_back(std::move(replacement));
}

}  // namespace

base::Task<api::ApiResult<std::string>> gslides_image_upload(platform::AppHandle app, std::string png,
                                                             std::vector<BucketUpload>& uploads) {
  auto job = [app, png = std::move(png)] { return hub_bucket_upload_png(app, bytes_of(png)); };
  auto uploading = run_blocking_call(std::move(job), "the picture upload");
  auto uploaded = co_await std::move(uploading);
  if (!uploaded) co_return std::unexpected(uploaded.error());
  if (!*uploaded) {
    auto [status, message] = google_error_response(std::move(uploaded->error()));
    co_return api::api_failure(status, std::move(message));
  }
  std::string address = (*uploaded)->download_url;
  uploads.push_back(std::move(**uploaded));
  co_return address;
}

base::Task<api::ApiResult<void>> gslides_borrow_chart_data(platform::AppHandle app, std::vector<Json>& edits) {
  for (Json* op : pptx_file::target::chart_ops_from_refs(edits)) {
    const std::string text = op->at("from_chart_ref").get<std::string>();
    auto looking = lookup_chart_data(app, text);
    auto answer = co_await std::move(looking);
    if (!answer) co_return std::unexpected(answer.error());
    auto chart = answer->is_object() ? answer->find("chart_data") : answer->end();
    if (!answer->is_object() || chart == answer->end() || chart->is_null())
      co_return api::api_failure(400, text + " returned no chart data.");
    (*op)["chart_data"] = std::move(*chart);
  }
  co_return api::ApiResult<void>();
}

base::Task<api::ApiResult<void>> gslides_prepare_placements(SlidesCommitRun& run, PreparedSlideEdit& edit) {
  for (const deck::GslidesPendingImage& placement : edit.placements) {
    std::string png;
    if (placement.kind == deck::GslidesPendingImage::Kind::chart) {
      std::optional<Json> check;
      auto rendering = render_placed_chart(run.app, placement, check);
      auto rendered = co_await std::move(rendering);
      if (!rendered) co_return std::unexpected(rendered.error());
      png = std::move(*rendered);
      if (check) run.notes.push_back(layout_note(placement.object_id, *check));
    } else {
      auto read = read_placed_picture(placement.source_path);
      if (!read) co_return std::unexpected(read.error());
      png = std::move(*read);
    }
    std::string address(kDryRunPictureUrl);
    if (!run.dry_run) {
      auto uploading = gslides_image_upload(run.app, png, run.uploads);
      auto uploaded = co_await std::move(uploading);
      if (!uploaded) co_return std::unexpected(uploaded.error());
      address = std::move(*uploaded);
    }
    if (placement.kind == deck::GslidesPendingImage::Kind::chart)
      edit.inserts.push_back(ChartInsert{run.presentation_id, placement.slide_object_id, placement.object_id, png});
    if (placement.request_index < edit.requests.size()) {
      Json& request = edit.requests[placement.request_index];
      if (request.is_object() && request.contains("createImage")) request["createImage"]["url"] = std::move(address);
    }
  }
  co_return api::ApiResult<void>();
}

base::Task<void> gslides_prepare_replacements(SlidesCommitRun& run, std::vector<std::string> chart_refs) {
  for (std::string& text : chart_refs) {
    auto preparing = prepare_replacement(run, std::move(text));
    co_await std::move(preparing);
  }
  if (run.dry_run) co_return;
  std::vector<ChartReplacement> kept;
  for (ChartReplacement& replacement : run.replacements) {
    auto uploading = gslides_image_upload(run.app, replacement.png, run.uploads);
    auto uploaded = co_await std::move(uploading);
    if (!uploaded) {
      Json& row = run.chart_rows[replacement.row];
      row["status"] = "failed";
      row["error"] = uploaded.error().message;
      continue;
    }
    replacement.request["replaceImage"]["url"] = std::move(*uploaded);
    kept.push_back(std::move(replacement));
  }
  run.replacements = std::move(kept);
}

}  // namespace pelnor::google::targets
