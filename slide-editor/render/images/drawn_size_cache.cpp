/*
 * Reduces pixmaps to a requested size and keeps the results in one process-wide cache behind a
 * mutex. A request looks for its key under the lock, releases the lock to do the pixel work, then
 * takes it again to store the result and evict old entries. Because of that gap, two threads may
 * reduce the same picture at once, and the later one replaces the stored copy. Eviction only drops
 * the cache's own reference, so a pixmap already handed out stays valid.
 */
#include "slide-editor/render/images/drawn_size_cache.h"

#include <chrono>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "slide-editor/render/images/picture.h"

namespace quarvelin::render {

namespace {

struct DrawnKey {
  const Pixmap* source;
  std::uint32_t width;
  std::uint32_t height;
  bool operator==(const DrawnKey&) const = default;
};
struct DrawnKeyHash {
  std::size_t operator()(const DrawnKey& k) const {
    return std::hash<const void*>{}(k.source) ^ (std::uint64_t{k.width} << 32 | k.height) * 0x9E3779B97F4A7C15ull;
  }
};
struct DrawnEntry {
  std::weak_ptr<const Pixmap> source;
  PixmapPtr reduced;
  std::list<DrawnKey>::iterator use;
};

// The mutex guards every other field. Each key in `entries` has exactly one node in `uses`, and
// `bytes` is the sum of drawn_bytes over the reduced copies, so entries must be added and removed
// with all three kept in step.
struct DrawnSizeCache {
  std::mutex mutex;
  std::unordered_map<DrawnKey, DrawnEntry, DrawnKeyHash> entries;
  std::list<DrawnKey> uses;  // most recent first
  std::uint64_t budget = kDefaultDrawnSizeCacheBudget;
  std::uint64_t bytes = 0;
  std::uint64_t resizes = 0;
  double resize_ms = 0;
};

DrawnSizeCache& drawn_cache() {
  static DrawnSizeCache* instance = new DrawnSizeCache();  // lives until the process ends
  return *instance;
}

std::uint64_t drawn_bytes(const PixmapPtr& p) { return std::uint64_t{p->width} * p->height * 4; }

// Compares control blocks rather than addresses. An expired weak pointer still holds its control
// block, so it can't match a new pixmap that happens to have the same address.
bool same_owner(const std::weak_ptr<const Pixmap>& a, const PixmapPtr& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

// Halves a picture along each axis whose side stays at least `want` after halving, averaging
// 2 or 4 pixels per channel (an odd last row or column is left out). Much cheaper than the
// triangle filter, which then does the last step of less than 2.
std::vector<std::uint32_t> halve_until(const std::uint32_t* source, std::uint32_t& w, std::uint32_t& h,
                                       std::uint32_t want_w, std::uint32_t want_h) {
  std::vector<std::uint32_t> px;
  // Reducing 4000 x 3000 towards 900 x 700 goes through 2000 x 1500 and stops at 1000 x 750, since
  // another halving would fall below both targets. w and h carry the reached size back to the
  // caller.
  for (const std::uint32_t* from = source;; from = px.data()) {
    const bool hx = w / 2 >= want_w, hy = h / 2 >= want_h;
    if (!hx && !hy) return px;  // called only when at least one first step halves
    const std::uint32_t nw = hx ? w / 2 : w, nh = hy ? h / 2 : h;
    std::vector<std::uint32_t> out(std::size_t{nw} * nh);
    for (std::uint32_t y = 0; y < nh; ++y) {
      const std::uint32_t* r0 = from + std::size_t{hy ? 2 * y : y} * w;
      const std::uint32_t* r1 = hy ? r0 + w : r0;
      std::uint32_t* dst = out.data() + std::size_t{y} * nw;
      std::uint32_t x = 0;
#if defined(__SSE2__)
      // Halving both ways, two pixels a step: each channel of four pixels summed in 16 bits.
      if (hx && hy) {
        const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
        for (; x + 2 <= nw; x += 2) {
          const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 2 * x));
          const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 2 * x));
          const __m128i first = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
          const __m128i second = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
          // Each half register holds the column sums of two neighbouring pixels; shifting by 8
          // bytes lines up the second with the first, so the low half becomes the sum of a 2 x 2
          // block.
          const __m128i sums = _mm_unpacklo_epi64(_mm_add_epi16(first, _mm_srli_si128(first, 8)),
                                                  _mm_add_epi16(second, _mm_srli_si128(second, 8)));
          const __m128i avg = _mm_srli_epi16(_mm_add_epi16(sums, two), 2);
          _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(avg, zero));
        }
      }
#endif
      // Handles the odd last output pixel after the vector loop, and whole rows when only one axis
      // is halved.
      for (; x < nw; ++x) {
        const std::uint32_t x0 = hx ? 2 * x : x, x1 = hx ? x0 + 1 : x0;
        // On an axis that is not halved the same pixel is read twice, so dividing by 4 is still a
        // true average.
        const std::uint32_t p[4] = {r0[x0], r0[x1], r1[x0], r1[x1]};
        std::uint32_t word = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          const std::uint32_t sum = (p[0] >> shift & 0xFF) + (p[1] >> shift & 0xFF) + (p[2] >> shift & 0xFF) +
                                    (p[3] >> shift & 0xFF);
          // Adding 2 rounds to nearest, as the vector code does: a sum of 42 gives 11. The largest
          // sum, 1020, gives 255, so nothing carries into the next channel.
          word |= ((sum + 2) / 4) << shift;
        }
        dst[x] = word;
      }
    }
    px = std::move(out);
    w = nw;
    h = nh;
  }
}

// The caller must hold the mutex. The list node goes first because the iterator to it lives in the
// map entry.
void drop_entry(DrawnSizeCache& c, std::unordered_map<DrawnKey, DrawnEntry, DrawnKeyHash>::iterator it) {
  const std::uint64_t n = drawn_bytes(it->second.reduced);
  c.bytes = n > c.bytes ? 0 : c.bytes - n;
  c.uses.erase(it->second.use);
  c.entries.erase(it);
}

}  // namespace

PixmapPtr pixmap_at_drawn_size(const PixmapPtr& source, std::uint32_t width, std::uint32_t height) {
  if (!source || width == 0 || height == 0 || width > source->width || height > source->height) return nullptr;
  if (width == source->width && height == source->height) return source;
  DrawnSizeCache& c = drawn_cache();
  const DrawnKey key{source.get(), width, height};
  {
    std::lock_guard lock(c.mutex);
    if (auto it = c.entries.find(key); it != c.entries.end()) {
      if (same_owner(it->second.source, source)) {
        c.uses.splice(c.uses.begin(), c.uses, it->second.use);
        return it->second.reduced;
      }
      drop_entry(c, it);  // a new pixmap at the address of one that is gone
    }
    // Counted before the work starts, so the count can run ahead of resize_ms while a reduction is
    // in progress.
    ++c.resizes;
  }
  const auto started = std::chrono::steady_clock::now();
  auto reduced = std::make_shared<Pixmap>();
  reduced->width = width;
  reduced->height = height;
  std::uint32_t w = source->width, h = source->height;
  // The same test as in halve_until, which would return an empty vector if no axis could be
  // halved. For 1000 to 600 on both sides it is false, and the filter reads the source directly.
  const bool halves = w / 2 >= width || h / 2 >= height;
  std::vector<std::uint32_t> halved = halves ? halve_until(source->argb.data(), w, h, width, height) : std::vector<std::uint32_t>{};
  const std::uint32_t* from = halves ? halved.data() : source->argb.data();
  // Equal sizes returned earlier, so a match here means halving alone reached the target, as with
  // 1024 x 512 to 256 x 128.
  if (w == width && h == height) {
    reduced->argb = std::move(halved);
  } else {
    reduced->argb.resize(std::size_t{width} * height);
    resize_triangle_pixels(reinterpret_cast<const std::uint8_t*>(from), w, h,
                           reinterpret_cast<std::uint8_t*>(reduced->argb.data()), width, height);
  }
  PixmapPtr result = std::move(reduced);
  std::lock_guard lock(c.mutex);
  c.resize_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  // Dropping the old entry first matters: emplace would leave it in place, while the new list node
  // and byte count were still added.
  if (auto it = c.entries.find(key); it != c.entries.end()) drop_entry(c, it);  // another thread was first
  c.uses.push_front(key);
  c.entries.emplace(key, DrawnEntry{source, result, c.uses.begin()});
  c.bytes += drawn_bytes(result);
  // The newest entry stays even alone above the budget; the oldest go first.
  while (c.bytes > c.budget && c.entries.size() >= 2) drop_entry(c, c.entries.find(c.uses.back()));
  return result;
}

// Takes effect at once. With copies of 20, 30 and 40 MB from newest to oldest, a budget of 45 MB
// drops the 40 and then the 30.
void set_drawn_size_cache_budget(std::uint64_t bytes) {
  DrawnSizeCache& c = drawn_cache();
  std::lock_guard lock(c.mutex);
  c.budget = bytes;
  while (c.bytes > c.budget && c.entries.size() >= 2) drop_entry(c, c.entries.find(c.uses.back()));
}

DrawnSizeCacheStats drawn_size_cache_stats() {
  DrawnSizeCache& c = drawn_cache();
  std::lock_guard lock(c.mutex);
  return {c.entries.size(), c.bytes, c.resizes, c.resize_ms};
}

// The budget and the resize totals survive. A reduction already under way still stores its result
// afterwards.
void drawn_size_cache_clear() {
  DrawnSizeCache& c = drawn_cache();
  std::lock_guard lock(c.mutex);
  c.entries.clear();
  c.uses.clear();
  c.bytes = 0;
}

}  // namespace quarvelin::render
