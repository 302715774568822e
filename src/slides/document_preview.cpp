/*
 * Takes a local file or a Google item to the Hub window in two stages. A local path first goes
 * through document_preview_check_file, which looks at the name, the canonical path and the first
 * bytes and changes nothing; document_preview_open_checked then registers it, and
 * presentation_preview_show does the same for a Google item, which has no file to check. Both
 * record the item and the pending presentation under the state's lock, release it, bring up the
 * window and only then emit the events. A page started by the window can thus find the pending
 * item already in place.
 */
#include "slides/document_preview.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/status_notify.h"
#include "base/fs.h"
#include "base/json.h"
#include "base/text.h"
#include "documents/document_kind.h"
#include "platform/shell/app.h"
#include "projects/file_pickers.h"
#include "projects/project_files.h"
#include "projects/recent_files.h"
#include "slides/pptx_slide_count.h"
#include "slides/recent_presentations.h"
#include "windows/app_state.h"

namespace pelnor::slides {

using base::json::Json;

namespace {

std::string extension_of(std::string_view path) { return documents::path_extension(path).value_or(""); }

// The checks of a workbook, Word document or Markdown path: absolute, existing, a regular file.
base::Result<std::string> other_document_check(std::string_view path) {
  if (!path.starts_with('/'))
    return base::fail(fmt::format("file_path must be absolute; got {}.", base::escape_control_chars(path)));
  auto canonical = BASE_TRY(projects::canonical_existing_path(path));
  if (!regular_file_exists(canonical))
    return base::fail(fmt::format("{} is not a file.", base::escape_control_chars(path)));
  return canonical;
}

// What the preview needs of the file's bytes: the first four, and for a .pptx its zip directory.
struct ContentFacts {
  // Stays false for a file shorter than four bytes.
  bool zip_signature = false;
  // Empty when no count was asked for, or when the zip directory gave none.
  std::optional<std::uint64_t> slides;
};

// Gets all its facts through one descriptor, so the signature and the slide count come from the
// same file even if the path is replaced meanwhile. pread takes its offset with each call, which
// lets the counter ask for ranges in any order.
base::Result<ContentFacts> read_content_facts(const std::string& path, std::string_view shown, bool count_slides) {
  const auto failed = [&] { return base::fail(fmt::format("Could not read {}: {}", shown, base::errno_text(errno))); };
  // A FIFO or device is refused before anything waits on it.
  auto opened = base::open_regular_file(path);
  if (!opened) {
    const int err = opened.error();
    const std::string reason = base::file_read_error_text(err);
    return base::fail(fmt::format("Could not read {}: {}", shown, reason));
  }
  base::UniqueFd fd = std::move(*opened);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return failed();
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // read_at gives nothing both at the end of the file and on an I/O error; this flag tells them
  // apart, so that only the error becomes "Could not read".
  bool read_failed = false;
  const ReadAt read_at = [&](std::uint64_t offset, std::size_t count) -> std::optional<std::string> {
    std::string out(count, '\0');
    std::size_t done = 0;
    while (done < count) {
      const ssize_t got = ::pread(fd.get(), out.data() + done, count - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) read_failed = true;
      // Zero means the file ended before the range did, as when it was shortened after fstat.
      if (got <= 0) return std::nullopt;
      done += static_cast<std::size_t>(got);
    }
    return out;
  };
  ContentFacts facts;
  if (size >= 4) {
    const auto head = read_at(0, 4);
    if (read_failed) return failed();
    facts.zip_signature = head && *head == std::string_view("PK\x03\x04", 4);
  }
  if (count_slides) {
    facts.slides = pptx_slide_count(size, read_at);
    if (read_failed) return failed();
  }
  return facts;
}

}  // namespace

base::Result<std::string> pptx_local_path_check(std::string_view path) {
  if (!path.starts_with('/'))
    return base::fail(fmt::format("file_path must be absolute; got {}.", base::escape_control_chars(path)));
  // The name is tested before the disk is touched, and it is the name as given: for a link, the
  // link's own extension counts, not its target's.
  if (extension_of(path) != "pptx")
    return base::fail(fmt::format("{} is not a .pptx file.", base::escape_control_chars(path)));
  auto canonical = BASE_TRY(projects::canonical_existing_path(path));
  if (!regular_file_exists(canonical))
    return base::fail(fmt::format("{} is not a file.", base::escape_control_chars(path)));
  return canonical;
}

base::Result<CheckedPreviewFile> document_preview_check_file(std::string_view path) {
  const std::string ext = extension_of(path);
  const std::string kind = documents::document_kind_for_path(path);
  std::string canonical;
  if (kind == "spreadsheet" || kind == "document" || kind == "markdown") {
    canonical = BASE_TRY(other_document_check(path));
  } else {
    auto checked = pptx_local_path_check(path);
    if (!checked) {
      // A .pptx keeps the exact reason. For other extensions the reason would speak of .pptx
      // alone, so the list of accepted types replaces it; a relative "notes.txt" therefore gets
      // that list and not the "must be absolute" error.
      if (ext == "pptx") return std::unexpected(std::move(checked.error()));
      return base::fail(fmt::format("{} is not a .pptx, .xlsx, .docx, .doc, .odt, .rtf or .md file.", path));
    }
    canonical = std::move(*checked);
  }

  const ContentFacts facts = BASE_TRY(read_content_facts(canonical, path, ext == "pptx"));
  // Old .doc files, RTF and Markdown are not zip archives and pass without the signature. For the
  // rest the extension is not enough: a web page saved as report.docx stops here.
  if (!(ext == "doc" || ext == "rtf" || kind == "markdown" || facts.zip_signature))
    return base::fail(fmt::format("{} is not an Office file (.pptx, .xlsx, .docx and .odt files are zip archives).", path));
  return CheckedPreviewFile{std::move(canonical), ext == "pptx", facts.slides};
}

base::Result<LocalPreview> document_preview_open_checked(const platform::AppHandle& app, CheckedPreviewFile checked,
                                                         std::optional<std::uint32_t> slide, bool show,
                                                         projects::PresentationsState& state) {
  const std::string& canonical = checked.canonical;
  // Hashing the canonical path gives a file the same id, and so the same preview_ref, whether it
  // was named directly or through a link.
  const std::string id = projects::sha256_hex(canonical);
  LocalPreview result{checked.slides, "pptx-file:" + id, canonical, false};
  const projects::PendingPresentation pending{result.preview_ref, slide};
  {
    auto guard = BASE_TRY(state.lock());
    projects::recent_add_path(guard->recent, id, canonical, state.clock().unix_ms());
    guard->pending = pending;
    // Read under the same lock as the changes, before the events can make a page switch to the
    // item.
    result.reused = guard->active && guard->active->id == id;
  }
  // The lock is released by now. If the window fails, the error goes back with no event sent,
  // while the Recent entry and the pending item stay recorded.
  BASE_TRY_VOID(hub_preview_show(app, show));
  (void)app.emit("recent-presentations-changed", Json(nullptr));
  (void)app.emit("presentation-open", pending_payload(pending));
  return result;
}

base::Result<LocalPreview> document_preview_open_file(const platform::AppHandle& app, std::string_view path,
                                                      std::optional<std::uint32_t> slide, bool show,
                                                      projects::PresentationsState& state) {
  return document_preview_open_checked(app, BASE_TRY(document_preview_check_file(path)), slide, show, state);
}

base::Result<bool> presentation_preview_show(const platform::AppHandle& app, std::string_view id, std::string title,
                                             std::optional<std::uint32_t> slide, bool document, bool show,
                                             projects::PresentationsState& state) {
  // The reference carries the kind, "gdocs:" or "gslides:", before the id; the Recent entry and
  // the test for `reused` use the bare id.
  const projects::PendingPresentation pending{(document ? "gdocs:" : "gslides:") + std::string(id), slide};
  bool reused = false;
  {
    auto guard = BASE_TRY(state.lock());
    projects::recent_push(guard->recent, projects::RecentEntry{std::string(id), "", state.clock().unix_ms(),
                                                               projects::GoogleDeck{std::move(title), document}});
    guard->pending = pending;
    reused = guard->active && guard->active->id == id;
  }
  BASE_TRY_VOID(hub_preview_show(app, show));
  (void)app.emit("recent-presentations-changed", Json(nullptr));
  (void)app.emit("presentation-open", pending_payload(pending));
  return reused;
}

std::optional<std::string> menu_open_document(const platform::AppHandle& app) {
  platform::FileDialog dialog;
  dialog.kind = platform::DialogKind::OpenFile;
  dialog.filters = projects::document_file_filters();
  auto picked = app.file_dialog_blocking(std::move(dialog));
  // A cancelled dialog and an empty choice both count as no error.
  if (!picked || picked->empty()) return std::nullopt;
  // Only the first picked file is opened, with no slide asked for.
  auto shown = document_preview_open_file(app, picked->front(), std::nullopt, true);
  if (!shown) return std::move(shown.error());
  return std::nullopt;
}

base::Status hub_preview_show(const platform::AppHandle& app, bool show) {
  // Returns before the status notice and the focus request, so a hidden preview does not take the
  // focus from what the user is doing.
  if (!show) return windows::control_panel_open(app, false);
  app::hub_status_changed(app);
  BASE_TRY_VOID(windows::control_panel_open(app, true));
  control_panel_focus_on_main(app);
  return {};
}

void control_panel_focus_on_main(const platform::AppHandle& app) {
  // The handle is captured by value because the task may run after the caller has returned.
  app.run_on_main_thread([app] { (void)windows::control_panel_focus_existing(app); });
}

}  // namespace pelnor::slides
