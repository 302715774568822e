// Routes that talk to the page of a chart window (or hand the chart to its bridge, file or deck
// surface): wait_ready, op, export_png, export_svg, save, save_as, close and apply.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "api/bridge_access.h"
#include "api/handlers/chart_handlers.h"
#include "api/handlers/handler_frame.h"
#include "api/handlers/surfaces.h"
#include "api/handlers/window_requests.h"
#include "api/lookups.h"
#include "app/chart_ref.h"
#include "app/chart_surface.h"
#include "app/hub_runtime.h"
#include "base/fs.h"
#include "base/json_member.h"
#include "base/log.h"
#include "base/text.h"
#include "google/gslides_chart_ref.h"
#include "mcp/catalogue/tool_table.h"
#include "pptx_file/chart_ref.h"
#include "windows/app_state.h"
#include "windows/chart_save.h"
#include "windows/chart_windows.h"

namespace pelnor::api::handlers {
namespace {

using app::ChartRefKind;
using base::json::Json;
namespace fs = std::filesystem;

// A file or deck chart: its canonical reference and its surface, or the parser's 400.
struct FileChart {
  // Shared ownership keeps the surface alive across the awaits of a handler, even if another set
  // is installed meanwhile.
  std::shared_ptr<FileCharts> service;
  std::string ref;
  std::string_view surface;
  // Its presence also decides which session check is made and whether the note speaks of a picture
  // or an image.
  std::optional<pptx_file::PptxFileChartRef> pptx_ref;  // for a .pptx file chart

  bool session_open(const platform::AppHandle& app) const {
    return pptx_ref ? pptx_file_chart_session_get(app, *pptx_ref) : service->session_open(app, ref);
  }
  std::string_view frame_note() const {
    return pptx_ref ? "rendered at the picture's frame, as update_presentation would write it"
                    : "rendered at the image's frame, as update_presentation would write it";
  }
};
// Call it only for a kind that passes is_file_kind: whatever is not pptx_file is parsed as a
// Google Slides reference. The reference kept is rebuilt from the parsed parts, so that the
// surface is asked by the canonical text and not by the spelling sent.
ApiResult<FileChart> file_chart(ChartRefKind kind, std::string_view reference) {
  const ChartSurfaces surfaces = chart_surfaces();
  if (kind == ChartRefKind::pptx_file) {
    auto parsed = pptx_file::pptx_file_chart_ref_parse(reference);
    if (!parsed) return api_failure(400, parsed.error());
    return FileChart{surfaces.pptx_file, pptx_file::pptx_file_chart_ref_text(*parsed), "pptx_file", *parsed};
  }
  auto parsed = google::gslides_chart_ref_parse(reference);
  if (!parsed) return api_failure(400, parsed.error());
  return FileChart{surfaces.gslides, google::gslides_chart_ref_text(*parsed), "gslides", std::nullopt};
}

bool is_file_kind(ChartRefKind kind) { return kind == ChartRefKind::pptx_file || kind == ChartRefKind::gslides; }
bool is_bridge_kind(ChartRefKind kind) { return kind == ChartRefKind::ce || kind == ChartRefKind::pptx; }

Json ready_reply(const ReadyAnswer& ready) {
  return Json{{"ok", true},           {"status", "ready"},          {"reason", ready.reason},
              {"revision", ready.revision}, {"waited_ms", ready.waited_ms}};
}

// ---- /mcp/wait_ready ----

base::Task<ApiResult<Json>> wait_ready(platform::AppHandle app, WaitReadyQuery query) {
  const app::ClassifiedChartRef ref = app::chart_ref_classify(query.window_label);
  // A timeout of 0 becomes 1 ms and an absent one the default. Only the bridge gets this value;
  // the two window paths below pass on the timeout as it was sent, absent included.
  const std::uint64_t limit = query.timeout_ms ? std::max<std::uint64_t>(*query.timeout_ms, 1) : kReadyLimitDefaultMs;
  if (is_bridge_kind(ref.kind)) {
    auto waited = chart_surfaces().bridge->wait_ready(app, ref.kind, query.window_label, ref.rest, limit);
    co_return co_await std::move(waited);
  }
  if (is_file_kind(ref.kind)) {
    auto chart = file_chart(ref.kind, query.window_label);
    if (!chart) co_return std::unexpected(chart.error());
    // A file or deck chart has no label of its own to wait on, so its hidden window is found or
    // opened first. The timeout is handed over whole afterwards, so the time spent opening is not
    // taken off it.
    auto opening = chart->service->open_chart(app, chart->ref);
    auto label = co_await std::move(opening);
    if (!label) co_return std::unexpected(label.error());
    auto waiting = mcp_chart_ready_state(app, *label, query.timeout_ms);
    auto ready = co_await std::move(waiting);
    if (!ready) co_return std::unexpected(ready.error());
    Json reply = ready_reply(*ready);
    // The caller gets its own spelling of the reference back, not the canonical one, and no
    // window_label, since the window is a hidden one.
    reply["chart_ref"] = query.window_label;
    reply["surface"] = chart->surface;
    co_return reply;
  }
  auto waiting = mcp_chart_ready_state(app, ref.rest, query.timeout_ms);
  auto ready = co_await std::move(waiting);
  if (!ready) co_return std::unexpected(ready.error());
  Json reply = ready_reply(*ready);
  reply["surface"] = app::HUB_SURFACE;
  reply["window_label"] = ref.rest;
  co_return reply;
}

// ---- /mcp/op ----

std::string chart_op_error_text(const std::optional<std::string>& error) { return error ? *error : "chart op failed"; }

// A page's "no" to an operation: a refusal when its details say so (the assistant's to fix, 422),
// else a fault of the page (500).
std::unexpected<ApiFailure> chart_op_failure(const windows::WindowOpResult& report) {
  const bool refused = report.details && base::json::is_true(base::json::member(*report.details, "refused"));
  if (refused) return api_refusal(chart_op_error_text(report.error));
  return api_failure(500, chart_op_error_text(report.error));
}

// Both sides must be present and at least 1: 800 x 600 resizes, 800 x 0.5 or a width alone does
// not. A NaN fails the comparison and so asks for nothing.
bool resize_asked(const windows::WindowOpResult& report) {
  return report.resize_width && report.resize_height && *report.resize_width >= 1.0 && *report.resize_height >= 1.0;
}

// Runs an operation in the hidden window of a file or deck chart and marks the session dirty when
// the chart may have changed. The edits stay in the session as "unwritten" until a save commits
// them.
base::Task<ApiResult<Json>> op_on_file_chart(platform::AppHandle app, ChartRefKind kind, OpBody body) {
  auto chart = file_chart(kind, body.window_label);
  if (!chart) co_return std::unexpected(chart.error());
  const bool read_only = mcp_op_is_read_only(body.op);
  // Without a session the data is read straight from the file or deck, which spares opening a
  // hidden window. With one, the page must be asked, because it may hold edits that are not
  // written yet.
  if (body.op == "get_chart_data" && !chart->session_open(app)) {
    auto reading = chart->service->get_chart_data(app, chart->ref);
    auto data = co_await std::move(reading);
    if (!data) co_return std::unexpected(data.error());
    co_return Json{{"ok", true}, {"status", "unchanged"}, {"surface", chart->surface}, {"details", std::move(*data)}};
  }
  auto opening = chart->service->open_chart(app, chart->ref);
  auto label = co_await std::move(opening);
  if (!label) co_return std::unexpected(label.error());
  auto sending = chart_window_op_send(app, *label, body.op, body.args);
  auto report = co_await std::move(sending);
  if (!report) co_return std::unexpected(report.error());
  if (!report->ok) co_return chart_op_failure(*report);
  // The window is hidden, so a failed resize is neither logged nor reported; the operation itself
  // has already succeeded.
  if (resize_asked(*report)) (void)windows::chart_window_resize(app, *label, *report->resize_width, *report->resize_height);
  // An operation that could edit but was skipped counts as unchanged too. Marking it dirty would
  // claim pending edits where there are none.
  const bool unchanged = read_only || mcp_op_result_skipped(report->details);
  if (!unchanged) chart->service->mark_dirty(chart->ref);
  co_return Json{{"ok", true},
                 {"status", unchanged ? "unchanged" : "unwritten"},
                 {"surface", chart->surface},
                 {"details", report->details ? *report->details : Json(nullptr)}};
}

base::Task<ApiResult<Json>> op(platform::AppHandle app, OpBody body) {
  auto checking = session_refusal(app);
  if (auto refused = co_await std::move(checking)) co_return std::unexpected(*refused);
  // Only a tool that the catalogue knows but does not offer is stopped here. A name the catalogue
  // does not know goes on, and the surface or the page decides about it.
  if (mcp::catalogue::mcp_tool_spec(body.op) != nullptr && !mcp::catalogue::mcp_tool_offered(body.op)) {
    co_return api_failure(404, "Unknown tool: " + body.op);
  }
  const app::ClassifiedChartRef ref = app::chart_ref_classify(body.window_label);
  if (is_bridge_kind(ref.kind)) {
    auto sent = chart_surfaces().bridge->op(app, ref.kind, ref.rest, std::move(body));
    co_return co_await std::move(sent);
  }
  if (is_file_kind(ref.kind)) {
    auto done = op_on_file_chart(app, ref.kind, std::move(body));
    co_return co_await std::move(done);
  }
  // Only the arguments are moved out of the body; the body is not used after this.
  auto sending = chart_window_op_send(app, ref.rest, body.op, std::move(body.args));
  auto report = co_await std::move(sending);
  if (!report) co_return std::unexpected(report.error());
  if (!report->ok) co_return chart_op_failure(*report);
  // Stays null both when no resize was asked and when it failed. A failed resize is logged and
  // does not turn the reply into a failure, since the page has already carried out the operation.
  Json resized = nullptr;
  if (resize_asked(*report)) {
    const double width = *report->resize_width;
    const double height = *report->resize_height;
    if (auto done = windows::chart_window_resize(app, ref.rest, width, height); done) {
      resized = Json{{"window_width", width},
                     {"window_height", height},
                     {"note", "canvas is the chart content size; the window adds the chart page's editing panel and toolbar"}};
    } else {
      base::log("mcp_http", "resize_window_inner failed: " + done.error());
    }
  }
  co_return Json{{"ok", true},
                 {"status", "unsaved"},
                 {"surface", app::HUB_SURFACE},
                 {"resized", std::move(resized)},
                 {"details", report->details ? std::move(*report->details) : Json(nullptr)}};
}

// ---- /mcp/export_png and /mcp/export_svg ----

// The checks of a picture's target path, in order; the canonical parent joined with the name.
// The name must end in `extension` (".png", ".svg"), so the file written is the one named.
ApiResult<std::string> export_path_checked(const std::string& as_sent, std::string_view extension = ".png") {
  // Each reason is put after the path as the caller sent it, not the canonical one, so the caller
  // recognises its own input: "file_path a.png: must be absolute".
  const auto refuse = [&](std::string_view reason) { return api_failure(400, "file_path " + as_sent + ": " + std::string(reason)); };
  const fs::path path(as_sent);
  if (!path.is_absolute()) return refuse("must be absolute");
  // Letter case does not matter: "chart.PNG" passes for ".png", while "chart" and "chart.jpg" are
  // refused.
  if (!base::equals_ignore_ascii_case(path.extension().string(), extension)) return refuse("must end in " + std::string(extension));
  if (!path.has_parent_path() || !path.has_filename() || path.parent_path() == path) return refuse("has no directory");
  std::error_code ec;
  // Resolves links in the directory and fails when it does not exist. If /a/link leads to /b,
  // "/a/link/c.png" becomes "/b/c.png". The file name is joined on unresolved, for the check that
  // follows.
  const fs::path parent = fs::canonical(path.parent_path(), ec);
  if (ec || !fs::is_directory(parent, ec)) return refuse("its directory does not exist");
  const fs::path target = parent / path.filename();
  // symlink_status does not follow a link at the name itself, so a link is refused as no regular
  // file, even one that leads to a picture. A name that does not exist yet passes.
  const fs::file_status status = fs::symlink_status(target, ec);
  if (!ec && fs::exists(status) && !fs::is_regular_file(status)) return refuse("exists and is not a regular file");
  return base::utf8_lossy(target.string());
}

// A file at `path` Hub may not replace (read-only, immutable, another user's in a shared
// folder): the refusal every road that replaces a user's file gives, looked at before the render
// and again when a write failed (the writer's last look refuses a file made read-only meanwhile).
std::optional<ApiFailure> protected_target_refusal(std::string_view path) {
  // Callers pass an empty path when the request named no target; there is then no file of the
  // user's to protect.
  if (path.empty()) return std::nullopt;
  auto why = base::file_write_refusal(fs::path(std::string(path)));
  if (!why) return std::nullopt;
  // api_refusal wraps the failure as an unexpected; error() takes it out again, because this
  // function hands back the bare failure for the caller to wrap.
  return api_refusal(std::move(*why) + "; nothing was written.").error();
}

// Reads png_path without a test, so it may only be given the report of an export that succeeded
// and carries a path. The sizes may be missing and are then null.
Json png_reply(const windows::WindowExportResult& report) {
  const auto number = [](const std::optional<std::uint32_t>& v) { return v ? Json(*v) : Json(nullptr); };
  return Json{{"ok", true},
              {"png_path", *report.png_path},
              {"width", number(report.width)},
              {"height", number(report.height)},
              {"canvas_width", number(report.canvas_width)},
              {"canvas_height", number(report.canvas_height)}};
}

// What an export's dimensions became, when that is not what they asked: a side past the largest
// canvas is drawn at it, and the page takes dimensions only with both sides of at least 1.
std::optional<std::string> export_size_note(const std::optional<ExportDimensionsBody>& asked,
                                            const windows::WindowExportResult& report) {
  if (!asked || (!asked->width && !asked->height)) return std::nullopt;  // nothing asked, nothing to say
  const auto side = [](const std::optional<std::uint32_t>& v) { return v ? std::to_string(*v) : std::string("none"); };
  // The written size is mentioned only when the report has both sides; otherwise the notes below
  // end without it.
  const std::string written =
      report.width && report.height ? fmt::format(", written as {} x {} pixels", *report.width, *report.height) : "";
  // One missing side is enough to set both aside: a width of 800 without a height gives
  // "dimensions 800 x none were not used".
  const bool taken = asked->width && asked->height && *asked->width >= 1 && *asked->height >= 1;
  if (!taken) {
    const std::string own = report.canvas_width && report.canvas_height
                                ? fmt::format(" of {} x {}", *report.canvas_width, *report.canvas_height)
                                : std::string();
    return fmt::format("dimensions {} x {} were not used: they need a width and a height of at least 1 each; the "
                       "chart was drawn on its own canvas{}{}",
                       side(asked->width), side(asked->height), own, written);
  }
  // Each side is limited on its own, so the proportions may change: with M as the largest side, a
  // request for 2M x 500 is noted as a canvas of M x 500.
  const std::uint32_t width = std::min(*asked->width, kExportCanvasSideMax);
  const std::uint32_t height = std::min(*asked->height, kExportCanvasSideMax);
  // Both sides were within the limit and used as asked, so there is nothing to tell.
  if (width == *asked->width && height == *asked->height) return std::nullopt;
  return fmt::format("dimensions {} x {} are past the largest canvas the Hub draws ({} pixels a side): the chart was "
                     "drawn on a canvas of {} x {}{}",
                     *asked->width, *asked->height, kExportCanvasSideMax, width, height, written);
}

// Decides the road of a file or deck chart in export_png: with any of these options the chart
// window renders it, without them it is rendered at its frame on the slide.
bool export_has_options(const ExportBody& body) {
  return body.scale_factor || body.background_color || body.dimensions;
}

// The chart window's own render, with the request's options and file path.
base::Task<ApiResult<Json>> window_render(platform::AppHandle app, std::string label, ExportBody body,
                                          std::optional<std::string> target, std::string_view surface) {
  const std::optional<double> scale =
      body.scale_factor ? std::optional<double>(static_cast<double>(*body.scale_factor)) : std::nullopt;
  // Copied before `target` is moved into the export, because the failure branches need the path.
  // It is empty when the request named none.
  const std::string path = target.value_or("");
  auto rendering = chart_window_png_export(app, label, std::move(target), scale, body.background_color, body.dimensions);
  auto report = co_await std::move(rendering);
  if (!report) {
    // The order goes from the most exact answer to the least: a file that may not be replaced,
    // then a write failure of the machine's, then the export's own error. The first two are 422
    // refusals that tell the caller what to do instead.
    if (auto refused = protected_target_refusal(path)) co_return std::unexpected(*refused);
    if (auto refused = write_failure_refusal(report.error().message, path, "choose a file_path in a folder you can write to")) co_return std::unexpected(*refused);
    co_return std::unexpected(report.error());
  }
  Json reply = png_reply(*report);
  reply["surface"] = surface;
  if (auto note = export_size_note(body.dimensions, *report)) reply["note"] = std::move(*note);
  co_return reply;
}

// A file or deck chart rendered at its frame on the slide, written whole to `target` (else to a
// new file among the exports). The bytes go to a temporary file beside the target that is renamed
// over it: a link placed at the name during the render is replaced, never followed, a failed
// write leaves no half picture, and a file Hub may not replace is left as it is.
base::Task<ApiResult<Json>> frame_render(platform::AppHandle app, FileChart chart, std::optional<std::string> target) {
  // `chart` is taken by value, so this task owns a share of the surface while the render is
  // awaited.
  auto rendering = chart.service->chart_png(app, chart.ref);
  auto picture = co_await std::move(rendering);
  if (!picture) co_return std::unexpected(picture.error());
  if (!target) {
    auto made = windows::chart_save_path_new();
    if (!made) co_return api_failure(500, made.error());
    target = std::move(*made);
  }
  // The job returns only the outcome of the write, so the reason for a refusal travels through
  // this shared object. It is filled on the blocking pool and read only after the job has been
  // awaited.
  auto protection = std::make_shared<std::optional<std::string>>();
  // The picture's bytes are moved into the job, but its width and height stay behind for the
  // reply.
  auto write = [path = *target, png = std::move(picture->png), protection] {
    base::WriteReport report;
    auto done = base::write_file_atomic_errno(path, png, {.refuse_protected = true, .report = &report});
    *protection = std::move(report.refused);
    return done;
  };
  auto writing = app::hub_runtime().async().run_blocking(std::move(write));
  auto written = co_await std::move(writing);
  // Looked at before the errno: a protected file was deliberately left alone, which is a refusal
  // with its own reason and not a fault of the disk.
  if (!written && *protection) co_return api_refusal(std::move(**protection) + "; nothing was written.");
  if (!written) {
    // The system's text must stay at the end of this message, since write_failure_refusal
    // recognises the failure by that ending.
    const std::string why = "failed to write " + *target + ": " + base::errno_text(written.error());
    if (auto refused = write_failure_refusal(why, *target, "choose a file_path in a folder you can write to")) co_return std::unexpected(*refused);
    co_return api_failure(500, why);
  }
  co_return Json{{"ok", true},
                 {"png_path", *target},
                 {"width", picture->width},
                 {"height", picture->height},
                 {"surface", chart.surface},
                 {"note", chart.frame_note()}};
}

base::Task<ApiResult<Json>> export_png(platform::AppHandle app, ExportBody body) {
  std::optional<std::string> target;
  // An empty file_path counts as none. The path is checked before the chart is looked up, so that
  // a bad one is refused without opening a session or rendering anything.
  if (body.file_path && !body.file_path->empty()) {
    auto checked = export_path_checked(*body.file_path);
    if (!checked) co_return std::unexpected(checked.error());
    if (auto refused = protected_target_refusal(*checked)) co_return std::unexpected(*refused);
    target = std::move(*checked);
  }
  const app::ClassifiedChartRef ref = app::chart_ref_classify(body.window_label);
  if (is_bridge_kind(ref.kind)) {
    // The bridge gets the checked path as a separate argument; the body still holds the path as it
    // was sent.
    auto exported = chart_surfaces().bridge->export_png(app, ref.kind, ref.rest, body, target);
    co_return co_await std::move(exported);
  }
  if (!is_file_kind(ref.kind)) {
    auto rendering = window_render(app, ref.rest, std::move(body), std::move(target), app::HUB_SURFACE);
    co_return co_await std::move(rendering);
  }
  auto chart = file_chart(ref.kind, body.window_label);
  if (!chart) co_return std::unexpected(chart.error());
  if (!export_has_options(body)) {
    auto rendering = frame_render(app, std::move(*chart), std::move(target));
    co_return co_await std::move(rendering);
  }
  auto opening = chart->service->open_chart(app, chart->ref);
  auto label = co_await std::move(opening);
  if (!label) co_return std::unexpected(label.error());
  // The reply names the surface of the file or deck, although the render is done by a chart window
  // like any other.
  auto rendering = window_render(app, std::move(*label), std::move(body), std::move(target), chart->surface);
  co_return co_await std::move(rendering);
}

// A file or deck reference becomes its hidden window's label; anything else is a label as sent.
base::Task<ApiResult<std::string>> target_resolve(platform::AppHandle app, std::string reference) {
  const app::ClassifiedChartRef ref = app::chart_ref_classify(reference);
  if (!is_file_kind(ref.kind)) co_return reference;
  auto chart = file_chart(ref.kind, reference);
  if (!chart) co_return std::unexpected(chart.error());
  auto opening = chart->service->open_chart(app, chart->ref);
  co_return co_await std::move(opening);
}

base::Task<ApiResult<Json>> export_svg(platform::AppHandle app, ExportSvgBody body) {
  std::optional<std::string> target;
  if (body.file_path && !body.file_path->empty()) {
    auto checked = export_path_checked(*body.file_path, ".svg");
    if (!checked) co_return std::unexpected(checked.error());
    if (auto refused = protected_target_refusal(*checked)) co_return std::unexpected(*refused);
    target = std::move(*checked);
  }
  auto resolving = target_resolve(app, body.window_label);
  auto label = co_await std::move(resolving);
  if (!label) co_return std::unexpected(label.error());
  // `target` is passed as a copy, because the failure branch below needs it once more.
  auto exporting = chart_window_svg_export(app, *label, target);
  auto path = co_await std::move(exporting);
  if (!path) {
    // Without a target the empty path makes this check answer nothing, and the export's own error
    // is weighed next.
    if (auto refused = protected_target_refusal(target.value_or(""))) co_return std::unexpected(*refused);
    if (auto refused = write_failure_refusal(path.error().message, target.value_or(""),
                                             "choose a file_path in a folder you can write to")) {
      co_return std::unexpected(*refused);
    }
    co_return std::unexpected(path.error());
  }
  co_return Json{{"ok", true}, {"svg_path", std::move(*path)}};
}

// ---- /mcp/save and /mcp/save_as ----

base::Task<ApiResult<Json>> save(platform::AppHandle app, WindowActionBody body) {
  const app::ClassifiedChartRef ref = app::chart_ref_classify(body.window_label);
  // A file or deck chart is not saved as a picture: its pending edits are committed into the file
  // or deck and the session stays open. The body's file_path plays no part on this road.
  if (is_file_kind(ref.kind)) {
    auto checking = session_refusal(app);
  if (auto refused = co_await std::move(checking)) co_return std::unexpected(*refused);
    const ChartSurfaces surfaces = chart_surfaces();
    auto service = ref.kind == ChartRefKind::pptx_file ? surfaces.pptx_file : surfaces.gslides;
    auto committing = service->commit_keeping_session(app, std::string(base::trim(body.window_label)));
    auto written = co_await std::move(committing);
    if (!written) co_return std::unexpected(written.error());
    co_return Json{{"ok", true},
                   {"status", "written"},
                   {"surface", ref.kind == ChartRefKind::pptx_file ? "pptx_file" : "gslides"},
                   {"result", std::move(*written)}};
  }
  const std::string& label = body.window_label;
  // Asked before the wait, so that a wrong label gets its 404 at once and not an answer from the
  // ready check.
  if (!window_exists(app, label)) co_return api_failure(404, "window not found");
  // The save needs the page, so the page must be ready first. The limit is the fixed one for
  // requests, since this body is not asked for a timeout.
  auto waiting = mcp_chart_ready_state(app, label, kReadyLimitForRequestMs);
  auto ready = co_await std::move(waiting);
  if (!ready) co_return std::unexpected(ready.error());
  std::string target;
  // A path of blanks counts as none and gets a new name, as an absent one does. Blanks around a
  // real path are cut off.
  if (body.file_path && !base::trim(*body.file_path).empty()) {
    target = std::string(base::trim(*body.file_path));
  } else {
    auto made = windows::chart_save_path_new();
    if (!made) co_return api_failure(500, made.error());
    target = base::utf8_lossy(*made);
  }
  // (The save writes the name with ".png" added where it has none.)
  const std::string written_at = windows::with_extension(target, "png");
  // The check must look at the name that will be written: for a target of "/a/chart" that is
  // "/a/chart.png", not "/a/chart".
  if (auto refused = protected_target_refusal(written_at)) co_return std::unexpected(*refused);
  auto saving = chart_window_save_png(app, label, target);
  auto saved = co_await std::move(saving);
  if (!saved) {
    // The file may have become protected between the first check and the write, so it is looked at
    // again before the failure is put down to the machine or passed on.
    if (auto refused = protected_target_refusal(written_at)) co_return std::unexpected(*refused);
    if (auto refused = write_failure_refusal(saved.error().message, target, "choose a file_path in a folder you can write to")) {
      co_return std::unexpected(*refused);
    }
    co_return std::unexpected(saved.error());
  }
  // The path in the reply is the one the save reported, which may differ from the target by the
  // added extension.
  co_return Json{{"ok", true}, {"png_path", std::move(*saved)}, {"status", "saved"}};
}

base::Task<ApiResult<Json>> save_as(platform::AppHandle app, WindowActionBody body) {
  auto window = app.window(body.window_label);
  // A handle alone is not enough, as it may stand for a window that has gone; exists() is asked as
  // well.
  if (!window || !window->exists()) co_return api_failure(404, "window not found");
  (void)window->eval(std::string(kSaveAsScript));
  // Says only that the script was handed to the page. Neither the script's outcome nor the
  // person's choice is waited for.
  co_return Json{{"ok", true}};
}

// ---- /mcp/close ----

// The window goes on the shell's loop; the answer waits until the loop has got past it (a few
// seconds at most), so that a request sent after "closed" finds no window rather than a page that
// will never answer.
constexpr std::chrono::seconds kCloseWaitLimit{5};

base::Task<ApiResult<Json>> close(platform::AppHandle app, WindowActionBody body) {
  const app::ClassifiedChartRef ref = app::chart_ref_classify(body.window_label);
  if (is_bridge_kind(ref.kind)) {
    auto closing = chart_surfaces().bridge->close(app, ref.kind, ref.rest);
    co_return co_await std::move(closing);
  }
  if (is_file_kind(ref.kind)) {
    auto chart = file_chart(ref.kind, ref.rest);
    if (!chart) co_return std::unexpected(chart.error());
    // Nothing is committed here, so unwritten edits go with the session; a caller who wants them
    // must save first. The reply tells whether there was a session to drop.
    const bool discarded = chart->service->session_close(app, chart->ref);
    co_return Json{{"ok", true}, {"surface", chart->surface}, {"discarded_session", discarded}};
  }
  auto closed = windows::chart_window_force_close(app, ref.rest);
  if (!closed) {
    // The status hangs on the wording of the error: a text that contains "window not found" gives
    // 404, any other 500. Changing that text where it is made would change the status here.
    co_return api_failure(closed.error().find("window not found") != std::string::npos ? 404 : 500, closed.error());
  }
  // Shared with the callback, because the wait may run out first and the callback would then set
  // an event whose coroutine has ended.
  auto passed = std::make_shared<base::AsyncEvent>();
  // Queued after the close, so once it runs the loop has got past the closing of the window.
  app.run_on_main_thread([passed] { passed->set(); });
  (void)co_await passed->wait_for(app::hub_runtime().clock(), kCloseWaitLimit);
  // The reply is the same whether the loop answered or the wait ran out.
  co_return Json{{"ok", true}, {"surface", app::HUB_SURFACE}};
}

// ---- /mcp/apply ----

std::string key_list(const Json& value) {
  // Used for the debug log only, which gets the names and not the chart's values: {"a": 1, "b": 2}
  // gives "a,b", and an empty object gives an empty text.
  if (!value.is_object()) return "<non-object>";
  std::string keys;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (!keys.empty()) keys += ",";
    keys += it.key();
  }
  return keys;
}

void apply_debug(std::string_view text) {
  if (mcp_debug_enabled()) base::log("mcp_http", text);
}

// How long an apply waits for the word of a page that answers.
constexpr std::chrono::milliseconds kApplyAnswerLimit{10000};

// Hands new chart data or a patch to a window's page. The order matters: the window must exist
// before anything is stored, and the stored state is brought up to date before the page hears of
// the change.
base::Task<ApiResult<Json>> apply(platform::AppHandle app, ApplyBody body) {
  // An absent member and an explicit null both end as null, so a body of two nulls is refused like
  // an empty one.
  const Json chart_data = body.chart_data ? *body.chart_data : Json(nullptr);
  const Json chart_patch = body.chart_patch ? *body.chart_patch : Json(nullptr);
  if (chart_data.is_null() && chart_patch.is_null()) co_return api_failure(400, "chart_data or chart_patch is required");
  const std::string& label = body.window_label;
  // The flag is tested here too, so that the key list is not built when nothing would be logged.
  if (mcp_debug_enabled()) {
    apply_debug("route_apply start window_label=" + label + " keys=" + key_list(body.chart_data ? chart_data : chart_patch));
  }
  // Data for a window that does not exist would be taken by no page: it is named, and nothing
  // is kept for it.
  const auto window = app.window(label);
  if (!window || !window->exists()) {
    apply_debug("route_apply window NOT found");
    co_return api_failure(404, "window not found: " + label);
  }
  // The same id goes into the event, the script and the wait for an answer, so that an answer can
  // be matched to this request.
  const std::string request_id = windows::new_uuid();
  auto state = windows::app_state(app);
  // Only whole data replaces the stored entry. A patch on its own goes to the page and leaves the
  // entry as it was.
  if (!chart_data.is_null()) {
    auto data = state->mcp_chart_data.lock();
    if (!data) co_return api_failure(500, "failed to lock mcp chart data");
    (**data)[label] = chart_data;
  }
  {
    // Cleared before the data is sent. Done afterwards, it could wipe out the ready mark of a page
    // that had already taken the new data.
    auto ready = state->mcp_ready.lock();
    if (!ready) co_return api_failure(500, "failed to lock mcp ready map");
    (**ready)[label] = false;
  }
  apply_debug("route_apply window found, emitting event");
  // Captures by reference, which holds because it is used only while this coroutine's frame, with
  // the data and the window, is alive. The results of both ways of sending are ignored.
  const auto send = [&] {
    (void)app.emit_to(label, "halvestrom:mcp-apply-chart", apply_payload(chart_data, chart_patch, request_id));
    (void)window->eval(apply_script(chart_data, chart_patch, request_id));
  };
  if (app.window_has_page(label)) {
    // A page that answers says whether it took the data: a refusal is not answered as applied.
    auto answering = chart_window_apply_answer(app, label, request_id, send, kApplyAnswerLimit);
    auto answer = co_await std::move(answering);
    // Only an explicit no is a failure. When no answer comes within the limit, the request goes on
    // and is answered as applied.
    if (answer && !answer->ok) {
      co_return api_refusal("the chart window refused the chart data: " + answer->error.value_or("no reason given"));
    }
  } else {
    // Without a page there is nobody to answer, so the data is sent and no time is spent waiting.
    send();
  }
  apply_debug("route_apply fallback eval injected");
  apply_debug("route_apply done applied=true");
  co_return Json{{"ok", true}, {"status", "unsaved"}, {"applied", true}};
}

}  // namespace

// Gives other handlers the same resolving that the SVG export uses; chart_get relies on it to
// accept file and deck references. For those it may open a hidden window, so even a read can start
// a session.
base::Task<ApiResult<std::string>> mcp_chart_target_resolve(platform::AppHandle app, std::string reference) {
  auto resolving = target_resolve(std::move(app), std::move(reference));
  co_return co_await std::move(resolving);
}

void bind_window_request_handlers(HandlerTable& table) {
  // Written out by hand because route takes a body's record, while this request's values come from
  // the query.
  table["handle_mcp_wait_ready"] = [](ApiCall call) -> base::Task<Reply> {
    auto done = wait_ready(call.app, std::get<WaitReadyQuery>(call.query));
    co_return reply_of(co_await std::move(done));
  };
  table["handle_mcp_op"] = route<OpBody>(&op);
  table["handle_mcp_export_png"] = route<ExportBody>(&export_png);
  table["handle_mcp_export_svg"] = route<ExportSvgBody>(&export_svg);
  table["handle_mcp_save"] = route<WindowActionBody>(&save);
  table["handle_mcp_save_as"] = route<WindowActionBody>(&save_as);
  table["handle_mcp_close"] = route<WindowActionBody>(&close);
  table["handle_mcp_apply"] = route<ApplyBody>(&apply);
}

}  // namespace pelnor::api::handlers
