#include "base/image.h"

#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstring>
#include <new>
#include <optional>

#include <zlib.h>

#include <fmt/format.h>

namespace base {

namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> magic) {
  if (bytes.size() < magic.size()) return false;
  return std::memcmp(bytes.data(), magic.begin(), magic.size()) == 0;
}

// The picture's byte count when it fits the limit (64-bit: width x height x 4 cannot wrap).
std::optional<std::uint64_t> decoded_bytes(std::uint32_t width, std::uint32_t height, const DecodeLimits& limits) {
  const std::uint64_t bytes = std::uint64_t{width} * height * 4;
  if (bytes > limits.max_bytes) return std::nullopt;
  return bytes;
}

// libpng reports failures through longjmp; everything reachable from the jump target below is
// plain data, so no destructor is skipped. The output vector lives in the caller's frame.
struct PngWriteSink {
  std::vector<std::uint8_t>* out;
};

void png_write_to_vector(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngWriteSink*>(png_get_io_ptr(png));
  try {
    sink->out->insert(sink->out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void png_flush_nothing(png_structp) {}

// Where libpng's messages land: the first error is kept for the result.
struct PngErrorSlot {
  char message[256];
};

[[noreturn]] void png_error_to_slot(png_structp png, png_const_charp message) {
  auto* slot = static_cast<PngErrorSlot*>(png_get_error_ptr(png));
  if (slot != nullptr) {
    std::strncpy(slot->message, message != nullptr ? message : "unknown error", sizeof slot->message - 1);
    slot->message[sizeof slot->message - 1] = '\0';
  }
  png_longjmp(png, 1);
}

void png_warning_ignored(png_structp, png_const_charp) {}

// Returns false when libpng failed; the message is then in `slot`.
bool write_png_rows(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba, PngWriteSink* sink,
                    PngErrorSlot* slot) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, slot, png_error_to_slot, png_warning_ignored);
  if (png == nullptr) {
    std::strcpy(slot->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::strcpy(slot->message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, png_write_to_vector, png_flush_nothing);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, Z_DEFAULT_COMPRESSION);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_write_info(png, info);
  const std::size_t stride = std::size_t{width} * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    // libpng does not write through the row pointer; its signature predates const.
    png_write_row(png, const_cast<std::uint8_t*>(rgba + stride * y));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

ImageFormat sniff_image_format(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return ImageFormat::png;
  if (starts_with(bytes, {0xFF, 0xD8, 0xFF})) return ImageFormat::jpeg;
  if (starts_with(bytes, {'G', 'I', 'F', '8'})) return ImageFormat::gif;
  if (bytes.size() >= 12 && starts_with(bytes, {'R', 'I', 'F', 'F'}) &&
      std::memcmp(bytes.data() + 8, "WEBP", 4) == 0) {
    return ImageFormat::webp;
  }
  if (starts_with(bytes, {'I', 'I', 42, 0}) || starts_with(bytes, {'M', 'M', 0, 42})) return ImageFormat::tiff;
  return ImageFormat::unknown;
}

Result<Image> decode_png(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // Reads the header only; nothing is allocated for the pixels yet.
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    return fail(fmt::format("PNG: {}", image.message));
  }
  const auto size = decoded_bytes(image.width, image.height, limits);
  if (!size) {
    png_image_free(&image);
    return fail(fmt::format("PNG: picture of {} x {} pixels is too large", image.width, image.height));
  }
  image.format = PNG_FORMAT_RGBA;
  // 16-bit files without colour information are taken as sRGB, as every other reader does,
  // not as linear light.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  Image out;
  try {
    out.rgba.resize(static_cast<std::size_t>(*size));
  } catch (const std::bad_alloc&) {
    png_image_free(&image);
    return fail(fmt::format("PNG: picture of {} x {} pixels is too large", image.width, image.height));
  }
  out.width = image.width;
  out.height = image.height;
  // finish_read frees libpng's state whether it succeeds or fails.
  if (png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) == 0) {
    return fail(fmt::format("PNG: {}", image.message));
  }
  return out;
}

Result<std::vector<std::uint8_t>> encode_png(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgba) {
  const std::uint64_t needed = std::uint64_t{width} * height * 4;
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
    return fail(fmt::format("picture of {} x {} pixels cannot be a PNG", width, height));
  }
  if (needed != rgba.size()) {
    return fail(fmt::format("picture of {} x {} pixels needs {} bytes, got {}", width, height, needed, rgba.size()));
  }
  std::vector<std::uint8_t> out;
  PngWriteSink sink{&out};
  PngErrorSlot slot{};
  if (!write_png_rows(width, height, rgba.data(), &sink, &slot)) return fail(std::string(slot.message));
  return out;
}

}  // namespace base
