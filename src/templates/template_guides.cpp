#include "templates/template_guides.h"

#include <algorithm>
#include <filesystem>

#include "account/hub_request.h"
#include "app/app_paths.h"
#include "base/fs.h"

namespace pelnor::templates {

namespace json = base::json;

namespace {

constexpr uint64_t kMaxGuideBytes = 16u << 20;

// Ids of any template kind that can name a guide file: 1 to 128 ASCII letters, digits, "-" or
// "_". Others (a "/", "..", control characters) have no file, so no id leaves the folder.
bool guide_id_usable(std::string_view id) {
  if (id.empty() || id.size() > 128) return false;
  return std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// "{id}.json" in the guide folder.
base::Result<std::filesystem::path> guide_path(std::string_view id) {
  if (!guide_id_usable(id)) return base::fail("\"" + std::string(id) + "\" is not a template id.");
  const auto data = BASE_TRY(app::app_data_dir());
  return data / "template-guides" / (std::string(id) + ".json");
}

}  // namespace

std::optional<json::Json> template_guide_read(const platform::AppHandle&, std::string_view id) {
  const auto path = guide_path(id);
  if (!path) return std::nullopt;
  const auto text = base::read_file_if_exists(*path, kMaxGuideBytes);
  if (!text || !*text) return std::nullopt;
  auto guide = json::parse(**text);
  if (!guide || !guide->is_object()) return std::nullopt;
  return std::move(*guide);
}

base::Result<json::Json> template_guide_fetch(const platform::AppHandle& app, const TemplateEntry& entry, bool fresh) {
  if (!fresh) {
    if (auto stored = template_guide_read(app, entry.id)) return std::move(*stored);
  }
  if (entry.guide_version == 0) return base::fail("This template has no guide.");
  const auto path = BASE_TRY(guide_path(entry.id));
  json::Json reply = BASE_TRY(account::hub_call(app, "GET", "/api/document-templates/" + base::percent_encode(entry.id) + "/guide"));
  json::Json guide = reply.is_object() && reply.contains("data") ? std::move(reply["data"]) : std::move(reply);
  if (!guide.is_object()) return base::fail("The server sent no guide.");
  const std::string text = json::write(guide, json::Style::pretty);
  BASE_TRY_VOID(base::write_file_atomic(path, text, {.create_parents = true}));
  return guide;
}

void template_guide_changed_emit(const platform::AppHandle& app, std::string_view id) {
  (void)app.emit("template-guide-changed", json::Json{{"id", std::string(id)}});
}

}  // namespace pelnor::templates
