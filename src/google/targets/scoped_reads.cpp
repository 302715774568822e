#include "google/targets/scoped_reads.h"

#include <string>

#include "base/json.h"
#include "google/google_endpoints.h"
#include "google/google_requests.h"
#include "google/google_send.h"

namespace pelnor::google::targets {

using base::json::Json;

namespace {

GoogleResult<Json> slides_get(const GoogleCall& call, std::string_view presentation_id, std::string_view query) {
  const std::string url = google_endpoints().slides_base() + "/" + google_path_segment(presentation_id) + "?" +
                          std::string(query);
  return google_api_send(call, presentation_id, "GET", url);
}

}  // namespace

GoogleResult<Json> gdocs_get_document_scoped(const GoogleCall& call, std::string_view document_id) {
  return gdocs_get_document_meta(call, document_id);
}

GoogleResult<Json> drive_file_info_scoped(const GoogleCall& call, std::string_view file_id) {
  const std::string url = google_endpoints().drive_base() + "/" + google_path_segment(file_id) +
                          "?supportsAllDrives=true&fields=driveId,ownedByMe,owners(displayName)";
  return google_api_send(call, file_id, "GET", url);
}

GoogleResult<Json> gslides_get_master_fonts(const GoogleCall& call, std::string_view presentation_id) {
  return slides_get(call, presentation_id,
                    "fields=masters(pageElements(shape(placeholder(type),text(textElements(textRun(style(fontFamily,"
                    "weightedFontFamily)))))))");
}

GoogleResult<Json> gslides_get_color_scheme(const GoogleCall& call, std::string_view presentation_id) {
  return slides_get(call, presentation_id, "fields=masters(pageProperties/colorScheme/colors)");
}

GoogleResult<Json> gslides_get_presentation_scoped(const GoogleCall& call, std::string_view presentation_id) {
  return gslides_get_presentation(call, presentation_id);
}

}  // namespace pelnor::google::targets
