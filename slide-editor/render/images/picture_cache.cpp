#include "slide-editor/render/images/picture_cache.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <bit>
#include <list>
#include <mutex>
#include <random>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/image.h"
#include "base/log.h"
#include "base/num.h"
#include "slide-editor/metafile/sniff.h"
#include "slide-editor/render/images/picture.h"

namespace quarvelin::render {

namespace {

constexpr std::size_t kFailureEntries = 256;
constexpr std::size_t kAnimationEntries = 64;
constexpr std::uint64_t kAnimationBytes = 0xc000000;   // 192 MiB of frames, at most 3/8 of the budget
constexpr std::uint64_t kGifFramesBytes = 0x4000000;   // 64 MiB of frames per GIF
constexpr std::uint64_t kGifScreenPixels = 16'777'216;
// What an entry of a table costs beside its pixels (key, node, bookkeeping), counted in the budget.
constexpr std::uint64_t kEntryBytes = 128;

// A picture's content: a 128-bit keyed hash of its bytes (SipHash's rounds, 2 per word and 4 at
// the end, two outputs) and their length. The key is random for each process, so nobody can
// make two pictures that the cache takes for one; no library whose start-up costs more than the
// hashing is involved (a one-slide deck pays for the whole process).
struct Content {
  std::uint64_t hash[2] = {0, 0};
  std::uint64_t size = 0;
  bool operator==(const Content&) const = default;
};
std::uint64_t content_hash(const Content& c) { return c.hash[0]; }

struct HashKey {
  std::uint64_t k0, k1;
};
const HashKey& hash_key() {
  static const HashKey key = [] {
    std::random_device random;
    const auto word = [&] { return std::uint64_t{random()} << 32 | random(); };
    return HashKey{word(), word()};
  }();
  return key;
}

Content content_of_bytes(std::span<const std::uint8_t> bytes) {
  const HashKey& key = hash_key();
  std::uint64_t v0 = key.k0 ^ 0x736f6d6570736575ull, v1 = key.k1 ^ 0x646f72616e646f6dull ^ 0xee;
  std::uint64_t v2 = key.k0 ^ 0x6c7967656e657261ull, v3 = key.k1 ^ 0x7465646279746573ull;
  const auto round = [&] {
    v0 += v1, v1 = std::rotl(v1, 13), v1 ^= v0, v0 = std::rotl(v0, 32);
    v2 += v3, v3 = std::rotl(v3, 16), v3 ^= v2;
    v0 += v3, v3 = std::rotl(v3, 21), v3 ^= v0;
    v2 += v1, v1 = std::rotl(v1, 17), v1 ^= v2, v2 = std::rotl(v2, 32);
  };
  const auto absorb = [&](std::uint64_t m) {
    v3 ^= m;
    round();
    round();
    v0 ^= m;
  };
  const std::size_t n = bytes.size(), whole = n / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t m;
    std::memcpy(&m, bytes.data() + i, 8);
    if constexpr (std::endian::native == std::endian::big) m = std::byteswap(m);
    absorb(m);
  }
  std::uint64_t last = std::uint64_t{n & 0xff} << 56;
  for (std::size_t i = whole; i < n; ++i) last |= std::uint64_t{bytes[i]} << (8 * (i - whole));
  absorb(last);
  Content out;
  out.size = n;
  v2 ^= 0xee;
  for (int i = 0; i < 4; ++i) round();
  out.hash[0] = v0 ^ v1 ^ v2 ^ v3;
  v1 ^= 0xdd;
  for (int i = 0; i < 4; ++i) round();
  out.hash[1] = v0 ^ v1 ^ v2 ^ v3;
  return out;
}

struct PictureKey {
  Content content;
  std::uint32_t e;
  std::uint64_t digest;
  bool operator==(const PictureKey&) const = default;
};
struct AnimationKey {
  Content content;
  std::uint64_t digest;
  bool operator==(const AnimationKey&) const = default;
};
struct KeyHash {
  std::size_t operator()(const Content& k) const { return content_hash(k); }
  std::size_t operator()(const PictureKey& k) const {
    return content_hash(k.content) ^ (k.digest * 31 + k.e) * 0x9E3779B97F4A7C15ull;
  }
  std::size_t operator()(const AnimationKey& k) const {
    return content_hash(k.content) ^ k.digest * 0x9E3779B97F4A7C15ull;
  }
};

struct PictureEntry {
  PixmapPtr pixmap;
  std::list<PictureKey>::iterator use;
  bool reduced_in_decoder = false;  // a JPEG decoded at 1/2, 1/4 or 1/8 for the target it was first wanted at
};
struct AnimationEntry {
  AnimatedPicturePtr animation;
  std::uint64_t bytes = 0;
};
// The content of a buffer seen before, remembered while the buffer lives (it is not kept alive
// by this: a buffer gone never answers for a new one at the same address).
struct KnownBuffer {
  std::weak_ptr<const std::vector<std::uint8_t>> buffer;
  Content content;
};

std::uint64_t pixmap_bytes(const PixmapPtr& p) { return p ? std::uint64_t{p->width} * p->height * 4 : 0; }
std::uint64_t animation_bytes(const AnimatedPicturePtr& a) {
  std::uint64_t n = 0;
  if (a) {
    for (const auto& f : a->frames) n += pixmap_bytes(f);
  }
  return n;
}

struct PictureCache {
  std::mutex mutex;
  std::uint64_t budget = kDefaultPictureCacheBudget;
  std::unordered_map<PictureKey, PictureEntry, KeyHash> pictures;
  std::list<PictureKey> uses;  // most recent first
  std::uint64_t picture_bytes = 0;
  std::unordered_set<Content, KeyHash> failures;
  std::deque<Content> failure_order;
  std::uint64_t failed_bytes = 0;
  std::unordered_map<AnimationKey, AnimationEntry, KeyHash> animations;
  std::uint64_t animation_bytes = 0;
  std::unordered_map<const void*, KnownBuffer> known;
  std::size_t known_live = 0;  // entries after the last sweep of buffers that are gone
  std::uint64_t decodes = 0;
  std::uint64_t hashed_bytes = 0;
  double decode_ms = 0;
  double longest_decode_ms = 0;

  std::uint64_t held_bytes() const {
    return picture_bytes + animation_bytes +
           kEntryBytes * (pictures.size() + animations.size() + failures.size() + known.size());
  }
  std::uint64_t animation_budget() const { return std::min(kAnimationBytes, budget / 8 * 3); }
};

PictureCache& cache() {
  static PictureCache* instance = new PictureCache();  // lives until the process ends
  return *instance;
}

bool same_buffer(const std::weak_ptr<const std::vector<std::uint8_t>>& a, const model::MediaBytes& b) {
  return !a.expired() && !a.owner_before(b) && !b.owner_before(a);
}

// The content of `data`: remembered for a buffer seen before, else hashed (outside the lock).
Content content_of(PictureCache& c, const model::MediaBytes& data) {
  {
    std::lock_guard lock(c.mutex);
    if (auto it = c.known.find(data.get()); it != c.known.end() && same_buffer(it->second.buffer, data)) {
      return it->second.content;
    }
  }
  const Content content = content_of_bytes(*data);
  std::lock_guard lock(c.mutex);
  c.hashed_bytes += content.size;
  c.known.insert_or_assign(data.get(), KnownBuffer{data, content});
  // Buffers that are gone are swept once the table has doubled since the last sweep.
  if (c.known.size() > 2 * c.known_live + 64) {
    std::erase_if(c.known, [](const auto& kv) { return kv.second.buffer.expired(); });
    c.known_live = c.known.size();
  }
  return content;
}

void drop_picture(PictureCache& c, std::unordered_map<PictureKey, PictureEntry, KeyHash>::iterator it) {
  const std::uint64_t n = pixmap_bytes(it->second.pixmap);
  c.picture_bytes = n > c.picture_bytes ? 0 : c.picture_bytes - n;
  c.uses.erase(it->second.use);
  c.pictures.erase(it);
}

void clear_animations(PictureCache& c) {
  c.animations.clear();
  c.animation_bytes = 0;
}

// Least recently used pictures go first until everything held fits the budget; the newest
// picture stays even alone above it, and animations go all at once when pictures alone are left.
void trim(PictureCache& c) {
  while (c.held_bytes() > c.budget) {
    if (c.pictures.size() >= 2) {
      drop_picture(c, c.pictures.find(c.uses.back()));
    } else if (!c.animations.empty()) {
      clear_animations(c);
    } else {
      break;
    }
  }
}

void record_failure(PictureCache& c, const Content& content) {
  if (c.failures.contains(content)) return;
  while (c.failures.size() > kFailureEntries - 1 && !c.failure_order.empty()) {
    const Content oldest = c.failure_order.front();
    c.failure_order.pop_front();
    if (c.failures.erase(oldest) != 0) c.failed_bytes = oldest.size > c.failed_bytes ? 0 : c.failed_bytes - oldest.size;
  }
  c.failures.insert(content);
  c.failure_order.push_back(content);
  c.failed_bytes += content.size;
}

// An entry serves its class unless its decoder reduced it below the size now drawn.
bool covers_drawn(const PictureEntry& entry, base::ImageSize drawn) {
  return !entry.reduced_in_decoder || (entry.pixmap->width >= drawn.width && entry.pixmap->height >= drawn.height);
}

std::optional<base::ImageSize> jpeg_full_size(std::span<const std::uint8_t> bytes) {
  if (base::sniff_image_format(bytes) != base::ImageFormat::jpeg) return std::nullopt;
  const auto size = base::probe_image(bytes);
  if (!size || size->width == 0 || size->height == 0) return std::nullopt;
  return *size;
}

}  // namespace
// The size a JPEG's decoder may reduce a full-size picture to: the reduced size of its class
// where that is smaller, else the picture scaled down until its longer side is the target.
base::ImageSize jpeg_cover(base::ImageSize full, std::uint32_t e, base::ImageSize drawn) {
  const auto [rw, rh] = picture_reduced_size(full.width, full.height, e);
  if (rw != full.width || rh != full.height) return {rw, rh};
  const base::ImageSize cover{std::min(full.width, drawn.width), std::min(full.height, drawn.height)};
  if (cover.width == 0 || cover.height == 0 || cover == full) return {};
  return cover;
}

std::uint32_t picture_size_class(double target) {
  const double t = std::isnan(target) ? 16.0 : std::max(target, 16.0);
  if (!(t <= 32768.0)) return 15;
  const auto e = static_cast<std::uint32_t>(std::ceil(std::log2(t)));
  return std::min<std::uint32_t>(std::max<std::uint32_t>(e, 4), 15);
}

std::pair<std::uint32_t, std::uint32_t> picture_reduced_size(std::uint32_t w, std::uint32_t h, std::uint32_t e) {
  const std::uint64_t n = std::uint64_t{1} << e;
  const std::uint64_t longer = std::max(w, h);
  if (!(longer > n && longer > std::min<std::uint64_t>(2 * n, 4096))) return {w, h};
  const double k = static_cast<double>(n) / static_cast<double>(longer);
  const auto side = [&](std::uint32_t v) {
    return std::max<std::uint32_t>(1, base::saturating_cast<std::uint32_t>(std::round(v * k)));
  };
  return {side(w), side(h)};
}

PixmapPtr decode_image_cached(const model::MediaBytes& data, double target, const BlipEffects& effects,
                              base::ImageSize drawn) {
  if (!data) return nullptr;  // a link-only item: no bytes, nothing fetched
  if (drawn.width == 0 || drawn.height == 0) {
    const auto t = base::saturating_cast<std::uint32_t>(std::ceil(std::isnan(target) ? 16.0 : target));
    drawn = {t, t};
  }
  PictureCache& c = cache();
  const Content content = content_of(c, data);
  const std::uint32_t e = picture_size_class(target);
  const std::uint64_t digest = blip_effects_digest(effects);
  const PictureKey key{content, e, digest};
  {
    std::lock_guard lock(c.mutex);
    if (c.failures.contains(content)) return nullptr;
    if (auto it = c.pictures.find(key); it != c.pictures.end() && covers_drawn(it->second, drawn)) {
      c.uses.splice(c.uses.begin(), c.uses, it->second.use);
      return it->second.pixmap;
    }
    ++c.decodes;
  }
  const auto started = std::chrono::steady_clock::now();
  const auto note_time = [&] {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    c.decode_ms += ms;
    c.longest_decode_ms = std::max(c.longest_decode_ms, ms);
  };
  const auto full = jpeg_full_size(*data);
  // A metafile is drawn at the size it is drawn at on the device, not at its class's.
  const bool metafile = !full && metafile::metafile_sniff(*data);
  const base::ImageSize cover = full ? jpeg_cover(*full, e, drawn) : metafile ? drawn : base::ImageSize{};
  auto image = decode_picture(*data, std::uint32_t{1} << e, cover);
  if (!image) {
    std::lock_guard lock(c.mutex);
    note_time();
    record_failure(c, content);
    return nullptr;
  }
  const auto [rw, rh] = picture_reduced_size(full ? full->width : image->width, full ? full->height : image->height, e);
  // Reduced below what the class keeps, for the size drawn now.
  const bool reduced_in_decoder = (full && rw == full->width && rh == full->height &&
                                   (image->width != rw || image->height != rh)) ||
                                  (metafile && std::max(image->width, image->height) < (std::uint32_t{1} << e));
  if (rw < image->width || rh < image->height) *image = resize_triangle(*image, rw, rh);
  apply_blip_effects(image->rgba, image->width, image->height, effects);
  PixmapPtr pixmap = pixmap_from_rgba(image->width, image->height, image->rgba);
  std::lock_guard lock(c.mutex);
  note_time();
  if (!pixmap) return nullptr;
  if (auto it = c.pictures.find(key); it != c.pictures.end()) drop_picture(c, it);  // smaller, or another thread's
  c.uses.push_front(key);
  c.pictures.emplace(key, PictureEntry{pixmap, c.uses.begin(), reduced_in_decoder});
  c.picture_bytes += pixmap_bytes(pixmap);
  trim(c);
  return pixmap;
}

namespace {

AnimatedPicturePtr walk_gif_frames(std::span<const std::uint8_t> bytes, const BlipEffects& effects) {
  // The screen is checked against the GIF's own bound before the decoder allocates it.
  auto decoder = base::GifDecoder::open(bytes, {.max_bytes = std::min(kPictureByteLimit, kGifScreenPixels * 4)});
  if (!decoder) return nullptr;
  const std::uint32_t w = decoder->screen_width(), h = decoder->screen_height();
  if (w == 0 || h == 0 || std::uint64_t{w} * h > kGifScreenPixels) return nullptr;
  const double f = std::min(1024.0 / std::max(w, h), 1.0);
  const auto fw = std::max<std::uint32_t>(1, base::saturating_cast<std::uint32_t>(std::round(w * f)));
  const auto fh = std::max<std::uint32_t>(1, base::saturating_cast<std::uint32_t>(std::round(h * f)));
  const std::uint64_t frame_bytes = std::uint64_t{fw} * fh * 4;
  auto result = std::make_shared<AnimatedPicture>();
  double end_ms = 0;
  for (;;) {
    auto frame = decoder->next_frame();
    if (!frame || !*frame) break;
    const std::uint64_t k = result->frames.size();
    if (k > 999 || (k + 1) * frame_bytes > kGifFramesBytes) {
      base::logf("quarvelin_render::images", "animated GIF: keeping its first {} frames", k);
      break;
    }
    const base::GifFrame& g = **frame;
    const double d = g.delay_denominator == 0 ? 0.0 : static_cast<double>(g.delay_numerator) / g.delay_denominator;
    // Summed in milliseconds so that ends fall on the decimal times (50 + 100 ms end at 0.15 s).
    const double duration_ms = d <= 10 ? 100 : d;
    base::Image image = std::move((*frame)->image);
    if (image.width != fw || image.height != fh) image = resize_triangle(image, fw, fh);
    apply_blip_effects(image.rgba, image.width, image.height, effects);
    PixmapPtr pixmap = pixmap_from_rgba(image.width, image.height, image.rgba);
    if (!pixmap) return nullptr;
    result->frames.push_back(std::move(pixmap));
    end_ms += duration_ms;
    result->ends.push_back(end_ms / 1000);
  }
  if (result->frames.size() < 2) return nullptr;
  return result;
}

}  // namespace

AnimatedPicturePtr decode_animated_gif(const model::MediaBytes& data, const BlipEffects& effects) {
  if (!data || data->size() < 4 || std::memcmp(data->data(), "GIF8", 4) != 0) return nullptr;
  PictureCache& c = cache();
  const AnimationKey key{content_of(c, data), blip_effects_digest(effects)};
  {
    std::lock_guard lock(c.mutex);
    if (auto it = c.animations.find(key); it != c.animations.end()) return it->second.animation;
  }
  AnimatedPicturePtr result = walk_gif_frames(*data, effects);
  const std::uint64_t bytes = animation_bytes(result);
  std::lock_guard lock(c.mutex);
  if (auto it = c.animations.find(key); it != c.animations.end()) return it->second.animation;  // another thread's
  // Frames beyond what the table may hold are given, not kept.
  if (bytes > c.animation_budget()) return result;
  if (c.animations.size() >= kAnimationEntries || c.animation_bytes + bytes > c.animation_budget()) clear_animations(c);
  c.animations.emplace(key, AnimationEntry{result, bytes});
  c.animation_bytes += bytes;
  trim(c);
  return result;
}

PixmapPtr picture_frame_at_time(const model::MediaBytes& data, const BlipEffects& effects, double seconds) {
  const AnimatedPicturePtr a = decode_animated_gif(data, effects);
  if (!a || a->ends.empty()) return nullptr;
  const std::size_t n = a->ends.size();
  const double total = a->ends.back();
  std::size_t i = 0;
  if (std::isfinite(seconds) && total > 0) {
    const double c = std::fmod(std::max(seconds, 0.0), total);
    while (i < n && a->ends[i] <= c) ++i;
    i = std::min(i, n - 1);
  }
  if (i >= a->frames.size()) return nullptr;
  return a->frames[i];
}

PictureCacheStats picture_cache_stats() {
  PictureCache& c = cache();
  std::lock_guard lock(c.mutex);
  return {c.pictures.size(), c.picture_bytes, c.failures.size(), c.failed_bytes, c.animations.size(),
          c.animation_bytes, c.known.size(), c.held_bytes(), c.budget, c.decodes, c.hashed_bytes, c.decode_ms};
}

double picture_cache_take_longest_decode_ms() {
  PictureCache& c = cache();
  std::lock_guard lock(c.mutex);
  return std::exchange(c.longest_decode_ms, 0.0);
}

bool picture_cache_failed(const model::MediaBytes& data) {
  if (!data) return false;
  PictureCache& c = cache();
  const Content content = content_of(c, data);
  std::lock_guard lock(c.mutex);
  return c.failures.contains(content);
}

void set_picture_cache_budget(std::uint64_t bytes) {
  PictureCache& c = cache();
  std::lock_guard lock(c.mutex);
  c.budget = bytes;
  if (c.animation_bytes > c.animation_budget()) clear_animations(c);
  trim(c);
}

void picture_cache_clear() {
  PictureCache& c = cache();
  std::lock_guard lock(c.mutex);
  c.pictures.clear();
  c.uses.clear();
  c.picture_bytes = 0;
  c.failures.clear();
  c.failure_order.clear();
  c.failed_bytes = 0;
  clear_animations(c);
  c.known.clear();
  c.known_live = 0;
}

}  // namespace quarvelin::render
