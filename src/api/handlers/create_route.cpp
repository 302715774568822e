/*
 * Answers the create call by making a PowerPoint file on disk, a Google deck or a Google document.
 * `create` checks the session first, then branches: a filled file_path goes to `create_file`, and
 * anything else becomes a blank or template copy made through the file services. A new file is
 * then opened in the editor and a new deck is registered for the preview. What came of that step
 * is reported under "shown" in the reply, so a failed display does not turn a finished creation
 * into an error.
 */
#include <utility>

#include "api/handlers/file_routes.h"
#include "api/handlers/file_services.h"
#include "api/handlers/handler_frame.h"
#include "api/document_records.h"
#include "api/replies.h"
#include "base/text.h"
#include "projects/workspaces.h"

namespace pelnor::api::handlers {
namespace {

using base::json::Json;

// Titles of new decks and documents are cut to this many characters.
constexpr std::size_t kTitleMaxChars = 200;

// A missing, empty or whitespace-only field becomes none, so callers need only test for presence
// afterwards: "  Q3 " gives "Q3" and "   " gives none.
std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text) {
  if (is_blank(text)) return std::nullopt;
  return std::string(base::trim(*text));
}

std::string shown_failure(const std::string& why) { return "no (" + why + ")"; }

// Path 1: a .pptx written from a PowerPoint template or Blank, then shown in the editor.
base::Task<ApiResult<Json>> create_file(platform::AppHandle app, const FileServices& services, GSlidesCreateBody body) {
  // The dereference relies on `create` having found file_path not blank before it came here.
  const std::string path(base::trim(*body.file_path));
  auto written = services.pptx_from_template(app, trimmed_or_none(body.template_name), path, body.overwrite);
  if (!written) {
    // The error text is first tried as a write failure, which earns a refusal telling the
    // assistant what to do instead; other errors go back as a plain 400.
    if (auto refused = write_failure_refusal(written.error(), path, "choose a file_path in a folder you can write to")) co_return std::unexpected(*refused);
    co_return api_failure(400, std::move(written).error());
  }
  Json reply = std::move(*written);
  // Without a file path in the reply there is nothing to open, so the reply goes back without
  // "shown".
  if (!reply.is_object() || !reply.contains("file_path") || !reply["file_path"].is_string()) co_return reply;
  auto showing = services.editor_open_file(app, reply["file_path"].get<std::string>());
  auto shown = co_await std::move(showing);
  // Three outcomes: an error gives "no (reason)", true gives "workspace", and false adds no key.
  // The file exists by now, so each of them is still a success.
  if (!shown) {
    reply["shown"] = shown_failure(shown.error());
  } else if (*shown) {
    reply["shown"] = "workspace";
  }
  co_return reply;
}

base::Task<ApiResult<Json>> create(platform::AppHandle app, GSlidesCreateBody body) {
  auto checking = session_refusal(app);
  if (auto refused = co_await std::move(checking)) co_return std::unexpected(std::move(*refused));
  const auto services = file_services();
  if (!is_blank(body.file_path)) {
    auto creating = create_file(app, *services, std::move(body));
    co_return co_await std::move(creating);
  }
  std::optional<std::string> title = trimmed_or_none(body.title);
  // The cut comes after the trim, so leading spaces do not use up the 200 characters.
  if (title) title = base::string_take_chars(*title, kTitleMaxChars);
  const std::optional<std::string> template_name = trimmed_or_none(body.template_name);
  std::optional<std::string> project_id;
  if (auto folder = trimmed_or_none(body.folder)) project_id = projects::workspace_lookup(*folder);

  // The template is looked up only when the body did not ask for a document itself; with neither a
  // template nor that flag the result is a deck.
  const bool document =
      body.document || (template_name && services->template_names_docs_only(app, *template_name, project_id));
  ApiResult<Json> made;
  if (!template_name) {
    auto creating = document ? services->create_document(app, title.value_or("Untitled document"))
                             : services->create_presentation(app, title.value_or("Untitled presentation"));
    made = co_await std::move(creating);
  } else {
    auto copying = document ? services->copy_docs_template(app, *template_name, project_id, title)
                            : services->copy_slides_template(app, *template_name, project_id, title);
    made = co_await std::move(copying);
  }
  // Failures and documents leave here; the registration below is for decks alone.
  if (!made || document || !made->is_object()) co_return made;
  // New decks open in the preview.
  const auto url = made->find("presentation_url");
  if (url == made->end() || !url->is_string()) co_return made;
  // The deck has already been made, so a failed registration only changes the "shown" text.
  auto registering = services->register_deck(app, url->get<std::string>(), std::nullopt);
  auto registered = co_await std::move(registering);
  (*made)["shown"] = registered ? std::string("sidebar") : shown_failure(registered.error().message);
  co_return made;
}

base::Task<Reply> create_route(ApiCall call) {
  auto creating = create(call.app, record_of<GSlidesCreateBody>(call));
  co_return reply_of(co_await std::move(creating));
}

}  // namespace

void bind_create_route(HandlerTable& table) { table["handle_mcp_gslides_create"] = create_route; }

}  // namespace pelnor::api::handlers
