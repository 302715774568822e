/*
 * Decides where a font catalogue is cached, describes the font folders as a text key, and stores
 * the entries together with that key. The file name depends only on the list of folders, while the
 * key depends on what they contain, so changed contents lead to the same file but fail the
 * comparison on reading. Key and file are built from length-prefixed fields, so names with colons,
 * spaces or newlines need no escaping. Reader and writer share one layout and have to change
 * together. A file that does not fit is a miss, not an error.
 */
#include "slide-editor/fonts/fontdb/catalog_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdlib>
#include <set>

#include "base/fs.h"
#include "slide-editor/fonts/fontdb/scan.h"

namespace quarvelin::fonts {
namespace {

// Raise the number when the layout changes, so that older files are read as misses. The closing
// newline keeps "2" from matching the start of "20".
constexpr std::string_view kMagic = "pelnor font catalogue 2\n";
// A catalogue of a few hundred thousand faces stays far below this.
constexpr std::uint64_t kMaxCacheFileSize = 64ull << 20;

// Keeps unset apart from empty, which matters for PELNOR_FONT_CACHE_DIR: unset falls through to
// the other folders, empty turns the cache off.
std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

void put_field(std::string& out, std::string_view field) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, field.size());
  out.append(digits, r.ptr);
  out.push_back(':');
  out.append(field);
}

// One length-prefixed field ("5:Arial") at `at`, which moves past it.
std::optional<std::string_view> take_field(std::string_view text, std::size_t& at) {
  const std::size_t colon = text.find(':', at);
  if (colon == std::string_view::npos) return std::nullopt;
  std::size_t length = 0;
  const auto r = std::from_chars(text.data() + at, text.data() + colon, length);
  // The digits must reach right up to the colon, so "5x:Arial" is refused. The length is compared
  // with the bytes left after the colon, not added to the position first, so a huge number cannot
  // overflow.
  if (r.ec != std::errc() || r.ptr != text.data() + colon || length > text.size() - colon - 1) return std::nullopt;
  at = colon + 1 + length;
  return text.substr(colon + 1, length);
}

// 64-bit FNV-1a, for the cache file's name only: two sets of folders that meet on one name take
// turns in the file, and the stored key tells them apart.
std::uint64_t cache_name_hash(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

void put_number(std::string& out, long long v) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, r.ptr);
}

}  // namespace

std::optional<std::filesystem::path> font_catalog_cache_file(const std::vector<std::filesystem::path>& directories) {
  std::filesystem::path folder;
  if (auto own = env_text("PELNOR_FONT_CACHE_DIR")) {
    if (own->empty()) return std::nullopt;
    folder = *own;
  } else if (auto xdg = env_text("XDG_CACHE_HOME"); xdg && !xdg->empty()) {
    folder = std::filesystem::path(*xdg) / "pelnor";
  } else if (auto home = env_text("HOME"); home && !home->empty()) {
    folder = std::filesystem::path(*home) / ".cache/pelnor";
  } else {
    return std::nullopt;
  }
  std::string folders;
  // The length prefixes keep different lists apart: "a" and "b" give "1:a1:b", while "ab" gives
  // "2:ab".
  for (const auto& d : directories) put_field(folders, d.native());
  char hex[17];
  const auto r = std::to_chars(hex, hex + 16, cache_name_hash(folders), 16);
  // `to_chars` writes no leading zeros, so the name is padded to 16 digits: a hash of 0xabc gets
  // 13 zeros in front.
  std::string name(static_cast<std::size_t>(16 - (r.ptr - hex)), '0');
  name.append(hex, r.ptr);
  return folder / ("font-catalogue-" + name);
}

std::optional<std::string> font_folders_key(const std::vector<std::filesystem::path>& directories) {
  FontFolderWalk walk(directories);
  std::uint64_t examined = 0;
  std::string key;
  std::string record;
  // A size of 5120 changed at 1000 s and 7 ns becomes "5120.1000.7". The nanoseconds tell apart
  // two writes within one second.
  const auto put_times = [&](const struct stat& st) {
    put_number(record, static_cast<long long>(st.st_size));
    record.push_back('.');
    put_number(record, static_cast<long long>(st.st_mtim.tv_sec));
    record.push_back('.');
    put_number(record, static_cast<long long>(st.st_mtim.tv_nsec));
  };
  while (const auto next = walk.next()) {
    const FontFolderWalk::Folder& current = *next;
    // Names relative to the open folder: one look-up per file, not one per path component.
    DIR* folder = ::opendir(current.dir.c_str());
    // A folder that cannot be opened leaves no trace in the key; once it can be, its record
    // appears and the key changes.
    if (folder == nullptr) continue;
    const int fd = ::dirfd(folder);
    record.clear();
    put_field(record, current.dir.native());
    struct stat st {};
    if (::fstat(fd, &st) == 0) put_times(st);
    record.push_back('\n');
    bool over = false;
    // Entries go in as `readdir` yields them, unsorted. A different order for the same files costs
    // a miss, not a wrong catalogue.
    while (const dirent* entry = ::readdir(folder)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      // Counts entries across all folders and before any filter, so links and files that are not
      // fonts use up the limit too.
      if (++examined > kScanEntryLimit) {
        over = true;
        break;
      }
      unsigned char type = entry->d_type;
      bool stated = false;
      // Some file systems do not report the type here, so it has to be looked up, without
      // following links.
      if (type == DT_UNKNOWN) {
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        stated = true;
        type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
      }
      if (type == DT_LNK) continue;
      if (type == DT_DIR) {
        // A subfolder adds nothing to this record; its contents get one of their own if the walk
        // returns it.
        walk.below(current, current.dir / name);
        continue;
      }
      if (!is_font_file_name(name)) continue;
      // A file rewritten in place leaves its folder's time alone: its own size and time count.
      put_field(record, name);
      if (stated || ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        record.push_back(' ');
        put_times(st);
      }
    }
    ::closedir(folder);
    // A key cut off at the limit would be the same for contents that differ only beyond it, so
    // none is given.
    if (over) return std::nullopt;
    record.push_back('\n');
    key += record;
  }
  return key;
}

std::optional<std::vector<CatalogEntry>> font_catalog_cache_read(const std::filesystem::path& file,
                                                                 std::string_view key) {
  const auto bytes = base::read_file_bounded(file, kMaxCacheFileSize);
  if (!bytes) return std::nullopt;
  const std::string_view text = *bytes;
  if (!text.starts_with(kMagic)) return std::nullopt;
  std::size_t at = kMagic.size();
  const auto stored = take_field(text, at);
  // The whole key is compared, so two folder sets whose hashes collide cannot read each other's
  // entries.
  if (!stored || *stored != key || at >= text.size() || text[at] != '\n') return std::nullopt;
  ++at;
  std::vector<CatalogEntry> entries;
  while (at < text.size()) {
    const auto family = take_field(text, at);
    // Once a field fails, the later ones are not tried, so testing `path` alone covers all three.
    const auto style = family ? take_field(text, at) : std::nullopt;
    const auto path = style ? take_field(text, at) : std::nullopt;
    // One damaged entry discards the whole file, so a partial catalogue is not returned. A file
    // with no entries is valid and gives an empty list.
    if (!path || at >= text.size() || text[at] != '\n') return std::nullopt;
    ++at;
    // The fields are views into `bytes`, which ends with this function, so they are copied out.
    entries.push_back({std::string(*family), std::string(*style), std::filesystem::path(std::string(*path))});
  }
  return entries;
}

bool font_catalog_cache_write(const std::filesystem::path& file, std::string_view key,
                              const std::vector<CatalogEntry>& entries) {
  std::string out(kMagic);
  put_field(out, key);
  out.push_back('\n');
  for (const auto& e : entries) {
    put_field(out, e.family);
    put_field(out, e.style);
    put_field(out, e.path.native());
    out.push_back('\n');
  }
  // Only the cache's own folder is made: a home that does not exist stays so.
  std::error_code ec;
  std::filesystem::create_directory(file.parent_path(), ec);
  // If the folder could not be made, this write fails and returns false, so `ec` needs no check of
  // its own.
  return base::write_file_atomic(file, out).has_value();
}

}  // namespace quarvelin::fonts
