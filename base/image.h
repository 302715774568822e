#pragma once
// Pictures in and out: decoding of outside picture files into one pixel form, and PNG writing.
//
// Every decoder gives the same `Image`: 8-bit RGBA, straight (not premultiplied) alpha, rows
// top to bottom without padding. Decoders check the size a header claims against
// `DecodeLimits` before they allocate anything for the pixels, so a small crafted file cannot
// ask for gigabytes. The size is computed in 64 bits (width x height x 4 cannot wrap).
//
// Decoders are pure functions of their input: no global state, safe on any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace base {

// A decoded picture: width x height pixels of R, G, B, A bytes (straight alpha).
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  bool operator==(const Image&) const = default;
};

// The largest decoded picture any decoder produces unless told otherwise: 256 MiB of RGBA,
// that is 64 Mi pixels (an 8192 x 8192 picture fits; 100000 x 100000 does not).
inline constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{1} << 28;

struct DecodeLimits {
  // Largest width x height x 4 accepted, checked before the pixels are allocated.
  std::uint64_t max_bytes = kMaxDecodedBytes;
};

// The container a picture file's first bytes announce; decoders of the other formats sit
// beside the PNG one and share `Image`, `DecodeLimits` and the error forms below.
enum class ImageFormat { unknown, png, jpeg, gif, webp, tiff };
ImageFormat sniff_image_format(std::span<const std::uint8_t> bytes);

// Decodes a PNG of any colour type, bit depth or interlacing into 8-bit RGBA (16-bit samples
// are reduced, palettes and grey expanded, tRNS applied). Errors:
//   "PNG: <libpng's message>"                          not a PNG, broken or truncated data
//   "PNG: picture of <w> x <h> pixels is too large"     the limit refused it (no allocation)
Result<Image> decode_png(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

// The direct reader that decode_png tries first (8-bit RGB and RGBA without colour chunks), alone,
// for tests and fuzzing: the picture; a refusal, with libpng's message, of a file libpng refuses
// too (signature, header, the chunks ahead of the data); or nothing for a file it leaves to libpng.
std::optional<Result<Image>> decode_png_direct(std::span<const std::uint8_t> bytes,
                                               const DecodeLimits& limits = {});

// The width and height a picture's header gives, read without decoding any pixel.
struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const ImageSize&) const = default;
};

// The size from the header of a PNG, JPEG, GIF (its logical screen), WebP or TIFF. Errors:
//   "unrecognised picture format"                     the first bytes name no known format
//   "<FORMAT>: <the codec's message>"                 the header cannot be read
Result<ImageSize> probe_image(std::span<const std::uint8_t> bytes);

// The other decoders; each gives the same `Image` as decode_png and refuses a picture above
// the limit before allocating its pixels ("<FORMAT>: picture of <w> x <h> pixels is too
// large"). Other errors are "<FORMAT>: <the codec's message>". Metadata that turns a picture
// (EXIF or TIFF orientation) is not applied: rows come in the order they are stored.
//
// JPEG: grey, RGB, YCbCr, CMYK and inverted (Adobe) CMYK, all given as opaque RGB. `cover`
// is the size the caller reduces the picture to: the decoder then scales it by m/8 (m from 1
// to 7) on the way (in its DCT, much cheaper than decoding every pixel), the least m that
// leaves both sides at least that large; 0 x 0, the picture's own size. The limit applies to the
// picture's own size whatever the reduction.
Result<Image> decode_jpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {}, ImageSize cover = {});
// GIF: the first frame composed onto the logical screen (transparent where it draws nothing).
Result<Image> decode_gif(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});
// WebP, still or the first frame of an animation.
Result<Image> decode_webp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});
// TIFF: the first directory, any photometric kind the codec converts to RGBA.
Result<Image> decode_tiff(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});
// By the first bytes (never by a name): one of the decoders above, or
// "unrecognised picture format". `cover` goes to the JPEG decoder.
Result<Image> decode_image(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {}, ImageSize cover = {});

// One frame of an animated GIF: the whole logical screen after the frame was drawn onto it
// (frames are clipped to the screen; the disposal of the frame before, its transparent index
// and the local colour tables applied), and how long it shows as a ratio of milliseconds.
struct GifFrame {
  Image image;
  std::uint32_t delay_numerator = 0;    // milliseconds ...
  std::uint32_t delay_denominator = 1;  // ... divided by this
};

// Walks the frames of a GIF one by one. The logical screen is checked against the limit when
// the decoder opens, before anything is allocated for it; each frame's own rectangle is
// checked before its rows are read. The bytes must outlive the decoder.
class GifDecoder {
 public:
  // Errors: "GIF: <giflib's message>", "GIF: picture of <w> x <h> pixels is too large".
  static Result<GifDecoder> open(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});
  GifDecoder(GifDecoder&& other) noexcept;
  GifDecoder& operator=(GifDecoder&& other) noexcept;
  GifDecoder(const GifDecoder&) = delete;
  GifDecoder& operator=(const GifDecoder&) = delete;
  ~GifDecoder();

  std::uint32_t screen_width() const;
  std::uint32_t screen_height() const;
  // The next composed frame, nothing after the last one, or an error for a damaged frame
  // (the decoder gives nothing more after an error).
  Result<std::optional<GifFrame>> next_frame();

 private:
  struct State;
  explicit GifDecoder(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// How PNGs are written: 8-bit RGBA, no interlacing, adaptive row filtering (None, Sub, Up or
// Paeth chosen per row by the least sum of signed bytes, estimated on a sample of the row), a
// deflate stream made for rendered pictures (repeats of the pixel before and Huffman codes per
// block: the writer's default compression) and no chunk besides IHDR, IDAT and IEND, so equal
// pixels give equal bytes.
//
// Encodes `rgba` (width x height x 4 bytes, rows without padding). Its alpha is straight, or
// premultiplied (each colour already multiplied by alpha, as a drawing canvas keeps it), which
// is divided out row by row on the way, rounded and at most 255; rows that are wholly opaque
// are read as they are, with no copy. Errors:
//   "picture of <w> x <h> pixels needs <n> bytes, got <m>"   the buffer does not match
//   "picture of <w> x <h> pixels cannot be a PNG"            a side is 0 or above 2^31 - 1
//   "out of memory"                                          the buffers could not be allocated
// `order` bgra takes pixels whose bytes are B, G, R, A (a drawing canvas's native 32-bit words
// on a little-endian machine), made R, G, B, A on the way: the file is the one the same
// pixels in RGBA order give.
enum class PngAlpha { straight, premultiplied };
enum class PngOrder { rgba, bgra };
Result<std::vector<std::uint8_t>> encode_png(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgba,
                                             PngAlpha alpha = PngAlpha::straight, PngOrder order = PngOrder::rgba);
inline Result<std::vector<std::uint8_t>> encode_png(const Image& image) {
  return encode_png(image.width, image.height, image.rgba);
}

// A PNG made small rather than fast, for pictures sent over a wire (an assistant reads them byte
// for byte): RGB without the alpha channel when every pixel is opaque, else RGBA; each row
// filtered by whichever of None, Sub, Up, Average or Paeth leaves the least sum of its bytes
// read as signed; one deflate stream at a middle level of compression; no chunk besides IHDR,
// IDAT and IEND. A few times slower than encode_png for files a third or more smaller. Errors as
// encode_png's.
Result<std::vector<std::uint8_t>> encode_png_compact(const Image& image);

// For tests and fuzzing: the writer's loops in their plain form from now on (`on`) even where
// the processor has the optional instructions (AVX2, BMI2) that faster copies of them use, or
// again the fastest copies. Either way the bytes written are the same.
void png_writer_plain_loops(bool on);

}  // namespace base
