#pragma once
// The Hub's own folder of pictures that Google made: "google-thumbs" in the app data folder.
// Deck slide pictures lie under "decks/<deck id>/<page key>-<version key>.png", every name part
// cleaned (ASCII letters, digits and "-" stay; every other character is one "_"; an empty part is
// "_"). Pages read a cached picture by its path, and only inside the folder.
//
// A cached picture names what it shows in a text chunk right after its header (keyword "slide",
// then the key its maker gives: the version and the page), and is reused only while a look at its
// head and its end says it is still whole and still that picture (thumb_file_fits); it is not
// decoded for this. A truncated, emptied or foreign file (another page's, another version's)
// fails the look, and its maker draws or fetches the picture again.
#include <cstdint>
#include <filesystem>
#include <optional>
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

// The key chunk of a cached picture: a PNG text chunk, keyword "slide", text `key`.
std::string thumb_key_chunk(std::string_view key);

// `png` with `key_chunk` put right after its header, or nothing when `png` does not start with a
// PNG signature and header.
std::optional<std::string> thumb_keyed_png(std::string_view png, std::string_view key_chunk);

// Whether the file at `path` is a whole picture under `key_chunk`: the PNG signature, a header
// (of `width` pixels across, unless `width` is 0), the key chunk right after it, the end chunk at
// the very end, at least one chunk in between and at most kCachedPictureLimit bytes. A missing or
// unreadable file fails.
bool thumb_file_fits(const std::filesystem::path& path, std::string_view key_chunk, std::uint32_t width = 0);

// The bytes of a picture in the folder (at most 64 MiB). "That image is no longer cached.",
// "Only images in Hub's thumbnail cache can be read here.", or the system's error text.
base::Result<std::string> gslides_cached_png(std::string_view path);

}  // namespace pelnor::templates
