/*
 * Names and makes the folders for cached PNG thumbnails, marks each picture with a key chunk, and
 * later judges a file by that mark without decoding it. The chunk from thumb_key_chunk is spliced
 * in by thumb_keyed_png and compared byte for byte by thumb_file_fits, so writing and checking
 * need the same key. Nothing is kept in memory: the files themselves are the only record. Reading
 * a picture back goes through gslides_cached_png, which resolves the path before it reads.
 */
#include "templates/thumb_cache.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <system_error>

#include "app/app_paths.h"
#include "base/fs.h"

namespace pelnor::templates {

namespace fs = std::filesystem;

namespace {

// Plain ASCII ranges, so the result does not depend on the locale. "." and "/" fall outside them,
// which turns ".." into "__".
bool kept_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

base::Status made_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return base::fail("Could not store thumbnails: " + base::errno_text(ec.value()));
  return {};
}

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
// Signature and the header chunk (length, type, 13 bytes of data, CRC).
constexpr std::size_t kPngHeadBytes = 8 + 12 + 13;
// The end chunk as every PNG ends: no data, type IEND, its CRC.
constexpr std::string_view kPngEnd{"\0\0\0\0IEND\xae\x42\x60\x82", 12};

void put_be32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// The caller must have checked that four bytes exist from `at` on. Bytes 00 00 00 0D give 13.
std::uint32_t be32_at(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  // Without the cast to an unsigned byte, a negative char would sign-extend and overwrite the
  // higher bits.
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return v;
}

bool png_head(std::string_view h) {
  // The size test comes first because the reads at offsets 8 and 12 rely on it.
  return h.size() >= kPngHeadBytes && h.starts_with(kPngSignature) && be32_at(h, 8) == 13 && h.substr(12, 4) == "IHDR";
}

// pread may return fewer bytes than asked, so it repeats from where it stopped. End of file or an
// error before `count` bytes gives false, with `out` already resized and perhaps partly filled.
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
    // Bytes E2 80 93 (one dash) become a single "_". A stray continuation byte is below 0xC0 and
    // gets a "_" of its own.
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
  // The closing "-" keeps "p1" from matching "p10-ab.png". For "p1-2-ab.png" the prefix does
  // match, but the search after it finds another "-" and the file stays.
  const std::string prefix = thumb_name_part(page_key) + "-";
  std::error_code ec;
  fs::directory_iterator it(deck_folder, ec);
  if (ec) return;
  for (const fs::directory_entry& entry : it) {
    // Paths are compared as text, so `keep` must be spelled with the same folder path as
    // `deck_folder`.
    if (entry.path() == keep) continue;
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    // A version key is a hex fingerprint: a further "-" means another page's picture.
    if (name.find('-', prefix.size()) != std::string::npos) continue;
    std::error_code ignored;
    fs::remove(entry.path(), ignored);
  }
}

std::string thumb_key_chunk(std::string_view key) {
  // Keyword, a zero byte, then the text. The zero is added as a char because a C string would end
  // at it. Key "v1" gives 8 data bytes and a chunk of 4 + 4 + 8 + 4 = 20.
  const std::string data = std::string("slide", 5) + '\0' + std::string(key);
  std::string chunk;
  put_be32(chunk, static_cast<std::uint32_t>(data.size()));
  chunk += "tEXt";
  chunk += data;
  // The CRC covers the type and the data but not the four length bytes, hence the offset of 4.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4));
  put_be32(chunk, static_cast<std::uint32_t>(crc));
  return chunk;
}

std::optional<std::string> thumb_keyed_png(std::string_view png, std::string_view key_chunk) {
  if (!png_head(png)) return std::nullopt;
  std::string out;
  out.reserve(png.size() + key_chunk.size());
  out.append(png.substr(0, kPngHeadBytes));
  out.append(key_chunk);
  out.append(png.substr(kPngHeadBytes));
  return out;
}

bool thumb_file_fits(const fs::path& path, std::string_view key_chunk, std::uint32_t width) {
  // The size and both reads use this one descriptor, so they describe the same file even if the
  // path is replaced meanwhile.
  auto fd = base::open_regular_file(path);
  if (!fd) return false;
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return false;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const std::size_t head_size = kPngHeadBytes + key_chunk.size();
  // At least one more chunk (the picture data) between the key and the end.
  if (size < head_size + 12 + kPngEnd.size() || size > kCachedPictureLimit) return false;
  std::string head, tail;
  if (!read_at(fd->get(), head, head_size, 0) || !read_at(fd->get(), tail, kPngEnd.size(), st.st_size - 12)) {
    return false;
  }
  const std::string_view h(head);
  return png_head(h) && (width == 0 || be32_at(h, 16) == width) && h.substr(kPngHeadBytes) == key_chunk &&
         tail == kPngEnd;
}

base::Result<std::string> gslides_cached_png(std::string_view path) {
  const fs::path cache = BASE_TRY(thumb_cache_dir());
  std::error_code ec;
  const fs::path root = fs::canonical(cache, ec);
  if (ec) return base::fail(base::errno_text(ec.value()));
  // Both paths are made canonical, so links and ".." are resolved before the containment test
  // compares them.
  const fs::path resolved = fs::canonical(fs::path(std::string(path)), ec);
  if (ec) return base::fail("That image is no longer cached.");
  if (!base::path_is_within(root, resolved)) return base::fail("Only images in Hub's thumbnail cache can be read here.");
  auto bytes = base::read_file_bounded(resolved, kCachedPictureLimit);
  // Error 0 is taken as "over the limit" and must be handled before the system error text is
  // built.
  if (!bytes && bytes.error() == 0) return base::fail("the picture is larger than 64 MiB");
  if (!bytes) return base::fail(base::file_read_error_text(bytes.error()));
  return std::move(*bytes);
}

}  // namespace pelnor::templates
