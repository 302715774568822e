#pragma once
// The process-wide font database: every loaded face, the catalogue of installed font files,
// the shared glyph outline cache, and the state of family loading and fallback search.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "slide-editor/fonts/fontdb/face.h"

namespace quarvelin::fonts {

// A glyph outline in font units with y pointing down.
struct PathPoint {
  double x = 0;
  double y = 0;
  bool operator==(const PathPoint&) const = default;
};
struct PathElement {
  enum class Kind { kMoveTo, kLineTo, kQuadTo, kCubicTo, kClose };
  Kind kind = Kind::kClose;
  PathPoint p[3];  // move/line: p[0]; quad: control p[0], end p[1]; cubic: p[0], p[1], end p[2]
  bool operator==(const PathElement&) const = default;
};
using GlyphPath = std::vector<PathElement>;
using GlyphPathHandle = std::shared_ptr<const GlyphPath>;

// One entry of the system font catalogue: a (family, style) name pair of a face in a file.
struct CatalogEntry {
  std::string family;
  std::string style;
  std::filesystem::path path;
};

// What the faces of a catalogue file map, noted when a fallback scan first reads the file, so
// that later scans read only the files that may hold the character they look for.
struct FileCoverage {
  struct Face {
    bool color = false;  // has a colour table
    // Has a symbol character map, which the shaper also reaches from characters it does not
    // list (U+0020..00FF for U+F020..F0FF): it may map any character.
    bool symbol = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;  // mapped code points, ascending
  };
  std::vector<Face> faces;  // the faces that parse
};

// Limits shared by the scan, family loading and fallback scans.
inline constexpr std::uint64_t kMinFontFileSize = 13;
inline constexpr std::uint64_t kMaxFontFileSize = 536'870'912;
inline constexpr std::size_t kOutlineCacheLimit = 50'000;
inline constexpr std::size_t kFallbackMissLimit = 4096;

struct FontDatabase {
  explicit FontDatabase(std::vector<std::filesystem::path> dirs) : directories(std::move(dirs)) {}
  FontDatabase(const FontDatabase&) = delete;
  FontDatabase& operator=(const FontDatabase&) = delete;

  const std::vector<std::filesystem::path> directories;

  mutable std::shared_mutex faces_lock;
  std::vector<FaceHandle> faces;  // load order; never shrinks

  std::mutex outline_lock;
  std::unordered_map<std::uint64_t, GlyphPathHandle> outline_cache;  // key: face id << 32 | glyph

  mutable std::shared_mutex catalog_lock;
  std::vector<CatalogEntry> catalog;
  std::unordered_set<std::string> catalog_families;  // ASCII-lower-cased families of `catalog`

  std::mutex requested_lock;
  std::unordered_set<std::string> requested_families;

  // Characters that no catalogue file may map, and the catalogue family that a character without
  // a fallback family of its own was found in: each at most kFallbackMissLimit, then forgotten
  // all at once (a text of many distinct characters searches again, and finds the same).
  std::mutex misses_lock;
  std::unordered_set<char32_t> fallback_misses;
  std::unordered_map<char32_t, std::string> fallback_char_families;
  // Characters for which no face was found although catalogue files looked as if they might
  // map them (a symbol character map may map anything): key character | face << 32, the face
  // being the one the search left aside when that face maps the character itself, else none
  // (0xFFFFFFFF). At most kFallbackMissLimit, then forgotten all at once.
  std::unordered_set<std::uint64_t> fallback_scan_misses;

  // The faces chosen from the catalogue for whole clusters (a colour face, a face without
  // colour glyphs, one covering a script's cluster, one covering a cluster no single-character
  // search answered), or nothing: key the search's letter, then the cluster's characters that
  // need a glyph. At most kFallbackMissLimit, then forgotten all at once (the choices depend on
  // the catalogue alone, so they are made again the same).
  std::mutex choices_lock;
  std::unordered_map<std::u32string, std::optional<FaceHandle>> cluster_choices;

  std::mutex coverage_lock;
  std::map<std::filesystem::path, FileCoverage> file_coverage;

  // Whole families. A face of a family may be loaded before the family is (a fallback scan
  // registers the one file that maps a character), so loading a family whole is kept apart:
  // the ASCII-lower-cased names whose every catalogue file has been offered for registration,
  // and the catalogue files whose faces have been (a family load never reads them again).
  mutable std::shared_mutex whole_lock;
  std::unordered_set<std::string> whole_families;
  std::set<std::filesystem::path> registered_files;

  std::once_flag scan_once;
  std::atomic<bool> scanned{false};  // set when the system scan has replaced the catalogue
  std::mutex load_lock;

  // Whole font files read by family loading and fallback scans, per path (for tests and
  // benchmarks: a remembered miss or a loaded family reads nothing again).
  void note_file_read(const std::filesystem::path& path);
  std::uint64_t files_read() const { return files_read_.load(); }
  // Walks over the catalogue's file list by fallback searches (for tests and benchmarks: a
  // remembered miss walks nothing again).
  void note_catalog_walk() { catalog_walks_.fetch_add(1, std::memory_order_relaxed); }
  std::uint64_t catalog_walks() const { return catalog_walks_.load(); }
  std::map<std::filesystem::path, int> file_read_counts() const;

  // Snapshots under the read locks.
  std::vector<FaceHandle> faces_snapshot() const;
  std::size_t face_count() const;

 private:
  std::atomic<std::uint64_t> files_read_{0};
  std::atomic<std::uint64_t> catalog_walks_{0};
  mutable std::mutex read_counts_lock_;
  std::map<std::filesystem::path, int> read_counts_;
};

// The compiled-in font's bytes.
std::string_view builtin_font_bytes();

// The process-wide database, made on first use from font_directories() and never freed.
FontDatabase& font_database();
// A database holding the faces of the compiled-in font, nothing scanned yet.
std::unique_ptr<FontDatabase> font_database_new(std::vector<std::filesystem::path> directories);
// Runs the system scan once per database; callers arriving meanwhile wait for it.
void font_catalog_ensure(FontDatabase& db);
// The last-resort face ("Ubuntu", "Regular"), made once per process.
FaceHandle font_builtin_face();
// The glyph's outline in font units, y down; an empty path when there is none.
GlyphPathHandle font_glyph_outline(FontDatabase& db, const FontFace& face, std::uint32_t glyph);

}  // namespace quarvelin::fonts
