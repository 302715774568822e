#pragma once
// Pictures of a local deck's slides in the Hub's thumbnail cache, for an assistant that looks at
// the slides it edits: each slide is drawn by the slide store and written as
// decks/<deck key>/slide-<slide id>-<revision>.png, so that a picture already drawn for the same
// bytes of the deck is reused without loading the deck again, and an edit of the deck makes new
// ones (the older ones of each slide are pruned). Each file carries, in a text chunk after its
// header, the revision and the slide id it shows; a file is reused only when it still has them,
// the width the pictures are drawn at and its end chunk (it is not decoded for this), and is drawn
// again otherwise, so a truncated, emptied or foreign file in the folder never reaches a caller.
#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "slides/slide_render.h"

namespace pelnor::slides {

// The width the pictures are drawn at.
inline constexpr std::uint32_t kDeckThumbnailWidth = 1280;

// The picture file of each slide id, in the order asked: its path, or why there is none ("the
// presentation has no slide with id <id>.", the store's drawing errors, the cache's errors).
// Pictures not in the cache are drawn from the deck loaded whole, which stays for the calls that
// follow, unless it is not loaded and its large parts would crowd the store out (see
// text_read_suits): then each slide is drawn from a read of what it needs. Fails as a whole when
// a picture must be drawn and the deck cannot be loaded (the store's load errors; a package
// error where it is drawn a slide at a time). Blocks. Once `stop` is stopped (the caller went
// away), the slides not drawn yet are left undrawn with kThumbnailsStoppedText.
base::Result<std::vector<base::Result<std::string>>> deck_slide_thumbnails(std::shared_ptr<const base::ZipSource> deck,
                                                                          std::string_view deck_key,
                                                                          std::span<const std::uint32_t> slide_ids,
                                                                          SlideStore& store = slide_store(),
                                                                          std::stop_token stop = {});

inline constexpr std::string_view kThumbnailsStoppedText = "not drawn: the caller went away";

}  // namespace pelnor::slides
