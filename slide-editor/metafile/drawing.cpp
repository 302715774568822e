#include "slide-editor/metafile/drawing.h"

namespace quarvelin::metafile {

std::optional<RgbaBitmap> bitmap_take_rgba(DrawItem& item) {
  auto* bitmap = std::get_if<BitmapItem>(&item);
  if (bitmap == nullptr) return std::nullopt;
  std::vector<std::uint8_t> pixels = std::move(bitmap->pixels);
  bitmap->pixels = {};
  const std::uint32_t w = bitmap->width, h = bitmap->height;
  if (w < 1 || w > kMaxBitmapSide || h < 1 || h > kMaxBitmapSide) return std::nullopt;
  if (pixels.size() != std::uint64_t{w} * h * 4) return std::nullopt;
  return RgbaBitmap{w, h, std::move(pixels)};
}

std::variant<MetafileDrawing, MetafileError> metafile_parse(std::span<const std::uint8_t>) {
  return MetafileError::NotMetafile;
}

std::vector<CanvasCommand> metafile_play_cropped(const MetafileDrawing&, const std::array<double, 4>&,
                                                 const std::array<float, 4>&) {
  return {};
}

}  // namespace quarvelin::metafile
