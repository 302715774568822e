/*
 * Turns a reference into an editor address by swapping its prefix for a path: "gdocs:abc" ends in
 * "/document/d/abc/edit".
 */
#include "google/google_refs.h"

namespace pelnor::google {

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

}  // namespace pelnor::google
