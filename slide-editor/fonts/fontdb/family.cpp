/*
 * Turns a family name and a style text into one loaded face. The first request for a name reads
 * that family's catalogue files, registers their faces and marks the name as whole; later requests
 * go straight to the selection among db.faces. Selection tries exact style names before it settles
 * for the nearest weight and slant. The sets of whole families and registered files, both under
 * whole_lock, keep a file from being read twice when a family load meets a fallback scan.
 */
#include "slide-editor/fonts/fontdb/family.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>

#include "base/text.h"
#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/register.h"
#include "slide-editor/fonts/fontdb/scan.h"

namespace quarvelin::fonts {
namespace {

// Outweighs ordinary weight gaps, so slant decides first. For weight 700 italic, an italic face of
// weight 400 costs 300 and an upright one of 700 costs 1000, and the italic face is chosen.
constexpr double kSlantMismatchPenalty = 1000;

}  // namespace

std::optional<FaceHandle> font_query_family(FontDatabase& db, std::string_view family, std::string_view style) {
  {
    // Held across the load, so a second thread asking for the same name waits until the faces are
    // registered instead of selecting too early. load_lock is taken inside it; the reverse order
    // elsewhere could deadlock.
    std::lock_guard requested(db.requested_lock);
    std::string key = base::to_lower(family);
    if (!db.requested_families.contains(key)) {
      {
        std::lock_guard load(db.load_lock);
        font_family_load(db, family);
      }
      db.requested_families.insert(std::move(key));
    }
  }
  return font_select_style(db, family, style);
}

bool font_family_load(FontDatabase& db, std::string_view family) {
  std::optional<std::string> none;
  return font_family_load(db, family, {}, none);
}

bool font_family_load(FontDatabase& db, std::string_view family, const std::filesystem::path& read_path,
                      std::optional<std::string>& read_bytes) {
  font_catalog_ensure(db);
  std::string key = base::ascii_lower(family);
  // Leaves `read_bytes` untouched, so the caller still owns them after this return.
  if (font_family_whole(db, key)) return font_family_loaded(db, family);
  std::vector<std::filesystem::path> paths;
  {
    std::shared_lock lock(db.catalog_lock);
    for (const auto& e : db.catalog) {
      if (base::equals_ignore_ascii_case(e.family, family)) paths.push_back(e.path);
    }
  }
  // Sorting makes the registration order depend on the paths, not on the catalogue's order; the
  // duplicates must be adjacent for std::unique to drop a path listed more than once.
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  {
    // A file registered before offers nothing new: its faces were offered then.
    std::shared_lock lock(db.whole_lock);
    std::erase_if(paths, [&](const std::filesystem::path& p) { return db.registered_files.contains(p); });
  }
  std::vector<std::string> buffers;
  std::vector<std::filesystem::path> read;
  for (const auto& path : paths) {
    std::optional<std::string> bytes;
    if (read_bytes && path == read_path) {
      bytes = std::move(read_bytes);
      read_bytes.reset();
    } else {
      bytes = read_font_file(path, kMinFontFileSize, kMaxFontFileSize);
      // A file that gives no bytes is not noted as registered, yet the family still becomes whole
      // below, so this name does not try it again.
      if (!bytes) continue;
      db.note_file_read(path);
    }
    buffers.push_back(std::move(*bytes));
    read.push_back(path);
  }
  if (!buffers.empty()) font_register_data(db, std::move(buffers));
  {
    std::lock_guard lock(db.whole_lock);
    db.registered_files.insert(read.begin(), read.end());
    db.whole_families.insert(std::move(key));
  }
  return font_family_loaded(db, family);
}

bool font_family_whole(const FontDatabase& db, std::string_view family) {
  const std::string key = base::ascii_lower(family);
  std::shared_lock lock(db.whole_lock);
  return db.whole_families.contains(key);
}

void font_note_file_registered(FontDatabase& db, const std::filesystem::path& path) {
  std::lock_guard lock(db.whole_lock);
  db.registered_files.insert(path);
}

bool font_family_loaded(const FontDatabase& db, std::string_view family) {
  std::shared_lock lock(db.faces_lock);
  for (const auto& f : db.faces) {
    if (base::equals_ignore_ascii_case(f->family, family)) return true;
    if (f->legacy && base::equals_ignore_ascii_case(f->legacy->first, family)) return true;
  }
  return false;
}

bool font_family_known(FontDatabase& db, std::string_view family) {
  font_catalog_ensure(db);
  if (font_family_loaded(db, family)) return true;
  std::shared_lock lock(db.catalog_lock);
  return db.catalog_families.contains(base::ascii_lower(family));
}

std::optional<FaceHandle> font_select_style(FontDatabase& db, std::string_view family, std::string_view style) {
  if (style.find('{') != std::string_view::npos) return font_variation_face(db, family, style);
  std::shared_lock lock(db.faces_lock);
  // These point into db.faces and hold only while faces_lock is held; the returns copy the handle
  // out before the lock is released.
  std::vector<const FaceHandle*> candidates;
  for (const auto& f : db.faces) {
    if (base::equals_ignore_ascii_case(f->family, family)) candidates.push_back(&f);
  }
  const std::string key = style_key(style);
  // Legacy names count only when no face has the name as its main family. If neither the legacy
  // style nor plain Italic or Regular matches, the same candidates go on to the tests below.
  if (candidates.empty()) {
    for (const auto& f : db.faces) {
      if (f->legacy && base::equals_ignore_ascii_case(f->legacy->first, family)) candidates.push_back(&f);
    }
    if (candidates.empty()) return std::nullopt;
    for (const auto* f : candidates) {
      if (style_key((*f)->legacy->second) == key) return *f;
    }
    const std::string fallback_key = style_key(style_is_italic(style) ? "Italic" : "Regular");
    for (const auto* f : candidates) {
      if (style_key((*f)->legacy->second) == fallback_key) return *f;
    }
  }
  for (const auto* f : candidates) {
    if (style_key((*f)->style) == key) return *f;
  }
  const double w = style_weight(style);
  const bool italic = style_is_italic(style);
  const FaceHandle* best = nullptr;
  double best_cost = 0;
  for (const auto* f : candidates) {
    const double cost = std::fabs(static_cast<double>((*f)->weight) - w) +
                        ((*f)->italic != italic ? kSlantMismatchPenalty : 0.0);
    // The strict comparison leaves a tie with the face that stands earlier in db.faces.
    if (!best || cost < best_cost) {
      best = f;
      best_cost = cost;
    }
  }
  return *best;
}

}  // namespace quarvelin::fonts
