/*
 * Builds the JSON reply of a commit from the rows, notes and flags gathered in its
 * SlidesCommitRun, once for a dry run and once for a real write. Both paths add the missing edit
 * rows, sort them and complete the chart rows in place, so each is meant to run once per commit.
 * The dry run describes the working deck and saves preview images. The written reply reads the
 * deck again and checks that each written chart really carries its data.
 */
#include "google/targets/commit_reply.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "base/fs.h"
#include "google/google_call.h"
#include "google/google_refs.h"
#include "google/gslides_chart_ref.h"
#include "google/gslides_deck_cache.h"
#include "google/targets/chart_discovery.h"
#include "google/targets/outline.h"
#include "pptx_file/chart_list.h"
#include "app/hub_runtime.h"
#include "pptx_file/target/chart_render.h"
#include "projects/presentations_state.h"

namespace pelnor::google::targets {
namespace {

using base::json::Json;

// False for a row that is not an object or whose status is missing or not a string, so callers can
// pass any row.
bool status_is(const Json& row, std::string_view status) {
  if (!row.is_object()) return false;
  auto it = row.find("status");
  return it != row.end() && it->is_string() && it->get_ref<const std::string&>() == status;
}

// Sort key of a row: its 1-based edit number. A missing, non-integer or negative number gives 0,
// which places such a row before all numbered ones.
std::uint64_t edit_key(const Json& row) {
  if (!row.is_object()) return 0;
  auto it = row.find("edit");
  if (it == row.end()) return 0;
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  if (it->is_number_integer()) {
    const std::int64_t value = it->get<std::int64_t>();
    return value < 0 ? 0 : static_cast<std::uint64_t>(value);
  }
  return 0;
}

// A new preview file holding the PNG; its path, or nothing when it could not be written.
std::optional<std::string> preview_file(const std::string& png) {
  auto path = pptx_file::target::dry_run_preview_file(app::hub_runtime().clock());
  if (!path) return std::nullopt;
  // Mode 0600 lets only the owner read the preview, since it shows content of the user's deck.
  if (!base::create_new_file(*path, png, 0600)) return std::nullopt;
  return base::path_text(*path);
}

// The fields both replies share. The address is derived from the same reference text that is
// returned, so the two cannot name different decks.
Json base_reply(const SlidesCommitRun& run, bool dry_run) {
  const std::string preview_ref = std::string(kGSlidesRefPrefix) + run.presentation_id;
  return Json{{"presentation_url", google_ref_url(preview_ref)}, {"preview_ref", preview_ref}, {"dry_run", dry_run}};
}

Json rows_json(const std::vector<Json>& rows) {
  Json out = Json::array();
  for (const Json& row : rows) out.push_back(row);
  return out;
}

}  // namespace

// The row of an edit that was planned or applied. The slide id, op and notes are left out when the
// edit has none, so a reader must not expect those keys.
Json gslides_edit_row(const PreparedSlideEdit& edit, std::string_view status) {
  Json ops = Json::array();
  for (const Json& op : edit.ops) ops.push_back(op);
  Json row{{"edit", static_cast<std::uint64_t>(edit.index) + 1}, {"status", status}, {"ops", std::move(ops)}};
  if (edit.slide_id) row["slide_id"] = *edit.slide_id;
  if (edit.op) row["op"] = *edit.op;
  if (!edit.notes.empty()) row["notes"] = edit.notes;
  return row;
}

// Translates slide ids into slide numbers of the given deck. Changes on slides 4, 2 and again 4
// give [2, 4], because the set removes repeats and sorts. An id the deck does not contain, such as
// that of a deleted slide, is left out.
std::vector<std::uint64_t> gslides_slides_changed(const GslidesDeck& deck, const std::vector<PreparedSlideEdit>& prepared,
                                                  const std::vector<ChartReplacement>& replacements,
                                                  const std::vector<ChartInsert>& inserts) {
  std::vector<std::string> ids;
  for (const PreparedSlideEdit& edit : prepared)
    if (edit.slide_id) ids.push_back(*edit.slide_id);
  for (const ChartReplacement& r : replacements) ids.push_back(r.slide_id);
  for (const ChartInsert& i : inserts) ids.push_back(i.slide_id);
  std::set<std::uint64_t> numbers;
  for (const std::string& id : ids) {
    for (const GslidesSlide& slide : deck.slides) {
      if (slide.object_id == id) {
        numbers.insert(slide.number);
        break;
      }
    }
  }
  return {numbers.begin(), numbers.end()};
}

bool chart_row_is_rendered(const Json& row) { return status_is(row, "rendered"); }
bool chart_row_is_written(const Json& row) { return status_is(row, "written"); }

// Failed rows are added before planned or applied ones, so the list starts out of order: with edit
// 2 failed it reads 2, 1, 3 and is put back to 1, 2, 3. The stable sort keeps rows with equal
// numbers in the order they were added.
void edit_rows_sort(std::vector<Json>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) { return edit_key(a) < edit_key(b); });
}

Json gslides_dry_run_reply(SlidesCommitRun& run, bool had_slide_edits) {
  for (const ChartReplacement& replacement : run.replacements) {
    // `row` is an index into chart_rows, so those rows must not be reordered or removed between
    // preparing the replacements and this point. A preview that cannot be saved just leaves the
    // key out.
    if (auto path = preview_file(replacement.png)) run.chart_rows[replacement.row]["preview_png"] = *path;
  }
  for (const PreparedSlideEdit& edit : run.prepared) {
    for (const ChartInsert& insert : edit.inserts) {
      Json row{{"chart_ref", gslides_chart_ref_text({insert.presentation_id, insert.slide_id, insert.object_id})},
               {"status", "rendered"},
               {"inserted", true}};
      if (auto path = preview_file(insert.png)) row["preview_png"] = *path;
      // Added at the end, which leaves the indexes held by the replacements valid.
      run.chart_rows.push_back(std::move(row));
    }
  }
  for (const PreparedSlideEdit& edit : run.prepared) run.edit_rows.push_back(gslides_edit_row(edit, "planned"));
  edit_rows_sort(run.edit_rows);
  // Each replacement is one request, so 2 replacements and edits of 3 and 1 requests are reported
  // as 6.
  std::uint64_t requests = run.replacements.size();
  for (const PreparedSlideEdit& edit : run.prepared) requests += edit.requests.size();

  Json reply = base_reply(run, true);
  reply["written"] = false;
  reply["requests"] = requests;
  // Numbers come from the working deck, the only place where slides added by the planned edits
  // exist.
  reply["slides_changed"] = gslides_slides_changed(run.working, run.prepared, run.replacements, run.chart_inserts);
  reply["charts"] = rows_json(run.chart_rows);
  if (had_slide_edits) reply["slide_edits"] = rows_json(run.edit_rows);
  return reply;
}

base::Task<Json> gslides_written_reply(SlidesCommitRun& run, bool had_slide_edits) {
  std::vector<ChartInsert> applied_inserts;
  for (std::size_t i = 0; i < run.prepared.size(); ++i) {
    // Edits the fallback could not write already have a failed row, so only applied ones get a row
    // here.
    if (!run.applied[i]) continue;
    const PreparedSlideEdit& edit = run.prepared[i];
    run.edit_rows.push_back(gslides_edit_row(edit, "applied"));
    for (const std::string& note : edit.notes) run.notes.push_back(note);
    for (const ChartInsert& insert : edit.inserts) applied_inserts.push_back(insert);
  }
  edit_rows_sort(run.edit_rows);
  for (const ChartReplacement& replacement : run.replacements) {
    Json& row = run.chart_rows[replacement.row];
    // One flag settles all the replacements because they are sent in a single batch.
    if (run.images_written) {
      row["status"] = "written";
    } else {
      row["status"] = "failed";
      row["error"] = "the image write was refused; see notes.";
    }
  }
  for (const ChartInsert& insert : applied_inserts) {
    run.chart_rows.push_back(
        Json{{"chart_ref", gslides_chart_ref_text({insert.presentation_id, insert.slide_id, insert.object_id})},
             {"status", "written"},
             {"inserted", true}});
  }

  Json reply = base_reply(run, false);
  reply["written"] = run.written;
  // With nothing written there is nothing to verify, and the reply carries no slides_changed,
  // slide_count or revision_id.
  if (run.written) {
    auto job = [app = run.app, id = run.presentation_id] { return gslides_fetch_deck(GoogleCall{app}, id); };
    auto reading = run_blocking_call(std::move(job), "the deck read");
    auto read = co_await std::move(reading);
    std::optional<std::string> failure;
    if (!read) {
      failure = read.error().message;
    } else if (!*read) {
      failure = read->error().second;
    }
    if (failure) {
      // The changes are already in the deck, so a failed read-back becomes a note and not a
      // failure of the call, which could lead a caller to write them twice.
      run.notes.push_back("written, but reading it back failed: " + *failure);
    } else {
      const GslidesDeck deck = std::move(**read);
      auto finding = gslides_find_charts(GoogleCall{run.app}, deck);
      const std::map<std::string, ImageChartResult> charts = co_await std::move(finding);
      for (Json& row : run.chart_rows) {
        if (!chart_row_is_written(row)) continue;
        auto ref = gslides_chart_ref_parse(row.value("chart_ref", std::string()));
        if (!ref) continue;
        auto entry = charts.find(ref->image_id);
        // Stands when the picture is not among the charts found. Otherwise the payload is "png"
        // for readable chart data, "none" for a picture without any, and "unreadable" for the
        // remaining case.
        std::string payload = "missing";
        if (entry != charts.end()) {
          if (const auto* data = std::get_if<ImageChartData>(&entry->second)) {
            payload = "png";
            if (auto title = pptx_file::chart_data_title_text(data->chart_data)) row["title"] = *title;
          } else if (std::holds_alternative<ImageNoChartData>(entry->second)) {
            payload = "none";
          } else {
            payload = "unreadable";
          }
        }
        // Must come before the next line, which moves the text out of `payload`.
        row["verified"] = payload == "png";
        row["payload"] = std::move(payload);
      }
      const std::vector<std::uint64_t> changed =
          gslides_slides_changed(deck, run.prepared, run.replacements, run.chart_inserts);
      reply["slides_changed"] = changed;
      if (had_slide_edits) {
        if (!changed.empty()) {
          const std::vector<std::size_t> numbers(changed.begin(), changed.end());
          Json outline = gslides_deck_outline(deck, numbers, charts);
          reply["slides_after"] = outline.is_object() && outline.contains("slides") ? outline["slides"] : Json::array();
        }
        reply["slide_count"] = static_cast<std::uint64_t>(deck.slides.size());
      }
      // The key is present after every successful read-back, with null when the deck names no
      // revision.
      reply["revision_id"] = deck.revision_id ? Json(*deck.revision_id) : Json(nullptr);
    }
  }
  reply["charts"] = rows_json(run.chart_rows);
  if (had_slide_edits) reply["slide_edits"] = rows_json(run.edit_rows);
  // Tells the app to refresh only when the deck it is showing is the one just changed; a partial
  // write counts too.
  if (run.written && projects::active_presentation_is(run.presentation_id)) {
    (void)run.app.emit("pptx-file-changed",
                       Json{{"preview_ref", std::string(kGSlidesRefPrefix) + run.presentation_id}});
  }
  // Sorting puts equal notes side by side, which std::unique needs to remove them. The notes
  // therefore come out in alphabetical order and not in the order they arose.
  std::sort(run.notes.begin(), run.notes.end());
  run.notes.erase(std::unique(run.notes.begin(), run.notes.end()), run.notes.end());
  if (!run.notes.empty()) reply["notes"] = run.notes;
  co_return reply;
}

}  // namespace pelnor::google::targets
