#include "slides/deck_thumbnails.h"

#include <algorithm>
#include <system_error>

#include "base/fs.h"
#include "templates/thumb_cache.h"

namespace pelnor::slides {
namespace {

base::Result<std::string> slide_thumbnail(SlideStore& store, const DeckRevision& revision, std::string_view deck_key,
                                          std::uint32_t slide_id) {
  const auto& list = revision.summary.slides;
  const auto slide = std::ranges::find(list, slide_id, &documents::SlideRevision::Slide::id);
  if (slide == list.end()) {
    return base::fail("the presentation has no slide with id " + std::to_string(slide_id) + ".");
  }
  const std::string page = "slide-" + std::to_string(slide_id);
  const std::filesystem::path path = BASE_TRY(templates::deck_thumb_path(deck_key, page, revision.summary.id));
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    const SlidePicture picture = BASE_TRY(
        store.render(revision.summary.id, static_cast<std::uint64_t>(slide - list.begin()), kDeckThumbnailWidth));
    if (auto written = base::write_file_atomic_errno(path, *picture.png); !written) {
      return base::fail("Could not store the thumbnail: " + base::errno_text(written.error()));
    }
  }
  templates::deck_thumbs_prune(path.parent_path(), page, path);
  return path.string();
}

}  // namespace

base::Result<std::vector<base::Result<std::string>>> deck_slide_thumbnails(std::string_view bytes,
                                                                          std::string_view deck_key,
                                                                          std::span<const std::uint32_t> slide_ids,
                                                                          SlideStore& store) {
  const DeckRevisionPtr revision = BASE_TRY(store.load(bytes));
  std::vector<base::Result<std::string>> files;
  files.reserve(slide_ids.size());
  for (std::uint32_t id : slide_ids) files.push_back(slide_thumbnail(store, *revision, deck_key, id));
  return files;
}

}  // namespace pelnor::slides
