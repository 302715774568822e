/*
 * Turns RGBA pixels, or a few colour values, into complete encoded files held in byte vectors. The
 * JPEG builders share one compressor and differ in colour space, density and scan mode. GIF and
 * TIFF output reaches its vector through callbacks given to the library, a PNG is encoded first
 * and then has a chunk spliced in, and BMP bytes are laid out by hand. No state survives a call.
 * The builders index pixels by width and height, so an image's rgba must hold width * height * 4
 * bytes.
 */
#include "testing/image_fixtures.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <stdexcept>

namespace pelnor::testing {

base::Image solid_image(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                        std::uint8_t a) {
  base::Image out{w, h, {}};
  out.rgba.reserve(std::size_t{w} * h * 4);
  // Widening w first makes the product a size_t, so a large picture does not wrap at 32 bits.
  for (std::size_t i = 0; i < std::size_t{w} * h; ++i) out.rgba.insert(out.rgba.end(), {r, g, b, a});
  return out;
}

base::Image two_colour_image(std::uint32_t w, std::uint32_t h, std::uint32_t left, std::uint32_t right) {
  base::Image out{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      // The half is rounded down: a width of 5 gives 2 left and 3 right columns, and a width of 1
      // is all `right`.
      const std::uint32_t c = x < w / 2 ? left : right;
      // Copies the word in memory order, so on a little-endian host 0xFF0000FF lands as FF 00 00
      // FF, opaque red.
      std::memcpy(&out.rgba[(std::size_t{y} * w + x) * 4], &c, 4);
    }
  }
  return out;
}

namespace {

void put_be32(Bytes& b, std::uint32_t v) {
  b.insert(b.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                     static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

}  // namespace

Bytes png_file(const base::Image& image, std::optional<std::pair<std::uint32_t, std::uint32_t>> phys,
               std::uint8_t unit) {
  auto png = base::encode_png(image);
  if (!png) throw std::runtime_error(png.error());
  if (!phys) return *png;
  // pHYs goes right after IHDR (8-byte signature, 25-byte IHDR chunk).
  Bytes chunk;
  // The length field counts the data alone: two 4-byte densities and the unit byte, without type
  // or CRC.
  put_be32(chunk, 9);
  const std::size_t type_at = chunk.size();
  chunk.insert(chunk.end(), {'p', 'H', 'Y', 's'});
  put_be32(chunk, phys->first);
  put_be32(chunk, phys->second);
  chunk.push_back(unit);
  // A PNG chunk's CRC covers type and data but not the length, hence the start at type_at and 4 +
  // 9 = 13 bytes.
  put_be32(chunk, static_cast<std::uint32_t>(crc32(0, chunk.data() + type_at, 13)));
  png->insert(png->begin() + 33, chunk.begin(), chunk.end());
  return *png;
}

namespace {

// Compresses w x h pixels of `components` bytes each, row by row, at quality 95.
Bytes jpeg_encode(std::uint32_t w, std::uint32_t h, int components, J_COLOR_SPACE space, const std::uint8_t* pixels,
                  std::uint8_t unit, std::uint16_t xd, std::uint16_t yd, bool progressive = false) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // The error manager must be in place before jpeg_create_compress, which already reports through
  // it. The standard one exits the process on a fatal error, so no status is checked below.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer, the library allocates and grows the output itself; the caller
  // then owns it and releases it with free.
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = components;
  cinfo.in_color_space = space;
  // Derives its settings from in_color_space, so that must be set first. It also resets the
  // density fields, so those must be set after it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  cinfo.density_unit = unit;
  cinfo.X_density = xd;
  cinfo.Y_density = yd;
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // The library advances next_scanline as it takes rows. Rows are packed, with a stride of w *
  // components bytes.
  while (cinfo.next_scanline < h) {
    JSAMPROW row = const_cast<std::uint8_t*>(pixels + std::size_t{cinfo.next_scanline} * w * components);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes bytes(out, out + size);
  std::free(out);
  return bytes;
}

}  // namespace

Bytes jpeg_file(const base::Image& image, std::uint8_t unit, std::uint16_t xd, std::uint16_t yd) {
  // JCS_EXT_RGBA is a libjpeg-turbo input format whose fourth byte is ignored, so alpha does not
  // reach the file.
  return jpeg_encode(image.width, image.height, 4, JCS_EXT_RGBA, image.rgba.data(), unit, xd, yd);
}

Bytes jpeg_cmyk_file(std::uint32_t w, std::uint32_t h, std::uint8_t c, std::uint8_t m, std::uint8_t y,
                     std::uint8_t k) {
  Bytes pixels;
  // libjpeg stores CMYK samples as given, without inverting them, so the caller passes values
  // already in the file's sense.
  for (std::size_t i = 0; i < std::size_t{w} * h; ++i) pixels.insert(pixels.end(), {c, m, y, k});
  return jpeg_encode(w, h, 4, JCS_CMYK, pixels.data(), 1, 72, 72);
}

// The variants keep the encoder's own density fields (no unit, 1 by 1).
Bytes jpeg_grey_file(std::uint32_t w, std::uint32_t h, std::uint8_t level) {
  const Bytes pixels(std::size_t{w} * h, level);
  return jpeg_encode(w, h, 1, JCS_GRAYSCALE, pixels.data(), 0, 1, 1);
}

Bytes jpeg_progressive_file(const base::Image& image) {
  return jpeg_encode(image.width, image.height, 4, JCS_EXT_RGBA, image.rgba.data(), 0, 1, 1, true);
}

Bytes jpeg_with_claimed_size(Bytes jpeg, std::uint16_t w, std::uint16_t h) {
  // Walks the marker segments from just after the 2-byte SOI. The bound keeps i + 8, the last byte
  // patched, inside the vector; without a matching frame header the bytes come back unchanged.
  for (std::size_t i = 2; i + 8 < jpeg.size();) {
    if (jpeg[i] != 0xFF) break;
    const std::uint8_t marker = jpeg[i + 1];
    const std::size_t length = (std::size_t{jpeg[i + 2]} << 8) | jpeg[i + 3];
    // Baseline, extended and progressive frame headers. Height sits at +5 and width at +7, after
    // marker, length and the precision byte, both big-endian.
    if (marker >= 0xC0 && marker <= 0xC2) {
      jpeg[i + 5] = static_cast<std::uint8_t>(h >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(h);
      jpeg[i + 7] = static_cast<std::uint8_t>(w >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(w);
      break;
    }
    // The length includes its own two bytes but not the marker: a segment at 2 with length 16 is
    // followed by one at 20.
    i += 2 + length;
  }
  return jpeg;
}

namespace {

// Output callback for giflib, which takes a return value other than `length` as a failed write.
// UserData is the vector passed to EGifOpen.
int gif_write(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

}  // namespace

Bytes gif_file(std::uint32_t screen_w, std::uint32_t screen_h, const std::vector<GifFrameSpec>& frames) {
  std::map<std::uint32_t, int> palette;  // RGB -> index; index 0 is transparent
  for (const auto& f : frames) {
    for (std::size_t i = 0; i < f.image.rgba.size(); i += 4) {
      // Transparent pixels all share index 0, so their hidden RGB must not use up a palette entry.
      if (f.image.rgba[i + 3] == 0) continue;
      const std::uint32_t rgb = f.image.rgba[i] | f.image.rgba[i + 1] << 8 | f.image.rgba[i + 2] << 16;
      palette.try_emplace(rgb, 0);
    }
  }
  if (palette.size() > 255) throw std::runtime_error("gif fixture: more than 255 colours");
  GifColorType colors[256] = {};
  int next = 1;
  // Numbers the colours from 1 in ascending key order. Red is in the low byte, so pure red
  // (0x0000FF) comes before pure blue (0xFF0000) whatever the pixel order.
  for (auto& [rgb, index] : palette) {
    index = next;
    colors[next] = {static_cast<GifByteType>(rgb), static_cast<GifByteType>(rgb >> 8),
                    static_cast<GifByteType>(rgb >> 16)};
    ++next;
  }
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gif_write, &error);
  ColorMapObject* map = GifMakeMapObject(256, colors);
  // Graphics control extensions need GIF89a, and the version goes out with the screen descriptor,
  // so it is chosen first.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, static_cast<int>(screen_w), static_cast<int>(screen_h), 8, 0, map);
  for (const auto& f : frames) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = f.disposal;
    gcb.DelayTime = static_cast<int>(f.delay_cs);
    gcb.TransparentColor = 0;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    // The extension applies to the image that follows it, so it must precede that frame's
    // descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EGifPutImageDesc(gif, static_cast<int>(f.left), static_cast<int>(f.top), static_cast<int>(f.image.width),
                     static_cast<int>(f.image.height), false, nullptr);
    std::vector<GifPixelType> line(f.image.width);
    for (std::uint32_t y = 0; y < f.image.height; ++y) {
      for (std::uint32_t x = 0; x < f.image.width; ++x) {
        const std::uint8_t* p = &f.image.rgba[(std::size_t{y} * f.image.width + x) * 4];
        // The first pass entered every visible colour, so at() finds it. Any alpha above 0 becomes
        // fully opaque.
        line[x] = p[3] == 0 ? 0 : static_cast<GifPixelType>(palette.at(p[0] | p[1] << 8 | p[2] << 16));
      }
      EGifPutLine(gif, line.data(), static_cast<int>(f.image.width));
    }
  }
  // Closing writes the trailer through gif_write, so `out` is complete only now. giflib copied the
  // colour map, which leaves ours to free.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

Bytes webp_file(const base::Image& image) {
  std::uint8_t* out = nullptr;
  // The default lossless settings may change the RGB of pixels with alpha 0; visible pixels are
  // kept exactly.
  const std::size_t size = WebPEncodeLosslessRGBA(image.rgba.data(), static_cast<int>(image.width),
                                                  static_cast<int>(image.height), static_cast<int>(image.width * 4), &out);
  Bytes bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

namespace {

// An in-memory file for libtiff, which seeks back to patch offsets it wrote earlier, so appending
// alone would not do.
struct TiffSink {
  Bytes bytes;
  std::uint64_t pos = 0;
};
tmsize_t sink_read(thandle_t h, void* buf, tmsize_t n) {
  auto* s = static_cast<TiffSink*>(h);
  // Clamps to what is left: with 10 bytes and pos 8, a request for 4 yields 2, and a pos past the
  // end yields 0.
  const std::size_t k = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), s->bytes.size() - std::min<std::uint64_t>(s->pos, s->bytes.size()));
  std::memcpy(buf, s->bytes.data() + s->pos, k);
  s->pos += k;
  return static_cast<tmsize_t>(k);
}
tmsize_t sink_write(thandle_t h, void* buf, tmsize_t n) {
  auto* s = static_cast<TiffSink*>(h);
  // Overwrites in place and grows only when needed; a gap left by seeking past the end is filled
  // with zeros.
  if (s->pos + n > s->bytes.size()) s->bytes.resize(s->pos + n);
  std::memcpy(s->bytes.data() + s->pos, buf, static_cast<std::size_t>(n));
  s->pos += n;
  return n;
}
toff_t sink_seek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<TiffSink*>(h);
  if (whence == SEEK_SET) s->pos = off;
  if (whence == SEEK_CUR) s->pos += off;
  if (whence == SEEK_END) s->pos = s->bytes.size() + off;
  return s->pos;
}
int sink_close(thandle_t) { return 0; }
toff_t sink_size(thandle_t h) { return static_cast<TiffSink*>(h)->bytes.size(); }
// Returning 0 declines memory mapping, so libtiff goes through sink_read.
int sink_map(thandle_t, void**, toff_t*) { return 0; }
void sink_unmap(thandle_t, void*, toff_t) {}

}  // namespace

Bytes tiff_file(const base::Image& image, std::uint16_t orientation) {
  TiffSink sink;
  TIFF* tif = TIFFClientOpen("fixture", "w", &sink, sink_read, sink_write, sink_seek, sink_close, sink_size, sink_map,
                             sink_unmap);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image.height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  // RGB uses three of the four samples; this declares the fourth as straight alpha.
  // SAMPLESPERPIXEL must already be set, as libtiff checks the count against it.
  const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
  // Only the tag changes: rows are written in the image's own order whatever the orientation.
  TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, image.height);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    TIFFWriteScanline(tif, const_cast<std::uint8_t*>(&image.rgba[std::size_t{y} * image.width * 4]), y, 0);
  }
  // Closing flushes the strip and writes the directory into the sink, so the bytes are taken
  // afterwards.
  TIFFClose(tif);
  return sink.bytes;
}

Bytes bmp_file(const base::Image& image) {
  // BMP rows are padded to a multiple of 4 bytes: width 3 needs 9, giving (9 + 3) / 4 * 4 = 12.
  const std::uint32_t row = (image.width * 3 + 3) / 4 * 4;
  const std::uint32_t bits = row * image.height;
  Bytes b;
  auto le32 = [&](std::uint32_t v) {
    b.insert(b.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                       static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)});
  };
  auto le16 = [&](std::uint16_t v) { b.insert(b.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}); };
  b.insert(b.end(), {'B', 'M'});
  // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
  // pixels.
  le32(54 + bits);
  le32(0);
  le32(54);
  le32(40);
  le32(image.width);
  le32(image.height);
  le16(1);
  le16(24);
  le32(0);
  le32(bits);
  le32(2835);
  le32(2835);
  le32(0);
  le32(0);
  // Tests before decrementing, so the unsigned y ends after row 0 and a height of 0 writes no
  // rows.
  for (std::uint32_t y = image.height; y-- > 0;) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint8_t* p = &image.rgba[(std::size_t{y} * image.width + x) * 4];
      // BMP stores blue first.
      b.insert(b.end(), {p[2], p[1], p[0]});
    }
    b.insert(b.end(), row - image.width * 3, 0);
  }
  return b;
}

}  // namespace pelnor::testing
