// The slide preview commands: deck loads for slide pictures, Recent files, the active
// presentation, saving what the pages' editors produce and the fonts of a document.
#include "base/json.h"
#include "commands/table.h"
#include "commands/wrapper.h"
#include "office/office_saves.h"
#include "pptx_file/package.h"
#include "projects/document_path.h"
#include "slides/document_fonts.h"
#include "slides/live_reload.h"
#include "slides/recent_presentations.h"
#include "slides/slide_render.h"
#include "slides/slide_save.h"
#include "templates/blank_presentation.h"
#include "templates/template_store.h"
#include "templates/thumb_cache.h"

namespace pelnor::commands {
namespace {

// Copies the whole string, zero bytes included, into the raw answer type, so the page receives
// binary data and not a JSON string.
platform::Bytes slide_preview_commands_to_bytes(const std::string& text) { return platform::Bytes(text.begin(), text.end()); }

// Turns a plain success or failure into an answer: a success has no value to send, so the page
// gets null, and an error keeps its text.
Outcome preview_null_or(base::Status status) {
  if (!status) return std::unexpected(std::move(status.error()));
  return Json(nullptr);
}

// The bytes of a PowerPoint template: the built-in Blank, or the stored file.
base::Result<std::string> template_bytes(const platform::AppHandle& app, std::string_view id) {
  // The built-in id is compared before the store is asked, so Blank needs no stored record or file
  // path.
  if (id == templates::kBlankTemplateId) return std::string(templates::blank_presentation_bytes());
  // Just the success of the lookup counts here: an id it refuses ends with its error before a path
  // is formed and read.
  BASE_TRY_VOID(templates::pptx_template_find(app, id));
  const auto path = BASE_TRY(templates::pptx_template_file_path(app, id));
  return pptx_file::read_deck_file(path);
}

// Built on the first save and then shared by reference. Saves run as tasks and may overlap;
// initialising a static local is thread-safe, so they all see one finished object.
const documents::DocumentServices& save_services() {
  static const documents::DocumentServices services = office::office_document_services();
  return services;
}

}  // namespace

void register_slide_preview_commands(CommandTable& table) {
  // Bytes come from the built-in deck or the stored file, then move into the loader. Each BASE_TRY
  // ends the command with that step's error.
  table.add("template_deck", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("id"));
    std::string bytes = BASE_TRY(template_bytes(call.app(), id));
    return BASE_TRY(slides::slide_deck_load_blocking(std::move(bytes)));
  });
  table.add("presentation_deck", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string ref = BASE_TRY(call.args().text("previewRef"));
    // The page sends a reference, not a path. One that resolves to nothing is answered with the
    // message below, and no file is read.
    const auto path = projects::recent_pptx_path(ref);
    if (!path) return base::fail("That file is not in Recent files.");
    std::string bytes = BASE_TRY(pptx_file::read_deck_file(*path));
    return BASE_TRY(slides::slide_deck_load_blocking(std::move(bytes)));
  });
  table.add("open_recent_chart", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string ref = BASE_TRY(call.args().text("previewRef"));
    return preview_null_or(slides::open_recent_chart(call.app(), ref));
  });
  // Passes the request's body and headers on whole instead of reading named arguments.
  table.add("save_presentation_file", CommandKind::Async, [](Invocation& call) -> Outcome {
    return BASE_TRY(slides::save_presentation_file(call.request().body, call.request().headers, save_services()));
  });
  table.add("document_fonts", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string ref = BASE_TRY(call.args().text("previewRef"));
    return slide_preview_commands_to_bytes(BASE_TRY(slides::document_fonts(ref)));
  });

  // The bodies bound from here on take a WrappedCall, whose `text` gives the argument directly, so
  // they need no BASE_TRY for reading it.
  bind_wrapper(table, "list_recent_presentations",
               [](WrappedCall&) -> Outcome { return slides::list_recent_presentations(); });
  bind_wrapper(table, "open_recent_in_app",
               [](WrappedCall& call) -> Outcome { return preview_null_or(slides::open_recent_in_app(call.text("previewRef"))); });
  bind_wrapper(table, "reveal_recent_file",
               [](WrappedCall& call) -> Outcome { return preview_null_or(slides::reveal_recent_file(call.text("previewRef"))); });
  bind_wrapper(table, "gslides_cached_png", [](WrappedCall& call) -> Outcome {
    return slide_preview_commands_to_bytes(BASE_TRY(templates::gslides_cached_png(call.text("path"))));
  });
  bind_wrapper(table, "read_presentation_file", [](WrappedCall& call) -> Outcome {
    return slide_preview_commands_to_bytes(BASE_TRY(slides::read_presentation_file(call.text("previewRef"))));
  });
  bind_wrapper(table, "take_pending_presentation",
               [](WrappedCall&) -> Outcome { return slides::take_pending_presentation(); });
  bind_wrapper(table, "activate_presentation", [](WrappedCall& call) -> Outcome {
    return BASE_TRY(slides::activate_presentation(call.app(), call.text("previewRef")));
  });
  bind_wrapper(table, "deactivate_presentation", [](WrappedCall&) -> Outcome {
    // This call gives nothing back to convert, so null is answered explicitly.
    slides::deactivate_presentation();
    return Json(nullptr);
  });
}

}  // namespace pelnor::commands
