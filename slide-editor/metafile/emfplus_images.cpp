// EMF+ images: raw and compressed bitmaps and nested metafiles read from Image objects, and the
// DrawImage records that draw them (a bitmap as one command, a picture replayed item by item).
#include <algorithm>
#include <cmath>

#include "base/image.h"
#include "base/num.h"
#include "slide-editor/metafile/dib.h"
#include "slide-editor/metafile/emfplus.h"
#include "slide-editor/metafile/le_bytes.h"
#include "slide-editor/metafile/parse.h"

namespace quarvelin::metafile {

namespace {

constexpr std::uint32_t kIndexedFormat = 0x00010000;

// Takes bytes from the image budget shared by the whole picture tree. Comparing before subtracting
// keeps the unsigned budget from wrapping, and a refusal leaves it untouched: with 1000 left, a
// charge of 1200 fails and 1000 remain.
bool charge_image(PictureTree& tree, std::uint64_t bytes) {
  if (bytes > tree.image_budget) return false;
  tree.image_budget -= bytes;
  return true;
}

// Turns uncompressed rows into RGBA, four bytes per pixel, top row first. Offsets count from the
// start of the Image object, whose first 28 bytes the caller must already have checked.
std::optional<DecodedBitmap> raw_bitmap(const ByteReader& r, PictureTree& tree) {
  const std::int32_t w = r.i32(8), h = r.i32(12), stride = r.i32(16);
  const std::uint32_t format = r.u32(20);
  if (w <= 0 || h <= 0) return std::nullopt;
  const std::uint64_t W = static_cast<std::uint64_t>(w), H = static_cast<std::uint64_t>(h);
  if (W * H > kPlusMaxImagePixels) return std::nullopt;
  std::vector<Color> palette;
  std::uint64_t rows_at = 28;
  if ((format & kIndexedFormat) != 0) {
    if (!r.has(28, 8)) return std::nullopt;
    const std::uint64_t count = std::min(r.u32(32), kPlusMaxColours);
    auto entries = read_palette_argb(r.sub(28, r.size() - 28), 0, count);
    if (!entries) return std::nullopt;
    palette = std::move(*entries);
    // Rows start after the 8-byte palette header and its entries: 16 colours put them at 28 + 8 +
    // 64 = 100.
    rows_at = 28 + 8 + 4 * count;
  }
  // The second-lowest byte of the format holds the bits per pixel: 0x00021006 gives 0x10, that is
  // 16.
  const std::uint32_t b = format >> 8 & 0xFF;
  const std::uint64_t row = (W * b + 7) / 8;
  // The stride is widened before it is negated, because the most negative 32-bit value has no
  // positive 32-bit counterpart.
  const std::uint64_t magnitude = stride < 0 ? static_cast<std::uint64_t>(-std::int64_t{stride}) : std::uint64_t(stride);
  const std::uint64_t pitch = std::max(magnitude, row);
  // The last row needs no padding: 5 pixels of 24 bits make 15-byte rows, so 3 rows with a stride
  // of 16 need 2 * 16 + 15 = 47 bytes. Checked arithmetic keeps an overflow from passing the size
  // test.
  const auto need = base::checked_mul<std::uint64_t>(pitch, H - 1);
  if (!need || !base::checked_add<std::uint64_t>(*need, row) || !r.has(rows_at, *need + row)) return std::nullopt;
  // Settles the depth before the budget is charged, so the pixel loop meets only these six depths,
  // and an indexed one has a non-empty palette.
  switch (b) {
    case 1:
    case 4:
    case 8:
      if ((format & kIndexedFormat) == 0 || palette.empty()) return std::nullopt;
      break;
    case 16:
    case 24:
    case 32: break;
    default: return std::nullopt;
  }
  if (!charge_image(tree, W * H * 4)) return std::nullopt;
  DecodedBitmap out;
  out.width = static_cast<std::uint32_t>(W);
  out.height = static_cast<std::uint32_t>(H);
  out.pixels.resize(static_cast<std::size_t>(W * H * 4));
  const auto bytes = r.bytes();
  std::uint8_t* px = out.pixels.data();
  for (std::uint64_t y = 0; y < H; ++y) {
    const std::uint8_t* src = bytes.data() + rows_at + y * pitch;
    for (std::uint64_t x = 0; x < W; ++x, px += 4) {
      switch (b) {
        case 1:
        case 4:
        case 8: {
          const std::uint64_t bit = x * b;
          // Pixels fill each byte from the high bits down. At 4 bits, x = 0 gets shift 4 (high
          // nibble) and x = 1 gets 0 (low nibble), where the outer % 8 turns a shift of 8 into 0.
          const unsigned shift = static_cast<unsigned>((8 - (bit + b) % 8) % 8);
          const std::uint32_t index = (src[bit / 8] >> shift) & ((1u << b) - 1);
          const Color c = index < palette.size() ? palette[index] : Color{0, 0, 0, 255};
          std::copy_n(c.begin(), 4, px);
          break;
        }
        case 16: {
          const std::uint32_t v = static_cast<std::uint32_t>(src[2 * x] | src[2 * x + 1] << 8);
          // One format splits into 5, 6 and 5 bits; the other 16-bit formats are read as 5-5-5
          // with the top bit ignored. The scaling takes the largest value to exactly 255.
          if (format == 0x00021006) {
            px[0] = static_cast<std::uint8_t>((v >> 11 & 31) * 255 / 31);
            px[1] = static_cast<std::uint8_t>((v >> 5 & 63) * 255 / 63);
          } else {
            px[0] = static_cast<std::uint8_t>((v >> 10 & 31) * 255 / 31);
            px[1] = static_cast<std::uint8_t>((v >> 5 & 31) * 255 / 31);
          }
          px[2] = static_cast<std::uint8_t>((v & 31) * 255 / 31);
          px[3] = 255;
          break;
        }
        case 24:
          px[0] = src[3 * x + 2], px[1] = src[3 * x + 1], px[2] = src[3 * x], px[3] = 255;
          break;
        default: {  // 32
          const std::uint8_t B = src[4 * x], G = src[4 * x + 1], R = src[4 * x + 2], A = src[4 * x + 3];
          if (format == 0x00022009) {
            px[0] = R, px[1] = G, px[2] = B, px[3] = 255;
          } else if (format == 0x000E200B && A != 0) {
            // Colours in this format are stored multiplied by alpha, so alpha is divided out with
            // rounding: 64 at alpha 128 gives (16320 + 64) / 128 = 128. The cap covers a channel
            // larger than its alpha. Alpha 0 takes the plain copy below, which avoids dividing by
            // zero.
            const auto un = [A](unsigned c) { return static_cast<std::uint8_t>(std::min(255u, (c * 255 + A / 2) / A)); };
            px[0] = un(R), px[1] = un(G), px[2] = un(B), px[3] = A;
          } else {
            px[0] = R, px[1] = G, px[2] = B, px[3] = A;
          }
          break;
        }
      }
    }
  }
  // The loop read the rows in storage order whatever the sign of the stride. A negative stride is
  // taken as bottom row first, so the image is flipped here and the mark cleared to match.
  out.bottom_up = stride < 0;
  if (out.bottom_up) {
    bitmap_mirror(out, false, true);
    out.bottom_up = false;
  }
  return out;
}

// A "BM" file: the DIB after its 14-byte file header.
std::optional<DecodedBitmap> bmp_bitmap(std::span<const std::uint8_t> bytes, PictureTree& tree) {
  const ByteReader r(bytes);
  if (!r.has(0, 14)) return std::nullopt;
  // Everything between the 14-byte file header and this offset goes to the DIB reader, so a colour
  // table stored there is included. An offset of 54 leaves a 40-byte header.
  const std::uint64_t bits_at = r.u32(10);
  if (bits_at < 14 || bits_at > r.size()) return std::nullopt;
  const auto header = r.sub(14, bits_at - 14);
  const auto info = dib_read_info(header);
  if (!info || info->width > kPlusMaxImageSide || info->height > kPlusMaxImageSide) return std::nullopt;
  const std::uint64_t pixels = std::uint64_t{info->width} * info->height;
  // The size in the header is held against both the tree's remaining budget and the cap for one
  // image before any pixels are decoded.
  const std::uint64_t limit = std::min<std::uint64_t>(tree.image_budget, kImageBudgetBytes);
  if (pixels > kPlusMaxImagePixels || pixels * 4 > limit) return std::nullopt;
  auto bitmap = dib_decode(header, r.sub(bits_at, r.size() - bits_at), info->bit_count == 32);
  if (!bitmap || !charge_image(tree, bitmap->pixels.size())) return std::nullopt;
  bitmap_to_top_down(*bitmap);
  return bitmap;
}

}  // namespace

void bitmap_to_top_down(DecodedBitmap& bitmap) {
  // Decoded DIB pixels already run top row first; the mark only tells how the file stored them.
  bitmap.bottom_up = false;
}

// A "BM" signature leads to the DIB reader, and other data must be a format the base library
// recognises. On either path the tree is charged once, for the decoded pixels.
std::optional<DecodedBitmap> emfplus_decode_compressed(std::span<const std::uint8_t> bytes, PictureTree& tree) {
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return bmp_bitmap(bytes, tree);
  if (base::sniff_image_format(bytes) == base::ImageFormat::unknown) return std::nullopt;
  // The header's size is checked before anything is decoded.
  const auto size = base::probe_image(bytes);
  if (!size || size->width > kPlusMaxImageSide || size->height > kPlusMaxImageSide ||
      std::uint64_t{size->width} * size->height > kPlusMaxImagePixels) {
    return std::nullopt;
  }
  const std::uint64_t limit = std::min<std::uint64_t>(tree.image_budget, kImageBudgetBytes);
  auto image = base::decode_image(bytes, base::DecodeLimits{limit});
  if (!image) return std::nullopt;
  // The probe only gave the size announced beforehand, so the decoded size is tested again, and
  // the buffer must hold exactly four bytes for each pixel.
  const std::uint64_t pixels = std::uint64_t{image->width} * image->height;
  if (pixels > kPlusMaxImagePixels || image->rgba.size() != pixels * 4) return std::nullopt;
  if (!charge_image(tree, image->rgba.size())) return std::nullopt;
  return DecodedBitmap{image->width, image->height, std::move(image->rgba), false};
}

// The word at offset 4 picks the kind: 1 is a bitmap, 2 a nested metafile. The result is const and
// shared, so a texture brush can point into it without a copy.
std::optional<std::shared_ptr<const PlusImage>> emfplus_read_image(std::span<const std::uint8_t> bytes,
                                                                   PictureTree& tree) {
  const ByteReader r(bytes);
  if (r.size() < 8) return std::nullopt;
  switch (r.u32(4)) {
    case 1: {
      if (r.size() < 28) return std::nullopt;
      auto bitmap = r.u32(24) == 1 ? emfplus_decode_compressed(r.sub(28, r.size() - 28), tree) : raw_bitmap(r, tree);
      if (!bitmap) return std::nullopt;
      return std::make_shared<const PlusImage>(std::move(*bitmap));
    }
    case 2: {
      // A metafile can hold an image that is again a metafile, so this depth limit is what bounds
      // the recursion.
      if (r.size() < 16 || tree.picture_depth > kPlusMaxPictureDepth) return std::nullopt;
      const std::uint64_t declared = r.u32(12);
      // A declared length that runs past the data is no error; the rest of the object is taken
      // instead.
      std::span<const std::uint8_t> picture = r.has(16, declared) ? r.sub(16, declared) : r.sub(16, r.size() - 16);
      // Writers store the 22-byte placeable header padded to 24 bytes; the standard header
      // then starts two bytes later than a WMF file has it.
      std::vector<std::uint8_t> unpadded;
      // The 42 bytes cover the padded 24 and an 18-byte standard header. An unpadded file has its
      // type word, 1 or 2, at offset 22, so the zero test there leaves it alone.
      if (const ByteReader p(picture);
          p.size() >= 42 && p.u32(0) == 0x9AC6CDD7 && p.u16(22) == 0 && (p.u16(24) == 1 || p.u16(24) == 2) &&
          p.u16(26) == 9 && (p.u16(28) == 0x0100 || p.u16(28) == 0x0300)) {
        unpadded.assign(picture.begin(), picture.begin() + 22);
        unpadded.insert(unpadded.end(), picture.begin() + 24, picture.end());
        // From here picture views unpadded, which is declared outside this block so that it
        // outlives the parse.
        picture = unpadded;
      }
      std::expected<MetafileDrawing, MetafileError> drawing = std::unexpected(MetafileError::NotMetafile);
      {
        ++tree.picture_depth;
        // Puts the depth back however the block is left, exceptions included. It is built after
        // the increment, hence the minus one: depth 2 becomes 3 for the parse and then 2 again.
        struct Restore {
          PictureTree& tree;
          std::uint32_t depth;
          ~Restore() { tree.picture_depth = depth; }
        } restore{tree, tree.picture_depth - 1};
        PlaybackContext context{nullptr, &tree};
        drawing = metafile_parse_in(picture, context);
      }
      // The negated comparisons also reject NaN. draw_picture divides by both sizes and relies on
      // this test.
      if (!drawing || !(drawing->width > 0) || !(drawing->height > 0)) return std::nullopt;
      return std::make_shared<const PlusImage>(std::move(*drawing));
    }
    default: return std::nullopt;
  }
}

Path map_path_elements(std::span<const PathElementF> path, const PlusMatrix& m) {
  Path out;
  out.reserve(path.size());
  for (const auto& e : path) {
    PathElement p;
    // The cast holds only while both Kind enums give the same kinds the same values.
    p.kind = static_cast<PathElement::Kind>(e.kind);
    const int n = e.kind == PathElementF::Kind::curve_to ? 3 : e.kind == PathElementF::Kind::close ? 0 : 1;
    for (int i = 0; i < n; ++i) {
      const auto& q = e.points[static_cast<std::size_t>(i)];
      p.points[static_cast<std::size_t>(i)] = affine_apply(m, {double(q[0]), double(q[1])});
    }
    out.push_back(p);
  }
  return out;
}

namespace {

void draw_bitmap_image(const PlusDrawContext& context, PlayerState& s, const DecodedBitmap& bitmap,
                       std::span<const std::uint8_t> data, const std::array<double, 4>& dest) {
  const ByteReader r(data);
  if (r.size() < 24) return;
  const double sx = r.f32(8), sy = r.f32(12), sw = r.f32(16), sh = r.f32(20);
  if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(sw) || !std::isfinite(sh)) return;
  const std::array<std::int64_t, 4> crop = r.u32(4) == 2 ? source_rect_to_int(sx, sy, sw, sh)
                                                         : std::array<std::int64_t, 4>{0, 0, 0, 0};
  // The crop returns its own destination rectangle, and the draw uses that one. A failed crop
  // returns before the context is entered, which keeps enter and leave paired.
  auto cropped = bitmap_crop_to_source(bitmap, crop, dest);
  if (!cropped) return;
  enter_plus_context(s, context, PlusMatrix{});
  const auto& d = cropped->dest;
  draw_bitmap(s, d[0], d[1], d[2], d[3], std::move(cropped->bitmap));
  leave_plus_context(s);
}

// Rebuilds one item of a nested picture as a command for the outer one. The matrix n carries
// coordinates to the output, while width_factor scales stroke widths and pattern cells, which are
// single numbers.
DrawCommand replay_item(const DrawItem& item, const PlusMatrix& n, double width_factor) {
  struct Replay {
    const PlusMatrix& n;
    double s;
    DrawCommand operator()(const PathItem& p) const {
      draw::Path out{map_path_elements(p.path, n), p.fill, p.even_odd, std::nullopt, {}};
      if (p.stroke) out.stroke = std::pair{p.stroke->first, double(p.stroke->second) * s};
      return out;
    }
    DrawCommand operator()(const BitmapItem& b) const {
      DecodedBitmap copy{b.width, b.height, b.pixels, false};
      // Only two opposite corners are mapped, so the result is an upright box. If they swap order,
      // the pixels are mirrored: x from 0 to 10 under a scale of -1 lands at -10 with width 10,
      // flipped.
      const PointD p0 = affine_apply(n, {double(b.x), double(b.y)});
      const PointD p1 = affine_apply(n, {double(b.x) + double(b.w), double(b.y) + double(b.h)});
      if (p1.x < p0.x || p1.y < p0.y) bitmap_mirror(copy, p1.x < p0.x, p1.y < p0.y);
      return draw::Bitmap{std::move(copy), std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x),
                          std::fabs(p1.y - p0.y), {}};
    }
    DrawCommand operator()(const PatternFillItem& f) const {
      std::shared_ptr<const PatternImage> image;
      if (f.pattern) {
        image = std::make_shared<const PatternImage>(
            PatternImage{f.pattern->pixels, f.pattern->width, f.pattern->height, double(f.pattern->cell_width) * s});
      } else {
        image = std::make_shared<const PatternImage>();
      }
      return draw::PatternFill{map_path_elements(f.path, n), std::move(image), f.even_odd, {}};
    }
    DrawCommand operator()(const TextItem& t) const {
      MetafileText text = t.text;
      text.clip = {};
      // Axes are directions, so they take the matrix without its translation; the origin below
      // takes both.
      const auto linear = [&](const std::array<double, 2>& v) {
        return std::array<double, 2>{v[0] * n.m11 + v[1] * n.m21, v[0] * n.m12 + v[1] * n.m22};
      };
      text.x_axis = linear(t.text.x_axis);
      text.y_axis = linear(t.text.y_axis);
      const PointD o = affine_apply(n, {t.text.origin[0], t.text.origin[1]});
      text.origin = {o.x, o.y};
      if (t.text.rect) {
        const PointD a = affine_apply(n, {double(t.text.rect->min_x), double(t.text.rect->min_y)});
        const PointD b = affine_apply(n, {double(t.text.rect->max_x), double(t.text.rect->max_y)});
        text.rect = ClipRectF{static_cast<float>(std::min(a.x, b.x)), static_cast<float>(std::min(a.y, b.y)),
                              static_cast<float>(std::max(a.x, b.x)), static_cast<float>(std::max(a.y, b.y))};
      }
      return draw::Text{std::move(text), {}};
    }
  };
  return std::visit(Replay{n, width_factor}, item);
}

void draw_picture(const PlusDrawContext& context, PlayerState& s, const MetafileDrawing& picture,
                  const std::array<double, 4>& dest) {
  enter_plus_context(s, context, PlusMatrix{});
  // Items that would all be dropped are not replayed: the result is the same.
  if (!player_discards(s)) {
    // Mapping the origin and two unit points gives the linear part of the current mapping as the
    // vectors e1 and e2.
    const PointD o = map_point(s.mapping, 0, 0), p = map_point(s.mapping, 1, 0), q = map_point(s.mapping, 0, 1);
    const PointD e1{p.x - o.x, p.y - o.y}, e2{q.x - o.x, q.y - o.y};
    const double sx = dest[2] / picture.width, sy = dest[3] / picture.height;
    const PointD t = map_point(s.mapping, dest[0], dest[1]);
    // Joins the fit into dest with the current mapping. A picture 100 wide drawn 50 wide at x =
    // 10, under a mapping that doubles, gives m11 = 0.5 * 2 = 1 and t.x = 20, so an item at x = 40
    // lands at 60.
    const PlusMatrix n{sx * e1.x, sx * e1.y, sy * e2.x, sy * e2.y, t.x, t.y};
    // The square root of the area change serves as one width scale: factors of 2 across and 8 down
    // give 4.
    const double factor = std::sqrt(std::fabs(n.m11 * n.m22 - n.m12 * n.m21));
    for (const auto& item : picture.items) {
      if (s.stop) break;
      // Replayed items count against a limit for the whole tree, since pictures nested in pictures
      // multiply the work. Reaching it stops playback, and break rather than return lets the
      // context still be left.
      if (s.tree != nullptr && !PictureTree::charge_work(s.tree->replayed, s.tree->max_replayed, 1)) {
        s.stop = true;
        break;
      }
      record_command(s, replay_item(item, n, factor));
    }
  }
  leave_plus_context(s);
}

}  // namespace

void emfplus_draw_image(const PlusDrawContext& context, PlayerState& s, const std::shared_ptr<const PlusImage>& image,
                        std::span<const std::uint8_t> data, const std::array<double, 4>& dest) {
  if (!image) return;
  if (const auto* bitmap = std::get_if<DecodedBitmap>(image.get())) {
    draw_bitmap_image(context, s, *bitmap, data, dest);
  } else {
    draw_picture(context, s, std::get<MetafileDrawing>(*image), dest);
  }
}

}  // namespace quarvelin::metafile
