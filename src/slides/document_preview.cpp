#include "slides/document_preview.h"

#include "projects/file_pickers.h"

namespace pelnor::slides {

std::optional<std::string> document_preview_pick_and_open(const platform::AppHandle& app) {
  platform::FileDialog dialog;
  dialog.kind = platform::DialogKind::OpenFile;
  dialog.filters = projects::document_file_filters();
  auto picked = app.file_dialog_blocking(std::move(dialog));
  if (!picked || picked->empty()) return std::nullopt;
  return document_preview_open_file(app, picked->front(), std::nullopt, true);
}

std::optional<std::string> document_preview_open_file(const platform::AppHandle&, const std::string&,
                                                      std::optional<std::uint32_t>, bool) {
  // The preview window and its renderer are not part of this build yet.
  return "Document previews are not available in this version of Pelnor.";
}

}  // namespace pelnor::slides
