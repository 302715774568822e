#include "documents/document_save.h"

#include "base/fs.h"
#include "base/json.h"
#include "base/text.h"
#include "documents/document_jobs.h"

namespace pelnor::documents {

base::json::Json SaveReply::to_json() const {
  return base::json::Json{{"copy", copy}, {"message", message}, {"saved_path", saved_path}};
}

base::Result<SaveReply> markdown_text_save(const std::filesystem::path& target, std::string_view bytes) {
  if (!base::is_valid_utf8(bytes)) return std::unexpected("The Markdown text is not valid UTF-8.");
  // A file Hub may not replace (read-only, say) is left as it is, as an editor leaves it.
  base::WriteReport report;
  if (auto written = base::write_file_atomic(target, bytes, {.refuse_protected = true, .report = &report}); !written) {
    if (report.refused) return base::fail(*report.refused + "; nothing was written.");
    return std::unexpected(std::move(written).error());
  }
  return SaveReply{base::path_text(target), false, "Saved"};
}

}  // namespace pelnor::documents
