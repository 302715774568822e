#include "slides/deck_thumbnails.h"

#include <algorithm>
#include <system_error>

#include "base/fs.h"
#include "pptx_file/package.h"
#include "templates/thumb_cache.h"

namespace pelnor::slides {
namespace {

// The key a cached picture carries: the revision id and the slide id.
std::string picture_key_chunk(std::string_view revision, std::uint32_t slide_id) {
  return templates::thumb_key_chunk(std::string(revision) + " " + std::to_string(slide_id));
}

// Writes the picture into `path`, keyed with `key_chunk`.
base::Result<std::string> write_picture(const SlidePicture& picture, const std::filesystem::path& path,
                                        std::string_view key_chunk) {
  const std::string png = templates::thumb_keyed_png(*picture.png, key_chunk).value_or(std::string(*picture.png));
  if (auto written = base::write_file_atomic_errno(path, png); !written) {
    return base::fail("Could not store the thumbnail: " + base::errno_text(written.error()));
  }
  return path.string();
}

std::string no_slide_text(std::uint32_t slide_id) {
  return "the presentation has no slide with id " + std::to_string(slide_id) + ".";
}

// Draws slide `slide_id` of the loaded deck into `path`, keyed with `key_chunk`.
base::Result<std::string> draw_slide(SlideStore& store, const DeckRevision& deck, std::uint32_t slide_id,
                                     const std::filesystem::path& path, std::string_view key_chunk) {
  const auto& list = deck.summary.slides;
  const auto slide = std::ranges::find(list, slide_id, &documents::SlideRevision::Slide::id);
  if (slide == list.end()) return base::fail(no_slide_text(slide_id));
  return write_picture(
      BASE_TRY(store.render(deck.summary.id, static_cast<std::uint64_t>(slide - list.begin()), kDeckThumbnailWidth)),
      path, key_chunk);
}

// Draws slide `slide_id` of the deck, whose slide ids in order are `ids`, from a read of what it
// needs through `reads` into `path`.
base::Result<std::string> draw_slide_alone(SlideStore& store, SlideReads& reads, std::string_view revision,
                                           const std::vector<std::uint32_t>& ids, std::uint32_t slide_id,
                                           const std::filesystem::path& path, std::string_view key_chunk) {
  const auto slide = std::ranges::find(ids, slide_id);
  if (slide == ids.end()) return base::fail(no_slide_text(slide_id));
  const auto index = static_cast<std::uint64_t>(slide - ids.begin());
  return write_picture(BASE_TRY(store.render_one(reads, revision, index, kDeckThumbnailWidth)), path, key_chunk);
}

}  // namespace

base::Result<std::vector<base::Result<std::string>>> deck_slide_thumbnails(std::shared_ptr<const base::ZipSource> deck,
                                                                          std::string_view deck_key,
                                                                          std::span<const std::uint32_t> slide_ids,
                                                                          SlideStore& store, std::stop_token stop) {
  const std::string revision = revision_id(*deck);
  // Chosen on the first slide whose picture is not in the cache yet: the deck loaded, or the ids
  // of its slides in order for drawing it a slide at a time.
  DeckRevisionPtr loaded;
  std::optional<std::vector<std::uint32_t>> slide_by_slide;
  // The slides drawn a slide at a time share one opening of the deck and the parts they share.
  SlideReads reads = store.slide_reads(deck);
  const auto choose = [&]() -> base::Status {
    if (loaded || slide_by_slide || (loaded = store.find(revision))) return {};
    if (text_read_suits(*deck)) {
      const pptx_file::PptxPackage package = BASE_TRY(pptx_file::pptx_package_open(deck));
      slide_by_slide.emplace();
      for (const pptx_file::SlideEntry& slide : BASE_TRY(pptx_file::pptx_slide_id_list(package))) {
        slide_by_slide->push_back(slide.id);
      }
      return {};
    }
    loaded = BASE_TRY(store.load(deck));
    return {};
  };
  std::vector<base::Result<std::string>> files;
  files.reserve(slide_ids.size());
  for (std::uint32_t id : slide_ids) {
    if (stop.stop_requested()) {
      files.push_back(base::fail(std::string(kThumbnailsStoppedText)));
      continue;
    }
    const std::string page = "slide-" + std::to_string(id);
    base::Result<std::filesystem::path> path = templates::deck_thumb_path(deck_key, page, revision);
    if (!path) {
      files.push_back(base::fail(path.error()));
      continue;
    }
    const std::string key_chunk = picture_key_chunk(revision, id);
    if (templates::thumb_file_fits(*path, key_chunk, kDeckThumbnailWidth)) {
      files.push_back(path->string());
    } else {
      BASE_TRY_VOID(choose());
      files.push_back(slide_by_slide ? draw_slide_alone(store, reads, revision, *slide_by_slide, id, *path, key_chunk)
                                     : draw_slide(store, *loaded, id, *path, key_chunk));
    }
    if (files.back()) templates::deck_thumbs_prune(path->parent_path(), page, *path);
  }
  return files;
}

}  // namespace pelnor::slides
