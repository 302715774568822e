#pragma once
// Chart pictures for tests: a PNG signature, chunks with real CRCs, and chart payloads.
#include <zlib.h>

#include <string>
#include <string_view>

namespace pelnor::testing_hub {

inline std::string png_chunk(std::string_view type, std::string_view data) {
  std::string out;
  const auto n = static_cast<std::uint32_t>(data.size());
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((n >> shift) & 0xff));
  out.append(type);
  out.append(data);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((crc >> shift) & 0xff));
  return out;
}

inline std::string png_with(std::string_view chunks) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  out += png_chunk("IHDR", std::string("\0\0\0\1\0\0\0\1\x08\x06\0\0\0", 13));
  out += chunks;
  out += png_chunk("IEND", "");
  return out;
}

// Byte 0x01 and the zlib stream of the JSON text.
inline std::string codec1_payload(std::string_view json) {
  uLongf size = compressBound(json.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(json.data()), json.size());
  out.resize(size);
  return "\x01" + out;
}

}  // namespace pelnor::testing_hub
