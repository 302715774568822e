/*
 * Turns a preview reference into a local path in three layers. The innermost works on entries
 * whose lock the caller already holds and explains a refusal; the middle one takes that lock and
 * reduces a refusal to none; the outermost narrows the answer to presentations.
 */
#include "projects/document_path.h"

#include "base/text.h"
#include "documents/document_kind.h"
#include "projects/recent_files.h"

namespace pelnor::projects {

base::Result<std::string> recent_document_resolve(PresentationsData& data, std::string_view reference,
                                                  WorkspaceStore& store) {
  std::string path = BASE_TRY(recent_entry_resolve(data.recent, reference, store));
  const std::string kind = documents::document_kind_for_path(path);
  if (kind == "presentation" || kind == "spreadsheet" || kind == "document" || kind == "markdown") return path;
  return base::fail(path + " is not a presentation, spreadsheet, document or Markdown file.");
}

std::optional<std::string> recent_document_path(std::string_view reference, PresentationsState& state,
                                                WorkspaceStore& store) {
  // The guard lives until the function returns, so the entries stay locked while the resolver
  // works on them. A failed lock gives none, like an unknown reference.
  auto guard = state.lock();
  if (!guard) return std::nullopt;
  auto path = recent_document_resolve(**guard, reference, store);
  if (!path) return std::nullopt;
  return std::move(*path);
}

std::optional<std::string> recent_pptx_path(std::string_view reference, PresentationsState& state,
                                            WorkspaceStore& store) {
  auto path = recent_document_path(reference, state, store);
  // The lock is already released here; only the returned copy of the path is examined.
  if (!path || documents::document_kind_for_path(*path) != "presentation") return std::nullopt;
  return path;
}

}  // namespace pelnor::projects
