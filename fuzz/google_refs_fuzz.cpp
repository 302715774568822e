// Fuzzes the readers of Google file and chart references with any text.
// Checks: nothing crashes; an id read is non-empty and made of id characters (no "/"); a chart
// reference read writes back to a text that reads the same; failures quote the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "google/google_file_ids.h"
#include "google/google_refs.h"
#include "google/gslides_chart_ref.h"

namespace fuzz_google_refs_fuzz {

bool id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == ':' || c == '_';
}
void check_id(const std::string& id) {
  if (id.empty()) std::abort();
  for (char c : id)
    if (!id_char(c)) std::abort();
}

}  // namespace fuzz_google_refs_fuzz

FUZZ_TARGET(google_refs_fuzz) {
  using namespace fuzz_google_refs_fuzz;
  using namespace pelnor::google;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto id = gslides_presentation_id(text)) check_id(*id);
  if (auto id = gdocs_document_id(text)) check_id(*id);
  if (auto ref = gslides_chart_ref_parse(text)) {
    check_id(ref->presentation_id), check_id(ref->slide_id), check_id(ref->image_id);
    if (gslides_chart_ref_parse(gslides_chart_ref_text(*ref)).value() != *ref) std::abort();
  } else if (!ref.error().starts_with("\"" + std::string(text) + "\" is not a Google Slides chart ref")) {
    std::abort();
  }
  if (auto ref = gdocs_chart_ref_parse(text)) {
    check_id(ref->document_id), check_id(ref->object_id);
  } else if (!ref.error().starts_with("\"" + std::string(text) + "\" is not a Google Docs chart ref")) {
    std::abort();
  }
  if (!google_ref_url(text).starts_with(kGoogleEditorOrigin)) std::abort();
  return 0;
}
