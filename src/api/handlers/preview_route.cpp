/*
 * Answers a presentation preview request by showing a Google document, a deck or a local file,
 * taking the first of the three inputs that is filled in, in that order. The account is checked
 * once, before any input is looked at. The document and file paths then validate their input and
 * run the slides calls on the blocking pool, so that the coroutine waits without holding its
 * thread. A failure at any step returns early as an ApiFailure, and the route turns the last
 * result into one Reply.
 */
#include <utility>

#include "api/handlers/file_routes.h"
#include "api/handlers/file_services.h"
#include "api/handlers/handler_frame.h"
#include "api/replies.h"
#include "app/hub_runtime.h"
#include "base/text.h"
#include "documents/document_kind.h"
#include "google/google_file_ids.h"
#include "google/google_refs.h"
#include "google/google_tokens.h"
#include "slides/document_preview.h"

namespace pelnor::api::handlers {
namespace {

using base::json::Json;

constexpr std::string_view kMarkdownRefusal =
    "Hub's file tools don't work on Markdown files. Use read_markdown, find_in_markdown, edit_markdown and "
    "write_markdown (file_path and project as list_files gives them), or your own file tools; Hub reloads the file "
    "in its pane when it changes.";

// `services` is a reference used across suspensions, so the caller must keep the object alive
// until this task is done; presentation_preview holds it in its own frame while it awaits.
base::Task<ApiResult<Json>> show_document(platform::AppHandle app, const FileServices& services, std::string url) {
  auto id = google::gdocs_document_id(url);
  if (!id) co_return api_failure(400, std::move(id).error());
  // A dot segment would name another Docs endpoint with the user's token.
  if (!google_file_id_is_segment(*id)) {
    co_return api_failure(400, "\"" + std::string(base::trim(url)) + "\" names no document.");
  }
  // Comes after the segment check, so an id of ".." is never marked, and before the metadata read,
  // so the mark is made even when that read then fails.
  google::google_mark_document_file(*id);
  auto reading = services.document_meta(app, *id);
  auto meta = co_await std::move(reading);
  if (!meta) co_return std::unexpected(std::move(meta).error());
  const Json* title_value = base::json::find(*meta, {"title"});
  // A title that is missing or not a string is no failure: the window is shown as "Google Doc".
  std::string title = title_value && title_value->is_string() ? title_value->get<std::string>() : "Google Doc";
  // The job gets copies of the id and the title, because both are needed again for the reply
  // below.
  auto job = [app, id = *id, title] {
    return slides::presentation_preview_show(app, id, title, std::nullopt, true, true);
  };
  auto showing = app::hub_runtime().async().run_blocking(std::move(job));
  auto reused = co_await std::move(showing);
  if (!reused) co_return api_failure(500, std::move(reused).error());
  const std::string preview_ref = "gdocs:" + *id;
  co_return Json{{"document_url", google::google_ref_url(preview_ref)},
                 {"preview_ref", preview_ref},
                 {"reused", *reused},
                 {"title", std::move(title)}};
}

base::Task<ApiResult<Json>> show_file(platform::AppHandle app, const FileServices& services, std::string path,
                                      std::optional<std::uint32_t> slide) {
  if (documents::is_markdown_path(path)) co_return api_failure(400, std::string(kMarkdownRefusal));
  auto checking = app::hub_runtime().async().run_blocking([path] { return slides::document_preview_check_file(path); });
  auto checked = co_await std::move(checking);
  if (!checked) co_return api_failure(400, std::move(checked).error());
  // A deck whose directory gives no slide count (one cut short, a file too large) is read as
  // inspection reads it before it is shown: what every other tool refuses is refused here too,
  // and nothing is registered.
  if (checked->deck && !checked->slides) {
    // Only success matters here; the deck that was read is dropped. A failure keeps the reader's
    // own status, while the other failures of this function answer 400.
    auto reading = services.pptx_read(checked->canonical, {});
    auto deck = co_await std::move(reading);
    if (!deck) co_return std::unexpected(std::move(deck).error());
  }
  // `mutable` lets the job move the checked file out of its capture, so the job can be run once
  // only.
  auto job = [app, file = std::move(*checked), slide]() mutable {
    return slides::document_preview_open_checked(app, std::move(file), slide, true);
  };
  auto opening = app::hub_runtime().async().run_blocking(std::move(job));
  auto opened = co_await std::move(opening);
  if (!opened) co_return api_failure(400, std::move(opened).error());
  // `slides` is null when the opened preview has no slide count, which a caller must tell apart
  // from a number.
  co_return Json{{"file_path", opened->path},
                 {"preview_ref", opened->preview_ref},
                 {"reused", opened->reused},
                 {"slides", opened->slides ? Json(*opened->slides) : Json(nullptr)}};
}

base::Task<ApiResult<Json>> presentation_preview(platform::AppHandle app, PresentationPreviewBody body) {
  auto checking = session_refusal(app);
  if (auto refused = co_await std::move(checking)) co_return std::unexpected(std::move(*refused));
  const auto services = file_services();
  // With both document_url and file_path filled in, the document is shown and file_path is ignored
  // without a word.
  if (!is_blank(body.document_url)) {
    auto showing = show_document(app, *services, *body.document_url);
    co_return co_await std::move(showing);
  }
  if (!is_blank(body.presentation_url)) {
    auto showing = services->register_deck(app, *body.presentation_url, body.slide);
    co_return co_await std::move(showing);
  }
  if (!is_blank(body.file_path)) {
    auto showing = show_file(app, *services, *body.file_path, body.slide);
    co_return co_await std::move(showing);
  }
  co_return api_failure(400, "file_path or presentation_url is required.");
}

base::Task<Reply> presentation_preview_route(ApiCall call) {
  auto showing = presentation_preview(call.app, record_of<PresentationPreviewBody>(call));
  co_return reply_of(co_await std::move(showing));
}

}  // namespace

// Compares the whole id: "." and ".." fail, while "a..b" passes.
bool google_file_id_is_segment(std::string_view id) { return !id.empty() && id != "." && id != ".."; }

void bind_preview_route(HandlerTable& table) { table["handle_mcp_presentation_preview"] = presentation_preview_route; }

}  // namespace pelnor::api::handlers
