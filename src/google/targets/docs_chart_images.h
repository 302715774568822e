#pragma once
// Which inline images of a Google Docs document carry chart data: a chart placed by the Hub is
// a PNG whose "prIv" chunk holds it. What each image gave is kept for the whole run under
// "<document>/<object>" (chart data or none), so an image is downloaded at most once while
// its download succeeds; a document's images are read at most six at a time.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/async.h"
#include "base/json.h"
#include "google/google_call.h"
#include "google/targets/docs_read.h"

namespace pelnor::google::targets {

// Image reads a document keeps in flight at once.
inline constexpr std::size_t kDocsImageReadsInFlight = 6;

// Object id -> chart data, for exactly the images whose picture carries chart data. Never fails:
// an image that cannot be downloaded or decoded is left out (a failed download is not cached).
base::Task<std::map<std::string, base::json::Json>> gdocs_chart_data_map(GoogleCall call, GDocsDocument document);

// The cached outcome for an image: none when it was never read, else the chart data or null
// (read, carries none). For tests and diagnostics.
std::optional<base::json::Json> gdocs_cached_image_chart(std::string_view document_id, std::string_view object_id);

}  // namespace pelnor::google::targets
