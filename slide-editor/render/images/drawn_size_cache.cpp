#include "slide-editor/render/images/drawn_size_cache.h"

#include <list>
#include <mutex>
#include <unordered_map>

#include "slide-editor/render/images/picture.h"

namespace quarvelin::render {

namespace {

constexpr std::uint64_t kDrawnSizeBudget = std::uint64_t{128} << 20;  // 128 MiB of reduced copies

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

struct DrawnSizeCache {
  std::mutex mutex;
  std::unordered_map<DrawnKey, DrawnEntry, DrawnKeyHash> entries;
  std::list<DrawnKey> uses;  // most recent first
  std::uint64_t bytes = 0;
  std::uint64_t resizes = 0;
};

DrawnSizeCache& drawn_cache() {
  static DrawnSizeCache* instance = new DrawnSizeCache();  // lives until the process ends
  return *instance;
}

std::uint64_t drawn_bytes(const PixmapPtr& p) { return std::uint64_t{p->width} * p->height * 4; }

bool same_owner(const std::weak_ptr<const Pixmap>& a, const PixmapPtr& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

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
    ++c.resizes;
  }
  auto reduced = std::make_shared<Pixmap>();
  reduced->width = width;
  reduced->height = height;
  reduced->argb.resize(std::size_t{width} * height);
  resize_triangle_pixels(reinterpret_cast<const std::uint8_t*>(source->argb.data()), source->width, source->height,
                         reinterpret_cast<std::uint8_t*>(reduced->argb.data()), width, height);
  PixmapPtr result = std::move(reduced);
  std::lock_guard lock(c.mutex);
  if (auto it = c.entries.find(key); it != c.entries.end()) drop_entry(c, it);  // another thread was first
  c.uses.push_front(key);
  c.entries.emplace(key, DrawnEntry{source, result, c.uses.begin()});
  c.bytes += drawn_bytes(result);
  // The newest entry stays even alone above the budget; the oldest go first.
  while (c.bytes > kDrawnSizeBudget && c.entries.size() >= 2) drop_entry(c, c.entries.find(c.uses.back()));
  return result;
}

DrawnSizeCacheStats drawn_size_cache_stats() {
  DrawnSizeCache& c = drawn_cache();
  std::lock_guard lock(c.mutex);
  return {c.entries.size(), c.bytes, c.resizes};
}

void drawn_size_cache_clear() {
  DrawnSizeCache& c = drawn_cache();
  std::lock_guard lock(c.mutex);
  c.entries.clear();
  c.uses.clear();
  c.bytes = 0;
}

}  // namespace quarvelin::render
