#include "google/google_refs.h"

namespace pelnor::gslides {

std::string google_ref_url(std::string_view reference) {
  std::string url(kGoogleEditorOrigin);
  if (reference.starts_with("gdocs:")) {
    url += "/document/d/";
    url += reference.substr(6);
  } else {
    url += "/presentation/d/";
    if (reference.starts_with("gslides:")) url += reference.substr(8);
  }
  url += "/edit";
  return url;
}

base::json::Json google_file_json(const GoogleFile& file) {
  base::json::Json record = base::json::Json::object();
  record["preview_ref"] = file.preview_ref;
  record["path"] = file.preview_ref;
  record["file_name"] = file.title;
  record["file_path"] = google_ref_url(file.preview_ref);
  record["kind"] = file.preview_ref.starts_with("gdocs:") ? "document" : "presentation";
  record["google"] = true;
  return record;
}

}  // namespace pelnor::gslides
