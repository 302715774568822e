#pragma once
// Reads a fuzz input as a stream of bytes and numbers; past the end every byte is 0.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

class FuzzReader {
 public:
  FuzzReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  // Mostly one of `picks` (a tag byte below `pick_below`), otherwise the raw bits of 8 bytes.
  double number(std::span<const double> picks, uint8_t pick_below) {
    const uint8_t tag = byte();
    if (tag < pick_below) return picks[tag % picks.size()];
    double v = 0;
    unsigned char raw[sizeof v] = {};
    for (auto& b : raw) b = byte();
    std::memcpy(&v, raw, sizeof v);
    return v;
  }
  // Everything not read yet, as text; the reader is then at its end.
  std::string_view rest() {
    const std::string_view out(reinterpret_cast<const char*>(data_), size_);
    data_ += size_;
    size_ = 0;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};
