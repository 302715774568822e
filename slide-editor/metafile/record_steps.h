#pragma once
// Steps the EMF and WMF record decoders share.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "slide-editor/metafile/le_bytes.h"
#include "slide-editor/metafile/player.h"

namespace quarvelin::metafile {

// A COLORREF's red, green and blue bytes, opaque.
Color colour_at(const ByteReader& r, std::uint64_t at);
// The charset of the selected font, 0 without one.
std::uint8_t current_charset(const PlayerState& s);
std::string trim_white_space(std::string_view v);
// Decodes a DIB, applies the transfer code, crops it to the source rectangle (x, y, w, h) and
// draws it in the destination rectangle; nothing when a step fails.
void draw_dib(PlayerState& s, std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits,
              const std::array<double, 4>& dest, const std::array<double, 4>& source, std::uint64_t transfer);

}  // namespace quarvelin::metafile
