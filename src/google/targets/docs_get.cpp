/*
 * Fetches a document with one blocking GET and turns the JSON reply into the structure that
 * planning and inspection use; a failed request returns its error before anything is built.
 */
#include "google/targets/docs_get.h"

#include "base/json.h"
#include "google/google_endpoints.h"
#include "google/google_send.h"
#include "google/google_tokens.h"

namespace pelnor::google::targets {

GoogleResult<GDocsDocument> gdocs_get_document(const GoogleCall& call, std::string_view document_id) {
  // Comes before the send, so the mark is in place when a token is requested.
  google_mark_document_file(document_id);
  const base::json::Json reply = BASE_TRY(google_api_send(
      call, document_id, "GET", google_endpoints().docs_base() + "/" + google_path_segment(document_id)));
  return gdocs_document_structure(document_id, reply);
}

}  // namespace pelnor::google::targets
