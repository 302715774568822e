#pragma once
// The Hub's own folder of pictures that Google made: "google-thumbs" in the app data folder.
// Deck slide pictures lie under "decks/<deck id>/<page key>-<version key>.png", every name part
// cleaned (ASCII letters, digits and "-" stay; every other character is one "_"; an empty part is
// "_"). Pages read a cached picture by its path, and only inside the folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pelnor::templates {

// Largest cached picture handed to a page.
inline constexpr std::uint64_t kCachedPictureLimit = 64ull << 20;

// One file-name part, cleaned.
std::string thumb_name_part(std::string_view part);

// The folder, made with its parents at every ask. "Could not store thumbnails: <why>", or the
// app data folder's own error.
base::Result<std::filesystem::path> thumb_cache_dir();

// The picture of a deck page in one version; makes the deck's folder. Errors as above.
base::Result<std::filesystem::path> deck_thumb_path(std::string_view deck_id, std::string_view page_key,
                                                    std::string_view version_key);

// Deletes the page's other versions in the deck's folder: names "<page key>-<version>.png" whose
// version holds no "-" (so pruning "p1" keeps the pictures of a page "p1-2"), never `keep`.
// Failures are ignored.
void deck_thumbs_prune(const std::filesystem::path& deck_folder, std::string_view page_key,
                       const std::filesystem::path& keep);

// The bytes of a picture in the folder (at most 64 MiB). "That image is no longer cached.",
// "Only images in Hub's thumbnail cache can be read here.", or the system's error text.
base::Result<std::string> gslides_cached_png(std::string_view path);

}  // namespace pelnor::templates
