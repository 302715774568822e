#pragma once
// Showing a local file or a Google item in the Hub window: the request is checked, the item goes
// first in Recent files and waits as the pending presentation, the Hub window comes up, and the
// pages get "recent-presentations-changed" then "presentation-open" {"preview_ref", "slide"}.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/shell/fwd.h"
#include "projects/presentations_state.h"

namespace pelnor::slides {

struct LocalPreview {
  std::optional<std::uint64_t> slides;  // slide parts of a .pptx whose zip directory could be walked
  std::string preview_ref;
  std::string path;  // canonical
  bool reused = false;  // the item was already the active presentation
};

// A local file checked for the preview, before anything is registered: its canonical path and,
// for a deck, the slide parts its zip directory counts (nothing where the count found none).
struct CheckedPreviewFile {
  std::string canonical;
  bool deck = false;  // a .pptx
  std::optional<std::uint64_t> slides;
};
// The checks of document_preview_open_file, with its errors; reads the file but changes nothing.
base::Result<CheckedPreviewFile> document_preview_check_file(std::string_view path);
// Registers and shows a file that document_preview_check_file passed.
base::Result<LocalPreview> document_preview_open_checked(const platform::AppHandle& app, CheckedPreviewFile checked,
                                                         std::optional<std::uint32_t> slide, bool show,
                                                         projects::PresentationsState& state = projects::presentations_state());

// Both steps in one. Errors: "<path> is not a .pptx, .xlsx, .docx, .doc, .odt, .rtf or .md file.", "file_path must
// be absolute; got <path>.", "No file exists at <path>.", "<path> is not a file.", "Could not
// read <path>: <why>", "<path> is not an Office file (.pptx, .xlsx, .docx and .odt files are zip
// archives).", and the Hub window's.
base::Result<LocalPreview> document_preview_open_file(const platform::AppHandle& app, std::string_view path,
                                                      std::optional<std::uint32_t> slide, bool show,
                                                      projects::PresentationsState& state = projects::presentations_state());

// A Google Slides deck or Google Doc; gives `reused`.
base::Result<bool> presentation_preview_show(const platform::AppHandle& app, std::string_view id, std::string title,
                                             std::optional<std::uint32_t> slide, bool document, bool show,
                                             projects::PresentationsState& state = projects::presentations_state());

// The canonical path of an existing .pptx given by an absolute path.
base::Result<std::string> pptx_local_path_check(std::string_view path);

// The tray's "open a file" item: the open dialog (cancelled: nothing), then the preview. The
// error text is for the caller's message box.
std::optional<std::string> menu_open_document(const platform::AppHandle& app);

// Brings up the Hub window: shown and focused, or only made (hidden) when absent.
base::Status hub_preview_show(const platform::AppHandle& app, bool show);

// Asks the main thread to show and focus the Hub window when it exists.
void control_panel_focus_on_main(const platform::AppHandle& app);

}  // namespace pelnor::slides
