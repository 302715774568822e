#include "google/targets/thumbnails.h"

#include <algorithm>
#include <system_error>

#include "base/fs.h"
#include "base/json.h"
#include "google/google_pictures.h"
#include "google/google_requests.h"
#include "google/targets/target_state.h"
#include "templates/thumb_cache.h"

namespace pelnor::google::targets {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> table_lookup(const std::string& key, std::string_view key_chunk) {
  std::optional<fs::path> found;
  {
    auto table = gslides_target_state().thumbnails.lock_ignoring_poison();
    auto it = table->find(key);
    if (it != table->end()) found = it->second;
  }
  if (found && !templates::thumb_file_fits(*found, key_chunk)) return std::nullopt;
  return found;
}

void table_store(std::string key, const fs::path& path) {
  auto table = gslides_target_state().thumbnails.lock_ignoring_poison();
  table->insert_or_assign(std::move(key), path);
}

}  // namespace

GoogleResult<fs::path> gslides_thumbnail_png(const GoogleCall& call, std::string_view presentation_id,
                                             const GslidesDeck& deck, std::string_view slide_id) {
  std::string fingerprint;
  auto slide = std::ranges::find(deck.slides, slide_id, &GslidesSlide::object_id);
  if (slide != deck.slides.end()) fingerprint = slide->signature;
  std::string key;
  key.append(presentation_id).append("/").append(slide_id).append("#").append(fingerprint);

  // What the stored file names inside: the deck, the slide's version and the slide, as its path
  // does (a file of another slide or deck moved under the name fails the check).
  const std::string key_chunk = templates::thumb_key_chunk(templates::thumb_name_part(presentation_id) + " " +
                                                           templates::thumb_name_part(fingerprint) + " " +
                                                           templates::thumb_name_part(slide_id));

  if (auto known = table_lookup(key, key_chunk)) return *known;
  if (auto stored = templates::deck_thumb_path(presentation_id, slide_id, fingerprint);
      stored && templates::thumb_file_fits(*stored, key_chunk)) {
    table_store(std::move(key), *stored);
    return *stored;
  }

  const base::json::Json answer = BASE_TRY(gslides_page_thumbnail(call, presentation_id, slide_id, true));
  const base::json::Json* url = answer.is_object() && answer.contains("contentUrl") ? &answer["contentUrl"] : nullptr;
  if (url == nullptr || !url->is_string())
    return std::unexpected(GoogleError::api(502, "Google sent a thumbnail without a URL"));
  const std::vector<std::uint8_t> bytes = BASE_TRY(google_fetch_image_bytes(call, presentation_id, url->get<std::string>()));

  auto path = templates::deck_thumb_path(presentation_id, slide_id, fingerprint);
  if (!path) return std::unexpected(GoogleError::network(path.error()));
  templates::deck_thumbs_prune(path->parent_path(), slide_id, *path);
  // Written whole or not at all: two downloads of one slide, or a reader, never see half a file.
  // Bytes that are no PNG are stored as they came, and fetched again at the next ask.
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::string stored = templates::thumb_keyed_png(view, key_chunk).value_or(std::string(view));
  if (auto written = base::write_file_atomic(*path, stored); !written)
    return std::unexpected(GoogleError::network(written.error()));
  table_store(std::move(key), *path);
  return *path;
}

}  // namespace pelnor::google::targets
