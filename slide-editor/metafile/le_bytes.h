#pragma once
// Little-endian integers at a byte offset of a record. `le32`/`le16` are for callers that have
// checked the length; `ByteReader` checks every read against its bytes and gives 0 (or the
// caller's default) past the end, with offsets taken as 64-bit so sums cannot wrap.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quarvelin::metafile {

inline std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

inline std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : b_(bytes) {}
  std::uint64_t size() const { return b_.size(); }
  std::span<const std::uint8_t> bytes() const { return b_; }
  // Whether `n` bytes from `at` lie inside.
  bool has(std::uint64_t at, std::uint64_t n) const { return at <= b_.size() && n <= b_.size() - at; }
  // The `n` bytes from `at`, or none (empty) when they do not all lie inside.
  std::span<const std::uint8_t> sub(std::uint64_t at, std::uint64_t n) const {
    return has(at, n) ? b_.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(n))
                      : std::span<const std::uint8_t>{};
  }
  std::uint8_t u8(std::uint64_t at, std::uint8_t otherwise = 0) const {
    return has(at, 1) ? b_[static_cast<std::size_t>(at)] : otherwise;
  }
  std::uint16_t u16(std::uint64_t at, std::uint16_t otherwise = 0) const {
    return has(at, 2) ? le16(b_, static_cast<std::size_t>(at)) : otherwise;
  }
  std::int16_t i16(std::uint64_t at, std::int16_t otherwise = 0) const {
    return has(at, 2) ? static_cast<std::int16_t>(le16(b_, static_cast<std::size_t>(at))) : otherwise;
  }
  std::uint32_t u32(std::uint64_t at, std::uint32_t otherwise = 0) const {
    return has(at, 4) ? le32(b_, static_cast<std::size_t>(at)) : otherwise;
  }
  std::int32_t i32(std::uint64_t at, std::int32_t otherwise = 0) const {
    return has(at, 4) ? static_cast<std::int32_t>(le32(b_, static_cast<std::size_t>(at))) : otherwise;
  }
  float f32(std::uint64_t at) const { return std::bit_cast<float>(u32(at)); }

 private:
  std::span<const std::uint8_t> b_;
};

}  // namespace quarvelin::metafile
