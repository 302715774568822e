#include "slide-editor/fonts/fontdb/fallback.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

#include "base/text.h"
#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/family.h"
#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/fontdb/register.h"
#include "slide-editor/fonts/fontdb/resolve.h"
#include "slide-editor/fonts/fontdb/scan.h"
#include "slide-editor/fonts/fontdb/scripts.h"

namespace quarvelin::fonts {
namespace {

constexpr std::uint64_t kColorScanLimit = 67'108'864;
constexpr std::uint64_t kMonoScanLimit = 41'943'040;
constexpr std::uint32_t kNoFace = 0xFFFFFFFF;
// Clusters of more characters than this are chosen for each time, not remembered.
constexpr std::size_t kRememberedClusterLength = 32;

struct Range {
  char32_t first;
  char32_t last;
};

constexpr Range kDefaultEmoji[] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A},
    {0x1F22F, 0x1F22F}, {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF}};
constexpr Range kEmojiCapable[] = {
    {0x2190, 0x21FF}, {0x2300, 0x23FF}, {0x2600, 0x27BF}, {0x2B00, 0x2BFF}, {0x1F000, 0x1FAFF}};

template <std::size_t N>
bool in_ranges(const Range (&ranges)[N], char32_t c) {
  for (const auto& r : ranges) {
    if (c >= r.first && c <= r.last) return true;
  }
  return false;
}

bool contains(std::span<const char32_t> cluster, char32_t c) {
  return std::find(cluster.begin(), cluster.end(), c) != cluster.end();
}

std::optional<char32_t> first_char(std::span<const char32_t> cluster) {
  for (char32_t c : cluster) {
    if (!is_ignorable(c)) return c;
  }
  return std::nullopt;
}

// Controls, the space and White_Space: never loaded for.
bool never_loaded_for(char32_t c) {
  return c <= 0x20 || (c >= 0x7F && c <= 0x9F) || base::is_white_space(c);
}

std::int64_t weight_distance(const FontFace& f) {
  return static_cast<std::int64_t>(std::fabs(static_cast<double>(f.weight) - 400.0));
}

struct ScriptFamilies {
  const char* script;
  std::vector<std::string_view> families;
};

const std::vector<ScriptFamilies>& script_families() {
  static const std::vector<ScriptFamilies> table = {
      {"Arab", {"Noto Naskh Arabic", "Noto Sans Arabic", "Geeza Pro", "SF Arabic", "DejaVu Sans"}},
      {"Hebr", {"Noto Sans Hebrew", "Arial Hebrew", "SF Hebrew", "DejaVu Sans"}},
      {"Thai", {"Noto Sans Thai", "Thonburi"}},
      {"Deva", {"Noto Sans Devanagari", "Kohinoor Devanagari", "Devanagari Sangam MN"}},
  };
  return table;
}

// Whether a catalogue entry names the family (ASCII case ignored); runs the scan first.
bool in_catalog(FontDatabase& db, std::string_view family) {
  font_catalog_ensure(db);
  std::shared_lock lock(db.catalog_lock);
  return db.catalog_families.contains(base::ascii_lower(family));
}

bool loaded_face_maps(const FontDatabase& db, char32_t c) {
  std::shared_lock lock(db.faces_lock);
  for (const auto& f : db.faces) {
    if (font_face_has_char(*f, c)) return true;
  }
  return false;
}

enum class TableTest { kColor, kMono, kAny };

bool passes_table_test(TableTest test, bool color) {
  return test == TableTest::kAny || (test == TableTest::kColor) == color;
}

// Whether face `index` of the bytes passes the table test and maps the character.
bool face_matches(std::string_view bytes, std::uint32_t index, TableTest test, char32_t c) {
  auto font = FontRef::parse(bytes, index);
  if (!font) return false;
  if (!passes_table_test(test, has_color_tables(*font))) return false;
  hb_blob_t* blob =
      hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, index);
  hb_blob_destroy(blob);
  hb_font_t* hb_font = hb_font_create(face);
  hb_codepoint_t glyph = 0;
  const bool maps = hb_font_get_nominal_glyph(hb_font, c, &glyph) && glyph != 0;
  hb_font_destroy(hb_font);
  hb_face_destroy(face);
  return maps;
}

// Whether the face's character map has a symbol subtable (platform 3, encoding 0).
bool has_symbol_cmap(const FontRef& font) {
  const auto cmap = font.table(make_tag("cmap"));
  if (!cmap) return false;
  const std::uint16_t count = read_u16(*cmap, 2).value_or(0);
  for (std::size_t i = 0; i < count; ++i) {
    const auto platform = read_u16(*cmap, 4 + 8 * i), encoding = read_u16(*cmap, 6 + 8 * i);
    if (!platform || !encoding) break;
    if (*platform == 3 && *encoding == 0) return true;
  }
  return false;
}

// What every face of the bytes that parses maps.
FileCoverage coverage_of_bytes(std::string_view bytes) {
  FileCoverage out;
  const std::uint32_t count = font_face_count(bytes);
  hb_blob_t* blob =
      hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_set_t* set = hb_set_create();
  for (std::uint32_t index = 0; index < count; ++index) {
    auto font = FontRef::parse(bytes, index);
    if (!font) continue;
    FileCoverage::Face face;
    face.color = has_color_tables(*font);
    face.symbol = has_symbol_cmap(*font);
    hb_face_t* hb_face = hb_face_create(blob, index);
    hb_set_clear(set);
    hb_face_collect_unicodes(hb_face, set);
    hb_face_destroy(hb_face);
    hb_codepoint_t first = HB_SET_VALUE_INVALID, last = HB_SET_VALUE_INVALID;
    while (hb_set_next_range(set, &first, &last)) {
      face.ranges.emplace_back(first, last);
    }
    out.faces.push_back(std::move(face));
  }
  hb_set_destroy(set);
  hb_blob_destroy(blob);
  return out;
}

void put_be(std::string& out, std::uint32_t v, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// What the faces of a font file of at most `limit` bytes map, as coverage_of_bytes gives it
// for the whole file, read from the table directories and the cmap and maxp tables alone: per
// face, a font of its directory whose other tables are left empty. Nothing when the file
// cannot be opened as a font file of that size.
std::optional<FileCoverage> read_file_coverage(const std::filesystem::path& path, std::uint64_t limit) {
  auto file = open_font_file(path, 0, limit);
  if (!file) return std::nullopt;
  const int fd = file->fd.get();
  const std::uint64_t size = file->size;
  FileCoverage out;
  auto header = size >= 12 ? file_read_at(fd, 0, 12) : std::nullopt;
  if (!header) return out;
  std::vector<std::uint32_t> offsets{0};
  if (header->starts_with("ttcf")) {
    const std::uint64_t count = std::min<std::uint64_t>({read_u32(*header, 8).value_or(0), (size - 12) / 4, kMaxCollectionFaces});
    auto table = file_read_at(fd, 12, static_cast<std::size_t>(4 * count));
    if (!table) return out;
    offsets.clear();
    for (std::size_t i = 0; i < count; ++i) offsets.push_back(read_u32(*table, 4 * i).value_or(0));
  }
  for (const std::uint32_t offset : offsets) {
    auto dir = std::uint64_t{offset} + 12 <= size ? file_read_at(fd, offset, 12) : std::nullopt;
    if (!dir) continue;
    const std::uint16_t tables = read_u16(*dir, 4).value_or(0);
    auto records = std::uint64_t{offset} + 12 + 16ull * tables <= size ? file_read_at(fd, offset + 12ull, 16u * tables)
                                                                       : std::nullopt;
    if (!records) continue;
    std::string font = dir->substr(0, 12), data;
    bool fits = true;
    for (std::size_t i = 0; i < tables && fits; ++i) {
      const std::uint32_t tag = read_u32(*records, 16 * i).value_or(0), at = read_u32(*records, 16 * i + 8).value_or(0),
                          length = read_u32(*records, 16 * i + 12).value_or(0);
      fits = std::uint64_t{at} + length <= size;
      std::optional<std::string> bytes;
      if (fits && (tag == make_tag("cmap") || tag == make_tag("maxp"))) {
        bytes = file_read_at(fd, at, length);
        if (!bytes) fits = false;
      }
      put_be(font, tag, 4);
      put_be(font, 0, 4);
      put_be(font, bytes ? static_cast<std::uint32_t>(data.size()) : 0, 4);  // made absolute below
      put_be(font, bytes ? length : 0, 4);
      if (bytes) data += *bytes;
    }
    if (!fits) continue;
    const std::uint32_t base = static_cast<std::uint32_t>(font.size());
    for (std::size_t i = 0; i < tables; ++i) {
      const std::size_t record = 12 + 16 * i;
      if (read_u32(font, record + 12).value_or(0) == 0) continue;
      std::string moved;
      put_be(moved, read_u32(font, record + 8).value_or(0) + base, 4);
      font.replace(record + 8, 4, moved);
    }
    font += data;
    for (auto& face : coverage_of_bytes(font).faces) out.faces.push_back(std::move(face));
  }
  return out;
}

// Notes the file's coverage when no scan has yet; false when the file is no font file of at
// most `limit` bytes.
bool note_file_coverage(FontDatabase& db, const std::filesystem::path& path, std::uint64_t limit) {
  {
    std::lock_guard lock(db.coverage_lock);
    if (db.file_coverage.contains(path)) return true;
  }
  auto coverage = read_file_coverage(path, limit);
  if (!coverage) return false;
  std::lock_guard lock(db.coverage_lock);
  db.file_coverage.try_emplace(path, std::move(*coverage));
  return true;
}

// Whether a face of the file may pass the table test and map every character of the cluster
// that needs a glyph: always while the file's coverage is not known.
bool file_may_cover(FontDatabase& db, const std::filesystem::path& path, TableTest test,
                    std::span<const char32_t> cluster) {
  std::lock_guard lock(db.coverage_lock);
  const auto it = db.file_coverage.find(path);
  if (it == db.file_coverage.end()) return true;
  for (const auto& face : it->second.faces) {
    if (!passes_table_test(test, face.color)) continue;
    if (face.symbol) return true;
    const bool covers = std::all_of(cluster.begin(), cluster.end(), [&](char32_t c) {
      const auto range = std::lower_bound(face.ranges.begin(), face.ranges.end(), c,
                                          [](const auto& r, char32_t v) { return r.second < v; });
      return range != face.ranges.end() && range->first <= c;
    });
    if (covers) return true;
  }
  return false;
}

// Whether a face of the file may pass the table test and map the character.
bool file_may_match(FontDatabase& db, const std::filesystem::path& path, TableTest test, char32_t c) {
  return file_may_cover(db, path, test, std::span<const char32_t>(&c, 1));
}

// The catalogue's files in path order, with the families each holds (counted as a walk).
struct CatalogFiles {
  std::vector<std::filesystem::path> paths;
  std::unordered_map<std::string, std::vector<std::string>> families_of;  // path -> its families
};
CatalogFiles catalog_files(FontDatabase& db) {
  CatalogFiles out;
  {
    std::shared_lock lock(db.catalog_lock);
    for (const auto& e : db.catalog) {
      auto& families = out.families_of[e.path.string()];
      if (families.empty()) out.paths.push_back(e.path);
      if (std::find(families.begin(), families.end(), e.family) == families.end()) families.push_back(e.family);
    }
  }
  db.note_catalog_walk();
  std::sort(out.paths.begin(), out.paths.end());
  return out;
}

// Loads a catalogue family whole once (the load lock keeps two threads from reading it twice).
// A family of which some face is loaded already, by a scan that registered one of its files,
// has its other files read too: the family's faces are then those a fresh database loads.
void ensure_family_loaded(FontDatabase& db, std::string_view family) {
  if (font_family_whole(db, family)) return;
  std::lock_guard load(db.load_lock);
  font_family_load(db, family);
}

// A character that no catalogue file may map (bounded like the other remembered searches).
void remember_fallback_miss(FontDatabase& db, char32_t c) {
  std::lock_guard lock(db.misses_lock);
  if (db.fallback_misses.size() >= kFallbackMissLimit) db.fallback_misses.clear();
  db.fallback_misses.insert(c);
}

// With the load lock held, reads the catalogue files in path order until one of them maps the
// character and a loaded face then maps it; each such file's families are loaded whole, the file
// in its place among theirs, so that the faces are those a fresh database would hold, not the
// one file this character happened to be found in. A file whose faces are already registered
// (loaded with their family) answers as well. Remembers a miss when no file matched.
bool load_catalog_file_for_char(FontDatabase& db, char32_t c) {
  auto [paths, families_of] = catalog_files(db);
  bool matched = false;
  for (const auto& path : paths) {
    if (!note_file_coverage(db, path, kMonoScanLimit) || !file_may_match(db, path, TableTest::kAny, c)) continue;
    auto bytes = read_font_file(path, 0, kMonoScanLimit);
    if (!bytes) continue;
    db.note_file_read(path);
    bool file_matches = false;
    for (const auto& d : font_faces_in_data(*bytes)) {
      if (face_matches(*bytes, d.index, TableTest::kAny, c)) {
        file_matches = true;
        break;
      }
    }
    if (!file_matches) continue;
    matched = true;
    for (const auto& family : families_of[path.string()]) font_family_load(db, family, path, bytes);
    if (bytes) {
      std::vector<std::string> one;
      one.push_back(std::move(*bytes));
      font_register_data(db, std::move(one));
      font_note_file_registered(db, path);
    }
    if (loaded_face_maps(db, c)) return true;
  }
  if (!matched) remember_fallback_miss(db, c);
  return false;
}

// The loaded face of `family` that maps the character, upright and nearest the regular weight
// first; never `excluded`.
std::optional<FaceHandle> family_face_with_char(const FontDatabase& db, std::string_view family, char32_t c,
                                                std::uint32_t excluded) {
  std::shared_lock lock(db.faces_lock);
  const FaceHandle* best = nullptr;
  for (const auto& f : db.faces) {
    if (f->id == excluded || !base::equals_ignore_ascii_case(f->family, family) || !font_face_has_char(*f, c)) continue;
    if (!best || std::pair{f->italic, weight_distance(*f)} < std::pair{(*best)->italic, weight_distance(**best)}) best = &f;
  }
  return best ? std::optional<FaceHandle>(*best) : std::nullopt;
}

// A miss is remembered under the character and the face left aside when that face maps the
// character (another left-aside face could then be the answer), else under the character
// alone: the same search gives nothing again whichever face it leaves aside, since the
// families it looked in were loaded by the first search.
std::uint64_t scan_miss_key(char32_t c, std::uint32_t face) { return std::uint64_t{face} << 32 | c; }

bool face_maps(const FontDatabase& db, std::uint32_t id, char32_t c) {
  if (id == kNoFace) return false;
  std::shared_lock lock(db.faces_lock);
  for (const auto& f : db.faces) {
    if (f->id == id) return font_face_has_char(*f, c);
  }
  return false;
}

// The face that draws a character the run's own faces lack, chosen from the installed fonts
// alone, never from the faces that earlier text happened to load: the first fallback family
// that maps it, else the first catalogue file in path order that does (its whole family
// loaded). The same character thus takes the same face whatever was drawn before. A miss is
// searched for once (bounded, see FontDatabase::fallback_scan_misses).
std::optional<FaceHandle> fallback_face_for_char(FontDatabase& db, char32_t c, std::uint32_t excluded) {
  if (never_loaded_for(c)) return std::nullopt;
  font_catalog_ensure(db);
  {
    std::lock_guard lock(db.misses_lock);
    if (db.fallback_scan_misses.contains(scan_miss_key(c, kNoFace)) ||
        (excluded != kNoFace && db.fallback_scan_misses.contains(scan_miss_key(c, excluded)))) {
      return std::nullopt;
    }
  }
  for (auto name : font_fallback_families()) {
    if (!in_catalog(db, name)) continue;
    ensure_family_loaded(db, name);
    if (auto face = family_face_with_char(db, name, c, excluded)) return face;
  }
  {
    std::lock_guard lock(db.misses_lock);
    if (db.fallback_misses.contains(c)) return std::nullopt;
    if (const auto it = db.fallback_char_families.find(c); it != db.fallback_char_families.end()) {
      if (auto face = family_face_with_char(db, it->second, c, excluded)) return face;
    }
  }
  auto [paths, families_of] = catalog_files(db);
  bool any = false;
  for (const auto& path : paths) {
    if (!note_file_coverage(db, path, kMonoScanLimit) || !file_may_match(db, path, TableTest::kAny, c)) continue;
    any = true;
    for (const auto& family : families_of[path.string()]) {
      ensure_family_loaded(db, family);
      if (auto face = family_face_with_char(db, family, c, excluded)) {
        std::lock_guard lock(db.misses_lock);
        if (db.fallback_char_families.size() >= kFallbackMissLimit) db.fallback_char_families.clear();
        db.fallback_char_families.try_emplace(c, family);
        return face;
      }
    }
  }
  if (!any) {
    remember_fallback_miss(db, c);
    return std::nullopt;
  }
  const std::uint64_t key = scan_miss_key(c, face_maps(db, excluded, c) ? excluded : kNoFace);
  std::lock_guard lock(db.misses_lock);
  if (db.fallback_scan_misses.size() >= kFallbackMissLimit) db.fallback_scan_misses.clear();
  db.fallback_scan_misses.insert(key);
  return std::nullopt;
}

// The searches that choose a face for a whole cluster from the catalogue.
enum class ClusterSearch : char32_t {
  kColor = U'c',         // a colour face for an emoji cluster
  kMono = U'm',          // a face without colour glyphs (text presentation)
  kCovering = U'v',      // any face, for a cluster of a script
  kWholeCluster = U'w',  // a face without colour glyphs, when no single character answered
};

bool passes_face_test(TableTest test, const FontFace& f) {
  return test == TableTest::kAny || (test == TableTest::kColor) == font_face_has_color_glyphs(f);
}

// The loaded face of `family` that passes the test and covers the cluster, upright and nearest
// the regular weight first, the face loaded first among equals.
std::optional<FaceHandle> family_face_covering(const FontDatabase& db, std::string_view family, TableTest test,
                                               std::span<const char32_t> cluster) {
  std::shared_lock lock(db.faces_lock);
  const FaceHandle* best = nullptr;
  for (const auto& f : db.faces) {
    if (!base::equals_ignore_ascii_case(f->family, family) || !cluster_covered_by(*f, cluster) ||
        !passes_face_test(test, *f)) {
      continue;
    }
    if (!best || std::pair{f->italic, weight_distance(*f)} < std::pair{(*best)->italic, weight_distance(**best)}) best = &f;
  }
  return best ? std::optional<FaceHandle>(*best) : std::nullopt;
}

bool names_symbols(std::string_view family) { return family.find("Symbol") != std::string_view::npos; }

// The face a search gives for the cluster (its characters that need a glyph), chosen from the
// installed fonts alone, so that earlier text, by loading one of two families that both cover
// it, never decides: the first family, in the search's order, whose whole set of faces holds
// one that passes the search's table test and covers the cluster. The order: for the search
// without colour glyphs, the families named for symbols (those of the fallback list, then the
// catalogue's in path order), as the fallback rank puts them first; then, but for colour, the
// fallback families in list order; then the families of the catalogue files in path order.
std::optional<FaceHandle> choose_for_cluster(FontDatabase& db, ClusterSearch search, std::span<const char32_t> glyphs) {
  const TableTest test = search == ClusterSearch::kColor      ? TableTest::kColor
                         : search == ClusterSearch::kCovering ? TableTest::kAny
                                                              : TableTest::kMono;
  const std::uint64_t limit = search == ClusterSearch::kColor ? kColorScanLimit : kMonoScanLimit;
  std::vector<std::string_view> listed;
  if (search == ClusterSearch::kMono) {
    for (auto name : font_fallback_families()) {
      if (names_symbols(name)) listed.push_back(name);
    }
  }
  if (search != ClusterSearch::kColor) {
    for (auto name : font_fallback_families()) {
      if (search != ClusterSearch::kMono || !names_symbols(name)) listed.push_back(name);
    }
  }
  for (auto name : listed) {
    if (!in_catalog(db, name)) continue;
    ensure_family_loaded(db, name);
    if (auto face = family_face_covering(db, name, test, glyphs)) return face;
  }
  auto [paths, families_of] = catalog_files(db);
  const int passes = search == ClusterSearch::kMono ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const bool symbols_only = pass + 1 < passes;
    for (const auto& path : paths) {
      const auto& families = families_of[path.string()];
      if (symbols_only && std::none_of(families.begin(), families.end(), [](const auto& f) { return names_symbols(f); })) {
        continue;
      }
      if (!note_file_coverage(db, path, limit) || !file_may_cover(db, path, test, glyphs)) continue;
      for (const auto& family : families) {
        if (symbols_only && !names_symbols(family)) continue;
        ensure_family_loaded(db, family);
        if (auto face = family_face_covering(db, family, test, glyphs)) return face;
      }
    }
  }
  return std::nullopt;
}

// choose_for_cluster, remembered per search and cluster.
std::optional<FaceHandle> chosen_for_cluster(FontDatabase& db, ClusterSearch search,
                                             std::span<const char32_t> cluster) {
  std::u32string key(1, static_cast<char32_t>(search));
  for (char32_t c : cluster) {
    if (!is_ignorable(c)) key.push_back(c);
  }
  if (key.size() == 1) return std::nullopt;
  {
    std::lock_guard lock(db.choices_lock);
    if (const auto it = db.cluster_choices.find(key); it != db.cluster_choices.end()) return it->second;
  }
  font_catalog_ensure(db);
  auto face = choose_for_cluster(db, search, std::u32string_view(key).substr(1));
  if (key.size() > kRememberedClusterLength) return face;  // a run of marks is not kept
  std::lock_guard lock(db.choices_lock);
  if (db.cluster_choices.size() >= kFallbackMissLimit) db.cluster_choices.clear();
  return db.cluster_choices.try_emplace(std::move(key), face).first->second;
}

template <class Key>
std::optional<FaceHandle> first_sorted(const FontDatabase& db, auto keep, Key key) {
  std::shared_lock lock(db.faces_lock);
  std::vector<const FaceHandle*> candidates;
  for (const auto& f : db.faces) {
    if (keep(*f)) candidates.push_back(&f);
  }
  if (candidates.empty()) return std::nullopt;
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const FaceHandle* a, const FaceHandle* b) { return key(**a) < key(**b); });
  return *candidates.front();
}

}  // namespace

bool is_ignorable(char32_t c) {
  return base::is_white_space(c) || c <= 0x1F || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || (c >= 0xFE00 && c <= 0xFE0F) ||
         c == 0xFEFF || (c >= 0xE0100 && c <= 0xE01EF);
}

const std::vector<std::string_view>& font_fallback_families() {
  static const std::vector<std::string_view> families = {
      "Helvetica Neue",   "Arial",           "Segoe UI",          "Noto Sans",
      "DejaVu Sans",      "PingFang SC",     "Hiragino Sans",     "Hiragino Kaku Gothic ProN",
      "Apple SD Gothic Neo", "Heiti SC",     "STHeiti",           "Microsoft YaHei",
      "Yu Gothic",        "Malgun Gothic",   "Noto Sans CJK SC",  "Noto Sans CJK JP",
      "Arial Unicode MS", "Apple Symbols",   "Segoe UI Symbol",   "Noto Sans Symbols",
      "Noto Sans Symbols2", "Noto Emoji",    "Segoe UI Emoji",    "Apple Color Emoji",
      "Noto Color Emoji"};
  return families;
}

FaceHandle font_first_or_default(std::span<const FaceHandle> current, FontDatabase& db, std::string_view style) {
  return current.empty() ? font_query_with_defaults(db, "Inter", style) : current.front();
}

bool cluster_covered_by(const FontFace& face, std::span<const char32_t> cluster) {
  for (char32_t c : cluster) {
    if (!is_ignorable(c) && !font_face_has_char(face, c)) return false;
  }
  return true;
}

bool cluster_wants_emoji(std::span<const char32_t> cluster) {
  if (contains(cluster, 0xFE0E) || contains(cluster, 0x20E3)) return false;
  for (char32_t c : cluster) {
    if (in_ranges(kDefaultEmoji, c)) return true;
  }
  const bool capable = std::any_of(cluster.begin(), cluster.end(), [](char32_t c) { return in_ranges(kEmojiCapable, c); });
  if (contains(cluster, 0xFE0F) && capable) return true;
  if (contains(cluster, 0x200D) && capable) return true;
  return false;
}

std::tuple<std::uint32_t, bool, std::int64_t> font_fallback_rank(const FontFace& face) {
  std::uint32_t rank = 1000;
  if (face.family.find("Symbol") != std::string::npos) {
    rank = 0;
  } else {
    const auto& families = font_fallback_families();
    for (std::size_t i = 0; i < families.size(); ++i) {
      if (base::equals_ignore_ascii_case(face.family, families[i])) {
        rank = static_cast<std::uint32_t>(i + 1);
        break;
      }
    }
  }
  return {rank, face.italic, weight_distance(face)};
}

std::optional<FaceHandle> font_find_loaded_covering(const FontDatabase& db, std::span<const char32_t> cluster) {
  return first_sorted(
      db, [&](const FontFace& f) { return cluster_covered_by(f, cluster); },
      [](const FontFace& f) { return std::pair{f.italic, weight_distance(f)}; });
}

std::optional<FaceHandle> font_find_loaded_color(const FontDatabase& db, std::span<const char32_t> cluster) {
  return first_sorted(
      db, [&](const FontFace& f) { return cluster_covered_by(f, cluster) && font_face_has_color_glyphs(f); },
      [](const FontFace& f) { return std::pair{f.italic, weight_distance(f)}; });
}

std::optional<FaceHandle> font_find_loaded_mono(const FontDatabase& db, std::span<const char32_t> cluster) {
  return first_sorted(
      db, [&](const FontFace& f) { return !font_face_has_color_glyphs(f) && cluster_covered_by(f, cluster); },
      [](const FontFace& f) { return font_fallback_rank(f); });
}

std::optional<FaceHandle> font_find_loaded_with_char(const FontDatabase& db, char32_t c, std::uint32_t excluded_id) {
  std::shared_lock lock(db.faces_lock);
  std::vector<const FaceHandle*> candidates;
  for (const auto& f : db.faces) {
    if (f->id != excluded_id) candidates.push_back(&f);
  }
  auto key = [](const FontFace& f) {
    return std::tuple{!base::equals_ignore_ascii_case(f.family, "Inter"), f.italic, weight_distance(f)};
  };
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const FaceHandle* a, const FaceHandle* b) { return key(**a) < key(**b); });
  for (const auto* f : candidates) {
    if (font_face_has_char(**f, c)) return *f;
  }
  return std::nullopt;
}

bool font_load_for_char(FontDatabase& db, char32_t c) {
  if (never_loaded_for(c)) return false;
  const std::size_t before = db.face_count();
  {
    std::lock_guard lock(db.misses_lock);
    if (db.fallback_misses.contains(c)) return false;
  }
  font_catalog_ensure(db);
  std::lock_guard load(db.load_lock);
  if (db.face_count() != before && loaded_face_maps(db, c)) return true;
  {
    std::lock_guard lock(db.misses_lock);
    if (db.fallback_misses.contains(c)) return false;
  }
  for (auto name : font_fallback_families()) {
    if (!font_family_whole(db, name) && in_catalog(db, name)) font_family_load(db, name);
    if (loaded_face_maps(db, c)) return true;
  }
  return load_catalog_file_for_char(db, c);
}

std::optional<FaceHandle> font_fallback_mono(FontDatabase& db, char32_t c, std::span<const char32_t> cluster) {
  if (never_loaded_for(c)) return std::nullopt;
  return chosen_for_cluster(db, ClusterSearch::kMono, cluster);
}

FaceHandle font_fallback_for_text(FontDatabase& db, std::span<const char32_t> cluster,
                                  std::span<const FaceHandle> current, std::string_view style) {
  const auto first = first_char(cluster);
  const bool wants_emoji = cluster_wants_emoji(cluster);
  if (wants_emoji) {
    for (const auto& f : current) {
      if (font_face_has_color_glyphs(*f) && cluster_covered_by(*f, cluster)) return f;
    }
    if (first) {
      if (auto face = chosen_for_cluster(db, ClusterSearch::kColor, cluster)) return *face;
    }
  }
  for (const auto& f : current) {
    if (cluster_covered_by(*f, cluster)) return f;
  }
  if ((contains(cluster, 0xFE0E) || contains(cluster, 0x20E3)) && first) {
    if (auto face = font_fallback_mono(db, *first, cluster)) return *face;
  }
  if (!first) return font_first_or_default(current, db, style);
  const char32_t c = *first;

  std::optional<ScriptTag> script;
  for (char32_t ch : cluster) {
    if ((script = char_script(ch))) break;
  }
  if (script) {
    for (const auto& row : script_families()) {
      if (make_tag(row.script) != *script) continue;
      for (auto family : row.families) {
        if (!font_family_known(db, family)) continue;
        FaceHandle f = font_query_with_defaults(db, family, style);
        if (base::equals_ignore_ascii_case(f->family, family) && cluster_covered_by(*f, cluster)) return f;
      }
      if (auto face = chosen_for_cluster(db, ClusterSearch::kCovering, cluster)) return *face;
      break;
    }
  }

  const std::uint32_t excluded = current.empty() ? kNoFace : current.front()->id;
  auto v = fallback_face_for_char(db, c, excluded);
  std::optional<FaceHandle> r;
  if (v) {
    const bool current_has_c =
        std::any_of(current.begin(), current.end(), [&](const FaceHandle& f) { return font_face_has_char(*f, c); });
    if (cluster_covered_by(**v, cluster) || !current_has_c) r = v;
  }
  // Without V, no catalogue face maps c but perhaps the run's first face, which lacks the
  // cluster: no face covers it.
  if (!r && v) r = chosen_for_cluster(db, ClusterSearch::kWholeCluster, cluster);
  if (!r) r = font_first_or_default(current, db, style);
  if (font_face_has_color_glyphs(**r) && !wants_emoji) {
    if (auto face = font_fallback_mono(db, c, cluster)) return *face;
  }
  return *r;
}

}  // namespace quarvelin::fonts
