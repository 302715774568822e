/*
 * Adds faces to a database that other threads may be reading: faces are built without holding the
 * lock on the face list, which is taken for writing just to append. Font buffers are split into
 * faces, and those whose family and style are already held are left out. A style with braces is
 * cut into a base style and coordinates, and the base face's data is opened again at the merged
 * coordinates.
 */
#include "slide-editor/fonts/fontdb/register.h"

#include <hb-ot.h>

#include <charconv>
#include <cmath>
#include <mutex>
#include <shared_mutex>

#include "base/text.h"
#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/family.h"

namespace quarvelin::fonts {
namespace {

bool same_face(const FontFace& face, std::string_view family, std::string_view style) {
  return base::equals_ignore_ascii_case(face.family, family) && base::equals_ignore_ascii_case(face.style, style);
}

bool holds(const std::vector<FaceHandle>& faces, std::string_view family, std::string_view style) {
  for (const auto& f : faces) {
    if (same_face(*f, family, style)) return true;
  }
  return false;
}

}  // namespace

std::size_t font_register_data(FontDatabase& db, std::vector<std::string> buffers) {
  std::vector<FaceHandle> pending;
  for (auto& buffer : buffers) {
    const FontData data = FontData::from_buffer(std::move(buffer));
    for (auto& d : font_faces_in_data(data.bytes)) {
      {
        std::shared_lock lock(db.faces_lock);
        // An early test that spares building a face already loaded. It cannot settle the matter,
        // because the lock is released before the append.
        if (holds(db.faces, d.family, d.style)) continue;
      }
      if (auto face = font_face_from_data(data, d.index, std::move(d.family), std::move(d.style), std::move(d.coords))) {
        pending.push_back(std::move(*face));
      }
    }
  }
  std::size_t added = 0;
  std::unique_lock lock(db.faces_lock);
  for (auto& face : pending) {
    // Tested again under the write lock: another thread may have added the face meanwhile, or two
    // buffers of this call may carry the same one, in which case the first stays.
    if (holds(db.faces, face->family, face->style)) continue;
    db.faces.push_back(std::move(face));
    ++added;
  }
  return added;
}

// Works on its own copy of the starting coordinates. Over {wght 700}, "wdth:75" gives both axes
// and "wght:600" replaces the 700; a tag repeated in the text keeps its last value.
std::optional<Coordinates> parse_variation_coords(std::string_view text, Coordinates coords) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view piece =
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view tag = base::trim(piece.substr(0, colon));
    const std::string_view value_text = base::trim(piece.substr(colon + 1));
    float value = 0;
    // The number must fill the whole trimmed piece: "75x" stops at the x and is refused.
    const auto [end, ec] = std::from_chars(value_text.data(), value_text.data() + value_text.size(), value);
    // A non-finite value would reach the engine's float-to-integer normalisation.
    if (ec != std::errc{} || end != value_text.data() + value_text.size() || value_text.empty() ||
        !std::isfinite(value)) {
      return std::nullopt;
    }
    if (tag.size() != 4) return std::nullopt;
    const std::uint32_t t = make_tag(tag);
    bool replaced = false;
    for (auto& c : coords) {
      if (c.tag == t) {
        c.value = value;
        replaced = true;
        break;
      }
    }
    if (!replaced) coords.push_back({t, value});
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return coords;
}

std::optional<FaceHandle> font_variation_face(FontDatabase& db, std::string_view family, std::string_view style) {
  {
    std::shared_lock lock(db.faces_lock);
    // The family ignores case but the style must match exactly. An instance is stored with its
    // full brace text as its style, which is how a repeated request ends here.
    for (const auto& f : db.faces) {
      if (base::equals_ignore_ascii_case(f->family, family) && f->style == style) return f;
    }
  }
  const std::size_t brace = style.find('{');
  if (brace == std::string_view::npos) return std::nullopt;
  const std::string_view base_style = base::trim(style.substr(0, brace));
  // "Bold{wdth:75}" gives the base style "Bold" and the coordinate text "wdth:75".
  std::string_view coord_text = style.substr(brace + 1);
  while (!coord_text.empty() && coord_text.back() == '}') coord_text.remove_suffix(1);
  auto base_face = font_select_style(db, family, base_style);
  if (!base_face) return std::nullopt;
  auto font = FontRef::parse((*base_face)->data.bytes, (*base_face)->index);
  // A face without engine data has no variation instances either.
  if (!font || !(*base_face)->shaping_data() || hb_ot_var_get_axis_count((*base_face)->shaping_data()) == 0) {
    return base_face;
  }
  auto coords = parse_variation_coords(coord_text, (*base_face)->coords);
  if (!coords) return std::nullopt;
  auto face = font_face_from_data((*base_face)->data, (*base_face)->index, (*base_face)->family, std::string(style),
                                  std::move(*coords));
  if (!face) return std::nullopt;
  // The shared lock above ended with its block. Asking for the write lock while still holding it
  // would block this thread on itself.
  std::unique_lock lock(db.faces_lock);
  db.faces.push_back(*face);
  return face;
}

}  // namespace quarvelin::fonts
