#pragma once
// Chart pictures for tests: a PNG signature, chunks with real CRCs, and chart payloads.
#include <string>
#include <string_view>

#include "testing/png_chunks.h"

namespace pelnor::testing_hub {

using testing::png_chunk;

inline std::string png_with(std::string_view chunks) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  out += png_chunk("IHDR", std::string("\0\0\0\1\0\0\0\1\x08\x06\0\0\0", 13));
  out += chunks;
  out += png_chunk("IEND", "");
  return out;
}

// Byte 0x01 and the zlib stream of the JSON text.
inline std::string codec1_payload(std::string_view json) { return "\x01" + testing::zlib_deflate(json); }

}  // namespace pelnor::testing_hub
