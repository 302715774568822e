// Fuzzes the font readers on arbitrary bytes: the faces of font data, face records, coverage,
// advances and outlines of every face, and the scan's name reading from an open file.
// Checks: nothing crashes or reads outside the bytes (ASan, UBSan); records keep their
// stated invariants.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

#include "fuzz/fuzz_target.h"
#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/face.h"
#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/fontdb/scan.h"

using namespace quarvelin::fonts;

FUZZ_TARGET(fonts_face) {
  if (size > (1u << 20)) return 0;
  static FontDatabase* const db = font_database_new({}).release();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const FontData font = FontData::from_buffer(bytes);
  int faces = 0;
  for (const auto& d : font_faces_in_data(font.bytes)) {
    if (++faces > 4) break;  // a claimed collection of thousands adds nothing new
    auto face = font_face_from_data(font, d.index, d.family, d.style, d.coords);
    if (!face) continue;
    const FontFace& f = **face;
    if (!(f.units_per_em > 0) || !(f.ascent_share >= 0.5 && f.ascent_share <= 1.0)) std::abort();
    for (char32_t c : {U'A', U' ', char32_t{0x0627}, char32_t{0x1F600}}) {
      const std::uint32_t glyph = font_face_glyph_for_char(f, c);
      font_face_has_char(f, c);
      if (!std::isfinite(font_face_glyph_advance(f, glyph))) std::abort();
      font_glyph_outline(*db, f, glyph);
    }
    for (std::uint32_t g = 0; g < 8; ++g) font_glyph_outline(*db, f, g);
    font_face_has_color_glyphs(f);
  }
  const int fd = ::memfd_create("font", MFD_CLOEXEC);
  if (fd >= 0) {
    if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
      font_file_face_names(fd, 0);
      if (size >= 16 && bytes.starts_with("ttcf")) font_file_face_names(fd, *read_u32(bytes, 12));
    }
    ::close(fd);
  }
  // Nothing kept between inputs, so the leak check sees every allocation returned.
  std::lock_guard lock(db->outline_lock);
  db->outline_cache = {};
  return 0;
}
