#include "projects/document_path.h"

#include "documents/document_jobs.h"
#include "documents/document_kind.h"
#include "projects/recent_files.h"

namespace pelnor::projects {

base::Result<std::string> document_path_for_ref(std::string_view reference, PresentationsState& state,
                                                WorkspaceStore& store) {
  std::string path;
  {
    auto guard = BASE_TRY(state.lock());
    path = BASE_TRY(recent_entry_resolve(guard->recent, reference, store));
  }
  const auto ext = documents::path_extension(path);
  if ((ext && (*ext == "pptx" || *ext == "xlsx")) || documents::is_word_document_path(path) || documents::is_markdown_path(path)) {
    return path;
  }
  return base::fail(path + " is not a presentation, spreadsheet, document or Markdown file.");
}

base::Result<documents::SaveReply> save_presentation_file(std::string_view reference, std::string bytes,
                                               const documents::DocumentServices& services, const std::filesystem::path& base_folder,
                                               PresentationsState& state, WorkspaceStore& store) {
  const std::string path = BASE_TRY(document_path_for_ref(reference, state, store));
  return documents::document_save_job(services, path, std::move(bytes), base_folder, std::nullopt);
}

}  // namespace pelnor::projects
