#pragma once
// Writing one batch of changes into one Google Slides deck: slide edits compiled against a
// working copy of the deck, the charts and pictures they insert, and the charts of `chart_refs`
// re-rendered over their pictures, all sent as one batchUpdate guarded by the revision read at
// the start. When Google refuses that combined write, the edits go one by one, each guarded by
// the revision the previous write left. One commit runs at a time in the process.
#include <optional>
#include <string>
#include <vector>

#include "api/chart_ops.h"
#include "base/async.h"
#include "base/json.h"
#include "google/deck/gslides_compile_output.h"
#include "platform/shell/fwd.h"

namespace pelnor::google::targets {

struct GslidesCommitRequest {
  // The deck: a Google Slides address, a "gslides:" reference or a bare id. Absent or blank:
  // the first chart reference names it.
  std::optional<std::string> target;
  std::vector<std::string> chart_refs;
  std::vector<base::json::Json> slide_edits;
  bool dry_run = false;
  // From the chart-save route: sessions of written charts stay open, marked written.
  bool from_save = false;
  // Where new object ids come from (random ones in the product).
  deck::GslidesIdSource ids = deck::gslides_random_ids();
};

// The reply object, or the (status, message) that makes the whole call fail.
base::Task<api::ApiResult<base::json::Json>> gslides_commit(platform::AppHandle app, GslidesCommitRequest request);

}  // namespace pelnor::google::targets
