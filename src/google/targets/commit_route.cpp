#include "google/targets/commit_route.h"

#include <utility>

#include "base/text.h"

namespace pelnor::google::targets {

bool file_commit_targets_gslides(const api::FileCommitBody& body) {
  if (body.presentation_url && !base::trim(*body.presentation_url).empty()) return true;
  std::optional<std::string_view> named;
  if (body.preview_ref) {
    named = *body.preview_ref;
  } else if (!body.chart_refs.empty()) {
    named = body.chart_refs.front();
  }
  return named && base::trim(*named).starts_with("gslides:");
}

GslidesCommitRequest file_commit_gslides_request(api::FileCommitBody body) {
  GslidesCommitRequest request;
  // A blank address leaves the deck to preview_ref, as it did for the choice of the target.
  const bool addressed = body.presentation_url && !base::trim(*body.presentation_url).empty();
  request.target = addressed ? std::move(body.presentation_url) : std::move(body.preview_ref);
  request.chart_refs = std::move(body.chart_refs);
  request.slide_edits = std::move(body.slide_edits);
  request.dry_run = body.dry_run;
  return request;
}

}  // namespace pelnor::google::targets
