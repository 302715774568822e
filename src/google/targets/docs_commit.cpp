/*
 * Runs one commit as a coroutine that passes from stage to stage, while blocking Google calls and
 * file work go to the runtime's pool through off_loop. gdocs_commit holds the lock from the first
 * read to the end, plans the edits, lets assemble settle each picture's address, and has
 * write_batch send the batch. Each edit keeps its zero-based position throughout, and that number
 * ties plan, previews, replies and results together. gdocs_inspect shares only the reference
 * handling and the reading.
 */
#include "google/targets/docs_commit.h"

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/hub_runtime.h"
#include "base/fs.h"
#include "base/text.h"
#include "connectors/async_lock.h"
#include "google/google_endpoints.h"
#include "google/google_file_ids.h"
#include "google/google_pictures.h"
#include "google/google_send.h"
#include "google/google_tokens.h"
#include "google/targets/docs_chart_images.h"
#include "google/targets/docs_get.h"
#include "google/targets/docs_outline.h"
#include "google/targets/docs_plan.h"
#include "platform/shell/app.h"
#include "pptx_file/target/chart_render.h"
#include "projects/presentations_state.h"

namespace pelnor::google::targets {
namespace {

using base::json::Json;
using Outcome = std::expected<Json, GoogleFailure>;

constexpr std::string_view kNoReference = "Pass document_url (a Google Docs URL) or a gdocs: ref.";
// Sent with status 409. The claim that nothing was written holds because a batchUpdate is applied
// as a whole or not at all.
constexpr std::string_view kDocumentChanged =
    "The document changed while Hub was writing to it. Nothing from this call was written; inspect it again and retry.";

// Held by a Docs commit for its whole run; FIFO, so commits run in the order they arrived.
connectors::AsyncLock& docs_commit_lock() {
  // Built on first use and shared by all callers, so a commit to one document also waits for a
  // commit to another.
  static connectors::AsyncLock lock;
  return lock;
}

// Only the test trims: "  " gives none, while " gdocs:x " comes back with its spaces.
std::optional<std::string> non_blank(const std::optional<std::string>& text) {
  if (!text || base::trim(*text).empty()) return std::nullopt;
  return text;
}

// A blocking job on the runtime's pool; none when the runtime stopped under it.
template <class F>
base::Task<std::optional<std::invoke_result_t<F>>> off_loop(F job) {
  // An empty value means the job gave no answer. A Google failure travels inside the job's own
  // result, so callers test the optional first and the expected inside it second.
  std::optional<std::invoke_result_t<F>> out;
  try {
    auto running = app::hub_runtime().async().run_blocking(std::move(job));
    auto value = co_await std::move(running);
    // Any std::exception that surfaces while starting or awaiting the job leaves the optional
    // empty instead of leaving the coroutine.
    out.emplace(std::move(value));
  } catch (const std::exception&) {
  }
  co_return out;
}

GoogleFailure stopped() { return {500, "the Google Docs commit stopped: the runtime shut down"}; }

// Folds both layers into one: no answer from the pool becomes stopped(), a Google error becomes
// its HTTP form, and otherwise the document is moved out. The job copies app and id, so it does
// not depend on this coroutine's frame.
base::Task<std::expected<GDocsDocument, GoogleFailure>> read_document(platform::AppHandle app, std::string id) {
  auto reading = off_loop([app, id] { return gdocs_get_document(GoogleCall{app}, id); });
  auto read = co_await std::move(reading);
  if (!read) co_return std::unexpected(stopped());
  if (!*read) co_return std::unexpected(google_error_response(std::move(read->error())));
  co_return std::move(**read);
}

// The batch with every picture's address: uploads (deleted again when one fails), or dry-run
// preview files and the placeholder address.
struct Assembled {
  DocsBatch batch;
  // Empty on a dry run. Otherwise these must survive until the batch has been answered, because
  // Google fetches the pictures while applying it; write_batch then deletes them.
  std::vector<BucketUpload> uploads;
  std::map<std::size_t, std::string> previews;  // edit position -> preview file
};

// Blocking, so it is called inside off_loop. On success the uploads pass to the caller, who must
// hand them to write_batch for deletion.
std::expected<Assembled, GoogleFailure> assemble(const platform::AppHandle& app, const DocsPlan& plan, bool dry_run) {
  Assembled out;
  const PictureUri<GoogleError> picture_uri = [&](const PlannedEdit& edit) -> GoogleResult<std::string> {
    if (dry_run) {
      if (auto path = pptx_file::target::dry_run_preview_file(app::hub_runtime().clock())) {
        // A preview is optional: if no path can be had or the file cannot be created, the edit has
        // no entry here, its result has no preview_png and the dry run goes on.
        if (base::create_new_file(*path, edit.picture, 0600)) out.previews[edit.position] = base::path_text(*path);
      }
      return std::string(kDocsDryRunPictureUri);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(edit.picture.data());
    BucketUpload upload = BASE_TRY(hub_bucket_upload_png(app, {bytes, edit.picture.size()}));
    // Recorded as soon as the upload succeeds, so that a failure at a later picture finds this one
    // in the list to delete.
    out.uploads.push_back(upload);
    return upload.download_url;
  };
  auto batch = gdocs_batch_requests(plan, picture_uri);
  if (!batch) {
    for (const BucketUpload& upload : out.uploads) hub_bucket_delete_file(app, upload);
    return std::unexpected(google_error_response(std::move(batch.error())));
  }
  out.batch = std::move(*batch);
  return out;
}

// The write, guarded by the revision read when there was one, and the deletion of every upload
// whatever the write's outcome.
GoogleResult<Json> write_batch(const platform::AppHandle& app, const std::string& id,
                               const std::optional<std::string>& revision_id, const std::vector<Json>& requests,
                               const std::vector<BucketUpload>& uploads) {
  Json body{{"requests", requests}};
  // With requiredRevisionId Google refuses the batch if the document has moved on, which matters
  // because the planned indices fit only the text that was read. Without a revision the batch goes
  // out unconditionally.
  if (revision_id) body["writeControl"] = Json{{"requiredRevisionId", *revision_id}};
  google_mark_document_file(id);
  auto written = google_api_send(GoogleCall{app}, id, "POST",
                                 google_endpoints().docs_base() + "/" + google_path_segment(id) + ":batchUpdate", body);
  for (const BucketUpload& upload : uploads) hub_bucket_delete_file(app, upload);
  return written;
}

// A non-negative whole number at replies[index].replaceAllText.occurrencesChanged, else 0.
std::int64_t occurrences_changed(const Json& replies, std::size_t index) {
  if (!replies.is_array() || index >= replies.size()) return 0;
  const Json* count = base::json::find(replies[index], {"replaceAllText", "occurrencesChanged"});
  if (count == nullptr) return 0;
  // The unsigned test comes first because is_number_integer also holds for unsigned values. The
  // clamp keeps a count above INT64_MAX from turning negative in the cast.
  if (count->is_number_unsigned()) return static_cast<std::int64_t>(std::min<std::uint64_t>(count->get<std::uint64_t>(), INT64_MAX));
  if (count->is_number_integer() && count->get<std::int64_t>() >= 0) return count->get<std::int64_t>();
  return 0;
}

// Ends a commit that sends nothing. Failed results keep their status and error; prepared ones
// become "planned" on a dry run and "unchanged" otherwise.
void finish_unwritten(Json& reply, std::vector<Json> results, bool dry_run,
                      const std::map<std::size_t, std::string>& previews) {
  for (Json& result : results) {
    if (result["status"] != "prepared") continue;
    result["status"] = dry_run ? "planned" : "unchanged";
    // Results count edits from 1 and previews from 0, so the result with edit 3 looks up position
    // 2.
    const std::size_t position = result["edit"].get<std::size_t>() - 1;
    if (auto preview = previews.find(position); dry_run && preview != previews.end()) {
      result["preview_png"] = preview->second;
    }
  }
  reply["edits"] = std::move(results);
}

}  // namespace

// The reference is document_url, else preview_ref, else the first edit whose chart_ref is a
// string. It is parsed before the lock is taken, so a malformed one fails without queueing. Edits
// that cannot be planned do not fail the call; they are reported in their own results.
base::Task<Outcome> gdocs_commit(platform::AppHandle app, api::GDocsCommitBody body, DocsChartRenderer renderer) {
  const bool dry_run = body.dry_run;
  std::optional<std::string> reference = non_blank(body.document_url);
  if (!reference) reference = non_blank(body.preview_ref);
  if (!reference) {
    for (const Json& edit : body.edits) {
      if (edit.is_object() && edit.contains("chart_ref") && edit["chart_ref"].is_string()) {
        reference = edit["chart_ref"].get<std::string>();
        break;
      }
    }
  }
  if (!reference) co_return std::unexpected(GoogleFailure{400, std::string(kNoReference)});
  auto parsed = gdocs_document_id(*reference);
  if (!parsed) co_return std::unexpected(GoogleFailure{400, std::move(parsed.error())});
  const std::string id = std::move(*parsed);
  if (!renderer) renderer = gdocs_window_renderer(app);

  // Kept in a local so the lock lasts until the coroutine ends, read-back included. The read below
  // therefore sees what earlier commits wrote.
  auto held = co_await docs_commit_lock().acquire();
  auto reading = read_document(app, id);
  auto read = co_await std::move(reading);
  if (!read) co_return std::unexpected(std::move(read.error()));
  const GDocsDocument document = std::move(*read);
  auto collecting = gdocs_chart_data_map(GoogleCall{app}, document);
  auto charts = co_await std::move(collecting);

  // The document is copied because its title and revision are needed further down; charts, edits
  // and renderer are not used again and are moved.
  auto planning = gdocs_plan_edits(document, std::move(charts), std::move(body.edits), std::move(renderer));
  DocsPlan plan = co_await std::move(planning);
  // Shared with the blocking job, which must not outlive what it reads should this task be dropped.
  const auto planned = std::make_shared<const DocsPlan>(std::move(plan));
  auto assembling = off_loop([app, planned, dry_run] { return assemble(app, *planned, dry_run); });
  auto assembled_or = co_await std::move(assembling);
  if (!assembled_or) co_return std::unexpected(stopped());
  if (!*assembled_or) co_return std::unexpected(std::move(assembled_or->error()));
  Assembled assembled = std::move(**assembled_or);
  std::vector<Json> results = planned->results;

  Json reply = Json::object();
  reply["document_url"] = gdocs_document_url(id);
  reply["preview_ref"] = "gdocs:" + id;
  reply["title"] = document.title;
  reply["dry_run"] = dry_run;
  reply["written"] = false;
  reply["requests"] = assembled.batch.requests.size();
  // No requests is a success too, for instance when each edit failed in planning; the reply then
  // carries their errors.
  if (dry_run || assembled.batch.requests.empty()) {
    finish_unwritten(reply, std::move(results), dry_run, assembled.previews);
    co_return reply;
  }

  // Requests and uploads are copied into the job, since the batch's picture positions and
  // first_replace are still needed to read the replies.
  auto writing = off_loop([app, id, revision = document.revision_id, requests = assembled.batch.requests,
                           uploads = assembled.uploads] { return write_batch(app, id, revision, requests, uploads); });
  auto written_or = co_await std::move(writing);
  if (!written_or) co_return std::unexpected(stopped());
  if (!*written_or) {
    if (written_or->error().kind == GoogleError::Kind::RevisionConflict) {
      co_return std::unexpected(GoogleFailure{409, std::string(kDocumentChanged)});
    }
    co_return std::unexpected(google_error_response(std::move(written_or->error())));
  }
  reply["written"] = true;
  const Json* replies_at = base::json::find(**written_or, {"replies"});
  // Google answers with one reply per request, in request order. If the list is missing, an empty
  // array stands in: pictures get no chart_ref and replacement counts become 0.
  const Json replies = replies_at != nullptr && replies_at->is_array() ? *replies_at : Json::array();

  std::map<std::size_t, std::string> new_pictures;  // edit position -> object id
  // Pairs the request's index in the batch with the edit's position; the reply at that index names
  // the new image.
  for (const auto& [index, position] : assembled.batch.pictures) {
    if (index >= replies.size()) continue;
    const Json* object_id = base::json::find(replies[index], {"insertInlineImage", "objectId"});
    if (object_id != nullptr && object_id->is_string()) new_pictures[position] = object_id->get<std::string>();
  }
  std::vector<std::string> notes;
  std::map<std::size_t, std::int64_t> occurrences;  // edit position -> count
  for (std::size_t k = 0; k < planned->replace_requests.size(); ++k) {
    const std::size_t position = planned->replace_requests[k].first;
    // The replace requests lie together in the batch in plan order, so with first_replace 3 the
    // second one (k = 1) is answered at replies[4].
    const std::int64_t count = occurrences_changed(replies, assembled.batch.first_replace + k);
    occurrences[position] = count;
    if (count == 0) notes.push_back("edits[" + std::to_string(position) + "] replace_all_text found nothing to replace.");
  }

  auto rereading = read_document(app, id);
  auto reread = co_await std::move(rereading);
  std::map<std::string, Json> verified_charts;
  // The write has already happened, so a failed read-back is a note and not an error. The reply
  // then lacks revision_id and end_index, and new charts show verified as false.
  if (!reread) {
    notes.push_back("written, but reading it back failed: " + reread.error().second);
  } else {
    auto recollecting = gdocs_chart_data_map(GoogleCall{app}, *reread);
    verified_charts = co_await std::move(recollecting);
  }

  for (Json& result : results) {
    const std::size_t position = result["edit"].get<std::size_t>() - 1;
    if (auto count = occurrences.find(position); count != occurrences.end()) result["occurrences"] = count->second;
    if (result["status"] != "prepared") continue;
    result["status"] = "applied";
    if (auto object = new_pictures.find(position); object != new_pictures.end()) {
      result["chart_ref"] = "gdocs:" + id + "/" + object->second;
      // True only if the document as read back yields chart data for the new image, not merely
      // because Google returned an object id.
      result["verified"] = verified_charts.contains(object->second);
    }
  }
  if (reread) {
    reply["revision_id"] = reread->revision_id ? Json(*reread->revision_id) : Json(nullptr);
    reply["end_index"] = reread->end_index;
  }
  reply["edits"] = std::move(results);
  if (!notes.empty()) reply["notes"] = std::move(notes);

  if (projects::active_presentation_is(id)) (void)app.emit("pptx-file-changed", Json{{"preview_ref", "gdocs:" + id}});
  co_return reply;
}

// Looks for the reference as a commit does, a blank one counting as absent, but has no edits whose
// chart_ref could stand in.
base::Task<Outcome> gdocs_inspect(platform::AppHandle app, api::GDocsInspectBody body) {
  std::optional<std::string> reference = non_blank(body.document_url);
  if (!reference) reference = non_blank(body.preview_ref);
  if (!reference) co_return std::unexpected(GoogleFailure{400, std::string(kNoReference)});
  auto parsed = gdocs_document_id(*reference);
  if (!parsed) co_return std::unexpected(GoogleFailure{400, std::move(parsed.error())});
  auto reading = read_document(app, *parsed);
  auto read = co_await std::move(reading);
  if (!read) co_return std::unexpected(std::move(read.error()));
  auto collecting = gdocs_chart_data_map(GoogleCall{app}, *read);
  auto charts = co_await std::move(collecting);
  co_return gdocs_inspect_reply(*read, charts);
}

}  // namespace pelnor::google::targets
