#pragma once
// Opening an office document or Markdown file in the Hub's preview, chosen in a file dialog.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/shell/fwd.h"

namespace pelnor::slides {

// Asks for a presentation, spreadsheet, document or Markdown file (modal; waits for the answer)
// and opens it in the preview. Nothing when cancelled or opened; else the error text.
std::optional<std::string> document_preview_pick_and_open(const platform::AppHandle& app);

// Opens a local file in the preview, optionally at a slide, showing the preview.
std::optional<std::string> document_preview_open_file(const platform::AppHandle& app, const std::string& path,
                                                      std::optional<std::uint32_t> slide, bool show);

}  // namespace pelnor::slides
