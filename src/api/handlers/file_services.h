#pragma once
// What the file, deck and document routes reach of the .pptx file target and the Google Slides
// target, which sit above the handlers: each service is a function that the composition root
// installs with file_services_set at start-up. A service left unset answers 501 "<service> is
// not built yet", as the router does for a handler it lacks. Tests install scripted ones.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "api/chart_ops.h"
#include "api/file_records.h"
#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
#include "connectors/async_lock.h"
#include "google/gslides_deck.h"
#include "platform/shell/app.h"
#include "pptx_file/package.h"

namespace pelnor::api::handlers {

// Open editing sessions by chart reference text, each with its unwritten-changes flag.
using SessionFlags = std::map<std::string, bool, std::less<>>;

// Opens the editing session of a located picture on the given chart data, marked as holding
// unwritten changes; the label of its hidden chart window.
using ChartSessionOpener = std::function<base::Task<ApiResult<std::string>>(base::json::Json chart_data)>;

// The editing sessions of one chart surface (.pptx files, or Google Slides decks).
struct ChartSessionServices {
  // A copy of the session map, taken under its lock and released at once.
  std::function<SessionFlags()> sessions;
  // The asynchronous lock that lets one session opening of this surface run at a time.
  std::function<connectors::AsyncLock&()> open_lock;
  // Drops the session of the canonical reference and closes its window; whether there was one.
  std::function<bool(const platform::AppHandle&, const std::string&)> session_close;
  // Finds the picture of the canonical reference as it is now; what opens its session.
  std::function<base::Task<ApiResult<ChartSessionOpener>>(platform::AppHandle, std::string)> locate;
};

// A Google Slides deck read fresh, with one list entry per picture.
struct DeckPictures {
  struct Item {
    std::string slide_id;
    base::json::Json entry;  // the list_charts entry of the picture
  };
  std::string title;
  std::size_t slides = 0;
  std::vector<Item> items;
};

// A Google Slides deck read fresh, and its description for the slides asked for
// ({"brand"?, "layouts", "slide_count", "slide_size_px", "slides"}).
struct DeckOutline {
  google::GslidesDeck deck;
  base::json::Json outline;
};

// A .pptx on disk as a call's target.
struct PptxTarget {
  std::string file_id;
  std::string path;  // canonical
};

struct FileServices {
  ChartSessionServices pptx;
  ChartSessionServices gslides;
  // {"active_presentation", "sessions"} of the .pptx target.
  std::function<base::json::Json()> pptx_active_presentation;
  // {"open_in_chrome", "sessions"} of the Google Slides target.
  std::function<base::json::Json(const platform::AppHandle&)> gslides_sessions_report;
  // The deck fetched fresh and its pictures read; the Google failure as a status and text.
  std::function<base::Task<ApiResult<DeckPictures>>(platform::AppHandle, std::string)> deck_pictures;
  // The target of a file_path or preview_ref, with the target's failures.
  std::function<ApiResult<PptxTarget>(const std::optional<std::string>&, const std::optional<std::string>&)>
      pptx_resolve_target;
  // The deck read whole and opened on the blocking pool; the read ends early once the token is
  // stopped (the caller went away) or the Hub stops.
  std::function<base::Task<ApiResult<pptx_file::PptxPackage>>(std::filesystem::path, std::stop_token)> pptx_read;
  // The thumbnail-cache picture of each slide id of the deck at the path, drawn by the slide
  // renderer: its path or why there is none; the deck's own failure for the whole call. Slides
  // are no longer drawn once the token is stopped (the caller went away).
  std::function<base::Task<ApiResult<std::vector<base::Result<std::string>>>>(
      std::filesystem::path, std::string, std::vector<std::uint32_t>, std::stop_token)>
      pptx_slide_thumbnails;
  // Whether PowerPoint's owner file lies beside the deck.
  std::function<bool(const std::filesystem::path&)> pptx_office_lock_exists;
  // The commits of /mcp/file/commit; they close the sessions of the charts they commit. A local
  // deck's commit whose caller goes away (the token stopped) before its write begins is dropped.
  std::function<base::Task<ApiResult<base::json::Json>>(platform::AppHandle, FileCommitBody)> gslides_commit;
  std::function<base::Task<ApiResult<base::json::Json>>(platform::AppHandle, FileCommitBody, std::stop_token)>
      pptx_commit;
  // Shows a written file in the Hub's editor: true when newly shown, false when already open.
  std::function<base::Task<base::Result<bool>>(platform::AppHandle, std::string)> editor_open_file;
  // Whether a page hosts the Hub's editor; where none does, the assistant's tools take the
  // native routes for local decks.
  std::function<bool(const platform::AppHandle&)> editor_page_present;
  // One file-tool request carried out by the Hub's editor window.
  std::function<base::Task<base::Result<base::json::Json>>(platform::AppHandle, EditorCallBody)> editor_call;

  // Google Slides decks. Failures carry the status and text of the Google error.
  std::function<base::Task<ApiResult<google::GslidesDeck>>(platform::AppHandle, std::string)> deck_read;
  std::function<base::Task<ApiResult<DeckOutline>>(platform::AppHandle, std::string, std::vector<std::size_t>)>
      deck_outline;
  // The path of the slide's PNG thumbnail.
  std::function<base::Task<ApiResult<std::string>>(platform::AppHandle, google::GslidesDeck, std::string)>
      slide_thumbnail;
  // The bytes of a deck picture's address (Google's hosts only).
  std::function<base::Task<ApiResult<std::string>>(platform::AppHandle, std::string, std::string)> image_bytes;
  // Shows the deck a reference names in the preview: {"preview_ref", "presentation_url", "title",
  // "slides", "reused"}.
  std::function<base::Task<ApiResult<base::json::Json>>(platform::AppHandle, std::string, std::optional<std::uint32_t>)>
      register_deck;
  // The document's {"documentId", "title", "revisionId"} from the Docs API.
  std::function<base::Task<ApiResult<base::json::Json>>(platform::AppHandle, std::string)> document_meta;

  // New decks and documents: (title), or (template, project id, title) for copies.
  std::function<base::Task<ApiResult<base::json::Json>>(platform::AppHandle, std::string)> create_presentation;
  std::function<base::Task<ApiResult<base::json::Json>>(platform::AppHandle, std::string)> create_document;
  using TemplateCopy = std::function<base::Task<ApiResult<base::json::Json>>(
      platform::AppHandle, std::string, std::optional<std::string>, std::optional<std::string>)>;
  TemplateCopy copy_slides_template;
  TemplateCopy copy_docs_template;
  // Whether the name picks no single Google Slides template but names a Google Docs one.
  std::function<bool(const platform::AppHandle&, const std::string&, const std::optional<std::string>&)>
      template_names_docs_only;
  // A .pptx written from a PowerPoint template or Blank: {"file_path", "template", "slides"}.
  std::function<base::Result<base::json::Json>(const platform::AppHandle&, std::optional<std::string>,
                                               const std::string&, bool)>
      pptx_from_template;
};

// The installed services (held by callers for as long as they use them); unset members refuse
// with 501.
std::shared_ptr<const FileServices> file_services();
void file_services_set(FileServices services);

// A .pptx named by a call, read whole.
struct PptxDeck {
  PptxTarget target;
  pptx_file::PptxPackage package;
};
// Resolves file_path or preview_ref and reads the deck on the blocking pool; the target's
// failures and the read's, unchanged.
base::Task<ApiResult<PptxDeck>> pptx_deck_read(std::shared_ptr<const FileServices> services,
                                               std::optional<std::string> file_path,
                                               std::optional<std::string> preview_ref,
                                               std::stop_token stop = {});
// Adds what every reply about a .pptx says of it: "file_path", "file_name" (the path's last
// component, invalid bytes replaced), "preview_ref" and "open_in_powerpoint".
void add_deck_file_keys(base::json::Json& reply, const PptxTarget& target, const FileServices& services);

}  // namespace pelnor::api::handlers
