#pragma once
// The process-wide cache of decoded pictures, shared by every render thread: pixmaps by
// (picture, size class, effect digest), pictures that failed to decode, and the frames of
// animated GIFs, all under one byte budget that the caller sets.
//
// A picture is known by its content (a keyed 128-bit hash of its bytes, and their length),
// not by the buffer it came in: a deck read again, or a second part holding the same bytes,
// finds the pictures decoded. The cache holds no buffer; it remembers the content of a buffer
// it has seen while that buffer lives, so each buffer is hashed once. One lock guards the cache; it is never
// held while hashing, decoding, resizing, applying effects or drawing.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/image.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/images/blip_effects.h"

namespace quarvelin::render {

// The budget of a program that may use the memory it likes for pictures (pelnor-render).
inline constexpr std::uint64_t kDefaultPictureCacheBudget = std::uint64_t{512} << 20;

// Everything the cache holds (pixmaps, frames, and a small cost for each entry and each buffer
// it remembers) is kept within `bytes`, least recently used pictures first out; the newest
// picture stays even alone above it. Until called: kDefaultPictureCacheBudget.
void set_picture_cache_budget(std::uint64_t bytes);

// Frames of an animated GIF, all of one size, with the time (seconds from the start) at which
// each one ends.
struct AnimatedPicture {
  std::vector<PixmapPtr> frames;
  std::vector<double> ends;
};
using AnimatedPicturePtr = std::shared_ptr<const AnimatedPicture>;

// The size-class exponent for a target size in pixels: ceil(log2(max(target, 16))), at most
// 15 (a target that is not a number counts as 16).
std::uint32_t picture_size_class(double target);

// The reduced size of a decoded w x h picture in class 2^e: unchanged unless its longer side
// exceeds both 2^e and min(2^(e+1), 4096).
std::pair<std::uint32_t, std::uint32_t> picture_reduced_size(std::uint32_t w, std::uint32_t h, std::uint32_t e);

// The size a JPEG of `full` size may come from its decoder at, for class 2^e and its drawn
// size in device pixels (base::decode_jpeg's cover): its reduced size in the class where that
// is smaller than `full`, else the drawn size, each side at most the picture's (0 x 0: no
// smaller than `full`).
base::ImageSize jpeg_cover(base::ImageSize full, std::uint32_t e, base::ImageSize drawn);

// The picture at the size class of `target` with the effects applied, or none. `drawn` is the
// size it is drawn at on the device, each side in pixels (0 x 0: `target` both ways): a JPEG
// comes from its decoder scaled by m/8 where that still covers it, and a larger drawn
// size of the same class later decodes it again at the scale that covers that.
PixmapPtr decode_image_cached(const model::MediaBytes& data, double target, const BlipEffects& effects,
                              base::ImageSize drawn = {});

// The frames of an animated GIF (none for other bytes, a single frame or a failure).
AnimatedPicturePtr decode_animated_gif(const model::MediaBytes& data, const BlipEffects& effects);

// The frame shown `seconds` into the animation (looping), or none when not an animated GIF.
PixmapPtr picture_frame_at_time(const model::MediaBytes& data, const BlipEffects& effects, double seconds);

// What the cache holds, for tests and benchmarks.
struct PictureCacheStats {
  std::size_t pictures = 0;
  std::uint64_t picture_bytes = 0;
  std::size_t failures = 0;
  std::uint64_t failed_bytes = 0;  // the sizes of the inputs whose failure is remembered (none is held)
  std::size_t animations = 0;
  std::uint64_t animation_bytes = 0;
  std::size_t buffers = 0;        // buffers whose content is remembered
  std::uint64_t held_bytes = 0;   // what the budget counts
  std::uint64_t budget = 0;
  std::uint64_t decodes = 0;      // calls of the picture decoder since the process started
  std::uint64_t hashed_bytes = 0; // bytes hashed to know a buffer's content, since then
  double decode_ms = 0;           // the decoder's time (decoding, reducing, effects, pixmap), summed
};
PictureCacheStats picture_cache_stats();
// The longest single decode (as timed for `decode_ms`) since the last call, in milliseconds;
// 0 when nothing was decoded. For per-slide figures.
double picture_cache_take_longest_decode_ms();
// Whether decoding these bytes failed, as the cache remembers it (it forgets the oldest of
// many).
bool picture_cache_failed(const model::MediaBytes& data);
// Empties every table (tests and benchmarks start from a cold cache with it); the budget stays.
void picture_cache_clear();

}  // namespace quarvelin::render
