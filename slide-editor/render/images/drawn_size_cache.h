#pragma once
// Pictures reduced to the size they cover on the device, shared by every canvas.
//
// A photograph several times larger than its place on the slide costs the rasteriser's
// high-quality filter a wide kernel at every device pixel, on every slide that shows it (a
// master's background photo on each of 48 slides). The canvas instead paints a copy reduced
// once to the drawn size (halved by 2 x 2 averages while a side stays at least its drawn size,
// then the triangle filter for the last step), which the rasteriser then samples about one to
// one. Copies are kept by (source pixmap, width, height) under a byte budget, least
// recently used first out; an entry remembers its source weakly, so a source that is gone never
// answers for a new pixmap at the same address. The lock is never held while resizing.
#include <cstdint>

#include "slide-editor/render/canvas.h"

namespace quarvelin::render {

// `source` reduced to width x height (each at most the source's side, at least 1), or none
// when the sizes do not allow it.
PixmapPtr pixmap_at_drawn_size(const PixmapPtr& source, std::uint32_t width, std::uint32_t height);

// The bytes of reduced copies kept (the newest stays even alone above it). Until called:
// kDefaultDrawnSizeCacheBudget.
inline constexpr std::uint64_t kDefaultDrawnSizeCacheBudget = std::uint64_t{128} << 20;
void set_drawn_size_cache_budget(std::uint64_t bytes);

struct DrawnSizeCacheStats {
  std::size_t entries = 0;
  std::uint64_t bytes = 0;
  std::uint64_t resizes = 0;  // reductions made since the process started
  double resize_ms = 0;       // their time, summed
};
DrawnSizeCacheStats drawn_size_cache_stats();
void drawn_size_cache_clear();

}  // namespace quarvelin::render
