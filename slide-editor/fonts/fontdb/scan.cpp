/*
 * Builds the catalogue of installed fonts, which maps family and style names to files without
 * loading whole fonts. Folders are walked under a limit on entries, each candidate file is opened
 * and checked, and just its table directory and name table are read. The names come from the usual
 * name reader, which is handed a small font made in memory. The result is stored under a key of
 * the folders' state, so a later scan with the same key skips the walk. The database is locked
 * only at the end, to put the finished catalogue in place.
 */
#include "slide-editor/fonts/fontdb/scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <unordered_set>

#include "base/log.h"
#include "base/text.h"
#include "slide-editor/fonts/fontdb/catalog_cache.h"
#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/face.h"
#include "slide-editor/fonts/fontdb/sfnt.h"

namespace quarvelin::fonts {
namespace {

constexpr std::string_view kLogTag = "quarvelin_fonts::fontdb";
// What the scan reads first of every font file: the header and a table directory of up to 32 tables.
constexpr std::uint64_t kScanHeadBytes = 12 + 16 * 32;

// Tells an unset variable (nothing) from one set to an empty text; callers that build a path from
// the value test for emptiness where it matters.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

// Reads past the end give 0 instead of failing, so callers check the length first where 0 would
// mislead.
std::uint32_t be32(std::string_view b, std::size_t at) { return read_u32(b, at).value_or(0); }

void put_u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xFF));
}
void put_u32(std::string& out, std::uint32_t v) {
  put_u16(out, static_cast<std::uint16_t>(v >> 16));
  put_u16(out, static_cast<std::uint16_t>(v & 0xFFFF));
}

}  // namespace

// Lists the folders to scan, system ones first and those of PELNOR_FONT_DIRS last. No folder is
// checked for existence here; the scan passes over those it cannot list.
std::vector<std::filesystem::path> font_directories() {
  std::vector<std::filesystem::path> dirs;
  if (auto windir = env("WINDIR")) {
    dirs.push_back(std::filesystem::path(*windir) / "Fonts");
  } else {
    dirs.emplace_back("/usr/share/fonts");
    dirs.emplace_back("/usr/local/share/fonts");
    const auto home = env("HOME");
    // An empty XDG_DATA_HOME counts as unset, and the folder under HOME then takes its place.
    if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty()) {
      dirs.push_back(std::filesystem::path(*xdg) / "fonts");
    } else if (home && !home->empty()) {
      dirs.push_back(std::filesystem::path(*home) / ".local/share/fonts");
    }
    if (home && !home->empty()) dirs.push_back(std::filesystem::path(*home) / ".fonts");
  }
  if (auto local = env("LOCALAPPDATA")) {
    dirs.push_back(std::filesystem::path(*local) / "Microsoft/Windows/Fonts");
    dirs.push_back(std::filesystem::path(*local) / "Microsoft/FontCache/4/CloudFonts");
  }
  if (auto extra = env("PELNOR_FONT_DIRS")) {
    std::string_view rest = *extra;
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      // With no colon left, the count is npos and the piece is the whole rest. Empty pieces are
      // skipped, so "/a::/b" gives /a and /b.
      const auto piece = rest.substr(0, colon);
      if (!piece.empty()) dirs.emplace_back(std::string(piece));
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
  }
  // Keeps the first of equal paths and so the order. Paths are compared as text here; two
  // spellings of one folder are caught later by the walk.
  std::vector<std::filesystem::path> unique;
  for (auto& d : dirs) {
    bool seen = false;
    for (const auto& u : unique) seen = seen || u == d;
    if (!seen) unique.push_back(std::move(d));
  }
  return unique;
}

bool is_font_file_name(std::string_view file_name) {
  // Without building a path: the folder walks ask this of every entry they list.
  const auto dot = file_name.rfind('.');
  // A name such as ".ttf" is a hidden file without an extension, hence the test for a dot at 0.
  if (dot == std::string_view::npos || dot == 0 || file_name == "..") return false;
  const std::string_view ext = file_name.substr(dot + 1);
  // All accepted extensions have three letters, so other lengths are dropped before the lower-case
  // copy is made.
  if (ext.size() != 3) return false;
  const std::string lower = base::ascii_lower(ext);
  return lower == "ttf" || lower == "otf" || lower == "ttc" || lower == "otc";
}

std::optional<OpenFontFile> open_font_file(const std::filesystem::path& path, std::uint64_t min_size,
                                           std::uint64_t max_size) {
  // A symbolic link as the last part of the path makes the open fail, and O_NONBLOCK keeps a named
  // pipe from blocking the scan until a writer appears.
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return std::nullopt;
  struct stat st {};
  // The type and size are asked of the open descriptor, not of the path, so they describe the very
  // file that is read afterwards even if the path is replaced in between.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size < min_size || size > max_size) return std::nullopt;
  return OpenFontFile{std::move(fd), size};
}

// All or nothing: gives exactly `count` bytes, or nothing when the file ends early or a read
// fails. pread leaves the descriptor's own position alone, so the order of calls does not matter.
std::optional<std::string> file_read_at(int fd, std::uint64_t offset, std::size_t count) {
  std::string out;
  bool complete = true;
  // The bytes go straight into the string, never cleared first: whole font files are large.
  out.resize_and_overwrite(count, [&](char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
      // A read interrupted by a signal is tried again; 0 means the end of the file and counts as a
      // failure.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        complete = false;
        // The string may keep only bytes that were written, so the count reached is returned even
        // though the result is then thrown away.
        return done;
      }
      done += static_cast<std::size_t>(n);
    }
    return size;
  });
  if (!complete) return std::nullopt;
  return out;
}

std::optional<std::string> read_font_file(const std::filesystem::path& path, std::uint64_t min_size,
                                          std::uint64_t max_size) {
  auto file = open_font_file(path, min_size, max_size);
  if (!file) return std::nullopt;
  // Never more than the size checked above, even if the file grows meanwhile.
  return file_read_at(file->fd.get(), 0, static_cast<std::size_t>(file->size));
}

namespace {

// The face names as font_file_face_names reads them, taking what lies in `head` (the first
// bytes of the file) from there.
std::vector<std::pair<std::string, std::string>> scan_face_names(int fd, std::uint32_t offset, std::string_view head) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // The bytes at [at, at + count): from the head already read when they lie inside it.
  const auto bytes_at = [&](std::uint64_t at, std::size_t count) -> std::optional<std::string> {
    // Compared by subtraction so that nothing can overflow. With a head of 524 bytes, 24 bytes at
    // 500 come from it, while 25 bytes at 500 are read from the file.
    if (at <= head.size() && count <= head.size() - at) return std::string(head.substr(at, count));
    return file_read_at(fd, at, count);
  };
  auto header = bytes_at(offset, 12);
  if (!header) return pairs;
  const std::uint16_t num_tables = read_u16(*header, 4).value_or(0);
  // The count has 16 bits, so the directory takes at most 65535 records of 16 bytes, just under 1
  // MiB.
  auto records = bytes_at(static_cast<std::uint64_t>(offset) + 12, 16u * num_tables);
  if (!records) return pairs;
  bool outlines = false;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> name;
  // A record is tag, checksum, offset and length, 4 bytes each, so the offset is at 8 and the
  // length at 12. The first name table counts if there are several.
  for (std::size_t i = 0; i < num_tables; ++i) {
    const std::uint32_t tag = be32(*records, 16 * i);
    if (tag == make_tag("glyf") || tag == make_tag("CFF ") || tag == make_tag("CFF2") || tag == make_tag("VARC")) {
      outlines = true;
    }
    if (tag == make_tag("name") && !name) name = std::pair{be32(*records, 16 * i + 8), be32(*records, 16 * i + 12)};
  }
  // A face with none of these outline tables stays out of the catalogue. The length comes from the
  // font and is bounded before that many bytes are read.
  if (!outlines || !name || name->second > kMaxNameTableSize) return pairs;
  auto table = bytes_at(name->first, name->second);
  if (!table) return pairs;
  // A font of the name table alone, enough for the name reader.
  std::string font;
  // 28 is the 12-byte header plus one 16-byte record, and therefore also the offset written for
  // the name table below.
  font.reserve(28 + table->size());
  put_u32(font, 0x00010000);
  put_u16(font, 1);
  // The directory's search fields for a single table: range 16, selector 0, shift 0.
  put_u16(font, 16);
  put_u16(font, 0);
  put_u16(font, 0);
  put_u32(font, make_tag("name"));
  put_u32(font, 0);
  put_u32(font, 28);
  put_u32(font, static_cast<std::uint32_t>(table->size()));
  font += *table;
  auto ref = FontRef::parse(font, 0);
  if (!ref) return pairs;
  auto names = font_face_names(*ref);
  if (!names) return pairs;
  // Must come before the next line, which moves the names away and would leave the family empty
  // for this call.
  auto legacy = font_legacy_names(*ref, names->first);
  pairs.push_back(std::move(*names));
  if (legacy) pairs.push_back(std::move(*legacy));
  return pairs;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> font_file_face_names(int fd, std::uint32_t offset) {
  // With an empty head, the reads go to the file itself.
  return scan_face_names(fd, offset, {});
}

std::optional<FontFolderWalk::Folder> FontFolderWalk::next() {
  // Takes the folder added last, so the walk goes deep first. The canonical path is the mark of a
  // visit: a folder reached by two routes is given once, and a loop of folders ends.
  while (!stack_.empty()) {
    Folder current = std::move(stack_.back());
    stack_.pop_back();
    std::error_code ec;
    auto key = std::filesystem::canonical(current.dir, ec);
    // A folder whose canonical path cannot be found is marked by the path as given, and is still
    // handed out.
    if (ec) key = current.dir;
    if (visited_.insert(std::move(key)).second) return current;
  }
  return std::nullopt;
}

namespace {

std::vector<CatalogEntry> scan_folders(const std::vector<std::filesystem::path>& directories) {
  FontFolderWalk walk(directories);
  std::vector<CatalogEntry> catalog;
  std::uint64_t examined = 0;
  bool stopped = false;
  while (!stopped) {
    const auto current = walk.next();
    if (!current) break;
    std::error_code ec;
    std::filesystem::directory_iterator it(current->dir, ec);
    if (ec) continue;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      // Counts entries of every kind over the whole scan, not per folder. On reaching the limit,
      // the entries already catalogued are kept and returned.
      if (++examined > kScanEntryLimit) {
        base::logf(kLogTag, "font scan stopped after {} entries", kScanEntryLimit);
        stopped = true;
        break;
      }
      const std::filesystem::path& entry = it->path();
      // The type the folder listing gave, without a call per entry where the file system gives
      // it; links are neither followed nor read.
      std::error_code sec;
      const bool link = it->is_symlink(sec);
      if (sec || link) continue;
      if (it->is_directory(sec)) {
        walk.below(*current, entry);
        continue;
      }
      // The name is tested before the file is opened, so other files cost no system call for
      // opening.
      if (sec || !is_font_file_name(entry.filename().native())) continue;
      auto file = open_font_file(entry, kMinFontFileSize, kMaxFontFileSize);
      if (!file) continue;
      const int fd = file->fd.get();
      // One read covers the header and, for most fonts, the whole table directory.
      const auto head = file_read_at(fd, 0, static_cast<std::size_t>(std::min<std::uint64_t>(file->size, kScanHeadBytes)));
      if (!head || head->size() < 12) continue;
      std::vector<std::uint32_t> offsets;
      if (head->starts_with("ttcf")) {
        // In a collection the face count is at byte 8 and the offsets follow from byte 12, 4 bytes
        // each. The count is capped before it sets the size of a read.
        const std::uint32_t n = std::min(be32(*head, 8), kMaxCollectionFaces);
        if (auto table = file_read_at(fd, 12, 4u * n)) {
          for (std::uint32_t i = 0; i < n; ++i) offsets.push_back(be32(*table, 4 * i));
        }
      } else {
        offsets.push_back(0);
      }
      // A face may give two entries, its names and its legacy names, both leading to the same
      // file, so that either family name finds it.
      for (auto offset : offsets) {
        for (auto& [family, style] : scan_face_names(fd, offset, *head)) {
          catalog.push_back({std::move(family), std::move(style), entry});
        }
      }
    }
  }
  return catalog;
}

}  // namespace

void font_scan_system(FontDatabase& db) {
  // A process whose font folders are as the last scan saw them reads that scan's catalogue.
  const auto cache = font_catalog_cache_file(db.directories);
  // Taken before the walk and used unchanged for the write, so a folder changed during the walk is
  // not stored under its newer state. Without a cache file or a key, the scan runs and nothing is
  // stored.
  const auto key = cache ? font_folders_key(db.directories) : std::nullopt;
  std::optional<std::vector<CatalogEntry>> cached;
  if (key) cached = font_catalog_cache_read(*cache, *key);
  std::vector<CatalogEntry> catalog;
  if (cached) {
    catalog = std::move(*cached);
  } else {
    catalog = scan_folders(db.directories);
    if (key) font_catalog_cache_write(*cache, *key, catalog);
  }
  // Lower-case family names for lookups that ignore case, built before the lock is taken so that
  // readers wait only for the moves.
  std::unordered_set<std::string> families;
  for (const auto& e : catalog) families.insert(base::ascii_lower(e.family));
  // The catalogue, its family set and the scanned mark change under one lock, so a reader holding
  // it never sees the new catalogue with the old families.
  std::unique_lock lock(db.catalog_lock);
  db.catalog = std::move(catalog);
  db.catalog_families = std::move(families);
  db.scanned = true;
}

}  // namespace quarvelin::fonts
