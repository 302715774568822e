// Page commands about access to Google files and Google Docs previews. Each runs as a task: it
// talks to the account service and to Google.
#include "base/fs.h"
#include "commands/table.h"
#include "google/deck/gslides_deck_preview.h"
#include "google/google_file_ids.h"
#include "google/google_pictures.h"
#include "google/grant_commands.h"
#include "google/gslides_deck_cache.h"
#include "google/targets/thumbnails.h"

namespace pelnor::commands {
namespace {

// The picture of one slide, from the cached deck (read once when missing) and the slide picture
// cache. No grant wait: a missing grant prompts and fails at once.
base::Result<platform::Bytes> gslides_slide_png(const platform::AppHandle& app, std::string_view preview_ref,
                                                std::string_view slide_id) {
  const std::string id = BASE_TRY(google::gslides_presentation_id(preview_ref));
  const google::GoogleCall call{app};
  std::optional<google::GslidesDeck> deck = google::gslides_cached_deck(id);
  if (!deck) {
    auto fetched = google::gslides_fetch_deck(call, id);
    if (!fetched) return base::fail(std::move(fetched.error().second));
    deck = std::move(*fetched);
  }
  auto path = google::targets::gslides_thumbnail_png(call, id, *deck, slide_id);
  if (!path) return base::fail(google::google_error_message(path.error()));
  auto bytes = base::read_file(*path, google::kPictureFetchLimit);
  if (!bytes) return base::fail("could not read the thumbnail: " + bytes.error());
  return platform::Bytes(bytes->begin(), bytes->end());
}

}  // namespace

void register_google_commands(CommandTable& table) {
  table.add("gslides_check_grant", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("presentationId"));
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
    return BASE_TRY(gslides_slide_png(call.app(), ref, slide));
  });
  table.add("gdocs_preview_html", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string ref = BASE_TRY(call.args().text("previewRef"));
    return Json(BASE_TRY(google::gdocs_preview_html(call.app(), ref)));
  });
  table.add("gdocs_preview_doc", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string ref = BASE_TRY(call.args().text("previewRef"));
    return BASE_TRY(google::gdocs_preview_doc(call.app(), ref));
  });
}

}  // namespace pelnor::commands
