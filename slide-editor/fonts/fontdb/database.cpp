/*
 * Builds font databases seeded with the faces of the compiled-in font and turns glyph ids into
 * cached outlines. A new database starts with those built-in records, and font_catalog_ensure
 * later runs the system scan on it. An outline request looks in the database's cache first; on a
 * miss it draws through HarfBuzz if the face has an engine font, or else through glyf_outline, and
 * both routes append to the same kind of GlyphPath. The face list and the outline cache have
 * separate locks, and callers receive copies or shared handles, so they can keep using a result
 * after the lock is released.
 */
#include "slide-editor/fonts/fontdb/database.h"

#include <hb.h>

#include <cstdio>
#include <cstdlib>

#include "slide-editor/fonts/fontdb/glyph_tables.h"
#include "slide-editor/fonts/fontdb/scan.h"

// The last-resort font is linked in as data, not compiled as an array.
asm(".pushsection .rodata\n"
    ".global quarvelin_builtin_font_begin\n"
    ".balign 16\n"
    "quarvelin_builtin_font_begin:\n"
    ".incbin \"" QUARVELIN_BUILTIN_FONT "\"\n"
    ".global quarvelin_builtin_font_end\n"
    "quarvelin_builtin_font_end:\n"
    ".byte 0\n"
    ".popsection\n");
extern "C" const char quarvelin_builtin_font_begin[];
extern "C" const char quarvelin_builtin_font_end[];

namespace quarvelin::fonts {
namespace {

// The compiled-in font's records take these names whatever the file calls itself.
constexpr std::string_view kBuiltinFamily = "Ubuntu";
constexpr std::string_view kBuiltinStyle = "Light";
constexpr std::string_view kBuiltinLegacyFamily = "Ubuntu Light";
constexpr std::string_view kLastResortStyle = "Regular";

// Fonts measure y upwards, so (10, 700) becomes (10, -700). Both drawing routes send their points
// through here; one that skipped it would be mirrored about the baseline.
PathPoint down(float x, float y) { return {static_cast<double>(x), -static_cast<double>(y)}; }

// In this and the callbacks below, `data` is the GlyphPath that font_glyph_outline hands to
// hb_font_get_glyph_shape; the casts depend on that.
void move_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  static_cast<GlyphPath*>(data)->push_back({PathElement::Kind::kMoveTo, {down(x, y)}});
}
void line_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  static_cast<GlyphPath*>(data)->push_back({PathElement::Kind::kLineTo, {down(x, y)}});
}
void quad_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
  static_cast<GlyphPath*>(data)->push_back({PathElement::Kind::kQuadTo, {down(cx, cy), down(x, y)}});
}
void cubic_to(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
              float y, void*) {
  static_cast<GlyphPath*>(data)->push_back(
      {PathElement::Kind::kCubicTo, {down(c1x, c1y), down(c2x, c2y), down(x, y)}});
}
void close_path(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
  static_cast<GlyphPath*>(data)->push_back({PathElement::Kind::kClose, {}});
}

// The table is filled once, on the first call, and made immutable because concurrent outline
// requests share it. It holds no per-glyph state: the target path travels as the draw data.
hb_draw_funcs_t* outline_sink() {
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(f, move_to, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(f, line_to, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(f, quad_to, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(f, cubic_to, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(f, close_path, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

[[noreturn]] void fatal(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  // abort() does not promise to flush streams, so the message is pushed out first.
  std::fflush(stderr);
  std::abort();
}

}  // namespace

void FontDatabase::note_file_read(const std::filesystem::path& path) {
  // The total rises before the per-path count and outside its lock, so a concurrent reader may
  // briefly see the two disagree.
  files_read_.fetch_add(1);
  std::lock_guard lock(read_counts_lock_);
  ++read_counts_[path];
}

std::map<std::filesystem::path, int> FontDatabase::file_read_counts() const {
  std::lock_guard lock(read_counts_lock_);
  return read_counts_;
}

// Copies the handles, so a caller can walk the faces without holding the lock; faces registered
// afterwards are missing from its copy.
std::vector<FaceHandle> FontDatabase::faces_snapshot() const {
  std::shared_lock lock(faces_lock);
  return faces;
}

std::size_t FontDatabase::face_count() const {
  std::shared_lock lock(faces_lock);
  return faces.size();
}

std::string_view builtin_font_bytes() {
  // The size is the distance between the two labels. The zero byte emitted after the end label is
  // not counted.
  return {quarvelin_builtin_font_begin,
          static_cast<std::size_t>(quarvelin_builtin_font_end - quarvelin_builtin_font_begin)};
}

std::unique_ptr<FontDatabase> font_database_new(std::vector<std::filesystem::path> directories) {
  auto db = std::make_unique<FontDatabase>(std::move(directories));
  const FontData data = FontData::from_static(builtin_font_bytes());
  for (const auto& d : font_faces_in_data(data.bytes)) {
    // Only the index comes from the descriptor. The empty coordinates put each record at the
    // font's defaults.
    auto face = make_face_record(data, d.index, std::string(kBuiltinFamily), std::string(kBuiltinStyle), {});
    if (!face) continue;
    (*face)->legacy = std::pair{std::string(kBuiltinLegacyFamily), std::string(kLastResortStyle)};
    // No lock is needed yet, since no other thread can see this database before it is returned.
    db->faces.push_back(std::move(*face));
  }
  return db;
}

FontDatabase& font_database() {
  // Never freed: render threads may still use it while the process exits.
  static FontDatabase* const db = font_database_new(font_directories()).release();
  return *db;
}

void font_catalog_ensure(FontDatabase& db) {
  // If the scan throws, the flag stays unset and the next caller runs it again.
  std::call_once(db.scan_once, [&db] { font_scan_system(db); });
}

// This record is separate from the built-in ones in a database: it has its own id, and therefore
// its own outline cache entries.
FaceHandle font_builtin_face() {
  static const FaceHandle* const face = [] {
    auto made = make_face_record(FontData::from_static(builtin_font_bytes()), 0, std::string(kBuiltinFamily),
                                 std::string(kLastResortStyle), {});
    // There is no further font to fall back on, so a failure here ends the process.
    if (!made) fatal("the compiled-in last-resort face parses");
    (*made)->legacy = std::pair{std::string(kBuiltinLegacyFamily), std::string(kLastResortStyle)};
    return new FaceHandle(std::move(*made));
  }();
  return *face;
}

GlyphPathHandle font_glyph_outline(FontDatabase& db, const FontFace& face, std::uint32_t glyph) {
  // Face 3 and glyph 5 give 0x0000000300000005, so equal glyph numbers of different faces do not
  // collide.
  const std::uint64_t key = (static_cast<std::uint64_t>(face.id) << 32) | glyph;
  {
    // The lock is dropped before drawing. Two threads may therefore miss together and both draw
    // the glyph; the later store replaces the earlier one, and both results stay valid.
    std::lock_guard lock(db.outline_lock);
    if (auto it = db.outline_cache.find(key); it != db.outline_cache.end()) return it->second;
  }
  auto path = std::make_shared<GlyphPath>();
  if (face.engine_font()) {
    // A glyph number at or past the count leaves the path empty, and that empty path is cached
    // like any other.
    if (glyph < hb_face_get_glyph_count(face.shaping_data())) {
      hb_font_get_glyph_shape(face.engine_font(), glyph, outline_sink(), path.get());
    }
  } else if (const auto font = FontRef::parse(face.data.bytes, face.index)) {
    GlyphPath* out = path.get();
    const OutlinePen pen{
        [out](float x, float y) { out->push_back({PathElement::Kind::kMoveTo, {down(x, y)}}); },
        [out](float x, float y) { out->push_back({PathElement::Kind::kLineTo, {down(x, y)}}); },
        [out](float cx, float cy, float x, float y) {
          out->push_back({PathElement::Kind::kQuadTo, {down(cx, cy), down(x, y)}});
        },
        [out] { out->push_back({PathElement::Kind::kClose, {}}); }};
    // On failure the pen may already have added elements, so a partial outline is dropped.
    if (!glyf_outline(*font, glyph, pen)) path->clear();
  }
  GlyphPathHandle shared = std::move(path);
  std::lock_guard lock(db.outline_lock);
  // A full cache is emptied as a whole rather than entry by entry. Paths already handed out live
  // on through their shared handles.
  if (db.outline_cache.size() >= kOutlineCacheLimit) db.outline_cache.clear();
  db.outline_cache[key] = shared;
  return shared;
}

}  // namespace quarvelin::fonts
