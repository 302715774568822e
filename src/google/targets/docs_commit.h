#pragma once
// A Google Docs commit: read the document, plan every edit against it, render the chart
// pictures, then either report the plan (a dry run, or nothing to write) or write everything in
// one batchUpdate guarded by the revision that was read, delete the uploaded pictures, read the
// document back and report per edit. One commit runs at a time, for any document.
#include <expected>
#include <string>
#include <string_view>

#include "api/document_records.h"
#include "base/async.h"
#include "base/json.h"
#include "google/google_error.h"
#include "google/targets/docs_chart_render.h"
#include "platform/shell/fwd.h"

namespace pelnor::google::targets {

// The address every dry-run picture request carries: it can never be fetched.
inline constexpr std::string_view kDocsDryRunPictureUri = "https://dry-run.invalid/chart.png";

// The reply {document_url, preview_ref, title, dry_run, written, requests, edits, revision_id?,
// end_index?, notes?}, or (HTTP status, message). Chart pictures come from `renderer` (the
// hidden renderer windows when empty). Dry-run previews are written, mode 0600, to the Hub's
// private temporary folder and never deleted.
base::Task<std::expected<base::json::Json, GoogleFailure>> gdocs_commit(platform::AppHandle app,
                                                                        api::GDocsCommitBody body,
                                                                        DocsChartRenderer renderer = {});

// The inspect route's work: the reference (document_url, else preview_ref), the document, its
// chart images and the reply. No lock.
base::Task<std::expected<base::json::Json, GoogleFailure>> gdocs_inspect(platform::AppHandle app,
                                                                         api::GDocsInspectBody body);

}  // namespace pelnor::google::targets
