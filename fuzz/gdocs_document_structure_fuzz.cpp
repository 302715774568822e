// Fuzzes the Google Docs document reader with any JSON text.
// Checks: nothing crashes (tables nested past the JSON limit included); no paragraph text ends
// with a line feed; the content width is positive; the end index is at least every paragraph's
// end; every image is named in some paragraph's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "base/json.h"
#include "google/targets/docs_read.h"

FUZZ_TARGET(gdocs_document_structure_fuzz) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = base::json::parse(text);
  if (!value) return 0;
  using namespace pelnor::google::targets;
  const GDocsDocument doc = gdocs_document_structure("fuzz", *value);
  if (!(doc.content_width > 0.0)) std::abort();
  for (const DocParagraph& p : doc.paragraphs) {
    if (p.text.ends_with('\n')) std::abort();
    if (p.end_index > doc.end_index) std::abort();
  }
  for (const DocImage& image : doc.images) {
    bool named = false;
    for (const DocParagraph& p : doc.paragraphs) named = named || p.text.find("[image " + image.object_id + "]") != std::string::npos;
    if (!named) std::abort();
  }
  (void)gdocs_check_range(doc, 1, doc.end_index);
  return 0;
}
