/*
 * Runs a commit as one pass over a SlidesCommitRun: read the deck, compile the edits in order
 * against a working copy, prepare pictures and re-rendered charts, send one batchUpdate, then
 * report and settle the chart sessions. Each step fills fields of the run that later steps read,
 * so their order matters. An edit that fails to compile or to get its pictures is dropped with a
 * failed row while the others go on. If the combined write is refused and has parts to split,
 * write_one_by_one sends them separately. The commit lock is held from before the deck read to the
 * end, so two commits never work from overlapping reads.
 */
#include "google/targets/commit.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <variant>

#include "api/handlers/bridge_charts.h"
#include "base/text.h"
#include "bridge/request_routing.h"
#include "google/deck/gslides_object_ids.h"
#include "google/deck/gslides_slide_compile.h"
#include "google/google_call.h"
#include "google/google_file_ids.h"
#include "google/google_requests.h"
#include "google/gslides_chart_ref.h"
#include "google/gslides_deck_cache.h"
#include "google/targets/chart_discovery.h"
#include "google/targets/chart_sessions.h"
#include "google/targets/commit_reply.h"
#include "google/targets/commit_run.h"
#include "google/targets/placement.h"
#include "slides/slide_ops.h"

namespace pelnor::google::targets {
namespace {

using base::json::Json;

// Turns a Google error into the status and message that fail the whole call. It is for errors that
// end the commit; errors of single edits become rows through failed_edit_row instead.
std::unexpected<api::ApiFailure> failure_of(GoogleError error) {
  auto [status, message] = google_error_response(std::move(error));
  return std::unexpected(api::ApiFailure{status, std::move(message)});
}

// slide id -> "ce:" reference of the extension's chart sessions on this deck; a later session
// on the same slide wins.
std::map<std::string, std::string> extension_sessions_by_slide(const platform::AppHandle& app,
                                                              const std::string& presentation_id) {
  // Stays empty when the app has no bridge state, which the commit treats the same as a deck
  // without extension sessions.
  std::map<std::string, std::string> out;
  auto state = api::handlers::app_bridge_state(app);
  if (!state) return out;
  for (const Json& session : bridge::bridge_chart_sessions(*state)) {
    if (base::json::text_or_empty(session, {"presentationId"}) != presentation_id) continue;
    const std::string slide = base::json::text_or_empty(session, {"slideId"});
    // Without a slide id there is no key to file the session under, so it is skipped.
    if (slide.empty()) continue;
    out[slide] = base::json::text_or_empty(session, {"chartRef"});
  }
  return out;
}

// Hands out the ids of an earlier compile in order, then fresh ones, so that a recompile names
// new slides and elements as the first one did.
deck::GslidesIdSource replaying_ids(std::vector<std::string> ids, deck::GslidesIdSource then) {
  // The position sits behind a shared pointer so that copies of the returned source advance
  // together and no id is handed out twice. With the ids {a, b}, the first two calls give a and b,
  // and the third asks `then`, or makes a new id when `then` is empty.
  auto state = std::make_shared<std::pair<std::vector<std::string>, std::size_t>>(std::move(ids), 0);
  return [state, then = std::move(then)]() -> std::string {
    if (state->second < state->first.size()) return state->first[state->second++];
    return then ? then() : deck::gslides_new_object_id();
  };
}

using CompileResult = std::variant<PreparedSlideEdit, FailedSlideEdit>;

// Compiles one edit against the working deck; a failure leaves the deck as it was.
CompileResult compile_edit(GslidesDeck& working, const Json& value, std::size_t index, deck::GslidesIdSource ids) {
  // The compiler changes the working deck in place and may stop halfway through an edit, so the
  // whole deck is copied first and put back on failure. Later edits then see no trace of the
  // failed one.
  const GslidesDeck before = working;
  auto parsed = slides::slide_edit_parse(value);
  if (!parsed) return FailedSlideEdit{index, parsed.error(), {}};
  // Records each id in the order it is drawn. The callback and this function share the list, so it
  // can be read after the compile; replaying_ids needs exactly this order to rebuild the same
  // objects.
  auto drawn = std::make_shared<std::vector<std::string>>();
  deck::GslidesCompileOutput output;
  output.ids = [drawn, ids = std::move(ids)]() {
    std::string id = ids ? ids() : deck::gslides_new_object_id();
    drawn->push_back(id);
    return id;
  };
  auto compiled = deck::gslides_compile_slide_op(working, *parsed, output);
  if (!compiled) {
    working = before;
    // The results gathered before the failure go along, so the reply can show how far the edit got
    // although nothing of it remains.
    return FailedSlideEdit{index, compiled.error(), std::move(output.results)};
  }
  PreparedSlideEdit edit;
  edit.index = index;
  edit.requests = std::move(output.requests);
  edit.placements = std::move(output.pending_images);
  edit.ops = std::move(output.results);
  edit.notes = std::move(output.warnings);
  edit.slide_id = std::move(output.slide_object_id);
  edit.touched_images = std::move(output.touched_elements);
  if (value.is_object()) {
    // The op is copied as it was passed in, whatever its JSON type, only to be echoed in the reply
    // row.
    if (auto op = value.find("op"); op != value.end()) edit.op = *op;
  }
  edit.ids_drawn = std::move(*drawn);
  return edit;
}

// Edit numbers in replies count from 1 while the code counts from 0, so the edit at index 0 is
// reported as edit 1. gslides_edit_row numbers the same way, which lets edit_rows_sort mix both
// kinds of row.
Json failed_edit_row(std::size_t index, std::string error) {
  return Json{{"edit", static_cast<std::uint64_t>(index) + 1}, {"status", "failed"}, {"error", std::move(error)}};
}

// Starting from an explicit array makes an empty list come out as [] and not as null.
Json requests_json(const std::vector<Json>& requests) {
  Json out = Json::array();
  for (const Json& r : requests) out.push_back(r);
  return out;
}

// One batchUpdate on the blocking pool; a job that stops is a Network error.
base::Task<GoogleResult<Json>> send_batch(platform::AppHandle app, std::string presentation_id, Json requests,
                                          std::optional<std::string> revision) {
  // The job owns its copies of the id, requests and revision because it runs on another thread.
  auto job = [app, presentation_id, requests = std::move(requests), revision] {
    return gslides_batch_update(GoogleCall{app}, presentation_id, requests, revision);
  };
  auto sending = run_blocking_call(std::move(job), "the batch update");
  auto sent = co_await std::move(sending);
  // There are two layers of failure: the outer one means the job itself did not finish, the inner
  // one is Google's answer. Making the outer one a Network error keeps it apart from an Api
  // refusal, and only a refusal leads to the one-by-one fallback.
  if (!sent) co_return std::unexpected(GoogleError::network(sent.error().message));
  co_return std::move(*sent);
}

// The revision a write reply leaves for the next guarded write; none when it names none.
std::optional<std::string> revision_after(const Json& reply) {
  // A reply of an unexpected shape, without writeControl or with an empty revision, gives no
  // revision rather than an error, since the write it answers has already succeeded.
  if (!reply.is_object()) return std::nullopt;
  auto control = reply.find("writeControl");
  if (control == reply.end()) return std::nullopt;
  const std::string revision = base::json::text_or_empty(*control, {"requiredRevisionId"});
  if (revision.empty()) return std::nullopt;
  return revision;
}

// Deletes the files uploaded for this commit, one after another. The outcome of a deletion is
// ignored, so a failed clean-up cannot change the result of the commit. The list is emptied at the
// end, so a second call does nothing.
base::Task<void> delete_uploads(SlidesCommitRun& run) {
  for (const BucketUpload& upload : run.uploads) {
    auto job = [app = run.app, upload] {
      hub_bucket_delete_file(app, upload);
      return true;
    };
    auto deleting = run_blocking_call(std::move(job), "the bucket clean-up");
    (void)co_await std::move(deleting);
  }
  run.uploads.clear();
}

// False when there is no session as well. The map lock is released on return, before
// settle_sessions goes on to close the window.
bool session_has_unwritten_changes(const GSlidesChartRef& ref) {
  auto sessions = gslides_target_state().sessions.lock_ignoring_poison();
  auto it = sessions->find(gslides_chart_ref_text(ref));
  return it != sessions->end() && it->second.unwritten_changes;
}

// Clears the flag if the session still exists; it may have been closed while the commit was
// running.
void mark_session_written(const GSlidesChartRef& ref) {
  auto sessions = gslides_target_state().sessions.lock_ignoring_poison();
  auto it = sessions->find(gslides_chart_ref_text(ref));
  if (it != sessions->end()) it->second.unwritten_changes = false;
}

// All three parts must match, because a commit can replace several charts on one slide.
bool is_replacement_of(const ChartReplacement& r, const GSlidesChartRef& ref) {
  return r.presentation_id == ref.presentation_id && r.slide_id == ref.slide_id && r.image_id == ref.image_id;
}

// The Hub chart sessions of the touched charts once the commit is done. Sessions holding chart
// edits that this commit did not write stay open, so those edits are not lost.
void settle_sessions(SlidesCommitRun& run, const std::vector<std::string>& refs, bool from_save) {
  for (const std::string& text : refs) {
    auto ref = gslides_chart_ref_parse(text);
    if (!ref) continue;
    const bool replaced = std::any_of(run.replacements.begin(), run.replacements.end(),
                                      [&](const ChartReplacement& r) { return is_replacement_of(r, *ref); });
    // Both halves are needed: images_written speaks for the image batch as a whole, and `replaced`
    // says whether this chart was in it. A chart whose render failed has no replacement, so its
    // session keeps its unwritten flag even when other images went through.
    const bool chart_written = run.images_written && replaced;
    if (from_save) {
      // On a save the session stays open either way; if the image was not written, the flag is
      // left as it was.
      if (chart_written) mark_session_written(*ref);
    } else if (chart_written || !session_has_unwritten_changes(*ref)) {
      (void)gslides_chart_session_close(run.app, *ref);
    }
  }
}

// The one-by-one fallback after a refused combined write. Each write is guarded by the revision
// the previous reply left (the first by the revision read at the start); a refusal fails only
// its own edit or the chart images.
base::Task<void> write_one_by_one(SlidesCommitRun& run) {
  // A successful write changes the deck's revision, so the guard has to move along with each
  // reply; reusing the first one would make the following writes fail against this commit's own
  // changes.
  std::optional<std::string> guard = run.revision_id;
  for (std::size_t i = 0; i < run.prepared.size(); ++i) {
    const PreparedSlideEdit& edit = run.prepared[i];
    // An edit that compiled to no requests has nothing to send, and its applied flag stays false.
    if (edit.requests.empty()) continue;
    auto sending = send_batch(run.app, run.presentation_id, requests_json(edit.requests), guard);
    auto sent = co_await std::move(sending);
    if (!sent) {
      run.edit_rows.push_back(failed_edit_row(edit.index, google_error_message(sent.error())));
      // The guard is kept as it is, because a refused batchUpdate changes nothing and the deck is
      // still at the last known revision.
      continue;
    }
    run.applied[i] = true;
    run.written = true;
    guard = revision_after(*sent);
  }
  if (run.replacements.empty()) co_return;
  Json requests = Json::array();
  // The images go as one batch after the edits, so they are accepted or refused together and a
  // single images_written flag is enough.
  for (const ChartReplacement& r : run.replacements) requests.push_back(r.request);
  auto sending = send_batch(run.app, run.presentation_id, std::move(requests), guard);
  auto sent = co_await std::move(sending);
  if (!sent) {
    run.notes.push_back("the chart images were refused: " + google_error_message(sent.error()));
    co_return;
  }
  run.images_written = true;
  run.written = true;
}

}  // namespace

// Returns a failure only for problems that concern the whole call: no usable deck, a failed read,
// failed borrowing of chart data, or a write that cannot be split. Everything else ends up in rows
// and notes of a successful reply, so callers must read those to learn what was applied.
base::Task<api::ApiResult<Json>> gslides_commit(platform::AppHandle app, GslidesCommitRequest request) {
  // 1. The deck.
  std::string target;
  // An explicit target wins over the chart references, and one made only of blanks counts as
  // absent.
  if (request.target && !base::trim(*request.target).empty()) {
    target = *request.target;
  } else if (!request.chart_refs.empty()) {
    target = request.chart_refs.front();
  } else {
    co_return api::api_failure(400, "Pass presentation_url (a Google Slides URL) or a gslides: ref.");
  }
  // Parsed before the lock is taken, so a bad address fails at once instead of waiting for a
  // running commit.
  auto presentation = gslides_presentation_id(target);
  if (!presentation) co_return api::api_failure(400, presentation.error());

  // 2. One Slides commit at a time.
  auto commit_held = co_await gslides_target_state().gslides_commit_lock.acquire();

  // 3. The deck as it is now, its charts and the extension's sessions on it.
  SlidesCommitRun run(app);
  run.dry_run = request.dry_run;
  run.presentation_id = std::move(*presentation);
  {
    auto job = [app, id = run.presentation_id] { return gslides_fetch_deck(GoogleCall{app}, id); };
    auto reading = run_blocking_call(std::move(job), "the deck read");
    auto read = co_await std::move(reading);
    // The outer failure means the read job did not finish; the inner one is the status and message
    // of the read itself.
    if (!read) co_return std::unexpected(read.error());
    if (!*read) co_return api::api_failure(read->error().first, std::move(read->error().second));
    run.working = std::move(**read);
  }
  run.revision_id = run.working.revision_id;
  // The untouched copy is what step 7 starts from when some edits have to be dropped.
  run.unedited = run.working;
  {
    // Looked up before any edit is compiled, so the map covers the pictures already in the deck
    // and not those the edits are about to add.
    auto finding = gslides_find_charts(GoogleCall{app}, run.working);
    run.charts = co_await std::move(finding);
  }
  run.extension_sessions = extension_sessions_by_slide(app, run.presentation_id);

  // 4. Chart data that insert_chart ops borrow.
  run.edits = std::move(request.slide_edits);
  {
    auto borrowing = gslides_borrow_chart_data(app, run.edits);
    auto borrowed = co_await std::move(borrowing);
    if (!borrowed) co_return std::unexpected(borrowed.error());
  }

  // 5. Every edit compiled against the working deck, in order.
  std::vector<CompileResult> compiled;
  // Compiled strictly in order, since a later edit may build on what an earlier one did to the
  // working deck.
  for (std::size_t i = 0; i < run.edits.size(); ++i) compiled.push_back(compile_edit(run.working, run.edits[i], i, request.ids));

  // 6. Their pictures.
  for (CompileResult& result : compiled) {
    if (auto* failed = std::get_if<FailedSlideEdit>(&result)) {
      Json row = failed_edit_row(failed->index, std::move(failed->message));
      if (!failed->ops_before.empty()) {
        row["applied_before_failure"] = requests_json(failed->ops_before);
        row["note"] = "the edit was rolled back; the ops above are not in the presentation.";
      }
      run.edit_rows.push_back(std::move(row));
      continue;
    }
    // Pictures are prepared only for edits that compiled, so no image work is spent on an edit
    // that was already rolled back.
    PreparedSlideEdit& edit = std::get<PreparedSlideEdit>(result);
    auto preparing = gslides_prepare_placements(run, edit);
    auto prepared = co_await std::move(preparing);
    if (!prepared) {
      Json row = failed_edit_row(edit.index, "an image for this edit could not be prepared: " + prepared.error().message);
      row["note"] = "nothing from this edit was sent.";
      run.edit_rows.push_back(std::move(row));
      continue;
    }
    for (const ChartInsert& insert : edit.inserts) run.chart_inserts.push_back(insert);
    run.prepared.push_back(std::move(edit));
  }

  // 7. Without the dropped edits, the working deck is the prepared edits alone, with the ids
  // they were compiled with.
  if (run.prepared.size() < run.edits.size()) {
    // A dropped edit may have left its changes in the working deck when only its pictures failed.
    // With three edits and the second dropped, the deck is reset and edits 1 and 3 are compiled
    // again. Those results are discarded; the requests sent are still the ones from the first
    // compile, which is why the replayed ids must match them.
    run.working = run.unedited;
    for (const PreparedSlideEdit& edit : run.prepared)
      (void)compile_edit(run.working, run.edits[edit.index], edit.index, replaying_ids(edit.ids_drawn, request.ids));
  }

  // 8. Charts whose sessions are settled at the end.
  run.touched_chart_refs = request.chart_refs;
  for (const PreparedSlideEdit& edit : run.prepared) {
    for (const auto& [slide_id, object_id] : edit.touched_images) {
      auto entry = run.charts.find(object_id);
      // Pictures without readable chart data cannot have a session that matters here, and pictures
      // the edits just created are not in the map, so both are passed over.
      if (entry == run.charts.end() || !std::holds_alternative<ImageChartData>(entry->second)) continue;
      std::string text = gslides_chart_ref_text({run.presentation_id, slide_id, object_id});
      // A chart can be both named in chart_refs and touched by an edit, or touched by several
      // edits; it is listed once.
      if (std::find(run.touched_chart_refs.begin(), run.touched_chart_refs.end(), text) == run.touched_chart_refs.end())
        run.touched_chart_refs.push_back(std::move(text));
    }
  }

  // 9. The charts of chart_refs, rendered again.
  {
    auto replacing = gslides_prepare_replacements(run, request.chart_refs);
    co_await std::move(replacing);
  }

  // 10. The whole request list.
  Json requests = Json::array();
  for (const PreparedSlideEdit& edit : run.prepared)
    for (const Json& r : edit.requests) requests.push_back(r);
  for (const ChartReplacement& r : run.replacements) requests.push_back(r.request);
  // Runs parallel to `prepared`: applied[i] belongs to prepared[i], both in the fallback and in
  // the reply.
  run.applied.assign(run.prepared.size(), false);

  // 11. A dry run ends here.
  if (run.dry_run) {
    Json reply = gslides_dry_run_reply(run, !run.edits.empty());
    // Nothing has been written, so images_written is still false and only sessions without
    // unwritten changes are closed. A dry run from a save leaves every session alone.
    if (!request.from_save) {
      std::vector<std::string> rendered;
      for (const ChartReplacement& r : run.replacements)
        rendered.push_back(gslides_chart_ref_text({r.presentation_id, r.slide_id, r.image_id}));
      settle_sessions(run, rendered, false);
    }
    co_return reply;
  }

  // 12. The write.
  if (!requests.empty()) {
    auto sending = send_batch(app, run.presentation_id, std::move(requests), run.revision_id);
    auto sent = co_await std::move(sending);
    if (sent) {
      run.applied.assign(run.prepared.size(), true);
      run.images_written = true;
      run.written = true;
    } else {
      const GoogleError error = sent.error();
      // The images count as one unit because the fallback sends them as one batch. Two edits and
      // three images make 3 units and can be split; a single edit makes 1, and sending it alone
      // would only repeat the refused request. Errors other than Api also end the commit here,
      // after the uploads are removed.
      const std::size_t units = run.prepared.size() + (run.replacements.empty() ? 0 : 1);
      if (error.kind != GoogleError::Kind::Api || units < 2) {
        auto deleting = delete_uploads(run);
        co_await std::move(deleting);
        co_return failure_of(error);
      }
      run.notes.push_back("the combined write was refused (" + google_error_message(error) +
                          "); edits were sent one by one.");
      auto writing = write_one_by_one(run);
      co_await std::move(writing);
    }
  }

  // 13. Every upload goes, whatever the write did.
  {
    auto deleting = delete_uploads(run);
    co_await std::move(deleting);
  }

  // 14. Rows, read-back and reply.
  auto replying = gslides_written_reply(run, !run.edits.empty());
  // Built before the sessions are settled, and it still needs the run's rows, notes and applied
  // flags.
  Json reply = co_await std::move(replying);

  // 15. Sessions.
  settle_sessions(run, run.touched_chart_refs, request.from_save);
  co_return reply;
}

}  // namespace pelnor::google::targets
