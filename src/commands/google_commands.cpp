// Page commands about access to Google files and Google Docs previews. Each runs as a task: it
// talks to the account service and to Google.
#include <filesystem>

#include "app/hub_runtime.h"
#include "base/async.h"
#include "base/fs.h"
#include "base/text.h"
#include "commands/table.h"
#include "commands/wrapper.h"
#include "documents/document_jobs.h"
#include "google/deck/gslides_deck_preview.h"
#include "google/google_file_ids.h"
#include "google/google_pictures.h"
#include "google/google_tokens.h"
#include "google/grant_commands.h"
#include "google/gslides_deck_cache.h"
#include "google/targets/docs_outline.h"
#include "google/targets/slide_map.h"
#include "google/targets/thumbnails.h"
#include "office/slide_map.h"
#include "pptx_file/package.h"
#include "projects/project_file_check.h"
#include "templates/local_pptx_path.h"

namespace pelnor::commands {
namespace {

// The picture of one slide, from the cached deck (read once when missing) and the slide picture
// cache. No grant wait: a missing grant prompts and fails at once.
base::Result<platform::Bytes> gslides_slide_png(const platform::AppHandle& app, std::string_view preview_ref,
                                                std::string_view slide_id) {
  // The reference is turned into a presentation id first; the deck cache, the fetch and the
  // thumbnail below all work with that id, and a reference without one ends here.
  const std::string id = BASE_TRY(google::gslides_presentation_id(preview_ref));
  const google::GoogleCall call{app};
  std::optional<google::GslidesDeck> deck = google::gslides_cached_deck(id);
  if (!deck) {
    auto fetched = google::gslides_fetch_deck(call, id);
    // The error is a pair, and only its second half, the message, goes back to the page.
    if (!fetched) return base::fail(std::move(fetched.error().second));
    deck = std::move(*fetched);
  }
  // This gives the path of a picture file, not its bytes, so the file still has to be read, with a
  // size limit, before the answer can be built.
  auto path = google::targets::gslides_thumbnail_png(call, id, *deck, slide_id);
  if (!path) return base::fail(google::google_error_message(path.error()));
  auto bytes = base::read_file(*path, google::kPictureFetchLimit);
  if (!bytes) return base::fail("could not read the thumbnail: " + bytes.error());
  return platform::Bytes(bytes->begin(), bytes->end());
}

// The slides of a local .pptx (inside a project folder, read on the blocking pool) or of a Google
// deck (the user waits for a grant).
base::Result<Json> deck_slide_map(const platform::AppHandle& app, const std::string& reference) {
  if (templates::is_local_pptx_path(reference)) {
    // The project check comes before the read, so a path it refuses is never opened.
    BASE_TRY_VOID(projects::project_file_path_check(reference));
    auto bytes = base::read_file_bounded(std::filesystem::path(reference), pptx_file::kMaxDeckFileBytes);
    if (!bytes) {
      // Error 0 stands for a file over the size limit; any other value is an error number that is
      // turned into text.
      const std::string cause = bytes.error() == 0 ? "the file is too large" : base::file_read_error_text(bytes.error());
      return base::fail("Could not read " + reference + ": " + cause);
    }
    // The title is the file name without its folder and last extension: "/work/Plan.v2.pptx" gives
    // "Plan.v2". Bytes that are not UTF-8 are replaced, since the title ends up in JSON.
    const std::string title = base::utf8_lossy(std::filesystem::path(reference).stem().string());
    base::Runtime& runtime = app::hub_runtime().async();
    // Checked before the job is handed over, so that a runtime already shut down gives an error
    // message instead of a wait on it.
    if (runtime.stopped()) return base::fail("the slide renderer stopped: the runtime shut down");
    // The job owns the file's bytes and a copy of the title, so it refers to nothing on this
    // function's stack while it runs elsewhere.
    std::function<base::Result<Json>()> job = [bytes = std::move(*bytes), title]() -> base::Result<Json> {
      return office::pptx_slide_map(bytes, title);
    };
    // Holds the calling thread until the job is over. The function therefore belongs in a command
    // that may take long, as the Async one below.
    auto outcome = runtime.block_on(documents::run_document_job<Json>(runtime, std::move(job)));
    return documents::job_result(std::move(outcome), "the slide renderer stopped: ");
  }
  // Anything that is not a local .pptx path is taken as a Google deck. The lambda borrows
  // `reference`, which lives in the caller for the whole call.
  auto map = google::google_scoped_call(
      app, [&](const google::GoogleCall& call) { return google::targets::gslides_deck_slide_map(call, reference); });
  if (!map) return base::fail(std::move(map.error().second));
  return std::move(*map);
}

}  // namespace

// Two ways of binding are used here: a handler bound with bind_wrapper takes its texts straight
// from the call, while one added with table.add reads each argument itself and returns early
// through BASE_TRY when that fails.
void register_google_commands(CommandTable& table) {
  bind_wrapper(table, "gslides_pending_grants", [](WrappedCall&) -> Outcome {
    // Starting from an explicit array makes the answer [] rather than null when no grant is
    // pending. Every kind other than `connect` is reported as "picker".
    Json grants = Json::array();
    for (const google::PendingGrant& grant : google::google_pending_grants())
      grants.push_back(Json{{"kind", grant.kind == google::GrantKind::connect ? "connect" : "picker"},
                            {"presentation_id", grant.presentation_id}});
    return grants;
  });
  bind_wrapper(table, "google_editor_profile", [](WrappedCall& call) -> Outcome {
    return google::targets::google_editor_profile(call.text("kind"));
  });
  table.add("gslides_check_grant", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("presentationId"));
    // The result is wrapped as it comes, without BASE_TRY, so the only error this handler itself
    // returns is a bad "presentationId".
    return Json(google::gslides_check_grant(call.app(), id));
  });
  table.add("gslides_open_grant_page", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("presentationId"));
    return Json(BASE_TRY(google::gslides_open_grant_page(call.app(), id)));
  });
  table.add("gslides_preview_deck", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string ref = BASE_TRY(call.args().text("previewRef"));
    return BASE_TRY(google::deck::gslides_preview_deck(call.app(), ref));
  });
  table.add("gslides_slide_png", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string ref = BASE_TRY(call.args().text("previewRef"));
    const std::string slide = BASE_TRY(call.args().text("slideId"));
    // The answer is the picture's raw bytes, not a JSON value as in the neighbouring commands.
    return BASE_TRY(gslides_slide_png(call.app(), ref, slide));
  });
  table.add("deck_slide_map", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string reference = BASE_TRY(call.args().text("reference"));
    return BASE_TRY(deck_slide_map(call.app(), reference));
  });
  table.add("gdocs_preview_html", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string ref = BASE_TRY(call.args().text("previewRef"));
    // The HTML is wrapped in Json so that it is answered as one JSON string; the command below
    // passes its result on as it is.
    return Json(BASE_TRY(google::gdocs_preview_html(call.app(), ref)));
  });
  table.add("gdocs_preview_doc", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string ref = BASE_TRY(call.args().text("previewRef"));
    return BASE_TRY(google::gdocs_preview_doc(call.app(), ref));
  });
}

}  // namespace pelnor::commands
