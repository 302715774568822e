/*
 * Recognises a metafile's format, plays its records and assembles the recorded commands into a
 * drawing; it also hands a bitmap item's pixels over to the caller. Parsing runs in a context that
 * carries a picture tree, created by the outermost call and reused by calls that arrive with one.
 * Reader errors are passed on unchanged.
 */
#include "slide-editor/metafile/drawing.h"

#include "slide-editor/metafile/assembly.h"
#include "slide-editor/metafile/le_bytes.h"
#include "slide-editor/metafile/parse.h"
#include "slide-editor/metafile/readers.h"

namespace quarvelin::metafile {

std::optional<RgbaBitmap> bitmap_take_rgba(DrawItem& item) {
  auto* bitmap = std::get_if<BitmapItem>(&item);
  if (bitmap == nullptr) return std::nullopt;
  std::vector<std::uint8_t> pixels = std::move(bitmap->pixels);
  // The item ends up without pixels even on refusal, so a second call fails the length check
  // below.
  bitmap->pixels = {};
  const std::uint32_t w = bitmap->width, h = bitmap->height;
  if (w < 1 || w > kMaxBitmapSide || h < 1 || h > kMaxBitmapSide) return std::nullopt;
  if (pixels.size() != std::uint64_t{w} * h * 4) return std::nullopt;
  return RgbaBitmap{w, h, std::move(pixels)};
}

MetafileKind metafile_kind(std::span<const std::uint8_t> bytes) {
  const ByteReader r(bytes);
  if (r.size() < 4) return MetafileKind::none;
  const std::uint32_t first = r.u32(0);
  // A first value of 1 can only mean EMF. If the input is too short for this test, the bytes at
  // offset 2 still cannot equal 9, so it ends as none.
  if (first == 1 && r.size() >= 44) return r.u32(40) == 0x464D4520 ? MetafileKind::emf : MetafileKind::none;
  if (first == 0x9AC6CDD7) return MetafileKind::wmf;
  const std::uint16_t type = r.u16(0), version = r.u16(4);
  if ((type == 1 || type == 2) && r.u16(2) == 9 && r.size() >= 6 && (version == 0x0100 || version == 0x0300)) {
    return MetafileKind::wmf;
  }
  return MetafileKind::none;
}

std::expected<MetafileDrawing, MetafileError> metafile_parse_in(std::span<const std::uint8_t> bytes,
                                                                PlaybackContext& context) {
  const MetafileKind kind = metafile_kind(bytes);
  if (kind == MetafileKind::none) return std::unexpected(MetafileError::NotMetafile);
  // An outermost picture gets the tree its nested pictures share.
  std::optional<PictureTree> own_tree;
  if (context.tree == nullptr) context.tree = &own_tree.emplace();
  // Clears the context's pointer on every return, since the context outlives the local tree. Being
  // declared after own_tree, the guard runs before the tree is destroyed. A tree supplied by the
  // caller is left in place.
  struct Forget {
    PlaybackContext& context;
    const PictureTree* own;
    ~Forget() {
      if (context.tree == own) context.tree = nullptr;
    }
  } forget{context, own_tree ? &*own_tree : nullptr};
  auto played = kind == MetafileKind::emf ? emf_read(bytes, context) : wmf_read(bytes, context);
  if (!played) return std::unexpected(played.error());
  std::vector<DrawCommand> commands;
  PictureFrame frame;
  {
    // Saved states, objects, path and clip go before assembly.
    PlayedPicture picture = std::move(*played);
    commands = std::move(picture.player.commands);
    frame = picture.frame;
  }
  return assemble_drawing(std::move(commands), frame);
}

std::expected<MetafileDrawing, MetafileError> metafile_parse(std::span<const std::uint8_t> bytes) {
  // A fresh context has no tree yet, which makes this call the outermost picture.
  PlaybackContext context;
  return metafile_parse_in(bytes, context);
}

}  // namespace quarvelin::metafile
