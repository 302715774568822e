#include "templates/thumb_cache.h"

#include <system_error>

#include "app/app_paths.h"
#include "base/fs.h"

namespace pelnor::templates {

namespace fs = std::filesystem;

namespace {

bool kept_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

base::Status made_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return base::fail("Could not store thumbnails: " + base::errno_text(ec.value()));
  return {};
}

}  // namespace

std::string thumb_name_part(std::string_view part) {
  std::string out;
  for (std::size_t i = 0; i < part.size();) {
    const auto c = static_cast<unsigned char>(part[i]);
    if (kept_char(c)) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // One "_" per scalar value: skip the continuation bytes of a UTF-8 sequence.
    out += '_';
    ++i;
    if (c >= 0xC0) {
      while (i < part.size() && (static_cast<unsigned char>(part[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return out.empty() ? "_" : out;
}

base::Result<fs::path> thumb_cache_dir() {
  const fs::path folder = BASE_TRY(app::app_data_dir()) / "google-thumbs";
  BASE_TRY(made_folder(folder));
  return folder;
}

base::Result<fs::path> deck_thumb_path(std::string_view deck_id, std::string_view page_key,
                                       std::string_view version_key) {
  const fs::path folder = BASE_TRY(thumb_cache_dir()) / "decks" / thumb_name_part(deck_id);
  BASE_TRY(made_folder(folder));
  return folder / (thumb_name_part(page_key) + "-" + thumb_name_part(version_key) + ".png");
}

void deck_thumbs_prune(const fs::path& deck_folder, std::string_view page_key, const fs::path& keep) {
  const std::string prefix = thumb_name_part(page_key) + "-";
  std::error_code ec;
  fs::directory_iterator it(deck_folder, ec);
  if (ec) return;
  for (const fs::directory_entry& entry : it) {
    if (entry.path() == keep) continue;
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    // A version key is a hex fingerprint: a further "-" means another page's picture.
    if (name.find('-', prefix.size()) != std::string::npos) continue;
    std::error_code ignored;
    fs::remove(entry.path(), ignored);
  }
}

base::Result<std::string> gslides_cached_png(std::string_view path) {
  const fs::path cache = BASE_TRY(thumb_cache_dir());
  std::error_code ec;
  const fs::path root = fs::canonical(cache, ec);
  if (ec) return base::fail(base::errno_text(ec.value()));
  const fs::path resolved = fs::canonical(fs::path(std::string(path)), ec);
  if (ec) return base::fail("That image is no longer cached.");
  if (!base::path_is_within(root, resolved)) return base::fail("Only images in Hub's thumbnail cache can be read here.");
  auto bytes = base::read_file_bounded(resolved, kCachedPictureLimit);
  if (!bytes && bytes.error() == 0) return base::fail("the picture is larger than 64 MiB");
  if (!bytes) return base::fail(base::file_read_error_text(bytes.error()));
  return std::move(*bytes);
}

}  // namespace pelnor::templates
