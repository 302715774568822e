#include <optional>
#include <string>
#include <utility>

#include "api/handlers/file_routes.h"
#include "api/handlers/file_services.h"
#include "api/replies.h"
#include "app/hub_runtime.h"
#include "base/json_member.h"
#include "base/text.h"
#include "google/deck_brand.h"
#include "google/google_file_ids.h"
#include "google/gslides_deck_cache.h"
#include "templates/chart_defaults_lookup.h"
#include "templates/chart_defaults_resolve.h"

namespace pelnor::api::handlers {
namespace {

using base::json::Json;

// A member of an object body when it is text; anything else counts as absent.
// Never an error status: a failed lookup is {"ok": false, "error"}.
base::Task<Reply> chart_templates_resolve(ApiCall call) {
  const std::optional<std::string> name = base::json::string_member(call.body, "name");
  auto style = templates::chart_defaults_lookup(call.app, name ? std::optional<std::string_view>(*name) : std::nullopt);
  if (!style) co_return json_response(Json{{"error", style.error()}, {"ok", false}});
  co_return json_response(Json{{"ok", true}, {"style", std::move(*style)}});
}

// The Google file whose Drive stamp may name its template: a document by document_url or a
// "gdocs:" preview_ref, else a deck by presentation_url or preview_ref. None for a local file.
std::optional<std::string> stamped_file_id(const templates::DocumentReference& ref) {
  if (!is_blank(ref.file_path)) return std::nullopt;
  const std::string preview = ref.preview_ref ? std::string(base::trim(*ref.preview_ref)) : std::string();
  if (preview.size() > 9 && preview.starts_with("pptx-file:")) return std::nullopt;
  base::Result<std::string> id = base::fail("none");
  if (!is_blank(ref.document_url)) {
    id = google::gdocs_document_id(base::trim(*ref.document_url));
  } else if (preview.size() > 5 && preview.starts_with("gdocs:")) {
    id = google::gdocs_document_id(preview);
  } else if (!is_blank(ref.presentation_url)) {
    id = google::gslides_presentation_id(base::trim(*ref.presentation_url));
  } else if (!preview.empty()) {
    id = google::gslides_presentation_id(preview);
  }
  if (!id) return std::nullopt;
  return std::move(*id);
}

// The set of the template the document was made from. A Google file without a recorded origin is
// asked once for its Drive stamp; an id that is no single path segment is never sent.
std::optional<std::string> chart_defaults_id(const platform::AppHandle& app, const templates::DocumentReference& ref) {
  if (auto id = templates::chart_defaults_for_reference(app, ref)) return id;
  const auto file = stamped_file_id(ref);
  if (!file || !google_file_id_is_segment(*file)) return std::nullopt;
  return templates::chart_defaults_resolve(app, ref);
}

// The deck's own brand style, for a deck only.
base::Task<Json> brand_style(platform::AppHandle app, templates::DocumentReference ref) {
  std::optional<std::string> named;
  if (!is_blank(ref.presentation_url)) {
    named = ref.presentation_url;
  } else if (ref.preview_ref && base::trim(*ref.preview_ref).starts_with("gslides:")) {
    named = ref.preview_ref;
  }
  if (!named) co_return nullptr;
  auto id = google::gslides_presentation_id(*named);
  if (!id || !google_file_id_is_segment(*id)) co_return nullptr;
  std::optional<google::GslidesDeck> deck = google::gslides_cached_deck(*id);
  if (!deck) {
    const auto services = file_services();
    auto reading = services->deck_read(app, *id);
    auto read = co_await std::move(reading);
    if (!read) co_return nullptr;
    deck = std::move(*read);
  }
  Json brand = google::brand_chart_style_json(deck->brand);
  if (!brand.is_object() || brand.empty()) co_return nullptr;
  co_return brand;
}

// Never an error status: a half that cannot be answered is null.
base::Task<Reply> chart_defaults_for_target(ApiCall call) {
  templates::DocumentReference ref;
  ref.presentation_url = base::json::string_member(call.body, "presentation_url");
  ref.preview_ref = base::json::string_member(call.body, "preview_ref");
  ref.file_path = base::json::string_member(call.body, "file_path");
  ref.document_url = base::json::string_member(call.body, "document_url");
  // The store read and the Google requests block: on the blocking pool.
  auto job = [app = call.app, ref] { return chart_defaults_id(app, ref); };
  auto resolving = app::hub_runtime().async().run_blocking(std::move(job));
  const std::optional<std::string> id = co_await std::move(resolving);
  auto styling = brand_style(call.app, ref);
  Json brand = co_await std::move(styling);
  co_return json_response(
      Json{{"brand_style", std::move(brand)}, {"chart_defaults_id", id ? Json(*id) : Json(nullptr)}});
}

}  // namespace

void bind_chart_template_routes(HandlerTable& table) {
  table["handle_mcp_chart_templates_resolve"] = chart_templates_resolve;
  table["handle_mcp_chart_defaults_for_target"] = chart_defaults_for_target;
}

}  // namespace pelnor::api::handlers
