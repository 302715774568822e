#include "slides/deck_thumbnails.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <system_error>

#include "base/fs.h"
#include "templates/thumb_cache.h"

namespace pelnor::slides {
namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
// Signature and the header chunk (length, type, 13 bytes of data, CRC).
constexpr std::size_t kPngHeadBytes = 8 + 12 + 13;
// The end chunk as every PNG ends: no data, type IEND, its CRC.
constexpr std::string_view kPngEnd{"\0\0\0\0IEND\xae\x42\x60\x82", 12};

void put_be32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

std::uint32_t be32_at(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return v;
}

// The text chunk that names what a cached picture shows: keyword "slide", then the revision id
// and the slide id. Written right after the header, so that a check reads only the file's head.
std::string picture_key_chunk(std::string_view revision, std::uint32_t slide_id) {
  const std::string data = std::string("slide", 5) + '\0' + std::string(revision) + " " + std::to_string(slide_id);
  std::string chunk;
  put_be32(chunk, static_cast<std::uint32_t>(data.size()));
  chunk += "tEXt";
  chunk += data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4));
  put_be32(chunk, static_cast<std::uint32_t>(crc));
  return chunk;
}

// The store's picture with the key chunk after its header.
std::string keyed_png(std::string_view png, std::string_view key_chunk) {
  std::string out;
  out.reserve(png.size() + key_chunk.size());
  out.append(png.substr(0, kPngHeadBytes));
  out.append(key_chunk);
  out.append(png.substr(std::min(png.size(), kPngHeadBytes)));
  return out;
}

bool read_at(int fd, std::string& out, std::size_t count, off_t at) {
  out.resize(count);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, out.data() + got, count - got, at + static_cast<off_t>(got));
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// Whether the file at `path` is a whole picture of the slide the key chunk names, judged without
// decoding it: the PNG signature, a header of the width the pictures are drawn at, the key chunk
// right after it, the end chunk at the very end, and a size in between that holds picture data.
// A missing, truncated, emptied or foreign file (another slide's, another revision's) fails.
bool cached_picture_fits(const std::filesystem::path& path, std::string_view key_chunk) {
  auto fd = base::open_regular_file(path);
  if (!fd) return false;
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return false;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const std::size_t head_size = kPngHeadBytes + key_chunk.size();
  // At least one more chunk (the picture data) between the key and the end.
  if (size < head_size + 12 + kPngEnd.size() || size > templates::kCachedPictureLimit) return false;
  std::string head, tail;
  if (!read_at(fd->get(), head, head_size, 0) || !read_at(fd->get(), tail, kPngEnd.size(), st.st_size - 12)) {
    return false;
  }
  const std::string_view h(head);
  return h.starts_with(kPngSignature) && be32_at(h, 8) == 13 && h.substr(12, 4) == "IHDR" &&
         be32_at(h, 16) == kDeckThumbnailWidth && h.substr(kPngHeadBytes) == key_chunk && tail == kPngEnd;
}

// Draws slide `slide_id` of the loaded deck into `path`, keyed with `key_chunk`.
base::Result<std::string> draw_slide(SlideStore& store, const DeckRevision& deck, std::uint32_t slide_id,
                                     const std::filesystem::path& path, std::string_view key_chunk) {
  const auto& list = deck.summary.slides;
  const auto slide = std::ranges::find(list, slide_id, &documents::SlideRevision::Slide::id);
  if (slide == list.end()) return base::fail("the presentation has no slide with id " + std::to_string(slide_id) + ".");
  const SlidePicture picture =
      BASE_TRY(store.render(deck.summary.id, static_cast<std::uint64_t>(slide - list.begin()), kDeckThumbnailWidth));
  if (auto written = base::write_file_atomic_errno(path, keyed_png(*picture.png, key_chunk)); !written) {
    return base::fail("Could not store the thumbnail: " + base::errno_text(written.error()));
  }
  return path.string();
}

}  // namespace

base::Result<std::vector<base::Result<std::string>>> deck_slide_thumbnails(std::string_view bytes,
                                                                          std::string_view deck_key,
                                                                          std::span<const std::uint32_t> slide_ids,
                                                                          SlideStore& store, std::stop_token stop) {
  const std::string revision = revision_id(bytes);
  // Loaded on the first slide whose picture is not in the cache yet.
  DeckRevisionPtr loaded;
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
    if (cached_picture_fits(*path, key_chunk)) {
      files.push_back(path->string());
    } else {
      if (!loaded) loaded = BASE_TRY(store.load(bytes));
      files.push_back(draw_slide(store, *loaded, id, *path, key_chunk));
    }
    if (files.back()) templates::deck_thumbs_prune(path->parent_path(), page, *path);
  }
  return files;
}

}  // namespace pelnor::slides
