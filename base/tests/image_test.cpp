#include "base/image.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t read_be32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

void write_be32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The chunk types of a PNG in file order.
std::vector<std::string> chunk_types(const Bytes& png) {
  std::vector<std::string> types;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const auto length = read_be32(png, at);
    types.emplace_back(reinterpret_cast<const char*>(png.data() + at + 4), 4);
    at += 12 + length;
  }
  return types;
}

// A valid PNG whose header claims another size (CRC recomputed, pixel data left as it was).
Bytes with_claimed_size(Bytes png, std::uint32_t width, std::uint32_t height) {
  write_be32(png, 16, width);
  write_be32(png, 20, height);
  const auto crc = crc32(crc32(0, nullptr, 0), png.data() + 12, 17);
  write_be32(png, 29, static_cast<std::uint32_t>(crc));
  return png;
}

base::Image sample_image() {
  base::Image image{3, 2, {}};
  image.rgba = {255, 0,   0,   255, 0,  255, 0,  128, 0,   0,  255, 0,
                10,  20,  30,  40,  50, 60,  70, 255, 255, 255, 255, 1};
  return image;
}

TEST(Image, EncodeThenDecodeGivesTheSamePixelsAndOnlyTheThreeChunks) {
  const auto image = sample_image();
  const auto png = base::encode_png(image);
  ASSERT_TRUE(png) << png.error();
  EXPECT_EQ(base::sniff_image_format(*png), base::ImageFormat::png);
  EXPECT_EQ(chunk_types(*png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  EXPECT_EQ((*png)[24], 8) << "bit depth";
  EXPECT_EQ((*png)[25], 6) << "colour type RGBA";
  EXPECT_EQ((*png)[28], 0) << "no interlacing";

  const auto decoded = base::decode_png(*png);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(*decoded, image);
  // Equal pixels give equal bytes.
  EXPECT_EQ(base::encode_png(image).value(), *png);
}

// The filter type byte of every row, from the inflated IDAT data of a PNG the writer made.
std::vector<int> row_filters(const Bytes& png, std::uint32_t width, std::uint32_t height, std::size_t bpp = 4) {
  Bytes idat;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const auto length = read_be32(png, at);
    if (std::string(reinterpret_cast<const char*>(png.data() + at + 4), 4) == "IDAT") {
      idat.insert(idat.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                  png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    }
    at += 12 + length;
  }
  const std::size_t stride = std::size_t{width} * bpp + 1;
  Bytes raw(stride * height);
  uLongf size = raw.size();
  if (uncompress(raw.data(), &size, idat.data(), idat.size()) != Z_OK || size != raw.size()) return {};
  std::vector<int> filters;
  for (std::uint32_t y = 0; y < height; ++y) filters.push_back(raw[stride * y]);
  return filters;
}

// Pictures whose rows favour each filter in turn, at widths below, at and above the writer's
// 8-byte steps and tall enough to span several of its bands.
base::Image filter_picture(std::uint32_t width, std::uint32_t height) {
  base::Image image{width, height, Bytes(std::size_t{width} * height * 4)};
  std::uint32_t noise = 12345;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = image.rgba.data() + (std::size_t{y} * width + x) * 4;
      for (int c = 0; c < 4; ++c) {
        noise = noise * 1103515245u + 12345u;
        std::uint8_t v = 0;
        switch (y / 4 % 4) {
          case 0: v = static_cast<std::uint8_t>(noise >> 16); break;  // noise: None
          case 1: v = static_cast<std::uint8_t>(x * 3 + c); break;    // a ramp, then the same row: Sub, Up
          case 2: v = static_cast<std::uint8_t>(((noise >> 16) & 7) + x * 3 + c); break;  // close to the row above
          default:  // a curved surface, steeper across than down on part of each row: Paeth
            v = static_cast<std::uint8_t>((x * x + y * y) / 64 + c * 60);
        }
        p[c] = v;
      }
    }
  }
  return image;
}

TEST(Image, RowsOfEveryFilterTypeDecodeToTheSamePixels) {
  for (const auto& [width, height] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {1, 7}, {2, 5}, {3, 11}, {5, 9}, {300, 1000}, {1281, 60}}) {
    const base::Image image = filter_picture(width, height);
    const auto png = base::encode_png(image);
    ASSERT_TRUE(png) << png.error();
    const auto decoded = base::decode_png(*png);
    ASSERT_TRUE(decoded) << width << " x " << height << ": " << decoded.error();
    EXPECT_TRUE(*decoded == image) << width << " x " << height;
    const auto filters = row_filters(*png, width, height);
    ASSERT_EQ(filters.size(), height) << width << " x " << height;
    EXPECT_TRUE(filters[0] == 0 || filters[0] == 1) << "nothing above the first row";
    if (width >= 3) {
      for (const int type : {0, 1, 2}) {
        EXPECT_NE(std::count(filters.begin(), filters.end(), type), 0) << width << " x " << height << " type " << type;
      }
    }
    if (width == 300) {
      EXPECT_NE(std::count(filters.begin(), filters.end(), 4), 0) << width << " x " << height;
    }
    if (height > 5) {
      EXPECT_EQ(filters[5], 2) << "a row equal to the one above";
    }
  }
}

// Pictures of the kinds slides are made of, at sizes around the writer's steps (16-byte
// literal groups, 258-byte repeats, bands of rows and blocks of codes).
base::Image made_picture(std::uint32_t width, std::uint32_t height, int kind) {
  base::Image image{width, height, Bytes(std::size_t{width} * height * 4)};
  std::uint32_t noise = 7;
  std::size_t segment = 1, left = 1;
  std::uint8_t shade = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = image.rgba.data() + (std::size_t{y} * width + x) * 4;
      noise = noise * 1103515245u + 12345u;
      const auto random = static_cast<std::uint8_t>(noise >> 16);
      switch (kind) {
        case 0: p[0] = 255, p[1] = 255, p[2] = 255, p[3] = 255; break;  // flat white
        case 1: p[0] = p[1] = p[2] = p[3] = 0; break;                   // all zero
        case 2:  // gradients down and across
          p[0] = static_cast<std::uint8_t>(y), p[1] = static_cast<std::uint8_t>(x / 3), p[2] = 90, p[3] = 255;
          break;
        case 3: p[0] = random, p[1] = static_cast<std::uint8_t>(random * 7), p[2] = static_cast<std::uint8_t>(noise >> 8), p[3] = 255; break;
        case 4:  // transparent and half-transparent areas
          p[0] = static_cast<std::uint8_t>(x), p[1] = 10, p[2] = 200;
          p[3] = x % 7 == 0 ? 0 : static_cast<std::uint8_t>(y * 5);
          break;
        default:  // runs of one colour of every length from 1 to 140 pixels
          if (--left == 0) segment = segment % 140 + 1, left = segment, shade = static_cast<std::uint8_t>(shade + 37);
          p[0] = shade, p[1] = static_cast<std::uint8_t>(shade ^ 0x55), p[2] = 3, p[3] = 255;
      }
    }
  }
  return image;
}

TEST(Image, EncodedPicturesDecodeToTheSamePixels) {
  struct Case {
    const char* name;
    std::uint32_t width, height;
    int kind;
  };
  for (const Case& c : std::vector<Case>{{"1 x 1 white", 1, 1, 0},
                                         {"1 x 1 transparent", 1, 1, 1},
                                         {"flat slide", 1280, 720, 0},
                                         {"flat, tall: repeated rows over several blocks", 64, 20000, 0},
                                         {"all zero", 333, 200, 1},
                                         {"gradients", 1280, 300, 2},
                                         {"noise over several blocks", 700, 300, 3},
                                         {"noise, odd width", 3, 50, 3},
                                         {"noise, width 5", 5, 9, 3},
                                         {"noise, width 17", 17, 40, 3},
                                         {"transparent areas", 251, 64, 4},
                                         {"runs of every length", 1000, 60, 5},
                                         {"runs, odd width", 13, 700, 5}}) {
    const base::Image image = made_picture(c.width, c.height, c.kind);
    const auto png = base::encode_png(image);
    ASSERT_TRUE(png) << c.name << ": " << png.error();
    const auto decoded = base::decode_png(*png);
    ASSERT_TRUE(decoded) << c.name << ": " << decoded.error();
    EXPECT_TRUE(*decoded == image) << c.name;
    // zlib's own inflater, which checks the codes and the Adler-32, reads the rows too.
    EXPECT_EQ(row_filters(*png, c.width, c.height).size(), c.height) << c.name;
  }
  // Flat areas cost next to nothing: a white 1280 x 720 slide is a few kilobytes.
  EXPECT_LT(base::encode_png(made_picture(1280, 720, 0))->size(), 8000u);
}

// Premultiplied input: rows that are opaque, translucent or transparent in every order (the
// writer makes translucent rows straight in two rows taken in turn and reads opaque rows in
// place), with colours that divide exactly, round, and pass their alpha.
TEST(Image, PremultipliedPixelsAreWrittenStraight) {
  // Premultiplied pixel, then its straight form.
  struct Pixel {
    std::uint8_t premultiplied[4], straight[4];
  };
  const Pixel opaque{{10, 20, 30, 255}, {10, 20, 30, 255}};
  const Pixel half{{64, 32, 1, 128}, {128, 64, 2, 128}};     // (c * 255 + a / 2) / a
  const Pixel over{{200, 90, 0, 100}, {255, 230, 0, 100}};   // a colour above its alpha stops at 255
  const Pixel faint{{1, 0, 1, 3}, {85, 0, 85, 3}};
  const Pixel clear{{0, 0, 0, 0}, {0, 0, 0, 0}};
  // One letter per row: o opaque, t translucent (mixed with opaque pixels), c transparent.
  for (const char* rows : {"o", "t", "c", "ttt", "otot", "ottoo", "tocto", "ccoott"}) {
    for (const std::uint32_t width : {1u, 5u, 300u}) {
      const std::uint32_t height = static_cast<std::uint32_t>(std::string(rows).size());
      Bytes input, expected;
      for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
          const Pixel translucent[] = {half, over, faint, opaque};
          const Pixel& p = rows[y] == 'o' ? opaque : rows[y] == 'c' ? clear : translucent[(x + y) % 4];
          input.insert(input.end(), p.premultiplied, p.premultiplied + 4);
          expected.insert(expected.end(), p.straight, p.straight + 4);
        }
      }
      const auto png = base::encode_png(width, height, input, base::PngAlpha::premultiplied);
      ASSERT_TRUE(png) << rows << " at " << width << ": " << png.error();
      const auto decoded = base::decode_png(*png);
      ASSERT_TRUE(decoded) << rows << " at " << width << ": " << decoded.error();
      EXPECT_TRUE(decoded->rgba == expected) << rows << " at " << width;
      EXPECT_EQ(*png, base::encode_png(width, height, expected).value()) << rows << " at " << width;
    }
  }
}

// The writer's fast copies of its loops (AVX2, BMI2) against its plain ones, and pixels handed
// over as B, G, R, A against the same pixels as R, G, B, A: every way gives the same bytes.
// Widths around the 16- and 32-byte steps, noise spanning several blocks of codes, and
// premultiplied pictures with translucent rows.
TEST(Image, FastAndPlainLoopsAndBothByteOrdersGiveTheSameBytes) {
  struct Case {
    const char* name;
    std::uint32_t width, height;
    int kind;
    base::PngAlpha alpha;
  };
  const auto straight = base::PngAlpha::straight, premultiplied = base::PngAlpha::premultiplied;
  for (const Case& c : std::vector<Case>{{"1 x 1", 1, 1, 3, straight},
                                         {"noise, width 7", 7, 30, 3, straight},
                                         {"noise, width 9", 9, 30, 3, premultiplied},
                                         {"noise, width 33", 33, 40, 3, straight},
                                         {"noise over several blocks", 700, 300, 3, straight},
                                         {"gradients", 1281, 40, 2, premultiplied},
                                         {"translucent areas", 251, 64, 4, premultiplied},
                                         {"runs of every length", 1000, 60, 5, straight},
                                         {"flat slide", 1280, 72, 0, premultiplied}}) {
    const base::Image image = made_picture(c.width, c.height, c.kind);
    Bytes bgra = image.rgba;
    for (std::size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    const auto fast = base::encode_png(c.width, c.height, image.rgba, c.alpha);
    const auto fast_bgra = base::encode_png(c.width, c.height, bgra, c.alpha, base::PngOrder::bgra);
    base::png_writer_plain_loops(true);
    const auto plain = base::encode_png(c.width, c.height, image.rgba, c.alpha);
    const auto plain_bgra = base::encode_png(c.width, c.height, bgra, c.alpha, base::PngOrder::bgra);
    base::png_writer_plain_loops(false);
    ASSERT_TRUE(fast && fast_bgra && plain && plain_bgra) << c.name;
    EXPECT_TRUE(*fast == *plain) << c.name;
    EXPECT_TRUE(*fast_bgra == *fast) << c.name;
    EXPECT_TRUE(*plain_bgra == *fast) << c.name;
    if (c.alpha == straight) {
      const auto decoded = base::decode_png(*fast);
      ASSERT_TRUE(decoded) << c.name << ": " << decoded.error();
      EXPECT_TRUE(*decoded == image) << c.name;
    }
  }
}

TEST(Image, AHeaderClaimingTenBillionPixelsIsRefusedBeforeDecoding) {
  const auto png = base::encode_png(sample_image()).value();
  const auto decoded = base::decode_png(with_claimed_size(png, 100000, 100000));
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error(), "PNG: picture of 100000 x 100000 pixels is too large");

  // The limit is the caller's: 3 x 2 x 4 = 24 bytes.
  EXPECT_TRUE(base::decode_png(png, {.max_bytes = 24}));
  EXPECT_EQ(base::decode_png(png, {.max_bytes = 23}).error(), "PNG: picture of 3 x 2 pixels is too large");
}

// The compact writer: RGB where every pixel is opaque, each row's filter of its own choice, and
// what it writes the decoder reads back as it was (both its own row reading and libpng's,
// which takes the file with a colour-changing chunk in it).
TEST(Image, CompactPicturesDecodeToTheSamePixelsAndComeSmaller) {
  struct Case {
    const char* name;
    base::Image image;
    int colour;  // the colour type written
  };
  const Case cases[] = {
      {"1 x 1 white", made_picture(1, 1, 0), 2},
      {"1 x 1 transparent", made_picture(1, 1, 1), 6},
      {"gradients", made_picture(640, 300, 2), 2},
      {"noise, odd width", made_picture(17, 40, 3), 2},
      {"transparent areas", made_picture(251, 64, 4), 6},
      {"runs of every length", made_picture(1000, 60, 5), 2},
      {"every filter, RGBA", filter_picture(300, 200), 6},
  };
  std::vector<int> filters_seen;
  for (const Case& c : cases) {
    const auto png = base::encode_png_compact(c.image);
    ASSERT_TRUE(png) << c.name << ": " << png.error();
    EXPECT_EQ(chunk_types(*png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"})) << c.name;
    EXPECT_EQ((*png)[25], c.colour) << c.name;
    const auto decoded = base::decode_png(*png);
    ASSERT_TRUE(decoded) << c.name << ": " << decoded.error();
    EXPECT_TRUE(*decoded == c.image) << c.name;
    const auto filters = row_filters(*png, c.image.width, c.image.height, c.colour == 2 ? 3 : 4);
    ASSERT_EQ(filters.size(), c.image.height) << c.name;
    filters_seen.insert(filters_seen.end(), filters.begin(), filters.end());
    // With a gAMA chunk (gamma 1/2.2, which changes nothing) the file takes libpng's road.
    Bytes gama{0, 0, 0, 4, 'g', 'A', 'M', 'A', 0, 0, 0xB1, 0x8F, 0, 0, 0, 0};
    write_be32(gama, 12, static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), gama.data() + 4, 8)));
    Bytes with_gamma(png->begin(), png->begin() + 33);
    with_gamma.insert(with_gamma.end(), gama.begin(), gama.end());
    with_gamma.insert(with_gamma.end(), png->begin() + 33, png->end());
    const auto through_libpng = base::decode_png(with_gamma);
    ASSERT_TRUE(through_libpng) << c.name << ": " << through_libpng.error();
    EXPECT_TRUE(*through_libpng == c.image) << c.name;
  }
  for (const int type : {0, 1, 2, 3, 4}) EXPECT_NE(std::count(filters_seen.begin(), filters_seen.end(), type), 0) << type;
  // Smaller than the fast writer's file: a third or more for gradients and half-transparent
  // areas, where its deflate finds little, and no larger for noise or runs of one colour.
  struct Size {
    int kind;
    double at_most;  // of the fast writer's size
  };
  for (const Size& c : {Size{2, 0.67}, Size{4, 0.67}, Size{3, 1.0}, Size{5, 1.0}}) {
    const base::Image picture = made_picture(640, 360, c.kind);
    const double compact = static_cast<double>(base::encode_png_compact(picture)->size());
    EXPECT_LE(compact, c.at_most * static_cast<double>(base::encode_png(picture)->size())) << c.kind;
  }
  EXPECT_EQ(base::encode_png_compact(base::Image{0, 1, {}}).error(), "picture of 0 x 1 pixels cannot be a PNG");
}

TEST(Image, BrokenFilesGiveAnErrorNotAPicture) {
  const auto png = base::encode_png(sample_image()).value();
  Bytes truncated(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() - 20));
  Bytes bad_crc = png;
  bad_crc[30] ^= 0xFF;  // inside the header chunk's CRC
  Bytes bad_data = png;
  bad_data[45] ^= 0x55;  // inside the compressed rows (their CRC no longer matches)
  const Bytes not_png{'G', 'I', 'F', '8', '9', 'a', 0, 0};
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, Bytes>>{
           {"empty", {}}, {"not a PNG", not_png}, {"truncated", truncated}, {"bad CRC", bad_crc},
           {"corrupt rows", bad_data}}) {
    const auto decoded = base::decode_png(bytes);
    ASSERT_FALSE(decoded) << name;
    EXPECT_TRUE(decoded.error().starts_with("PNG: ")) << name << ": " << decoded.error();
    EXPECT_GT(decoded.error().size(), 5u) << name;
  }
}

// libpng's verdict on a file: whether its simplified reader decodes it.
bool libpng_decodes(const Bytes& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) return false;
  image.format = PNG_FORMAT_RGBA;
  Bytes pixels(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

// A PNG of the sample picture with `extra` chunks (type, data; right CRCs) after the header, its
// data over two IDAT chunks with `between` (if any) between them, and `after` after them.
Bytes png_with_chunks(const std::vector<std::pair<std::string, Bytes>>& extra, const std::string& between = {},
                      const Bytes& after = {}) {
  const auto made = base::encode_png(sample_image()).value();
  const std::size_t ihdr_end = 8 + 25;
  const std::uint32_t idat_length = read_be32(made, ihdr_end);
  const Bytes data(made.begin() + ihdr_end + 8, made.begin() + ihdr_end + 8 + idat_length);
  Bytes out(made.begin(), made.begin() + ihdr_end);
  const auto put = [&out](const std::string& type, const Bytes& bytes) {
    Bytes chunk(4, 0);
    write_be32(chunk, 0, static_cast<std::uint32_t>(bytes.size()));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), bytes.begin(), bytes.end());
    chunk.resize(chunk.size() + 4);
    write_be32(chunk, chunk.size() - 4, static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, bytes.size() + 4)));
    out.insert(out.end(), chunk.begin(), chunk.end());
  };
  for (const auto& [type, bytes] : extra) put(type, bytes);
  const std::size_t half = data.size() / 2;
  put("IDAT", Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(half)));
  if (!between.empty()) put(between, {'a', 0, 'b'});
  put("IDAT", Bytes(data.begin() + static_cast<std::ptrdiff_t>(half), data.end()));
  out.insert(out.end(), after.begin(), after.end());
  if (after.empty()) put("IEND", {});
  return out;
}

TEST(Image, TheDirectReaderRefusesWhatLibpngRefusesWithItsReason) {
  Bytes flipped_signature = png_with_chunks({});
  flipped_signature[0] ^= 0x01;
  Bytes ascii_signature = png_with_chunks({});
  ascii_signature[4] = '\n';
  base::Image wide{1'000'001, 1, Bytes(4'000'004, 200)};
  const struct {
    const char* name;
    Bytes file;
    const char* error;  // empty: the file decodes
  } cases[] = {
      {"plain", png_with_chunks({{"tEXt", {'a', 0, 'b'}}}), ""},
      {"anything after the data", png_with_chunks({}, {}, {0, 0, 0, 9, 'Q', '1', '?', '?'}), ""},
      {"header cut before its CRC", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0},
       "PNG: read beyond end of data"},
      {"signature flipped", flipped_signature, "PNG: Not a PNG file"},
      {"signature of a text transfer", ascii_signature, "PNG: PNG file corrupted by ASCII conversion"},
      {"unknown critical chunk", png_with_chunks({{"QQQQ", {1, 2}}}), "PNG: QQQQ: unhandled critical chunk"},
      {"chunk type not letters", png_with_chunks({{"ab1d", {1}}}), "PNG: ab[31]d: invalid chunk type"},
      {"second header", png_with_chunks({{"IHDR", Bytes(13, 1)}}), "PNG: IHDR: out of place"},
      {"end ahead of the data", png_with_chunks({{"IEND", {}}}), "PNG: IEND: out of place"},
      {"data split by another chunk", png_with_chunks({}, "tEXt"), "PNG: Not enough image data"},
      {"wider than libpng reads", base::encode_png(wide).value(), "PNG: Invalid IHDR data"},
  };
  for (const auto& c : cases) {
    const std::string want = c.error;
    EXPECT_EQ(libpng_decodes(c.file), want.empty()) << c.name;
    const auto decoded = base::decode_png(c.file);
    EXPECT_EQ(decoded ? std::string() : decoded.error(), want) << c.name;
    const auto direct = base::decode_png_direct(c.file);
    if (want.empty()) {
      ASSERT_TRUE(direct && *direct) << c.name << ": the direct reader leaves it to libpng";
      EXPECT_EQ(**direct, sample_image()) << c.name;
    } else if (direct) {
      // Where the direct reader decides, it refuses with libpng's reason; else libpng gave it.
      EXPECT_EQ(*direct ? std::string() : direct->error(), want) << c.name;
    }
  }
}

TEST(Image, EncodeRefusesSizesThatDoNotMatchTheBuffer) {
  const Bytes four(4, 0);
  EXPECT_EQ(base::encode_png(0, 1, {}).error(), "picture of 0 x 1 pixels cannot be a PNG");
  EXPECT_EQ(base::encode_png(2, 1, four).error(), "picture of 2 x 1 pixels needs 8 bytes, got 4");
  EXPECT_EQ(base::encode_png(0x80000000u, 1, four).error(), "picture of 2147483648 x 1 pixels cannot be a PNG");
  EXPECT_TRUE(base::encode_png(1, 1, four));
}

TEST(Image, SniffRecognisesEachContainerByItsFirstBytes) {
  const std::vector<std::pair<Bytes, base::ImageFormat>> cases = {
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, base::ImageFormat::png},
      {{0xFF, 0xD8, 0xFF, 0xE0}, base::ImageFormat::jpeg},
      {{'G', 'I', 'F', '8', '7', 'a'}, base::ImageFormat::gif},
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, base::ImageFormat::webp},
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, base::ImageFormat::unknown},
      {{'I', 'I', 42, 0}, base::ImageFormat::tiff},
      {{'M', 'M', 0, 42}, base::ImageFormat::tiff},
      {{0x89, 'P', 'N'}, base::ImageFormat::unknown},
  };
  for (const auto& [bytes, format] : cases) EXPECT_EQ(base::sniff_image_format(bytes), format);
}

}  // namespace
