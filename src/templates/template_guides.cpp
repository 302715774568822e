/*
 * Keeps the last known guide of each template on disk and decides when the account service has to
 * be asked. template_guide_fetch reads the stored copy, compares its version with the one in the
 * template entry, and stores whatever the service replies. Reading and writing both get their file
 * from template_guide_path, so an id refused there is neither read nor written.
 */
#include "templates/template_guides.h"

#include <algorithm>
#include <system_error>

#include "account/hub_request.h"
#include "app/app_paths.h"
#include "base/fs.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/shell/app.h"

namespace pelnor::templates {

namespace json = base::json;

namespace {

// Guides are small documents; a larger file is not one of ours.
constexpr uint64_t kMaxGuideBytes = 16u << 20;

// The id becomes a file name, so separators and dots must not pass: "../x" and the empty id are
// refused. The ranges are spelled out to keep the result independent of the locale.
bool guide_id_valid(std::string_view id) {
  return !id.empty() && std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

}  // namespace

base::Result<std::filesystem::path> template_guide_path(const platform::AppHandle&, std::string_view id) {
  if (!guide_id_valid(id)) return base::fail("That is not a template id.");
  const auto folder = BASE_TRY(app::app_data_dir()) / "template-guides";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return base::fail("Could not store the guide: " + ec.message());
  return folder / (std::string(id) + ".json");
}

std::optional<json::Json> template_guide_read(const platform::AppHandle& app, std::string_view id) {
  const auto path = template_guide_path(app, id);
  if (!path) return std::nullopt;
  const auto text = base::read_file_if_exists(*path, kMaxGuideBytes);
  // Two checks: the read may fail, or succeed with nothing because the file does not exist.
  if (!text || !*text) return std::nullopt;
  auto guide = json::parse(**text);
  if (!guide) return std::nullopt;
  return std::move(*guide);
}

void template_guide_write(const platform::AppHandle& app, std::string_view id, const json::Json& value) {
  const auto path = template_guide_path(app, id);
  if (!path) return;
  // Replaced whole, so a write cut short never leaves a torn copy behind.
  (void)base::write_file_atomic(*path, json::write(value, json::Style::compact));
}

void template_guide_changed_emit(const platform::AppHandle& app, std::string_view id) {
  (void)app.emit("template-guide-changed", json::Json{{"id", std::string(id)}});
}

uint64_t template_guide_version(const json::Json& guide) {
  return guide.is_object() ? json::unsigned_or_zero(guide, {"version"}) : 0;
}

base::Result<json::Json> template_guide_fetch(const platform::AppHandle& app, const TemplateEntry& entry, bool fresh) {
  std::optional<json::Json> local = template_guide_read(app, entry.id);
  // A template without a space is never asked for, even with `fresh`.
  if (!entry.space) {
    if (local) return std::move(*local);
    return json::Json{{"version", 0}, {"guide", json::Json::object()}, {"can_edit", entry.can_edit}, {"local", true}};
  }
  if (!fresh) {
    // With the entry at version 3, a copy at 3 is returned as it is and a copy at 2 leads to a
    // request.
    if (local && template_guide_version(*local) == entry.guide_version) return std::move(*local);
    // Version 0 in the entry is answered with an empty guide, without a request.
    if (entry.guide_version == 0)
      return json::Json{{"version", 0}, {"guide", json::Json::object()}, {"can_edit", entry.can_edit}};
  }
  auto reply = account::hub_call(app, "GET", "/api/document-templates/" + base::percent_encode(entry.id) + "/guide");
  if (!reply) {
    if (local) return std::move(*local);
    return base::fail(account::hub_error_message(reply.error()));
  }
  const json::Json* data = json::find(*reply, {"data"});
  // A reply without "data" is stored as null. Its version reads as 0, so an entry at version 3 is
  // asked for again next time.
  json::Json guide = data != nullptr ? *data : json::Json(nullptr);
  template_guide_write(app, entry.id, guide);
  return guide;
}

}  // namespace pelnor::templates
