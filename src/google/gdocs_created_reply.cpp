/*
 * Prefixes the document id to form the reference, then derives the address from that same
 * reference, so both name one document; the title passes through unchanged.
 */
#include "google/gdocs_created_reply.h"

#include <string>

#include "base/json.h"
#include "google/google_refs.h"

namespace pelnor::google {

base::json::Json gdocs_created_document_reply(std::string_view document_id, std::string_view title) {
  std::string preview_ref = "gdocs:";
  preview_ref += document_id;
  base::json::Json reply = base::json::Json::object();
  reply["document_url"] = google_ref_url(preview_ref);
  reply["preview_ref"] = preview_ref;
  reply["title"] = std::string(title);
  reply["kind"] = "google_docs";
  return reply;
}

}  // namespace pelnor::google
