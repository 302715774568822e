/*
 * Draws a picture fill into a box, either stretched once or repeated as tiles. render_blip finds
 * the media item, estimates how many device pixels the picture will cover, and has it decoded for
 * that size before placing it. Placement uses the decoded pixmap's own dimensions, so a pixmap of
 * another resolution still fills the same area. When the media item or its decoded pixmap is
 * absent, the reason is noted in the render state and a grey box with diagonals is drawn under the
 * transform the caller has already set.
 */
#include "slide-editor/render/blip.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include <fmt/format.h>

#include "base/image.h"
#include "base/num.h"
#include "slide-editor/metafile/sniff.h"
#include "slide-editor/model/vocabulary.h"
#include "slide-editor/render/images/blip_effects.h"
#include "slide-editor/render/images/picture.h"
#include "slide-editor/render/images/picture_cache.h"
#include "slide-editor/render/state.h"

namespace quarvelin::render {

void draw_missing_picture(RenderCanvas& canvas, Box box) {
  using geom::PathSegment;
  canvas_set_solid_paint(canvas, {230 / 255.0f, 230 / 255.0f, 230 / 255.0f, 1});
  canvas_fill_rect(canvas, box.x0, box.y0, box.x1, box.y1);
  canvas_set_solid_paint(canvas, {160 / 255.0f, 160 / 255.0f, 160 / 255.0f, 1});
  canvas_set_stroke(canvas, {.width = 1,
                             .join = LineJoin::round,
                             .miter_limit = 4,
                             .start_cap = LineCap::round,
                             .end_cap = LineCap::round});
  canvas_stroke_path(canvas, {PathSegment::move_to({box.x0, box.y0}), PathSegment::line_to({box.x1, box.y1}),
                              PathSegment::move_to({box.x1, box.y0}), PathSegment::line_to({box.x0, box.y1})});
}

// Cropping a quarter off the left and right of a 100-wide box leaves vx = 0.5, so the whole
// picture is 200 wide and runs from -50 to 150, with its middle half on the box. Negative crops
// shrink it: -0.5 on both sides gives vx = 2 and a picture from 25 to 75.
Box blip_stretch_rect(const model::RelativeRect& fill, const model::RelativeRect& src, Box box) {
  const double W = box.x1 - box.x0, H = box.y1 - box.y0;
  const Box D{box.x0 + fill.left * W, box.y0 + fill.top * H, box.x1 - fill.right * W, box.y1 - fill.bottom * H};
  auto crop = [](double v) { return std::isfinite(v) ? std::clamp(v, -10.0, 0.99) : 0.0; };
  const double sl = crop(src.left), st = crop(src.top), sr = crop(src.right), sb = crop(src.bottom);
  // Two crops can add up to 1 or more, such as 0.6 and 0.6; the floor keeps the divisor positive.
  const double vx = std::max(1 - sl - sr, 0.000001), vy = std::max(1 - st - sb, 0.000001);
  const double PW = (D.x1 - D.x0) / vx, PH = (D.y1 - D.y0) / vy;
  const double x0 = D.x0 - sl * PW, y0 = D.y0 - st * PH;
  return {x0, y0, x0 + PW, y0 + PH};
}

namespace {

// The share of the free width (box minus tile) that goes to the left of the first tile. Unknown
// names, like the left-hand ones, give 0.
double align_fraction_x(const std::string& a) {
  if (a == "t" || a == "ctr" || a == "b") return 0.5;
  if (a == "tr" || a == "r" || a == "br") return 1;
  return 0;
}
// The same share for the height, measured from the top; unknown names align to the top.
double align_fraction_y(const std::string& a) {
  if (a == "l" || a == "ctr" || a == "r") return 0.5;
  if (a == "bl" || a == "b" || a == "br") return 1;
  return 0;
}

// Why the picture in `media` is not drawn, its decoder having given nothing for it.
std::string decode_failure_reason(const model::MediaItem& media) {
  // The order of the tests matters: a linked item without data would otherwise be reported as
  // empty, and the later tests read the bytes.
  if (media.link) return fmt::format("it is linked to {}, and linked pictures are not fetched", *media.link);
  if (!media.data || media.data->empty()) return fmt::format("{} is empty", media.name);
  const std::span<const std::uint8_t> bytes(*media.data);
  if (bytes.size() > kPictureByteLimit)
    return fmt::format("{} is {} bytes, more than the {} a picture may have", media.name, bytes.size(), kPictureByteLimit);
  if (metafile::metafile_sniff(bytes)) return fmt::format("{} is a metafile that could not be drawn", media.name);
  // Bitmaps are recognised by their first two bytes, so one that the sniffer does not know is not
  // reported as an unreadable format.
  const bool bmp = bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
  if (!bmp && base::sniff_image_format(bytes) == base::ImageFormat::unknown)
    return fmt::format("{} ({}) is not a picture format this renderer reads", media.name, media.content_type);
  // Measures the decoded size at four bytes a pixel, in 64 bits because 40,000 x 40,000 pixels
  // already come to 6.4 billion bytes.
  if (const auto size = base::probe_image(bytes);
      size && std::uint64_t{size->width} * size->height * 4 > kPictureByteLimit) {
    return fmt::format("{} is {} x {} pixels, more than this renderer decodes", media.name, size->width, size->height);
  }
  return fmt::format("{} ({}, {} bytes) could not be decoded", media.name, media.content_type, bytes.size());
}

}  // namespace

void render_blip(RenderCanvas& canvas, const model::Presentation& presentation, const model::BlipFill& blip, Box box,
                 const Affine& T, std::optional<double> time) {
  const model::MediaItem* media = model::presentation_find_media(presentation, blip.media);
  if (media == nullptr) {
    render_state_note_picture_not_drawn(render_state(), blip.media, [] {
      return std::string("its picture part is missing from the deck or could not be read from it");
    });
    draw_missing_picture(canvas, box);
    return;
  }
  const auto* stretch = std::get_if<model::BlipStretch>(&blip.placement);
  const auto* tile = std::get_if<model::BlipTile>(&blip.placement);
  // For a stretch this is the area of the whole uncropped picture, which can reach far beyond the
  // box; the decoding size follows it, so that the visible part keeps its detail.
  const Box P = stretch != nullptr ? blip_stretch_rect(stretch->fill_rect, blip.source_rect, box) : box;
  // The geometric mean of the transform's scales: 2 across and 8 down give 4.
  const double s = std::sqrt(std::abs(affine_det(T)));
  const double pw_user = std::abs(P.x1 - P.x0), ph_user = std::abs(P.y1 - P.y0);
  double m = std::max(pw_user, ph_user);
  if (std::isnan(m)) m = pw_user;
  double target = std::max(m * s, 1.0);
  // std::max hands back its first argument when that is NaN, so a NaN size gets through the line
  // above and is caught here.
  if (std::isnan(target)) target = 1;
  // A tile is drawn at its own size, which can be larger than the box: the picture is decoded
  // to cover that size.
  const bool tile_scaled = tile != nullptr && std::isfinite(tile->scale_x) && std::isfinite(tile->scale_y) &&
                           tile->scale_x > 0 && tile->scale_y > 0;
  double nw = 0, nh = 0;  // the picture's natural size, for a tile (0: unknown)
  if (tile_scaled && media->data) {
    if (const auto natural = picture_natural_size(*media->data)) nw = natural->first, nh = natural->second;
  }
  // The device pixels along the picture's own sides (a stretched picture has its box's
  // proportions, not its own; a tile its tile's size where that is larger).
  const double sx = std::hypot(T.a, T.b), sy = std::hypot(T.c, T.d);
  double drawn_w = pw_user * sx, drawn_h = ph_user * sy;
  // A positive nw implies a usable tile, so the pointer needs no test of its own. The factor 0.75
  // must match the one used for tw and th below, or tiles would be decoded for a size they are not
  // drawn at.
  if (nw > 0) {
    const double tile_side = std::max(tile->scale_x * nw, tile->scale_y * nh) * 0.75 * s;
    if (std::isfinite(tile_side)) target = std::max(target, tile_side);
    drawn_w = std::max(drawn_w, tile->scale_x * nw * 0.75 * sx);
    drawn_h = std::max(drawn_h, tile->scale_y * nh * 0.75 * sy);
  }
  const auto device_side = [](double v) { return base::saturating_cast<std::uint32_t>(std::ceil(v)); };
  const base::ImageSize drawn{device_side(drawn_w), device_side(drawn_h)};

  const BlipEffects effects = blip_effects_of(blip);
  PixmapPtr pixmap;
  if (time) pixmap = picture_frame_at_time(media->data, effects, *time);
  // A moment without a frame falls back to the still picture.
  if (!pixmap) pixmap = decode_image_cached(media->data, target, effects, drawn);
  if (!pixmap) {
    render_state_note_picture_not_drawn(render_state(), blip.media, [media] { return decode_failure_reason(*media); });
    draw_missing_picture(canvas, box);
    return;
  }
  // Both sides are divisors below; an empty pixmap paints nothing, not even the grey box.
  if (pixmap->width == 0 || pixmap->height == 0) return;
  const double pw = pixmap->width, ph = pixmap->height;
  const double alpha = base::clamp_f64(blip.alpha.value_or(1.0), 0, 1);
  // A nearly opaque picture goes without a layer. Each push below has its pop on the same path,
  // and the tile branch's early returns come before the push.
  const bool layer = alpha < 0.999;

  if (tile == nullptr) {
    // The canvas transform takes pixmap pixels to the area P, so filling 0..pw by 0..ph covers it:
    // a 200-pixel-wide pixmap on an area 100 wide is scaled by 0.5.
    canvas_set_transform(canvas, T.after(Affine{(P.x1 - P.x0) / pw, 0, 0, (P.y1 - P.y0) / ph, P.x0, P.y0}));
    if (layer) canvas_push_layer(canvas, {.opacity = static_cast<float>(alpha)});
    canvas_set_image_paint(canvas, {.pixmap = pixmap, .extend_x = Extend::pad, .extend_y = Extend::pad,
                                    .quality = Sampling::high, .alpha = 1});
    canvas_set_paint_transform(canvas, Affine{});
    canvas_fill_rect(canvas, 0, 0, pw, ph);
    if (layer) canvas_pop_layer(canvas);
    return;
  }

  if (!tile_scaled) return;
  // Without a known natural size the decoded size stands in for it.
  if (nw <= 0) nw = pw, nh = ph;
  const double s1 = std::max(s, 1e-9);
  // The tile is rounded to whole device pixels, at least one, and taken back to user units, which
  // keeps repeats on the pixel grid under plain scaling. A 101-pixel picture at tile scale 0.5 and
  // s1 = 2 gives 75.75, rounded to 76, so tw = 38.
  const double tw = std::max(std::round(tile->scale_x * nw * 0.75 * s1), 1.0) / s1;
  const double th = std::max(std::round(tile->scale_y * nh * 0.75 * s1), 1.0) / s1;
  if (!std::isfinite(tw) || !std::isfinite(th) || tw <= 0.000001 || th <= 0.000001) return;
  const double ax = align_fraction_x(tile->alignment), ay = align_fraction_y(tile->alignment);
  Extend ex = Extend::repeat, ey = Extend::repeat;
  // Reflecting mirrors every second tile along that axis; other flip values leave plain
  // repetition.
  if (tile->flip == "x") ex = Extend::reflect;
  else if (tile->flip == "y") ey = Extend::reflect;
  else if (tile->flip == "xy") ex = ey = Extend::reflect;
  const double W = box.x1 - box.x0, H = box.y1 - box.y0;
  const double tx = std::isfinite(tile->offset_x) ? tile->offset_x : 0, ty = std::isfinite(tile->offset_y) ? tile->offset_y : 0;
  // A centred 38-wide tile in a 100-wide box starts 31 in, plus the offset. As the pattern repeats
  // both ways, this sets its phase and not a limit.
  const double ox = box.x0 + ax * (W - tw) + tx, oy = box.y0 + ay * (H - th) + ty;
  canvas_set_transform(canvas, T);
  if (layer) canvas_push_layer(canvas, {.opacity = static_cast<float>(alpha)});
  canvas_set_image_paint(canvas, {.pixmap = pixmap, .extend_x = ex, .extend_y = ey, .quality = Sampling::high,
                                  .alpha = 1});
  canvas_set_paint_transform(canvas, Affine{tw / pw, 0, 0, th / ph, ox, oy});
  canvas_fill_rect(canvas, box.x0, box.y0, box.x1, box.y1);
  // Later paints must not inherit the tile's mapping.
  canvas_set_paint_transform(canvas, Affine{});
  if (layer) canvas_pop_layer(canvas);
}

}  // namespace quarvelin::render
