// Page commands of a template's guide editor: the slides of a template with their keys, one
// slide's picture, saving the guide, and where a Google template's Drive file lives. Each runs as
// a task; PowerPoint packages are read and drawn on the blocking pool.
#include <functional>

#include "account/hub_request.h"
#include "app/hub_runtime.h"
#include "base/fs.h"
#include "base/text.h"
#include "base/json.h"
#include "commands/table.h"
#include "documents/document_jobs.h"
#include "google/google_call.h"
#include "google/google_error.h"
#include "google/google_pictures.h"
#include "google/targets/scoped_reads.h"
#include "google/targets/slide_map.h"
#include "office/template_slides.h"
#include "sharing/sharing_sync.h"
#include "templates/pptx_templates.h"
#include "templates/template_guides.h"
#include "templates/template_reference.h"

namespace pelnor::commands {

namespace {

// Width handed to the PowerPoint slide renderer; the Google branch does not pass it.
constexpr std::uint32_t kThumbnailWidth = 480;

// Runs package work on the blocking pool and waits for it.
template <class T>
base::Result<T> on_blocking_pool(std::function<base::Result<T>()> job) {
  base::Runtime& runtime = app::hub_runtime().async();
  // Tested first, so a runtime that has already shut down gives an error without a job being
  // started.
  if (runtime.stopped()) return base::fail("the slide renderer stopped: the runtime shut down");
  // The calling thread waits here until the job ends. The commands that reach this are bound as
  // Async, so it is not the thread that delivered the page's call.
  auto outcome = runtime.block_on(documents::run_document_job<T>(runtime, std::move(job)));
  return documents::job_result(std::move(outcome), "the slide renderer stopped: ");
}

// Goes from the entry's id to the stored record, then to the package bytes; an id without a record
// fails at the first step.
base::Result<std::string> template_file_bytes(const platform::AppHandle& app, const templates::TemplateEntry& entry) {
  const templates::PptxTemplate t = BASE_TRY(templates::pptx_template_find(app, entry.id));
  return templates::pptx_template_bytes(app, t);
}

// The prefix turns a bare file id into the form the Google calls take: "abc" becomes
// "gslides:abc".
std::string google_deck_reference(const templates::TemplateEntry& entry) { return "gslides:" + entry.file_id; }

// Answers one slide's picture as raw bytes. A PowerPoint slide is drawn here from the package;
// otherwise the picture is requested through Google. Both branches fill `png`, so the answer is
// built in one place.
Outcome template_guide_thumbnail(const platform::AppHandle& app, const std::string& reference, const std::string& key) {
  const templates::TemplateEntry entry = BASE_TRY(templates::template_find_by_reference(app, reference));
  std::string png;
  if (entry.kind == "pptx") {
    std::string bytes = BASE_TRY(template_file_bytes(app, entry));
    // The package is moved and the key copied into the job, so it owns what it reads on the pool's
    // thread.
    png = BASE_TRY(on_blocking_pool<std::string>([bytes = std::move(bytes), key]() {
      return office::pptx_template_slide_png(bytes, key, kThumbnailWidth);
    }));
  } else {
    const auto path = google::google_muted_call(app, [&](const google::GoogleCall& call) {
      return google::targets::gslides_template_thumbnail(call, google_deck_reference(entry), key);
    });
    if (!path) return base::fail(path.error().second);
    // The Google call gives the path of a picture file, not its contents; the read is bounded by
    // the picture fetch limit.
    png = BASE_TRY(base::read_file(*path, google::kPictureFetchLimit));
  }
  return platform::Bytes(png.begin(), png.end());
}

// Lists a template's slides by the entry's kind: "pptx" is read from the package on the blocking
// pool, "slides" is asked of Google, and any other kind gets the message at the end.
Outcome template_guide_slides(const platform::AppHandle& app, const std::string& reference) {
  const templates::TemplateEntry entry = BASE_TRY(templates::template_find_by_reference(app, reference));
  if (entry.kind == "pptx") {
    std::string bytes = BASE_TRY(templates::pptx_template_bytes_by_id(app, entry.id));
    return BASE_TRY(on_blocking_pool<Json>([bytes = std::move(bytes), name = entry.name]() {
      return office::pptx_template_slide_list(bytes, name);
    }));
  }
  if (entry.kind == "slides") {
    auto map = google::google_muted_call(app, [&](const google::GoogleCall& call) {
      return google::targets::gslides_deck_slide_map(call, google_deck_reference(entry));
    });
    if (!map) return base::fail(std::move(map.error().second));
    return std::move(*map);
  }
  return base::fail("Only Google Slides and PowerPoint templates have slides.");
}

// Picks the page's message from the start of the error text. Text beginning "409" gives the reload
// sentence and "403" the permission sentence; text beginning "500" matches neither and goes
// through the general Hub wording.
std::string guide_save_error(const std::string& error) {
  if (error.size() > 2 && error.starts_with("409"))
    return "Someone changed this guide a moment ago. Reload it to see their version.";
  if (error.size() > 2 && error.starts_with("403"))
    return "Only the people who may change this template can write its guide.";
  return account::hub_error_message(error);
}

// Sends the guide to the Hub service first and touches the local copy only after a good reply, so
// a refused save leaves the local guide as it was.
Outcome template_guide_save(const platform::AppHandle& app, const std::string& reference, Json guide,
                            std::uint64_t version, bool via_agent) {
  const templates::TemplateEntry entry = BASE_TRY(templates::template_find_by_reference(app, reference));
  // A template without a space exists only locally, so the command stops before any request is
  // sent.
  if (!entry.space)
    return base::fail("This template is saved only on this Hub. Sign in so Hub can upload it, then write its guide.");
  // The caller's version travels with the guide, and a reply starting with 409 is reported as
  // someone else's change.
  const Json body = {{"guide", std::move(guide)}, {"version", version}};
  auto reply = account::hub_request(app, "PUT", "/api/document-templates/" + base::percent_encode(entry.id) + "/guide",
                                    body, via_agent);
  if (!reply) return base::fail(guide_save_error(reply.error()));
  const Json* data = base::json::find(*reply, {"data"});
  // The service's version of the guide is kept, not the one the page sent. A reply without "data"
  // gives null, which is then both stored and answered.
  Json saved = data != nullptr ? *data : Json(nullptr);
  // The stored copy is written before the change is announced, so a listener that reads it on the
  // event finds the new guide.
  templates::template_guide_write(app, entry.id, saved);
  templates::template_guide_changed_emit(app, entry.id);
  (void)sharing::sharing_sync_and_notify(app);
  return saved;
}

// Builds the answer from three optional Drive fields. A field that is absent or of the wrong type
// falls back to false or null and does not fail the command.
Outcome template_drive_location(const platform::AppHandle& app, const std::string& file_id) {
  const auto info = google::google_muted_call(
      app, [&](const google::GoogleCall& call) { return google::targets::drive_file_info_scoped(call, file_id); });
  if (!info) return base::fail(google::google_error_message(info.error()));
  const Json* drive = base::json::find(*info, {"driveId"});
  const Json* mine = base::json::find(*info, {"ownedByMe"});
  const Json* owners = base::json::find(*info, {"owners"});
  base::json::OrderedJson out = base::json::OrderedJson::object();
  // Drive gives a driveId only for files in a shared drive, so its presence is the whole test.
  out["shared_drive"] = drive != nullptr && drive->is_string();
  out["owned_by_me"] = mine != nullptr && mine->is_boolean() && mine->get<bool>();
  // Set to null first so that the key is present even when no owner is found, as with shared drive
  // files, which list no owners.
  out["owner"] = nullptr;
  // Just the first owner is looked at, and the emptiness test has to come before `front`.
  if (owners != nullptr && owners->is_array() && !owners->empty()) {
    const Json* name = base::json::find(owners->front(), {"displayName"});
    if (name != nullptr && name->is_string()) out["owner"] = name->get<std::string>();
  }
  return OrderedAnswer{std::move(out)};
}

}  // namespace

void register_template_guide_commands(CommandTable& table) {
  table.add("template_guide_thumbnail", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string reference = BASE_TRY(call.args().text("template"));
    const std::string key = BASE_TRY(call.args().text("key"));
    return template_guide_thumbnail(call.app(), reference, key);
  });
  table.add("template_guide_slides", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string reference = BASE_TRY(call.args().text("template"));
    return template_guide_slides(call.app(), reference);
  });
  table.add("template_guide_save", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string reference = BASE_TRY(call.args().text("template"));
    // The arguments are read in turn and the first bad one ends the command, so nothing is sent
    // for an incomplete call.
    Json guide = BASE_TRY(call.args().json("guide"));
    const std::uint64_t version = BASE_TRY(call.args().u64("version"));
    // A call without `viaAgent` counts as false.
    const bool via_agent = BASE_TRY(call.args().optional_boolean("viaAgent")).value_or(false);
    return template_guide_save(call.app(), reference, std::move(guide), version, via_agent);
  });
  table.add("template_drive_location", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string file_id = BASE_TRY(call.args().text("fileId"));
    return template_drive_location(call.app(), file_id);
  });
}

}  // namespace pelnor::commands
