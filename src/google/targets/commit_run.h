#pragma once
// The state of one Google Slides commit while it runs: the deck as read and as edited, the
// compiled edits, the pictures that go up with them, the charts re-rendered in place, the rows of
// the reply and the bucket files to delete at the end. Shared by the commit, its placements and
// its reply; nothing of it outlives the commit.
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/chart_ops.h"
#include "app/hub_runtime.h"
#include "base/async.h"
#include "base/json.h"
#include "google/deck/gslides_compile_output.h"
#include "google/google_pictures.h"
#include "google/gslides_deck.h"
#include "google/targets/target_state.h"

namespace pelnor::google::targets {

// The picture address that stands in for an upload in a dry run.
inline constexpr std::string_view kDryRunPictureUrl = "https://dry-run.invalid/chart.png";

// A chart that a prepared edit inserts: its new picture and the PNG it was given.
struct ChartInsert {
  std::string presentation_id;
  std::string slide_id;
  std::string object_id;
  std::string png;
};

// A chart of `chart_refs` re-rendered for its picture. `row` is the index of its chart row, so
// rows follow their replacement whatever text the caller sent.
struct ChartReplacement {
  std::string presentation_id;
  std::string slide_id;
  std::string image_id;
  std::string png;
  base::json::Json request;  // {"replaceImage": {"imageObjectId", "imageReplaceMethod", "url"}}
  std::size_t row = 0;
};

// One compiled edit.
struct PreparedSlideEdit {
  std::size_t index = 0;  // position in slide_edits, from 0
  std::vector<base::json::Json> requests;
  std::vector<deck::GslidesPendingImage> placements;
  std::vector<base::json::Json> ops;  // the compiler's result per op
  std::vector<std::string> notes;
  std::optional<std::string> slide_id;
  std::vector<deck::GslidesElementKey> touched_images;
  std::optional<base::json::Json> op;  // the edit's own "op"
  std::vector<ChartInsert> inserts;
  std::vector<std::string> ids_drawn;  // the object ids the compile took, replayed by a rebuild
};

// An edit that could not be read or compiled.
struct FailedSlideEdit {
  std::size_t index = 0;
  std::string message;
  std::vector<base::json::Json> ops_before;
};

struct SlidesCommitRun {
  explicit SlidesCommitRun(platform::AppHandle a) : app(std::move(a)) {}
  platform::AppHandle app;
  bool dry_run = false;
  std::string presentation_id;
  std::optional<std::string> revision_id;
  GslidesDeck unedited;
  GslidesDeck working;
  std::map<std::string, ImageChartResult> charts;
  std::map<std::string, std::string> extension_sessions;  // slide id -> "ce:" chart reference
  std::vector<base::json::Json> edits;
  std::vector<PreparedSlideEdit> prepared;
  std::vector<base::json::Json> edit_rows;
  std::vector<base::json::Json> chart_rows;
  std::vector<std::string> notes;
  std::vector<ChartInsert> chart_inserts;
  std::vector<ChartReplacement> replacements;
  std::vector<BucketUpload> uploads;
  std::vector<std::string> touched_chart_refs;
  std::vector<bool> applied;
  bool images_written = false;
  bool written = false;
};

// Runs a blocking call on the runtime's pool; an exception that escapes it becomes
// (500, "<what> stopped: <why>"). One coroutine per result type, not per call site.
template <class R>
base::Task<api::ApiResult<R>> run_blocking_call_as(std::move_only_function<R()> f, std::string what) {
  std::optional<R> done;
  std::string stopped;
  try {
    auto running = app::hub_runtime().async().run_blocking(std::move(f));
    done.emplace(co_await std::move(running));
  } catch (const std::exception& e) {
    stopped = e.what();
  }
  if (!done) co_return api::api_failure(500, what + " stopped: " + stopped);
  co_return std::move(*done);
}

template <class F>
base::Task<api::ApiResult<std::invoke_result_t<F>>> run_blocking_call(F f, std::string what) {
  using R = std::invoke_result_t<F>;
  return run_blocking_call_as<R>(std::move_only_function<R()>(std::move(f)), std::move(what));
}

}  // namespace pelnor::google::targets
