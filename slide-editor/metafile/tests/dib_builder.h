#pragma once
// Builds device-independent bitmaps for tests: information headers of any size, colour
// tables, bit-field masks, any compression code, rows written top-down or bottom-up.
#include <cstdint>
#include <vector>

namespace quarvelin::metafile::testing {

using Bytes = std::vector<std::uint8_t>;

inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v), b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

struct DibBuilder {
  std::uint32_t header_size = 40;
  std::int32_t width = 1;
  std::int32_t height = 1;  // negative: rows stored top-down
  std::uint16_t bit_count = 24;
  std::uint32_t compression = 0;  // 0 plain, 1 and 2 run-length, 3 bit fields
  std::uint32_t colour_used = 0;
  std::vector<std::uint32_t> masks;         // written after the 40 header bytes (bit fields)
  std::vector<std::uint32_t> palette;       // 0x00RRGGBB entries
  std::vector<Bytes> rows;                  // pixel rows top row first, padded to 4 bytes here

  // Header, masks and colour table.
  Bytes header() const {
    Bytes h(std::max<std::uint32_t>(header_size, 40), 0);
    put32(h, 0, header_size);
    put32(h, 4, static_cast<std::uint32_t>(width));
    put32(h, 8, static_cast<std::uint32_t>(height));
    put16(h, 12, 1);
    put16(h, 14, bit_count);
    put32(h, 16, compression);
    put32(h, 32, colour_used);
    std::size_t at = 40;
    for (const auto m : masks) {
      if (at + 4 > h.size()) h.resize(at + 4, 0);
      put32(h, at, m);
      at += 4;
    }
    for (const auto c : palette) {
      const std::size_t p = h.size();
      h.resize(p + 4, 0);
      h[p] = static_cast<std::uint8_t>(c), h[p + 1] = static_cast<std::uint8_t>(c >> 8);
      h[p + 2] = static_cast<std::uint8_t>(c >> 16);
    }
    return h;
  }
  // The stored rows: each padded to whole 32-bit words, in storage order.
  Bytes bits() const {
    const std::size_t stride = (static_cast<std::size_t>(width > 0 ? width : 0) * bit_count + 31) / 32 * 4;
    Bytes out;
    const bool top_down = height < 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      Bytes r = top_down ? rows[i] : rows[rows.size() - 1 - i];
      r.resize(std::max(stride, r.size()), 0);
      out.insert(out.end(), r.begin(), r.end());
    }
    return out;
  }
  // Header, table and bits in one block, as a bitmap record holds them.
  Bytes block() const {
    Bytes b = header();
    const Bytes p = bits();
    b.insert(b.end(), p.begin(), p.end());
    return b;
  }
};

}  // namespace quarvelin::metafile::testing
